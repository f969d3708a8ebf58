#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/SharedFuture.h"
#include "Database/DatabaseSchema.h"
#include "Database/QueryResult.h"
#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {

// The session has no driver.
class AgentSessionError : public std::exception {
public:
    static QString notConnectedDescription() { return QStringLiteral("Agent not connected to database"); }
    const char *what() const noexcept override { return "Agent not connected to database"; }
};

// The agent's one open database driver, an actor. Every operation names the database it needs
// and connects (or reuses the open driver for the same keychain id and database) as part of the
// same call: operations run one after another on the session, so interleaved tool calls never
// read each other's database. A replaced driver is disconnected only after its successor has
// connected; the last driver is disconnected when the session goes away.
class AgentDriverSession {
public:
    struct Target {
        DatabaseType databaseType = DatabaseType::postgres;
        QString uri;
        QString keychainId;
        // Empty: the connection's own database, no switch.
        QString databaseName;
    };
    using DriverFactory = std::function<std::shared_ptr<DatabaseDriver>(DatabaseType)>;

    // DatabaseDriverFactory when no factory is given.
    explicit AgentDriverSession(DriverFactory factory = {});
    ~AgentDriverSession();
    AgentDriverSession(const AgentDriverSession &) = delete;
    AgentDriverSession &operator=(const AgentDriverSession &) = delete;

    QCoro::Task<QList<DatabaseHandle>> listDatabases(Target target);
    QCoro::Task<QList<InformationSchema>> getInformationSchema(Target target);
    QCoro::Task<QList<CollectionHandle>> listCollections(Target target, std::optional<QString> schema);
    // The schemas (when asked for) and the collections, both from one connect.
    struct TableListing {
        QList<InformationSchema> schemas;
        QList<CollectionHandle> collections;
    };
    QCoro::Task<TableListing> listTables(Target target, bool withSchemas, std::optional<QString> schema);
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(Target target, QString tableName, std::optional<QString> schema);
    // Through the driver's read-only path: nothing the text says can change data.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(Target target, QString query, std::optional<QString> schema);

    // What the session is connected to (read on the session's thread, for tests and logs).
    struct Connected {
        QString keychainId;
        QString databaseName;
    };
    QCoro::Task<std::optional<Connected>> connected() const;

private:
    template <typename R, typename Operation>
    QCoro::Task<R> perform(Target target, Operation operation);
    QCoro::Task<> connect(const Target &target);

    DriverFactory factory_;
    // Session state, touched only on the actor's thread.
    std::shared_ptr<DatabaseDriver> driver_;
    std::optional<QString> connectedKeychainId_;
    std::optional<QString> connectedDatabaseName_;
    // The last operation started: the next one begins after it has ended.
    SharedFuture<void> tail_;
    // Started by the first operation: a notebook whose agent never reads a database keeps no
    // thread for it.
    Actor &actor() const;
    mutable std::once_flag actorStarted_;
    mutable std::unique_ptr<Actor> actor_;
};

} // namespace vorn
