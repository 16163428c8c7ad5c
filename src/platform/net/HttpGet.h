#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::net {

struct HttpGetRequest
{
    QUrl url;
    QByteArray userAgent;
    // The body must stay below this many bytes; it is enforced while reading.
    std::int64_t bodyLimit = 102'400;
    // Bounds the whole exchange, resends included.
    std::chrono::milliseconds timeout{30'000};
    // How often the request is sent again when the peer closed the connection before answering.
    int resendLimit = 2;
    // Checked while waiting: when it becomes true the exchange is abandoned.
    const std::atomic<bool> *stop = nullptr;
};

enum class HttpGetFailure {
    None,
    BadUrl,    // not an absolute http or https URL with a host
    Network,   // connection, TLS or protocol error
    Status,    // an answer other than 200
    TooLarge,  // the body reached the limit
    EmptyBody, // a 200 answer without a body
    TimedOut,  // the exchange did not end within the bound
    Stopped,   // the stop flag was raised
};

struct HttpGetResult
{
    HttpGetFailure failure = HttpGetFailure::None;
    int status = 0;    // the HTTP status of the last answer, 0 when none came
    int attempts = 0;  // how many times the request was sent
    QByteArray body;   // the whole body on success, empty otherwise
    QString errorText; // what went wrong, for the log

    bool ok() const { return failure == HttpGetFailure::None; }
};

// Sends one GET and waits for the whole answer in a local event loop, so it works on the GUI thread
// (which goes on painting meanwhile) and on a worker thread without a loop of its own. Redirects are
// followed only when they do not drop from https to http. The body is never interpreted.
HttpGetResult httpGet(const HttpGetRequest &request);

} // namespace platform::net
