/*
 * Runs httpGet against a LocalHttpServer that answers from a queue, and checks the failure kind,
 * status, body and number of attempts that come back. Each case queues its answers first, since
 * the server replies with whatever was queued when the connection arrives. In the calls made on
 * the test's own thread the server lives on that thread too, so the exchange can only finish if
 * httpGet lets events run while it waits. The last test moves the download to a worker thread and
 * has the main thread wait in a way that keeps the server answering.
 */
#include "platform/net/HttpGet.h"

#include "common/LocalHttpServer.h"
#include "common/Wait.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using clipwright::test::kWaitBound;
using clipwright::test::LocalHttpServer;
using clipwright::test::waitFor;
using platform::net::httpGet;
using platform::net::HttpGetFailure;
using platform::net::HttpGetRequest;

namespace {

// The smallest body size that is refused, not the largest accepted: 102,399 bytes come back whole,
// 102,400 give TooLarge.
constexpr int kLimit = 102'400;

// Leaves timeout, resendLimit and stop at their defaults; tests that need other values change the
// returned request. RequestLine looks for this exact user agent in the bytes sent, so the two must
// change together.
HttpGetRequest requestFor(const QString &url)
{
    HttpGetRequest request;
    request.url = QUrl(url);
    request.userAgent = "TestAgent/2.0";
    return request;
}

} // namespace

// Status, body size and emptiness decide the outcome; the limit holds with and without a length.
TEST(HttpGet, AnswersTable)
{
    struct Row
    {
        const char *name;
        LocalHttpServer::Answer answer;
        HttpGetFailure failure;
        // 0 means the status is not compared. The rows that run over the limit without an
        // announced length use it, so they promise nothing about the status reported in that case.
        int status;
    };
    const QByteArray below(kLimit - 1, 'x');
    const QByteArray atLimit(kLimit, 'x');
    const Row rows[] = {
        {"small body", LocalHttpServer::ok("<a/>"), HttpGetFailure::None, 200},
        {"one byte below the limit", LocalHttpServer::ok(below), HttpGetFailure::None, 200},
        {"body of the limit", LocalHttpServer::ok(atLimit), HttpGetFailure::TooLarge, 200},
        {"limit without a length", {200, atLimit, false}, HttpGetFailure::TooLarge, 0},
        {"much more without a length", {200, QByteArray(5 * kLimit, 'y'), false}, HttpGetFailure::TooLarge, 0},
        {"below the limit without a length", {200, below, false}, HttpGetFailure::None, 200},
        {"not found", LocalHttpServer::status(404, "<a/>"), HttpGetFailure::Status, 404},
        {"server error", LocalHttpServer::status(500), HttpGetFailure::Status, 500},
        {"empty body", LocalHttpServer::ok(QByteArray()), HttpGetFailure::EmptyBody, 200},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row keeps an answer queued for one row from being served to the
        // next.
        LocalHttpServer server;
        server.enqueue(row.answer);
        const auto result = httpGet(requestFor(server.url(QStringLiteral("/v?x=1&l=de"))));
        EXPECT_EQ(result.failure, row.failure) << result.errorText.toStdString();
        if (row.status != 0) {
            EXPECT_EQ(result.status, row.status);
        }
        // A body is handed over only on success. The 404 row does send "<a/>", yet the result's
        // body must be empty, so callers cannot mistake an error page for data.
        if (row.failure == HttpGetFailure::None) {
            EXPECT_EQ(result.body, row.answer.body);
        } else {
            EXPECT_TRUE(result.body.isEmpty());
        }
    }
}

// One GET of the path with its query, carrying the caller's identification.
TEST(HttpGet, RequestLine)
{
    LocalHttpServer server;
    server.enqueue(LocalHttpServer::ok("<r/>"));
    ASSERT_TRUE(httpGet(requestFor(server.url(QStringLiteral("/check/v.php?id=7&l=ru")))).ok());
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray head = server.requests().front();
    EXPECT_TRUE(head.startsWith("GET /check/v.php?id=7&l=ru HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: TestAgent/2.0")) << head.toStdString();
}

