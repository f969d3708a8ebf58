#include "Platform/HTTPAnalyticsClient.h"

#include "Concurrency/TaskHandle.h"
#include "Platform/HTTPSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace vorn {

Q_LOGGING_CATEGORY(lcAnalytics, "doc.vorn.Vorn.Analytics")

namespace {

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A post worth sending again later: no answer, or an answer saying the host could not take it now.
bool worthRetrying(std::optional<int> status)
{
    if (!status || *status == 0)
        return true;
    return *status >= 500 || *status == 408 || *status == 429;
}

} // namespace

HTTPAnalyticsClient::HTTPAnalyticsClient() : HTTPAnalyticsClient(Options()) {}

HTTPAnalyticsClient::HTTPAnalyticsClient(Options options) : options_(std::move(options))
{
    // Its queue and timer belong to the application's thread, whoever made it first.
    if (auto *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    timer_.setParent(this);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { post(); });
}

HTTPAnalyticsClient::~HTTPAnalyticsClient()
{
    postCancellation_.cancel();
}

void HTTPAnalyticsClient::setup(const Configuration &configuration)
{
    configuration_ = configuration;
    // A build without a host or project key has nowhere to send to.
    configured_ = !configuration.host.isEmpty() && !configuration.projectKey.isEmpty();
    if (configuration.optOut)
        optOut();
    if (auto *app = QCoreApplication::instance(); app && !quitHooked_) {
        quitHooked_ = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { flushBeforeQuit(); });
    }
}

bool HTTPAnalyticsClient::accepting() const
{
    return configured_ && !configuration_.optOut;
}

bool HTTPAnalyticsClient::isOptedOut() const
{
    return configuration_.optOut;
}

void HTTPAnalyticsClient::optIn()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { optIn(); }, Qt::QueuedConnection);
        return;
    }
    configuration_.optOut = false;
}

void HTTPAnalyticsClient::optOut()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { optOut(); }, Qt::QueuedConnection);
        return;
    }
    configuration_.optOut = true;
    pending_.clear();
    inFlight_ = 0;
    ++generation_;
    retryDelay_ = std::chrono::milliseconds(0);
    timer_.stop();
}

QVariantMap HTTPAnalyticsClient::superProperties() const
{
    if (!superProperties_) {
        const QByteArray stored = QSettings().value(options_.settingsGroup + QStringLiteral("/superProperties")).toByteArray();
        superProperties_ = QJsonDocument::fromJson(stored).object().toVariantMap();
    }
    return *superProperties_;
}

void HTTPAnalyticsClient::registerSuperProperties(const QVariantMap &properties)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, properties] { registerSuperProperties(properties); }, Qt::QueuedConnection);
        return;
    }
    if (!accepting())
        return;
    QVariantMap merged = superProperties();
    merged.insert(properties);
    QSettings().setValue(options_.settingsGroup + QStringLiteral("/superProperties"),
                         QJsonDocument(QJsonObject::fromVariantMap(merged)).toJson(QJsonDocument::Compact));
    superProperties_ = std::move(merged);
}

QString HTTPAnalyticsClient::distinctId()
{
    if (distinctId_)
        return *distinctId_;
    QSettings settings;
    const QString key = options_.settingsGroup + QStringLiteral("/distinctId");
    QString id = settings.value(key).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.setValue(key, id);
    }
    distinctId_ = id;
    return id;
}

void HTTPAnalyticsClient::capture(const QString &event, const QVariantMap &properties)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, event, properties] { capture(event, properties); }, Qt::QueuedConnection);
        return;
    }
    if (!accepting())
        return;
    QVariantMap merged = superProperties();
    merged.insert(properties);
    if (static_cast<qsizetype>(pending_.size()) >= options_.queueLimit) {
        // Full: the oldest event not already in a post makes room.
        if (inFlight_ >= static_cast<qsizetype>(pending_.size()))
            return;
        pending_.erase(pending_.begin() + inFlight_);
    }
    pending_.push_back(QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {QStringLiteral("event"), event},
                                   {QStringLiteral("distinct_id"), distinctId()},
                                   {QStringLiteral("timestamp"), nowText()},
                                   {QStringLiteral("properties"), QJsonObject::fromVariantMap(merged)}});
    // A backing-off retry keeps its delay; otherwise a full batch goes at once.
    if (static_cast<qsizetype>(pending_.size()) - inFlight_ >= options_.batchSize && retryDelay_.count() == 0)
        scheduleFlush(std::chrono::milliseconds(0));
    else if (!timer_.isActive())
        scheduleFlush(options_.flushInterval);
}

