/*
 * Provides a driver that stands in front of another one, noting calls in a shared log and then
 * forwarding them. The log works both ways: tests read counts and recorded requests from it, and
 * set delays and failures in it that later calls obey. It is shared by pointer, so a test can hand
 * the driver over and still steer and inspect it, even after the driver is destroyed. Calls are
 * noted before they are forwarded, so the log tells what was attempted and not what succeeded.
 */
#pragma once

#include "Concurrency/Sleep.h"
#include "Protocols/DatabaseDriver.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <vector>

namespace vorn::test {

// Wraps a real driver: counts and records what reaches it, and can hold back or fail chosen
// page reads, so that tests can make loads overlap or fail against a real database.
class CountingDriver final : public DatabaseDriver {
public:
    // Has no locking, so the test and the driver are expected to use it from the same thread.
    struct Log {
        // Every page read in order of arrival, those that later fail included.
        std::vector<FindDocumentsRequest> finds;
        // Counts table descriptions asked for, also the ones made to fail.
        int schemas = 0;
        // One list in call order for raw queries, kept in full, and for structure changes, kept as
        // a short text such as "add price" or "rename a to b". Creating or dropping a collection
        // leaves no entry.
        std::vector<QString> statements;
        // The three write counters go up before the inner driver is asked, so a write it rejects
        // counts too.
        int creates = 0;
        int updates = 0;
        int deletes = 0;
        // Page reads that skip this many rows wait first, and fail afterwards when listed.
        QHash<qint64, std::chrono::milliseconds> delayForSkip;
        // Keyed by offset and not used up by a failure: with 100 listed, each read that skips 100
        // rows fails until the test takes the entry out.
        QList<qint64> failForSkip;
        // How many of those have failed.
        int failedReads = 0;
        // Asking for a table's key fails while set.
        bool failTableKeys = false;
        // Describing one of these tables fails.
        QStringList failSchemaFor;
    };

    // Takes sole ownership of the inner driver. Both pointers must be set, as the methods use them
    // without a check.
    CountingDriver(std::unique_ptr<DatabaseDriver> inner, std::shared_ptr<Log> log)
        : inner_(std::move(inner)), log_(std::move(log))
    {
    }