// Only absolute http(s) URLs with a host are fetched; nothing else reaches any server.
TEST(HttpGet, RefusesWhatIsNoHttpUrl)
{
    LocalHttpServer server;
    // The server's own port goes into the ftp and the scheme-less rows, so a request wrongly sent
    // for one of them would arrive here and show up in connectionCount.
    const QString port = QString::number(server.port());
    for (const QString &url : {QString(), QStringLiteral("?l=ru"), QStringLiteral("/etc/passwd"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1:") + port + u'/',
                               QStringLiteral("http://"), QStringLiteral("127.0.0.1:") + port}) {
        SCOPED_TRACE(url.toStdString());
        const auto result = httpGet(requestFor(url));
        EXPECT_EQ(result.failure, HttpGetFailure::BadUrl);
        // Zero attempts means the URL was turned down before anything was sent, as opposed to a
        // send that failed.
        EXPECT_EQ(result.attempts, 0);
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(HttpGet, NoServerFails)
{
    // Listening on port 0 lets the system pick a free port. Closing the socket again leaves a port
    // number on which nothing is expected to listen, so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const auto result = httpGet(requestFor(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(result.failure, HttpGetFailure::Network);
}

// A connection dropped before the answer is retried a bounded number of times.
TEST(HttpGet, ResendsAfterAnUnansweredConnection)
{
    LocalHttpServer::Answer drop;
    drop.dropUnanswered = true;
    {
        LocalHttpServer server;
        server.enqueue(drop);
        server.enqueue(LocalHttpServer::ok("<late/>"));
        const auto result = httpGet(requestFor(server.url()));
        ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
        EXPECT_EQ(result.body, "<late/>");
    }
    {
        LocalHttpServer server;
        server.enqueue(drop); // and again for every later connection
        auto request = requestFor(server.url());
        const auto result = httpGet(request);
        EXPECT_EQ(result.failure, HttpGetFailure::Network);
        // resendLimit counts the repeats, not the first send: a limit of 2 would mean 3 attempts,
        // and the bounds below would then allow 3 to 9 connections.
        EXPECT_EQ(result.attempts, request.resendLimit + 1);
        EXPECT_GE(server.connectionCount(), request.resendLimit + 1);
        // The network layer may reconnect once more on its own per send; never without end.
        EXPECT_LE(server.connectionCount(), 3 * (request.resendLimit + 1));
    }
}

// A server that never answers ends the exchange at the bound; a stop request ends it early.
TEST(HttpGet, BoundedByTimeAndStop)
{
    LocalHttpServer::Answer held = LocalHttpServer::ok("<never/>");
    held.hold = true;
    {
        LocalHttpServer server;
        server.enqueue(held);
        auto request = requestFor(server.url());
        request.timeout = std::chrono::milliseconds(400);
        QElapsedTimer clock;
        clock.start();
        const auto result = httpGet(request);
        EXPECT_EQ(result.failure, HttpGetFailure::TimedOut);
        // The lower bound shows that the request really waited out its 400 ms and did not fail
        // early for another reason; the upper one only guards against hanging.
        EXPECT_GE(clock.elapsed(), 400);
        EXPECT_LT(clock.elapsed(), kWaitBound.count());
    }
    {
        LocalHttpServer server;
        server.enqueue(held);
        std::atomic<bool> stop{false};
        auto request = requestFor(server.url());
        request.stop = &stop;
        // The timer belongs to the calling thread, so it can fire only if httpGet processes events
        // while it waits. If httpGet blocked the thread, the flag would stay false.
        QTimer::singleShot(100, [&] { stop = true; });
        const auto result = httpGet(request);
        EXPECT_EQ(result.failure, HttpGetFailure::Stopped);
    }
}

// A worker thread without an event loop of its own downloads while the GUI thread serves.
TEST(HttpGet, FromAWorkerThread)
{
    LocalHttpServer server;
    server.enqueue(LocalHttpServer::ok("<from-worker/>"));
    std::atomic<bool> done{false};
    platform::net::HttpGetResult result;
    std::thread worker([&] {
        // The result is stored before done is set, and the main thread reads it only after join,
        // so the plain variable needs no lock.
        result = httpGet(requestFor(server.url()));
        done = true;
    });
    const bool finished = waitFor([&] { return done.load(); }, kWaitBound, "the worker's download");
    // Joined before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.body, "<from-worker/>");
}