void HTTPAnalyticsClient::scheduleFlush(std::chrono::milliseconds delay)
{
    if (timer_.isActive() && timer_.remainingTimeAsDuration() <= delay)
        return;
    timer_.start(delay);
}

void HTTPAnalyticsClient::flush()
{
    post();
}

void HTTPAnalyticsClient::flushBeforeQuit()
{
    const QDeadlineTimer deadline(options_.quitDeadline);
    // A post under way first, then one more for what came after it.
    for (int round = 0; round < 2; ++round) {
        post();
        while (posting_ && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (pending_.empty() || posting_)
            break;
    }
}

void HTTPAnalyticsClient::post()
{
    if (posting_ || pending_.empty() || !accepting())
        return;
    timer_.stop();
    posting_ = true;
    inFlight_ = std::min(static_cast<qsizetype>(pending_.size()), options_.batchSize);
    QJsonArray events;
    for (qsizetype i = 0; i < inFlight_; ++i)
        events.append(pending_[static_cast<size_t>(i)]);
    const QJsonObject body{{QStringLiteral("project_key"), configuration_.projectKey},
                           {QStringLiteral("sent_at"), nowText()},
                           {QStringLiteral("events"), events}};

    QString host = configuration_.host;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    HTTPRequest request;
    request.request.setUrl(QUrl(host + QStringLiteral("/batch")));
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (options_.sslConfiguration)
        request.request.setSslConfiguration(*options_.sslConfiguration);
    request.method = "POST";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = options_.requestTimeout;
    // Going away aborts the post under way.
    postCancellation_ = CancellationToken();
    request.cancellation = postCancellation_;

    HTTPSession *session = options_.session ? options_.session : &HTTPSession::shared();
    detach([self = QPointer<HTTPAnalyticsClient>(this), session, request = std::move(request),
            generation = generation_]() mutable -> QCoro::Task<> {
        std::optional<int> status;
        try {
            status = (co_await session->data(std::move(request))).statusCode;
        } catch (const std::exception &error) {
            if (self)
                qCInfo(lcAnalytics).noquote() << "Analytics delivery failed:" << error.what();
        }
        if (self)
            self->finishPost(generation, status);
    });
}

void HTTPAnalyticsClient::finishPost(quint64 generation, std::optional<int> status)
{
    posting_ = false;
    if (generation != generation_) {
        // The queue was dropped meanwhile (opted out); what came after waits for its turn.
        inFlight_ = 0;
        if (!pending_.empty())
            scheduleFlush(options_.flushInterval);
        return;
    }
    if (!worthRetrying(status)) {
        if (*status < 200 || *status >= 300)
            qCWarning(lcAnalytics) << "The analytics host refused" << inFlight_ << "events with status" << *status;
        pending_.erase(pending_.begin(), pending_.begin() + inFlight_);
        inFlight_ = 0;
        retryDelay_ = std::chrono::milliseconds(0);
        if (static_cast<qsizetype>(pending_.size()) >= options_.batchSize)
            scheduleFlush(std::chrono::milliseconds(0));
        else if (!pending_.empty())
            scheduleFlush(options_.flushInterval);
        return;
    }
    inFlight_ = 0;
    retryDelay_ = retryDelay_.count() == 0 ? options_.flushInterval : std::min(retryDelay_ * 2, options_.maximumRetryDelay);
    if (status)
        qCInfo(lcAnalytics) << "The analytics host answered" << *status << "; retrying in" << retryDelay_.count() << "ms";
    timer_.stop();
    scheduleFlush(retryDelay_);
}

} // namespace vorn
