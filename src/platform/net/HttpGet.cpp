/*
 * Fetches a URL with one blocking call on top of Qt's asynchronous network classes. httpGet checks
 * the URL, then repeats runAttempt while the peer closes the connection without answering, within
 * a resend limit and one deadline shared by all attempts. Each attempt runs a nested event loop,
 * so the caller's other timers and slots can run during the call, though user input is held back.
 * Failures are returned in the result with a text.
 */
#include "platform/net/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace platform::net {

namespace {

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Done means the result is final, as a success or a failure. ClosedEarly leaves the failure for
// httpGet to set if it does not send again.
enum class AttemptEnd { Done, ClosedEarly };

// One send and receive. Returns ClosedEarly when the peer dropped the connection before answering.
AttemptEnd runAttempt(QNetworkAccessManager &manager, const HttpGetRequest &request,
                      const std::chrono::steady_clock::time_point deadline, HttpGetResult &result)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    std::unique_ptr<QNetworkReply> reply(manager.get(networkRequest));
    ++result.attempts;
    QEventLoop loop;
    QByteArray body;
    HttpGetFailure failure = HttpGetFailure::None;
    QString errorText;
    bool finished = false;

    auto fail = [&](HttpGetFailure why, const QString &text) {
        // The first reason is kept, because abort() makes the reply finish with an error of its
        // own.
        if (failure == HttpGetFailure::None) {
            failure = why;
            errorText = text;
        }
        reply->abort();
        loop.quit();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Checked before reading, so the body never grows to the limit: with a limit of 1,000, 600
        // bytes held and 400 waiting are refused.
        if (body.size() + reply->bytesAvailable() >= request.bodyLimit) {
            fail(HttpGetFailure::TooLarge, QStringLiteral("the body reached %1 bytes").arg(request.bodyLimit));
            return;
        }
        body += reply->readAll();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });

    QTimer watch;
    // The stop flag gives no signal, so it is polled along with the deadline; either is noticed
    // about 50 ms late at worst.
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (request.stop && request.stop->load())
            fail(HttpGetFailure::Stopped, QStringLiteral("stopped"));
        else if (std::chrono::steady_clock::now() >= deadline)
            fail(HttpGetFailure::TimedOut, QStringLiteral("no complete answer in time"));
    });
    watch.start();
    // A reply that has already finished would not emit the signal again, and the loop would wait
    // for the timer to fail it.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watch.stop();
    // The handlers refer to local variables, so they are cut off before the results are judged and
    // the locals go away.
    reply->disconnect(&loop);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Zero means that no HTTP status arrived, which the checks below use to tell a lost connection
    // from an answer.
    result.status = status.isValid() ? status.toInt() : 0;
    if (failure != HttpGetFailure::None) {
        result.failure = failure;
        result.errorText = errorText;
        return AttemptEnd::Done;
    }
    if (!finished && !reply->isFinished()) {
        result.failure = HttpGetFailure::Network;
        result.errorText = QStringLiteral("the answer did not end");
        return AttemptEnd::Done;
    }
    if (result.status == 0) {
        // Just this error, and only without a status, allows another attempt; a connection lost in
        // mid-body is a final failure.
        if (reply->error() == QNetworkReply::RemoteHostClosedError)
            return AttemptEnd::ClosedEarly;
        result.failure = HttpGetFailure::Network;
        result.errorText = reply->errorString();
        return AttemptEnd::Done;
    }
    if (result.status != 200) {
        result.failure = HttpGetFailure::Status;
        result.errorText = QStringLiteral("status %1").arg(result.status);
        return AttemptEnd::Done;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.failure = HttpGetFailure::Network;
        result.errorText = reply->errorString();
        return AttemptEnd::Done;
    }
    // Takes what is still buffered in the reply, so the limit has to be checked once more.
    body += reply->readAll();
    if (body.size() >= request.bodyLimit) {
        result.failure = HttpGetFailure::TooLarge;
        result.errorText = QStringLiteral("the body reached %1 bytes").arg(request.bodyLimit);
        return AttemptEnd::Done;
    }
    if (body.isEmpty()) {
        result.failure = HttpGetFailure::EmptyBody;
        result.errorText = QStringLiteral("empty body");
        return AttemptEnd::Done;
    }
    result.failure = HttpGetFailure::None;
    result.body = body;
    return AttemptEnd::Done;
}

} // namespace

HttpGetResult httpGet(const HttpGetRequest &request)
{
    HttpGetResult result;
    if (!isFetchable(request.url)) {
        result.failure = HttpGetFailure::BadUrl;
        result.errorText = QStringLiteral("not an http(s) URL with a host");
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    QNetworkAccessManager manager;
    for (int sent = 0;; ++sent) {
        if (runAttempt(manager, request, deadline, result) == AttemptEnd::Done)
            return result;
        // A resendLimit of 2 allows three attempts: sent is 0, 1 and then 2, where the loop gives
        // up.
        if (sent >= request.resendLimit || std::chrono::steady_clock::now() >= deadline) {
            result.failure = HttpGetFailure::Network;
            result.errorText = QStringLiteral("the connection was closed before an answer");
            return result;
        }
    }
}

} // namespace platform::net
