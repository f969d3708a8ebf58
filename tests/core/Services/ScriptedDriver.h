/*
 * Supplies a database driver and an analytics sink for service tests. The test fills a script
 * object and shares it with the driver. Each scripted operation hands a lambda to the replay
 * driver's call(), and that lambda takes its answer or error from the script and notes what it was
 * asked. The test reads those notes back afterwards through the script, so it needs no access to
 * the driver itself. Analytics events are collected apart from this, as lines of text.
 */
#pragma once

#include "Services/AnalyticsService.h"

#include "support/ReplayDriver.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vorn::test {

class TestCollection final : public CollectionWrapper {
public:
    TestCollection(QString name, QString type, std::optional<QString> schema)
        : name_(std::move(name)), type_(std::move(type)), schema_(std::move(schema))
    {
    }
    // The id is just the name, so collections of the same name in two schemas share an id and
    // differ only by schema().
    QString id() const override { return name_; }
    QString name() const override { return name_; }
    QString type() const override { return type_; }
    std::optional<QString> schema() const override { return schema_; }

private:
    QString name_, type_;
    std::optional<QString> schema_;
};

// What a ScriptedDriver answers and what it was asked, shared with the test because the
// service makes the driver itself. Set before the calls; read after they return.
struct DriverScript {
    // The driver copies each of these into its own latency at the start of the matching operation,
    // which lets a test make calls overlap or arrive late.
    std::chrono::milliseconds connectLatency{0};
    std::chrono::milliseconds listLatency{0};
    std::chrono::milliseconds listDatabasesLatency{0};
    std::optional<QString> connectError;
    // The name of the database connect() reports; the URI's path when absent.
    std::optional<QString> connectDatabaseName;
    // Names that switchDatabase() rejects with a not-found error; any other name is accepted,
    // whether or not it is in the databases list.
    std::set<QString> missingDatabases;
    bool buildInfoFails = false;
    QStringList databases{QStringLiteral("shop")};
    std::optional<QString> listDatabasesError;
    // Name, type and schema of each collection, in that order. listCollections() ignores the
    // schema it is asked for and returns them all.
    std::vector<std::tuple<QString, QString, std::optional<QString>>> collections;
    std::optional<QString> collectionsError;
    // One error for several operations: creating, updating and deleting documents, and creating a
    // collection or a database.
    std::optional<QString> writeError;
    // Returned unchanged for every raw query, except that a query containing "FAIL" throws
    // instead.
    QList<QueryResult> rawResults;
    // What getSchema describes every table as; none when unset.
    std::optional<DatabaseSchemaResult> schema;

    // Guards the records below, which the driver's lambdas write. It also makes the struct
    // impossible to copy, so test and driver have to share one object through a pointer.
    std::mutex mutex;
    QStringList uris;
    // Holds database names and, as "cleared:" plus the table, cleared subscription caches. Sharing
    // one list keeps the order between the two kinds visible.
    QStringList switches;
    // Takes one object per document write, failed ones included; a deletion adds an empty object.
    std::vector<DatabaseValue::Object> writtenDocuments;
    // One item per raw query, including failed ones; an absent schema is kept as an empty
    // optional.
    std::vector<std::optional<QString>> rawSchemas;
    int disconnects = 0;
    // Counts drivers ever made with this script; destroying one does not lower it.
    int drivers = 0;

    // Returns a copy taken under the lock, so the caller can examine it while a driver goes on
    // recording.
    QStringList connectURIs()
    {
        std::lock_guard lock(mutex);
        return uris;
    }
    QStringList switchList()
    {
        std::lock_guard lock(mutex);
        return switches;
    }
    int disconnectCount()
    {
        std::lock_guard lock(mutex);
        return disconnects;
    }
};

// A replay driver whose answers the test scripts per operation.
class ScriptedDriver final : public ReplayDriver {
public:
    // Counts itself at construction, so a test can tell how many drivers the service made even if
    // none connected. The script must not be null.
    explicit ScriptedDriver(std::shared_ptr<DriverScript> script) : script_(std::move(script))
    {
        std::lock_guard lock(script_->mutex);
        ++script_->drivers;
    }

