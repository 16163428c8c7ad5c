#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>

namespace clipwright::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests that must never reach the network. It answers
// each connection's first request with the next queued answer (the last one again when the queue
// runs dry) and closes the connection. Lives on the thread that made it; that thread must serve its
// event loop while a client waits (waitFor does, and so does a client's own local loop on the same
// thread).
class LocalHttpServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool withLength = true;      // false: the body ends when the connection closes
        bool dropUnanswered = false; // close the connection without a word
        bool hold = false;           // keep the answer until release() is called
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    static Answer ok(const QByteArray &body) { return Answer{200, body}; }
    static Answer status(int code, const QByteArray &body = QByteArray()) { return Answer{code, body}; }

    void enqueue(const Answer &answer);
    // Sends the held answers.
    void release();

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const;

    int connectionCount() const { return m_connections; }
    // The head of every request received, in order.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    std::deque<Answer> m_answers;
    Answer m_last;
    QList<QByteArray> m_requests;
    QList<QPair<QPointer<QTcpSocket>, Answer>> m_held;
    int m_connections = 0;
};

} // namespace clipwright::test
