/*
 * Answers the driver protocol with canned data from an Actor's thread, so code above it meets the
 * same thread hops and suspensions as with a real driver. Supported operations go through call(),
 * which logs the name and thread, waits out the latency and then runs the answer. The others go
 * through unsupported(), whose error surfaces when the task is awaited and leaves no entry in the
 * log. Set the public fields before making a call, since a call copies what it needs at that
 * moment.
 */
#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Sleep.h"
#include "Protocols/DatabaseDriver.h"

#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

namespace vorn::test {

// A driver for testing our own layers above the driver protocol: it runs on an Actor like a
// real driver and answers from what the test gave it. Operations a test has not set up fail.
class ReplayDriver : public DatabaseDriver {
public:
    // The two lists grow together: threads[i] is the thread that ran calls[i]. No lock guards
    // them, so read them once the calls have been awaited.
    struct Log {
        std::vector<QString> calls;
        std::vector<QThread *> threads;
    };

    ReplayDriver() : log_(std::make_shared<Log>()) {}

    // Shared ownership lets a test read the log after the driver is gone.
    std::shared_ptr<Log> log() const { return log_; }
    QThread *thread() const { return actor_.thread(); }

    // Every answer below waits this long on the driver's thread first, so calls can overlap.
    std::chrono::milliseconds latency{0};
    QList<QueryResult> rawQueryResults;
    QueryResult page;

    QCoro::Task<DatabaseHandle> connect(QString uri) override
    {
        co_return co_await call("connect", [uri]() -> DatabaseHandle {
            return std::make_shared<PlainDatabaseWrapper>(uri.section(QLatin1Char('/'), -1));
        });
    }
    QCoro::Task<> disconnect() override
    {
        co_await call("disconnect", [] {});
    }
    QCoro::Task<> reconnect() override { return unsupported("reconnect"); }
    QCoro::Task<> ping(QString) override { return unsupported("ping"); }
    QCoro::Task<BuildInfo> getBuildInfo() override
    {
        co_return co_await call("getBuildInfo", [] { return BuildInfo{QStringLiteral("1.0"), DatabaseType::sqlite}; });
    }
    QCoro::Task<> switchDatabase(QString) override { return unsupported("switchDatabase"); }
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override { return unsupported<QList<DatabaseHandle>>("listDatabases"); }
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override
    {
        return unsupported<QList<DatabaseHandle>>("getDatabaseMetadata");
    }
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString>) override
    {
        return unsupported<QList<CollectionHandle>>("listCollections");
    }
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest) override
    {
        // The request is ignored: whatever it asks for, the answer is the same page.
        co_return co_await call("findDocuments", [page = page] { return page; });
    }
    QCoro::Task<> createDocument(QString, std::optional<QString>, DatabaseValue::Object) override
    {
        return unsupported("createDocument");
    }
    QCoro::Task<> updateDocument(QString, std::optional<QString>, DatabaseRecordID, DatabaseValue::Object) override
    {
        return unsupported("updateDocument");
    }
    QCoro::Task<> deleteDocument(QString, std::optional<QString>, DatabaseRecordID) override
    {
        return unsupported("deleteDocument");
    }
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString>) override
    {
        // A query with FAIL anywhere in it, in capitals, throws on the actor after being logged;
        // "SELECT 1" yields the results as they stood at the call.
        co_return co_await call("executeRawQuery", [query, results = rawQueryResults]() -> QList<QueryResult> {
            if (query.contains(QLatin1String("FAIL")))
                throw DatabaseError::operationFailed(QStringLiteral("syntax error at or near \"FAIL\""), std::nullopt,
                                                     7, std::nullopt, query);
            return results;
        });
    }
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString, std::optional<QString>) override
    {
        return unsupported<std::optional<DatabaseSchemaResult>>("getSchema");
    }
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override
    {
        return unsupported<QList<InformationSchema>>("getInformationSchema");
    }
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString, std::optional<QString>) override
    {
        return unsupported<QList<DatabaseIndexInfo>>("getIndexes");
    }
    QCoro::Task<> createCollection(QString) override { return unsupported("createCollection"); }
    QCoro::Task<> renameCollection(std::optional<QString>, QString, QString) override
    {
        return unsupported("renameCollection");
    }
    QCoro::Task<> deleteCollection(QString, std::optional<QString>) override { return unsupported("deleteCollection"); }
    QCoro::Task<QString> buildSystemPrompt(QString, std::optional<QString>) override
    {
        return unsupported<QString>("buildSystemPrompt");
    }
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString) override
    {
        return unsupported<QString>("buildAICommandPromptSystemPrompt");
    }

protected:
    // Runs `answer` on the driver's actor after the latency, recording the call.
    template <typename F>
    QCoro::Task<::vorn::detail::CallValue<F>> call(const char *name, F answer)
    {
        // Captured by value, so changing the latency or the answers later does not affect a call
        // under way. The entry is logged before the sleep, so calls appear in the order they start
        // even when their waits overlap.
        return actor_.run([log = log_, name = QString::fromLatin1(name), latency = latency,
                           answer = std::move(answer)]() -> QCoro::Task<::vorn::detail::CallValue<F>> {
            log->calls.push_back(name);
            log->threads.push_back(QThread::currentThread());
            // Suspends instead of blocking the thread, which is what lets another call begin
            // meanwhile; a latency of 0 skips the suspension.
            if (latency.count() > 0)
                co_await sleepFor(latency);
            co_return answer();
        });
    }

    template <typename T = void>
    QCoro::Task<T> unsupported(const char *name)
    {
        throw DatabaseError::notImplemented(QStringLiteral("ReplayDriver has no answer for %1").arg(QLatin1String(name)));
        // Never reached, yet it makes this function a coroutine: the exception is therefore stored
        // in the task instead of escaping from the call itself.
        co_return T();
    }

private:
    Actor actor_{QStringLiteral("replay-driver")};
    std::shared_ptr<Log> log_;
};

} // namespace vorn::test
