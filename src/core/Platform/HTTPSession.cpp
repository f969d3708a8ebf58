#include "Platform/HTTPSession.h"

#include "Concurrency/Executor.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <array>

namespace vorn {

namespace {

// Resumes the awaiting coroutine, through its thread's event loop, at the reply's next sign of
// life: headers, data or the end. The slots capture only `this`: Qt may free a disconnected slot
// object later on its own network thread, so nothing in it may need destroying there.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply *reply) : reply_(reply) {}
    ReplyActivity(const ReplyActivity &) = delete;
    ReplyActivity &operator=(const ReplyActivity &) = delete;
    // A frame destroyed while suspended must not be resumed by a later signal.
    ~ReplyActivity() { disconnectAll(); }

    bool await_ready() const noexcept { return reply_->isFinished() || reply_->bytesAvailable() > 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        handle_ = handle;
        executor_ = Executor::current();
        auto wake = [this] {
            disconnectAll();
            executor_.resume(handle_);
        };
        connections_[0] = QObject::connect(reply_, &QNetworkReply::readyRead, reply_, wake);
        connections_[1] = QObject::connect(reply_, &QNetworkReply::finished, reply_, wake);
        connections_[2] = QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, wake);
    }
    void await_resume() const noexcept {}

private:
    void disconnectAll()
    {
        for (auto &connection : connections_)
            QObject::disconnect(connection);
    }

    QNetworkReply *reply_;
    std::coroutine_handle<> handle_;
    Executor executor_;
    std::array<QMetaObject::Connection, 3> connections_;
};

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
    return status == 0 || error < QNetworkReply::ContentAccessDenied || (status >= 200 && status < 300);
}

void deleteReply(QNetworkReply *reply)
{
    reply->disconnect();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

} // namespace

HTTPLineStream::HTTPLineStream(QNetworkReply *reply) : reply_(reply) {}

HTTPLineStream::~HTTPLineStream()
{
    deleteReply(reply_);
}

void HTTPLineStream::throwIfFailed() const
{
    if (transferFailed(reply_))
        throw NetworkError(reply_->error(), reply_->errorString());
}

QCoro::Task<> HTTPLineStream::open()
{
    while (statusOf(reply_) == 0 && !reply_->isFinished() && reply_->bytesAvailable() == 0)
        co_await ReplyActivity(reply_);
    if (reply_->isFinished())
        throwIfFailed();
    statusCode_ = statusOf(reply_);
}

std::optional<QByteArray> HTTPLineStream::takeLine()
{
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

QCoro::Task<std::optional<QByteArray>> HTTPLineStream::nextLine()
{
    for (;;) {
        if (auto line = takeLine())
            co_return line;
        // Keep only the unread tail.
        buffer_.remove(0, position_);
        position_ = 0;
        if (reply_->isFinished()) {
            buffer_ += reply_->readAll();
            if (auto line = takeLine())
                co_return line;
            throwIfFailed();
            if (buffer_.size() > position_) {
                QByteArray last = buffer_.sliced(position_);
                buffer_.clear();
                position_ = 0;
                co_return last;
            }
            co_return std::nullopt;
        }
        if (reply_->bytesAvailable() == 0)
            co_await ReplyActivity(reply_);
        buffer_ += reply_->readAll();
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
    request.cancellation.onCancel([reply = QPointer<QNetworkReply>(reply), executor = actor_.executor()] {
        executor.post([reply] {
            if (reply)
                reply->abort();
        });
    });
    return reply;
}

QCoro::Task<HTTPResponse> HTTPSession::data(HTTPRequest request)
{
    co_return co_await actor_.run([this, request = std::move(request)]() -> QCoro::Task<HTTPResponse> {
        std::unique_ptr<QNetworkReply, decltype(&deleteReply)> reply(start(request), &deleteReply);
        if (!reply->isFinished())
            co_await qCoro(reply.get(), &QNetworkReply::finished);
        if (transferFailed(reply.get()))
            throw NetworkError(reply->error(), reply->errorString());
        co_return HTTPResponse{statusOf(reply.get()), reply->readAll()};
    });
}

} // namespace vorn