    QCoro::Task<DatabaseHandle> connect(QString uri) override
    {
        latency = script_->connectLatency;
        // The lambda holds its own reference to the script and a copy of the URI, so it does not
        // depend on the driver object. The other scripted operations do the same.
        co_return co_await call("connect", [script = script_, uri]() -> DatabaseHandle {
            {
                // The URI is noted before the scripted error is thrown, so failed attempts are
                // counted too. The inner block frees the lock before the rest runs.
                std::lock_guard lock(script->mutex);
                script->uris.push_back(uri);
            }
            if (script->connectError)
                throw DatabaseError::connectionFailed(*script->connectError);
            QString name = script->connectDatabaseName.value_or(
                uri.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0));
            return std::make_shared<PlainDatabaseWrapper>(name);
        });
        latency = std::chrono::milliseconds(0);
    }
    QCoro::Task<> disconnect() override
    {
        co_await call("disconnect", [script = script_] {
            std::lock_guard lock(script->mutex);
            ++script->disconnects;
        });
    }
    QCoro::Task<> reconnect() override { co_await call("reconnect", [] {}); }
    QCoro::Task<> ping(QString uri) override
    {
        // The outcome depends on words in the URI, not on the script. One failure is a plain
        // runtime_error and the other a DatabaseError, so callers meet both kinds; any other URI
        // succeeds.
        co_await call("ping", [uri] {
            if (uri.contains(QLatin1String("unreachable")))
                throw std::runtime_error("Could not reach the server");
            if (uri.contains(QLatin1String("refused")))
                throw DatabaseError::authenticationFailed(QStringLiteral("password authentication failed"));
        });
    }
    QCoro::Task<BuildInfo> getBuildInfo() override
    {
        co_return co_await call("getBuildInfo", [script = script_] {
            if (script->buildInfoFails)
                throw DatabaseError::operationFailed(QStringLiteral("no version"));
            return BuildInfo{QStringLiteral("15.4"), DatabaseType::postgres};
        });
    }
    QCoro::Task<> switchDatabase(QString name) override
    {
        co_await call("switchDatabase", [script = script_, name] {
            std::lock_guard lock(script->mutex);
            // Recorded before the check, so a rejected switch appears in the list as well.
            script->switches.push_back(name);
            if (script->missingDatabases.count(name))
                throw DatabaseError::databaseNotFound(QStringLiteral("database \"%1\" does not exist").arg(name));
        });
    }
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override
    {
        latency = script_->listDatabasesLatency;
        auto result = co_await call("listDatabases", [script = script_] {
            if (script->listDatabasesError)
                throw DatabaseError::operationFailed(*script->listDatabasesError);
            QList<DatabaseHandle> list;
            for (const auto &name : script->databases)
                list.push_back(std::make_shared<PlainDatabaseWrapper>(name));
            return list;
        });
        latency = std::chrono::milliseconds(0);
        co_return result;
    }
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString>) override
    {
        latency = script_->listLatency;
        // The list as it stands when the call is made, so calls that overlap can differ.
        auto result = co_await call("listCollections", [script = script_, collections = script_->collections] {
            // Unlike the list, which was copied when the call was made, the error is read from the
            // script when the lambda runs.
            if (script->collectionsError)
                throw DatabaseError::operationFailed(*script->collectionsError);
            QList<CollectionHandle> list;
            for (const auto &[name, type, schema] : collections)
                list.push_back(std::make_shared<TestCollection>(name, type, schema));
            return list;
        });
        latency = std::chrono::milliseconds(0);
        co_return result;
    }
    QCoro::Task<> createDocument(QString, std::optional<QString>, DatabaseValue::Object document) override
    {
        co_await write("createDocument", std::move(document));
    }
    QCoro::Task<> updateDocument(QString, std::optional<QString>, DatabaseRecordID, DatabaseValue::Object data) override
    {
        co_await write("updateDocument", std::move(data));
    }
    QCoro::Task<> deleteDocument(QString, std::optional<QString>, DatabaseRecordID) override
    {
        co_await write("deleteDocument", {});
    }
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> schema) override
    {
        co_return co_await call("executeRawQuery", [script = script_, query, schema]() -> QList<QueryResult> {
            {
                std::lock_guard lock(script->mutex);
                script->rawSchemas.push_back(schema);
            }
            // The match is case-sensitive and applies anywhere in the text. The schema has been
            // recorded by then.
            if (query.contains(QLatin1String("FAIL")))
                throw DatabaseError::operationFailed(QStringLiteral("syntax error at or near \"FAIL\""));
            return script->rawResults;
        });
    }
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString, std::optional<QString>) override
    {
        // The schema is copied when the call is made, so later changes to the script do not affect
        // a call under way. Table and schema arguments are ignored.
        co_return co_await call("getSchema", [schema = script_->schema] { return schema; });
    }
    QCoro::Task<> clearSchemaCache(QString, std::optional<QString>) override { co_await call("clearSchemaCache", [] {}); }
    QCoro::Task<> clearSubscriptionCache(QString table) override
    {
        co_await call("clearSubscriptionCache", [script = script_, table] {
            std::lock_guard lock(script->mutex);
            script->switches.push_back(QStringLiteral("cleared:") + table);
        });
    }
    // Stays open without reporting any change until it is cancelled, which it checks every 5 ms.
    // It then ends by throwing, never by returning, so a caller has to expect an error after its
    // own cancellation. A subscription that is never cancelled keeps this task running.
    QCoro::Task<> subscribeToCollectionChanges(CollectionSubscription subscription) override
    {
        co_await call("subscribe", [] {});
        while (!subscription.cancellation.isCancelled())
            co_await sleepFor(std::chrono::milliseconds(5));
        throw DatabaseError::operationFailed(QStringLiteral("subscription cancelled"));
    }
    QCoro::Task<> createCollection(QString name) override
    {
        co_await call("createCollection", [script = script_, name] {
            if (script->writeError)
                throw DatabaseError::operationFailed(*script->writeError);
        });
    }
    QCoro::Task<> createDatabase(QString, CreateDatabaseOptions) override
    {
        co_await call("createDatabase", [script = script_] {
            if (script->writeError)
                throw DatabaseError::operationFailed(*script->writeError);
        });
    }