    // Plain forwarding hands back the inner driver's task itself, so results and errors arrive
    // unchanged.
    QCoro::Task<DatabaseHandle> connect(QString uri) override { return inner_->connect(std::move(uri)); }
    QCoro::Task<> disconnect() override { return inner_->disconnect(); }
    QCoro::Task<> reconnect() override { return inner_->reconnect(); }
    QCoro::Task<> ping(QString uri) override { return inner_->ping(std::move(uri)); }
    QCoro::Task<BuildInfo> getBuildInfo() override { return inner_->getBuildInfo(); }
    QCoro::Task<> switchDatabase(QString name) override { return inner_->switchDatabase(std::move(name)); }
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override { return inner_->listDatabases(); }
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override { return inner_->getDatabaseMetadata(); }
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) override
    {
        return inner_->listCollections(std::move(schema));
    }
    // Reads can overtake each other here. With a delay for skip 0 only, a read at skip 100 started
    // later can finish first, which is how tests get overlapping loads.
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) override
    {
        // The copy lives in the coroutine's frame and keeps the log valid across the wait. A read
        // that is passed on still needs the driver itself alive afterwards, for inner_.
        const auto log = log_;
        // Stored as a copy, because the request is moved into the inner driver at the end.
        log->finds.push_back(request);
        const qint64 skip = request.skip;
        if (log->delayForSkip.contains(skip))
            co_await sleepFor(log->delayForSkip.value(skip));
        // Looked up after the wait, so a test can add or clear a failure while the read is being
        // held back. A failing read never reaches the inner driver.
        if (log->failForSkip.contains(skip)) {
            ++log->failedReads;
            throw DatabaseError::operationFailed(QStringLiteral("page read failed on purpose"));
        }
        co_return co_await inner_->findDocuments(std::move(request));
    }
    QCoro::Task<> createDocument(QString collection, std::optional<QString> schema, DatabaseValue::Object document) override
    {
        ++log_->creates;
        return inner_->createDocument(std::move(collection), std::move(schema), std::move(document));
    }
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> schema, DatabaseRecordID id,
                                 DatabaseValue::Object data) override
    {
        ++log_->updates;
        return inner_->updateDocument(std::move(collection), std::move(schema), std::move(id), std::move(data));
    }
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> schema, DatabaseRecordID id) override
    {
        ++log_->deletes;
        return inner_->deleteDocument(std::move(collection), std::move(schema), std::move(id));
    }
    // Logs the query before moving it on; a query that the database rejects is therefore listed as
    // well.
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> schema) override
    {
        log_->statements.push_back(query);
        return inner_->executeRawQuery(std::move(query), std::move(schema));
    }
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override
    {
        ++log_->schemas;
        // This method is not a coroutine, so throwing here would hit the caller at the call
        // itself. Returning a failed task delivers the error where the result is awaited, as a
        // real driver's coroutine would.
        if (log_->failSchemaFor.contains(table))
            return failedSchema();
        return inner_->getSchema(std::move(table), std::move(schema));
    }
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override { return inner_->getInformationSchema(); }
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override
    {
        return inner_->getIndexes(std::move(table), std::move(schema));
    }
    // Unlike its neighbours a coroutine, so the throw below is held in the task and surfaces when
    // it is awaited.
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema) override
    {
        if (log_->failTableKeys)
            throw DatabaseError::operationFailed(QStringLiteral("key lookup failed on purpose"));
        co_return co_await inner_->getTableKey(std::move(table), std::move(schema));
    }
    QCoro::Task<> createCollection(QString name) override { return inner_->createCollection(std::move(name)); }
    QCoro::Task<> renameCollection(std::optional<QString> schema, QString from, QString to) override
    {
        // Built before the names are moved away in the call below.
        log_->statements.push_back(QStringLiteral("rename ") + from + QStringLiteral(" to ") + to);
        return inner_->renameCollection(std::move(schema), std::move(from), std::move(to));
    }
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> schema) override
    {
        return inner_->deleteCollection(std::move(name), std::move(schema));
    }
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> schema) override
    {
        return inner_->buildSystemPrompt(std::move(table), std::move(schema));
    }
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override
    {
        return inner_->buildAICommandPromptSystemPrompt(std::move(text));
    }
    QCoro::Task<> subscribeToCollectionChanges(CollectionSubscription subscription) override
    {
        return inner_->subscribeToCollectionChanges(std::move(subscription));
    }
    QCoro::Task<> clearSubscriptionCache(QString collection) override
    {
        return inner_->clearSubscriptionCache(std::move(collection));
    }
    QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema) override
    {
        return inner_->clearSchemaCache(std::move(table), std::move(schema));
    }
    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column) override
    {
        // Only the column's name is kept, not its type or other settings.
        log_->statements.push_back(QStringLiteral("add ") + column.columnName);
        return inner_->addColumn(std::move(table), std::move(schema), std::move(column));
    }
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn) override
    {
        // Logs the column's current name; a new name inside newColumn does not show.
        log_->statements.push_back(QStringLiteral("modify ") + columnName);
        return inner_->modifyColumn(std::move(table), std::move(schema), std::move(columnName), std::move(newColumn));
    }
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName) override
    {
        log_->statements.push_back(QStringLiteral("drop ") + columnName);
        return inner_->dropColumn(std::move(table), std::move(schema), std::move(columnName));
    }
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index) override
    {
        log_->statements.push_back(QStringLiteral("create index ") + index.name);
        return inner_->createIndex(std::move(table), std::move(schema), std::move(index));
    }
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema) override
    {
        log_->statements.push_back(QStringLiteral("drop index ") + indexName);
        return inner_->dropIndex(std::move(indexName), std::move(tableName), std::move(schema));
    }
    QCoro::Task<> replaceIndex(QString table, std::optional<QString> schema, QString indexName, DatabaseIndexInfo index) override
    {
        // Logs the name of the index being replaced, not that of the new one.
        log_->statements.push_back(QStringLiteral("replace index ") + indexName);
        return inner_->replaceIndex(std::move(table), std::move(schema), std::move(indexName), std::move(index));
    }
    // The inner driver's answer is kept, so code that depends on it behaves as with the real
    // database.
    bool structureChangesAreTransactional() const override { return inner_->structureChangesAreTransactional(); }

private:
    // Exists to carry an exception inside a task.
    static QCoro::Task<std::optional<DatabaseSchemaResult>> failedSchema()
    {
        throw DatabaseError::operationFailed(QStringLiteral("table description failed on purpose"));
        // Never reached, but its co_return is what makes the function a coroutine; without it the
        // exception would leave the call directly.
        co_return std::nullopt;
    }

    std::unique_ptr<DatabaseDriver> inner_;
    std::shared_ptr<Log> log_;
};

} // namespace vorn::test
