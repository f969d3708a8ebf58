#pragma once

#include "Concurrency/CancellationToken.h"
#include "Concurrency/Executor.h"
#include "Platform/HTTPSession.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class QSslSocket;
class QTimer;

namespace vorn {

// One HTTP/1.1 exchange on a connection of its own, for the two cases Qt's client gets wrong:
// it sends the URL's path exactly as written (Qt collapses "//" and dot segments), and it ends
// a body only where its framing says (Content-Length, the last chunk, or the close when neither
// is given), so a connection that ends early fails instead of passing for a whole answer (Qt
// 6.4 can finish a cut chunked reply without an error).
//
// Made, used and destroyed on one thread with an event loop; every await resumes there.
class HTTPConnection {
public:
    struct Request {
        // http or https; the request target is the encoded path and query as written.
        QUrl url;
        QByteArray method = "GET";
        // Sent in order. Host and Content-Length are added unless given.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Aborts an exchange idle for this long.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
        // Cancelling aborts the exchange, which then fails with OperationCanceledError.
        CancellationToken cancellation;
        // For https; none: the process-wide default.
        std::optional<QSslConfiguration> sslConfiguration = std::nullopt;
    };

    explicit HTTPConnection(Request request);
    ~HTTPConnection();
    HTTPConnection(const HTTPConnection &) = delete;
    HTTPConnection &operator=(const HTTPConnection &) = delete;

    // The request's headers taken from a Qt request (its raw headers, which include the cooked
    // ones), with its URL, TLS configuration, method, body, timeout and cancellation.
    static Request from(const HTTPRequest &request);

    // Connects, sends the request and reads the answer's status line and headers. Throws
    // NetworkError.
    QCoro::Task<> open();
    int statusCode() const noexcept { return statusCode_; }
    // The value of the first header of that name (any case), empty when there is none.
    QByteArray header(QByteArrayView name) const;

    // The next bytes of the body, or none at its end. Throws NetworkError, also when the
    // connection ends before the body does; bytes received before that come first.
    QCoro::Task<std::optional<QByteArray>> read();
    QCoro::Task<QByteArray> readAll();

private:
    enum class Framing { none, length, chunked, close };
    enum class ChunkState { size, data, dataEnd, trailer, done };
    class Activity;

    void onReadable();
    void onClosed();
    void fail(QNetworkReply::NetworkError code, const QString &description);
    void wake();
    void touch();
    std::optional<QByteArray> takeLine();
    bool parseHead();
    std::optional<QByteArray> decodeBody();
    bool bodyEnded() const;
    void throwIfFailed() const;

    Request request_;
    Executor executor_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<QTimer> idle_;
    std::coroutine_handle<> waiting_;

    QByteArray in_;
    bool closed_ = false;
    std::optional<NetworkError> failure_;

    int statusCode_ = 0;
    QList<QPair<QByteArray, QByteArray>> responseHeaders_;
    Framing framing_ = Framing::none;
    qint64 remaining_ = 0;
    ChunkState chunk_ = ChunkState::size;
    bool ended_ = false;
};

} // namespace vorn
