#include "Platform/HTTPConnection.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

namespace vorn {

namespace {

// A head longer than this is no answer we read.
constexpr qsizetype maximumHeadSize = 64 * 1024;

QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::TemporaryError:
        return QNetworkReply::TemporaryNetworkFailureError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray requestTarget(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

QByteArray hostHeader(const QUrl &url, int defaultPort)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Resumes the exchange's coroutine at its next event: data, the close, a failure.
class HTTPConnection::Activity {
public:
    explicit Activity(HTTPConnection &connection) : connection_(connection) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { connection_.waiting_ = handle; }
    void await_resume() const noexcept {}

private:
    HTTPConnection &connection_;
};

HTTPConnection::HTTPConnection(Request request) : request_(std::move(request)), executor_(Executor::current()) {}

HTTPConnection::~HTTPConnection()
{
    alive_.reset();
    // Either may be inside one of its own signals, which resumed the coroutine that ends here.
    if (idle_) {
        idle_->disconnect();
        idle_->stop();
        idle_.release()->deleteLater();
    }
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
        socket_.release()->deleteLater();
    }
}

HTTPConnection::Request HTTPConnection::from(const HTTPRequest &request)
{
    Request connection{.url = request.request.url(), .method = request.method, .headers = {}, .body = request.body,
                       .timeout = request.timeout, .cancellation = request.cancellation,
                       .sslConfiguration = request.request.sslConfiguration()};
    for (const QByteArray &name : request.request.rawHeaderList())
        connection.headers.append({name, request.request.rawHeader(name)});
    return connection;
}

QByteArray HTTPConnection::header(QByteArrayView name) const
{
    for (const auto &[key, value] : responseHeaders_)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void HTTPConnection::wake()
{
    if (auto handle = std::exchange(waiting_, nullptr))
        handle.resume();
}

void HTTPConnection::touch()
{
    if (idle_)
        idle_->start();
}

void HTTPConnection::fail(QNetworkReply::NetworkError code, const QString &description)
{
    if (!failure_)
        failure_.emplace(code, description);
    if (idle_)
        idle_->stop();
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
    }
    closed_ = true;
    wake();
}

void HTTPConnection::onReadable()
{
    touch();
    in_ += socket_->readAll();
    wake();
}

void HTTPConnection::onClosed()
{
    in_ += socket_->readAll();
    closed_ = true;
    if (idle_)
        idle_->stop();
    wake();
}

void HTTPConnection::throwIfFailed() const
{
    if (failure_)
        throw *failure_;
}

QCoro::Task<> HTTPConnection::open()
{
    const QUrl &url = request_.url;
    const bool secure = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    if (!secure && url.scheme().compare(u"http", Qt::CaseInsensitive) != 0)
        throw NetworkError(QNetworkReply::ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme()));
    const int defaultPort = secure ? 443 : 80;