private:
    // Common path of the three document writes. The coroutine keeps only the pointer to the name,
    // so callers must pass text that outlives it, as the string literals above do.
    QCoro::Task<> write(const char *name, DatabaseValue::Object document)
    {
        co_await call(name, [script = script_, document = std::move(document)] {
            std::lock_guard lock(script->mutex);
            // Stored before the error is thrown, so a test can see what a failed write tried to
            // send.
            script->writtenDocuments.push_back(document);
            if (script->writeError)
                throw DatabaseError::operationFailed(*script->writeError);
        });
    }

    std::shared_ptr<DriverScript> script_;
};

// Keeps every event in order as one line of text.
class RecordingAnalytics final : public AnalyticsService {
public:
    // Tests compare these lines as whole texts, so changing a word or the order of the parts
    // breaks them.
    QStringList events;

    void trackDocumentCreated(DatabaseType t) override { events << "document_created " + rawValue(t); }
    void trackDocumentUpdated(DatabaseType t) override { events << "document_updated " + rawValue(t); }
    void trackDocumentDeleted(DatabaseType t) override { events << "document_deleted " + rawValue(t); }
    void trackQueryExecuted(DatabaseType t, const QString &type, qint64, qint64 rows, bool success) override
    {
        // The unnamed number is left out of the line. Success is written as 1 or 0, so a
        // successful query with three rows ends in "3 1".
        events << QStringLiteral("query_executed %1 %2 %3 %4").arg(rawValue(t), type).arg(rows).arg(success);
    }
    void trackQueryFailed(DatabaseType t, const QString &category) override
    {
        events << "query_failed " + rawValue(t) + " " + category;
    }
    void trackDatabaseCreated(DatabaseType t) override { events << "database_created " + rawValue(t); }
    void trackConnectionFailed(DatabaseType t, const QString &type) override
    {
        events << "connection_failed " + rawValue(t) + " " + type;
    }
    void trackTableViewed(DatabaseType t) override { events << "table_viewed " + rawValue(t); }
};

} // namespace vorn::test
