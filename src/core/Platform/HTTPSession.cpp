/*
 * Sends requests on the network actor's thread and gives answers back whole or line by line.
 * data() sends a sendOnce request over its own HTTPConnection and others through the shared
 * manager, which start() makes on first use. For lines, openLines() wraps an unopened connection
 * in a stream whose open() must finish before nextLine() is called. The stream gathers reads in
 * buffer_, and position_ marks where the next line begins.
 */
#include "Platform/HTTPSession.h"

#include "Concurrency/Executor.h"
#include "Platform/HTTPConnection.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace vorn {

namespace {

// Gives 0 when no HTTP status arrived, which transferFailed() counts as a failure.
int statusOf(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// Qt reports 4xx and 5xx answers as errors too; those are answers, not failed transfers.
bool transferFailed(QNetworkReply *reply)
{
    const auto error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    const int status = statusOf(reply);
    // A 404 comes with ContentNotFoundError, which is not below ContentAccessDenied, so it counts
    // as an answer. A time-out amid a 200 body gives OperationCanceledError, which is below it,
    // and so fails.
    return status == 0 || error < QNetworkReply::ContentAccessDenied || (status >= 200 && status < 300);
}

void deleteReply(QNetworkReply *reply)
{
    // Disconnecting comes first because abort() emits finished, which would otherwise still reach
    // its receivers. The deletion is deferred because this can run inside one of the reply's own
    // signals.
    reply->disconnect();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

} // namespace

HTTPLineStream::HTTPLineStream(std::unique_ptr<HTTPConnection> connection) : connection_(std::move(connection)) {}

HTTPLineStream::~HTTPLineStream() = default;

QCoro::Task<> HTTPLineStream::open()
{
    co_await connection_->open();
    statusCode_ = connection_->statusCode();
}

std::optional<QByteArray> HTTPLineStream::takeLine()
{
    // The flag outlives an empty buffer and is cleared by the first new byte: reads of "a\r" and
    // "\nb\n" give "a" and "b", with no empty line between.
    if (skipLineFeed_ && position_ < buffer_.size()) {
        if (buffer_[position_] == '\n')
            ++position_;
        skipLineFeed_ = false;
    }
    for (qsizetype i = position_; i < buffer_.size(); ++i) {
        const char c = buffer_[i];
        if (c != '\n' && c != '\r')
            continue;
        QByteArray line = buffer_.sliced(position_, i - position_);
        position_ = i + 1;
        if (c == '\r') {
            if (position_ < buffer_.size()) {
                if (buffer_[position_] == '\n')
                    ++position_;
            } else {
                skipLineFeed_ = true;
            }
        }
        return line;
    }
    return std::nullopt;
}

bool HTTPLineStream::hasBufferedLine() const
{
    // An unfinished last line does not count here, even after the body has ended, though
    // nextLine() then gives it without waiting.
    const QByteArrayView unread = QByteArrayView(buffer_).sliced(position_);
    // A line feed that ends the last read's CR is no line of its own.
    const QByteArrayView rest = skipLineFeed_ && unread.startsWith('\n') ? unread.sliced(1) : unread;
    return rest.contains('\n') || rest.contains('\r');
}

QCoro::Task<std::optional<QByteArray>> HTTPLineStream::nextLine()
{
    for (;;) {
        if (auto line = takeLine())
            co_return line;
        // Keep only the unread tail.
        buffer_.remove(0, position_);
        position_ = 0;
        // A last line without a break is given once, and the emptied buffer makes the next call
        // return none: "a\nb" gives "a", "b", none.
        if (ended_) {
            if (buffer_.isEmpty())
                co_return std::nullopt;
            co_return std::exchange(buffer_, QByteArray());
        }
        if (auto bytes = co_await connection_->read())
            buffer_ += *bytes;
        else
            ended_ = true;
    }
}

HTTPSession::HTTPSession() = default;

HTTPSession::~HTTPSession()
{
    // The manager belongs to the network thread; the actor's thread ends with it below.
    if (manager_)
        manager_.release()->deleteLater();
}

HTTPSession &HTTPSession::shared()
{
    // Not deleted, so its thread is not torn down among other static objects at exit.
    static HTTPSession *session = new HTTPSession;
    return *session;
}

QNetworkReply *HTTPSession::start(const HTTPRequest &request)
{
    if (!manager_)
        manager_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest network = request.request;
    network.setTransferTimeout(int(request.timeout.count()));
    QNetworkReply *reply = manager_->sendCustomRequest(network, request.method, request.body);
    // The abort is posted to the network thread, where the reply lives and is deleted. The
    // QPointer is tested there, so a reply that is already gone is skipped.
    request.cancellation.onCancel([reply = QPointer<QNetworkReply>(reply), executor = actor_.executor()] {
        executor.post([reply] {
            if (reply)
                reply->abort();
        });
    });
    return reply;
}

std::unique_ptr<HTTPLineStream> HTTPSession::openLines(const HTTPRequest &request)
{
    return std::make_unique<HTTPLineStream>(std::make_unique<HTTPConnection>(HTTPConnection::from(request)));
}

QCoro::Task<HTTPResponse> HTTPSession::data(HTTPRequest request)
{
    co_return co_await actor_.run([this, request = std::move(request)]() -> QCoro::Task<HTTPResponse> {
        if (request.sendOnce) {
            HTTPConnection connection(HTTPConnection::from(request));
            co_await connection.open();
            QByteArray body = co_await connection.readAll();
            co_return HTTPResponse{connection.statusCode(), std::move(body)};
        }
        std::unique_ptr<QNetworkReply, decltype(&deleteReply)> reply(start(request), &deleteReply);
        // Waiting for a finished signal that has already been emitted would not resume.
        if (!reply->isFinished())
            co_await qCoro(reply.get(), &QNetworkReply::finished);
        if (transferFailed(reply.get()))
            throw NetworkError(reply->error(), reply->errorString());
        co_return HTTPResponse{statusOf(reply.get()), reply->readAll()};
    });
}

} // namespace vorn
