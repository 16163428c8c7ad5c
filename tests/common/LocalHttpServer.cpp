/*
 * Serves scripted HTTP answers over loopback sockets, driven by Qt signals. A new connection goes
 * to serve(), which gathers bytes up to the blank line that ends a request head, records the head
 * and picks an answer. That answer goes out through answer() at once, or waits in m_held until
 * release() sends it. Queued answers are used up in the order the request heads complete, not the
 * order the connections open.
 */
#include "common/LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace clipwright::test {

LocalHttpServer::LocalHttpServer()
{
    // Until something is enqueued, a request gets status 200 with the body "ok".
    m_last = ok("ok");
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            serve(socket);
        }
    });
    // Port 0 has the system pick a free port, which port() reads back.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "the test server cannot listen: " << m_server.errorString().toStdString();
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::enqueue(const Answer &answer)
{
    m_answers.push_back(answer);
}

quint16 LocalHttpServer::port() const
{
    return m_server.serverPort();
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        // The buffer keeps its finished head, so later bytes on this connection neither count as a
        // request nor draw an answer.
        if (buffer->contains("\r\n\r\n"))
            return;
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_requests.append(buffer->left(end));
        Answer next = m_last;
        if (!m_answers.empty()) {
            next = m_answers.front();
            m_answers.pop_front();
            // The repeated answer keeps its hold flag too.
            m_last = next;
        }
        if (next.hold)
            m_held.append({socket, next});
        else
            answer(socket, next);
    });
}

void LocalHttpServer::release()
{
    // Emptied before sending, so a second release() sends none of these again.
    const auto held = m_held;
    m_held.clear();
    for (const auto &[socket, answerToSend] : held)
        if (socket) // the client may have given up
            answer(socket, answerToSend);
}

void LocalHttpServer::answer(QTcpSocket *socket, const Answer &answer)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!answer.dropUnanswered) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        head += "Content-Type: text/xml\r\nConnection: close\r\n";
        if (answer.withLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "\r\n";
        socket->write(head + answer.body);
    }
    socket->disconnectFromHost();
}

} // namespace clipwright::test
