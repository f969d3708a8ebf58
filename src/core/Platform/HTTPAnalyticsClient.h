#pragma once

#include "Concurrency/CancellationToken.h"
#include "Platform/AnalyticsClient.h"

#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <deque>
#include <optional>

namespace vorn {

class HTTPSession;

// Delivers events in batches of JSON posted to "<host>/batch" over the process's HTTP session:
//   {"project_key": ..., "sent_at": ..., "events": [{"id", "event", "distinct_id", "timestamp",
//    "properties"}]}
// Events wait in a bounded queue (the oldest go first when it is full) and are posted when a
// batch is full, on a timer, and at quit. One post is in flight at a time; a post that fails
// (no answer, a time-out, a 5xx, 408 or 429) keeps its events queued and is retried later with
// a growing delay, one the host refuses otherwise (another 4xx) is dropped. Each event's "id"
// lets the host drop a retried copy of an event it already has. Nothing here blocks the
// caller: capture and register only queue and store.
//
// Super properties and the installation's anonymous "distinct_id" live in QSettings. While
// opted out, or before setup gives a host and a project key, nothing is queued, stored or sent.
//
// Lives on the thread that made it (the main thread for the shared one); calls from other
// threads are handed over to it.
class HTTPAnalyticsClient final : public QObject, public AnalyticsClient {
public:
    struct Options {
        std::chrono::milliseconds flushInterval = std::chrono::seconds(30);
        // A post idle for this long is abandoned and retried later.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
        std::chrono::milliseconds maximumRetryDelay = std::chrono::minutes(5);
        // How long quitting waits for the last post.
        std::chrono::milliseconds quitDeadline = std::chrono::seconds(2);
        // Events per post; a full batch is posted at once.
        qsizetype batchSize = 50;
        qsizetype queueLimit = 1000;
        std::optional<QSslConfiguration> sslConfiguration;
        // The QSettings group holding the super properties and the distinct id.
        QString settingsGroup = QStringLiteral("analyticsClient");
        // HTTPSession::shared() when null.
        HTTPSession *session = nullptr;
    };

    HTTPAnalyticsClient();
    explicit HTTPAnalyticsClient(Options options);
    ~HTTPAnalyticsClient() override;

    void setup(const Configuration &configuration) override;
    void capture(const QString &event, const QVariantMap &properties = {}) override;
    void registerSuperProperties(const QVariantMap &properties) override;
    void optIn() override;
    void optOut() override;
    bool isOptedOut() const override;

    // Posts the queued events now, unless a post is in flight.
    void flush();
    // Posts what is queued and waits for the answer, at most quitDeadline; runs at quit.
    void flushBeforeQuit();

    QVariantMap superProperties() const;
    qsizetype pendingEvents() const { return static_cast<qsizetype>(pending_.size()); }
    bool isPosting() const { return posting_; }

private:
    bool accepting() const;
    void scheduleFlush(std::chrono::milliseconds delay);
    QString distinctId();
    void post();
    void finishPost(quint64 generation, std::optional<int> status);

    Options options_;
    Configuration configuration_;
    bool configured_ = false;
    std::deque<QJsonObject> pending_;
    // The first inFlight_ events of pending_ are in the post under way.
    qsizetype inFlight_ = 0;
    bool posting_ = false;
    // Raised when the queue is dropped, so that an answer to an older post changes nothing.
    quint64 generation_ = 0;
    std::chrono::milliseconds retryDelay_{0};
    CancellationToken postCancellation_;
    bool quitHooked_ = false;
    QTimer timer_;
    // Read from the settings once; every event carries them, so they are not read per event.
    mutable std::optional<QVariantMap> superProperties_;
    std::optional<QString> distinctId_;
};

} // namespace vorn
