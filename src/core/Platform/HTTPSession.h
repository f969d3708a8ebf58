#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/CancellationToken.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

namespace vorn {

// A transfer that failed before or while its answer arrived (no connection, time-out, a
// dropped connection, cancellation). what() is Qt's description.
class NetworkError : public std::runtime_error {
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &description)
        : std::runtime_error(description.toStdString()), code_(code)
    {
    }
    QNetworkReply::NetworkError code() const noexcept { return code_; }

private:
    QNetworkReply::NetworkError code_;
};

struct HTTPRequest {
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    // Aborts a transfer idle for this long.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // Cancelling aborts the transfer, which then fails with a NetworkError.
    CancellationToken cancellation;
    // Sent exactly once, on a connection of its own (HTTPConnection): Qt's client sends a request
    // again when the connection closes before the first byte of an answer, which would offer a
    // single-use code or a rotated token twice.
    bool sendOnce = false;
};

struct HTTPResponse {
    // 0 when the answer was no HTTP response.
    int statusCode = 0;
    QByteArray body;
};

class HTTPConnection;

// An answer being read line by line on the network thread. Lines end at LF, CR or CRLF, also
// when the break is split across reads; the break is not part of the line. The body ends where
// its framing says: a connection that ends before fails.
class HTTPLineStream {
public:
    explicit HTTPLineStream(std::unique_ptr<HTTPConnection> connection);
    ~HTTPLineStream();
    HTTPLineStream(const HTTPLineStream &) = delete;
    HTTPLineStream &operator=(const HTTPLineStream &) = delete;

    int statusCode() const noexcept { return statusCode_; }
    // Sends the request and waits for the answer's head; throws NetworkError when the transfer
    // fails first.
    QCoro::Task<> open();
    // The next line, or none at the end of the body; throws NetworkError when the transfer
    // breaks (lines received whole before the break come first).
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // Whether nextLine has a whole line already received, so that it gives it without waiting.
    bool hasBufferedLine() const;

private:
    std::optional<QByteArray> takeLine();

    std::unique_ptr<HTTPConnection> connection_;
    QByteArray buffer_;
    qsizetype position_ = 0;
    // The last read ended in CR: an LF that starts the next read belongs to that break.
    bool skipLineFeed_ = false;
    bool ended_ = false;
    int statusCode_ = 0;
};

// The process-wide HTTP client: one QNetworkAccessManager on a network actor of its own.
class HTTPSession {
public:
    HTTPSession();
    ~HTTPSession();
    static HTTPSession &shared();

    // Sends the request and reads the whole answer. Throws NetworkError.
    QCoro::Task<HTTPResponse> data(HTTPRequest request);

    // Sends the request and runs `consume(stream)` on the network thread with the answer open
    // for reading by lines; the transfer ends when consume returns. Gives consume's value back
    // on the calling thread. The exchange runs on a connection of its own (HTTPConnection), as
    // Qt's client can end a cut chunked body as if it were whole.
    template <typename F>
    auto lines(HTTPRequest request, F consume) -> QCoro::Task<typename std::invoke_result_t<F &, HTTPLineStream &>::value_type>
    {
        co_return co_await actor_.run([request = std::move(request), consume = std::move(consume)]() mutable
                                          -> std::invoke_result_t<F &, HTTPLineStream &> {
            auto stream = openLines(request);
            co_await stream->open();
            co_return co_await consume(*stream);
        });
    }

private:
    // On the network thread.
    QNetworkReply *start(const HTTPRequest &request);
    static std::unique_ptr<HTTPLineStream> openLines(const HTTPRequest &request);

    Actor actor_{QStringLiteral("network")};
    // Made and used on the network thread only.
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace vorn