    socket_ = std::make_unique<QSslSocket>();
    idle_ = std::make_unique<QTimer>();
    idle_->setSingleShot(true);
    idle_->setInterval(request_.timeout);
    QObject::connect(idle_.get(), &QTimer::timeout, idle_.get(),
                     [this] { fail(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out")); });
    QSslSocket *socket = socket_.get();
    QObject::connect(socket, &QIODevice::readyRead, socket, [this] { onReadable(); });
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [this] { touch(); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this] { onClosed(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError error) {
        // A closed connection is judged by the body's framing, not here.
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();
        else
            fail(networkErrorOf(error), socket_->errorString());
    });
    request_.cancellation.onCancel([alive = std::weak_ptr<int>(alive_), executor = executor_, this] {
        executor.post([alive, this] {
            if (!alive.expired())
                fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        });
    });
    if (failure_)
        throwIfFailed();

    QByteArray head = request_.method + ' ' + requestTarget(url) + " HTTP/1.1\r\n";
    if (!hasHeader(request_.headers, "Host"))
        head += "Host: " + hostHeader(url, defaultPort) + "\r\n";
    for (const auto &[name, value] : request_.headers)
        head += name + ": " + value + "\r\n";
    if (!hasHeader(request_.headers, "Content-Length") && (!request_.body.isEmpty() || request_.method != "GET"))
        head += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
    head += "\r\n";

    const int port = url.port(defaultPort);
    if (request_.sslConfiguration)
        socket->setSslConfiguration(*request_.sslConfiguration);
    if (secure)
        socket->connectToHostEncrypted(url.host(), quint16(port));
    else
        socket->connectToHost(url.host(), quint16(port));
    // Buffered until the connection (and its handshake) is up.
    socket->write(head);
    socket->write(request_.body);
    idle_->start();

    for (;;) {
        throwIfFailed();
        if (parseHead())
            break;
        if (closed_)
            throw NetworkError(QNetworkReply::RemoteHostClosedError,
                               statusCode_ == 0 && in_.isEmpty() ? QStringLiteral("Connection closed")
                                                                 : QStringLiteral("The connection closed before the answer's headers ended"));
        if (in_.size() > maximumHeadSize)
            throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("The answer's headers are too long"));
        co_await Activity(*this);
    }
}

std::optional<QByteArray> HTTPConnection::takeLine()
{
    const qsizetype end = in_.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArray line = in_.first(end);
    in_.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool HTTPConnection::parseHead()
{
    for (;;) {
        if (statusCode_ == 0) {
            const auto line = takeLine();
            if (!line)
                return false;
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line->split(' ');
            bool valid = false;
            const int status = parts.size() >= 2 && parts[0].startsWith("HTTP/1.") ? parts[1].toInt(&valid) : 0;
            if (!valid || parts[1].size() != 3 || status < 100)
                throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP status line"));
            statusCode_ = status;
            responseHeaders_.clear();
            continue;
        }
        const auto line = takeLine();
        if (!line)
            return false;
        if (!line->isEmpty()) {
            const qsizetype colon = line->indexOf(':');
            if (colon <= 0)
                throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid HTTP header line"));
            responseHeaders_.append({line->first(colon).trimmed(), line->sliced(colon + 1).trimmed()});
            continue;
        }
        // An interim answer (100 Continue): the real one follows.
        if (statusCode_ < 200 && statusCode_ != 101) {
            statusCode_ = 0;
            continue;
        }
        break;
    }

    const QByteArray encoding = header("Transfer-Encoding").toLower();
    const QByteArray length = header("Content-Length");
    if (request_.method == "HEAD" || statusCode_ == 204 || statusCode_ == 304 || statusCode_ == 101) {
        framing_ = Framing::none;
        ended_ = true;
    } else if (!encoding.isEmpty() && encoding.split(',').last().trimmed() == "chunked") {
        framing_ = Framing::chunked;
    } else if (!length.isEmpty()) {
        bool valid = false;
        remaining_ = length.toLongLong(&valid);
        if (!valid || remaining_ < 0)
            throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid Content-Length"));
        framing_ = Framing::length;
        ended_ = remaining_ == 0;
    } else {
        framing_ = Framing::close;
    }
    return true;
}

// Takes the body bytes that the framing allows out of what has arrived; sets ended_ at the
// body's end.
std::optional<QByteArray> HTTPConnection::decodeBody()
{
    switch (framing_) {
    case Framing::none:
        ended_ = true;
        return std::nullopt;
    case Framing::close:
        if (!in_.isEmpty())
            return std::exchange(in_, QByteArray());
        ended_ = closed_ && !failure_;
        return std::nullopt;
    case Framing::length: {
        if (remaining_ == 0 || in_.isEmpty()) {
            ended_ = remaining_ == 0;
            return std::nullopt;
        }
        const qsizetype count = qsizetype(std::min<qint64>(remaining_, in_.size()));
        QByteArray bytes = in_.first(count);
        in_.remove(0, count);
        remaining_ -= count;
        ended_ = remaining_ == 0;
        return bytes;
    }
    case Framing::chunked:
        break;
    }
    QByteArray bytes;
    for (;;) {
        switch (chunk_) {
        case ChunkState::size: {
            const auto line = takeLine();
            if (!line)
                return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
            // "1a;extension"
            const QByteArray size = line->split(';').first().trimmed();
            bool valid = false;
            remaining_ = size.toLongLong(&valid, 16);
            if (!valid || remaining_ < 0)
                throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunk size"));
            chunk_ = remaining_ == 0 ? ChunkState::trailer : ChunkState::data;
            break;
        }
        case ChunkState::data: {
            if (in_.isEmpty())
                return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
            const qsizetype count = qsizetype(std::min<qint64>(remaining_, in_.size()));
            bytes += in_.first(count);
            in_.remove(0, count);
            remaining_ -= count;
            if (remaining_ == 0)
                chunk_ = ChunkState::dataEnd;
            break;
        }
        case ChunkState::dataEnd: {
            const auto line = takeLine();
            if (!line)
                return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
            if (!line->isEmpty())
                throw NetworkError(QNetworkReply::ProtocolFailure, QStringLiteral("Invalid chunk end"));
            chunk_ = ChunkState::size;
            break;
        }
        case ChunkState::trailer: {
            const auto line = takeLine();
            if (!line)
                return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
            if (line->isEmpty()) {
                chunk_ = ChunkState::done;
                ended_ = true;
            }
            break;
        }
        case ChunkState::done:
            return bytes.isEmpty() ? std::nullopt : std::optional(bytes);
        }
    }
}

QCoro::Task<std::optional<QByteArray>> HTTPConnection::read()
{
    for (;;) {
        if (!ended_) {
            if (auto bytes = decodeBody())
                co_return bytes;
        }
        if (ended_) {
            // The exchange is over; the connection is not reused.
            if (idle_)
                idle_->stop();
            if (socket_) {
                socket_->disconnect();
                socket_->abort();
            }
            co_return std::nullopt;
        }
        throwIfFailed();
        if (closed_)
            throw NetworkError(QNetworkReply::RemoteHostClosedError,
                               QStringLiteral("The connection closed before the answer ended"));
        co_await Activity(*this);
    }
}

QCoro::Task<QByteArray> HTTPConnection::readAll()
{
    QByteArray body;
    while (auto bytes = co_await read())
        body += *bytes;
    co_return body;
}

} // namespace vorn
