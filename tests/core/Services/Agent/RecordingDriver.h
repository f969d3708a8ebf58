/*
 * Shows which database driver a piece of code used, and when, by putting a numbered wrapper around
 * a real one. The factory makes the wrappers and numbers them from 1 in a Log that they share.
 * Calls go on to the inner driver; connect, disconnect and switchDatabase also add a line of text
 * once the inner call has finished. Whoever holds the Log drains it with take.
 */
#pragma once

#include "Protocols/DatabaseDriver.h"
#include "Protocols/DatabaseDriverFactory.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace vorn::test {

// Wraps a real driver and records, under its own number, when it connects, switches and
// disconnects, so that tests can see which driver the agent's session used and in which order.
class RecordingDriver final : public DatabaseDriver {
public:
    // The mutex guards both events and made. Code outside the struct that touches made has to take
    // the lock itself, as factory does.
    struct Log {
        QMutex mutex;
        QStringList events;
        int made = 0;
        void add(const QString &event)
        {
            QMutexLocker lock(&mutex);
            events << event;
        }
        // Returns the events so far and leaves the list empty, so the next take shows just what
        // happened in between. The count in made stays, so driver numbers go on rising.
        QStringList take()
        {
            QMutexLocker lock(&mutex);
            return std::exchange(events, {});
        }
    };

    // A session factory that makes recorded real drivers.
    static std::function<std::shared_ptr<DatabaseDriver>(DatabaseType)> factory(std::shared_ptr<Log> log)
    {
        // The lambda keeps its own shared pointer, so the Log lives at least as long as the
        // factory and the drivers made by it.
        return [log](DatabaseType type) -> std::shared_ptr<DatabaseDriver> {
            int number;
            {
                // The lock covers just the count and is released before the real driver is
                // created. The number is used up even if createDriver then throws.
                QMutexLocker lock(&log->mutex);
                number = ++log->made;
            }
            return std::make_shared<RecordingDriver>(DatabaseDriverFactory::createDriver(type), log, number);
        };
    }

    RecordingDriver(std::unique_ptr<DatabaseDriver> inner, std::shared_ptr<Log> log, int number)
        : inner_(std::move(inner)), log_(std::move(log)), tag_(QString::number(number))
    {
    }

    QCoro::Task<DatabaseHandle> connect(QString uri) override
    {
        auto handle = co_await inner_->connect(std::move(uri));
        // Reached only when the inner connect succeeded; an exception leaves through co_await and
        // adds no event. The second driver made logs "connected 2", without the uri.
        log_->add(QStringLiteral("connected ") + tag_);
        co_return handle;
    }
    QCoro::Task<> disconnect() override
    {
        co_await inner_->disconnect();
        log_->add(QStringLiteral("disconnected ") + tag_);
    }
    QCoro::Task<> switchDatabase(QString name) override
    {
        // The name is not moved, because the event needs it afterwards: driver 1 switching to
        // sales logs "switched 1 sales".
        co_await inner_->switchDatabase(name);
        log_->add(QStringLiteral("switched ") + tag_ + QLatin1Char(' ') + name);
    }
    // Not recorded. If the inner driver reconnects through its own connect or disconnect, those
    // calls bypass this wrapper and add no event either.
    QCoro::Task<> reconnect() override { return inner_->reconnect(); }
    QCoro::Task<> ping(QString uri) override { return inner_->ping(std::move(uri)); }
    QCoro::Task<BuildInfo> getBuildInfo() override { return inner_->getBuildInfo(); }
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override { return inner_->listDatabases(); }
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override { return inner_->getDatabaseMetadata(); }
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) override { return inner_->listCollections(std::move(schema)); }
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) override { return inner_->findDocuments(std::move(request)); }
    // The parameters here end when the function returns, which may be before the task completes.
    // The inner call takes its arguments by value, so it has its own copies.
    QCoro::Task<> createDocument(QString c, std::optional<QString> s, DatabaseValue::Object d) override { return inner_->createDocument(c, s, d); }
    QCoro::Task<> updateDocument(QString c, std::optional<QString> s, DatabaseRecordID id, DatabaseValue::Object d) override
    {
        return inner_->updateDocument(c, s, id, d);
    }
    QCoro::Task<> deleteDocument(QString c, std::optional<QString> s, DatabaseRecordID id) override { return inner_->deleteDocument(c, s, id); }
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString q, std::optional<QString> s) override { return inner_->executeRawQuery(q, s); }
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString q, std::optional<QString> s, QueryOrigin o) override
    {
        return inner_->executeReadOnlyQuery(q, s, o);
    }
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString t, std::optional<QString> s) override { return inner_->getSchema(t, s); }
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override { return inner_->getInformationSchema(); }
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString t, std::optional<QString> s) override { return inner_->getIndexes(t, s); }
    QCoro::Task<> createCollection(QString name) override { return inner_->createCollection(name); }
    QCoro::Task<> renameCollection(std::optional<QString> s, QString from, QString to) override { return inner_->renameCollection(s, from, to); }
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> s) override { return inner_->deleteCollection(name, s); }
    QCoro::Task<QString> buildSystemPrompt(QString t, std::optional<QString> s) override { return inner_->buildSystemPrompt(t, s); }
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override { return inner_->buildAICommandPromptSystemPrompt(text); }

private:
    std::unique_ptr<DatabaseDriver> inner_;
    std::shared_ptr<Log> log_;
    QString tag_;
};

} // namespace vorn::test
