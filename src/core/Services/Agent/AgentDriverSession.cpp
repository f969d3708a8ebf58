/*
 * Runs the agent's database operations strictly in turn over a single driver. Each operation goes
 * through `perform`, which hops to the actor, waits for the operation before it, lets `connect`
 * reuse or replace the driver, and then calls the driver. The chain is held in tail_, whose future
 * never carries an error, so one failed call does not block those after it. The destructor stops
 * the actor before it takes the driver away.
 */
#include "Services/Agent/AgentDriverSession.h"

#include "Concurrency/TaskHandle.h"
#include "Protocols/DatabaseDriverFactory.h"

namespace vorn {

namespace {

// Waits for the end of an operation and drops its error: that error belongs to the caller who
// started it, and must not fail the next in line.
QCoro::Task<> settle(SharedFuture<void> done)
{
    try {
        co_await done.value();
    } catch (...) {
    }
}

// Reduces a typed result to plain completion, so operations with different result types can share
// the one tail_.
template <typename R>
QCoro::Task<> settleValue(SharedFuture<R> done)
{
    try {
        co_await done.value();
    } catch (...) {
    }
}

} // namespace

AgentDriverSession::AgentDriverSession(DriverFactory factory) : factory_(std::move(factory))
{
    // An empty std::function would throw when called, so the default is filled in here and
    // `connect` can call factory_ unchecked.
    if (!factory_)
        factory_ = [](DatabaseType type) { return std::shared_ptr<DatabaseDriver>(DatabaseDriverFactory::createDriver(type)); };
}

AgentDriverSession::~AgentDriverSession()
{
    // No operation runs once the actor has stopped; the last driver closes its connection on the
    // destroying thread's loop and is released when that has ended.
    if (actor_)
        actor_->stop();
    if (std::shared_ptr<DatabaseDriver> driver = std::move(driver_))
        detach([driver]() -> QCoro::Task<> { co_await driver->disconnect(); });
}

// call_once lets the first callers race from different threads and still create one actor. Code
// that needs the actor must come through here, as actor_ is null until then.
Actor &AgentDriverSession::actor() const
{
    std::call_once(actorStarted_, [this] { actor_ = std::make_unique<Actor>(QStringLiteral("agent-session")); });
    return *actor_;
}

QCoro::Task<> AgentDriverSession::connect(const Target &target)
{
    // The key joins both parts, so "k1|sales" followed by "k1|audit" reconnects while a second
    // "k1|sales" returns at once.
    const QString wanted = target.keychainId + QLatin1Char('|') + target.databaseName;
    if (connectedKeychainId_ && *connectedKeychainId_ + QLatin1Char('|') + connectedDatabaseName_.value_or(QString()) == wanted)
        co_return;
    // The new driver stays local until it is fully connected. If connecting or switching throws,
    // driver_ and the recorded names are unchanged, and the previous connection can still be
    // reused.
    std::shared_ptr<DatabaseDriver> fresh = factory_(target.databaseType);
    co_await fresh->connect(target.uri);
    if (!target.databaseName.isEmpty()) {
        // A failed switch fails the connect: the fresh driver would otherwise answer for its
        // default database under the requested name.
        std::exception_ptr failure;
        // C++ does not allow co_await inside a catch handler, so the error is kept, the driver
        // disconnected after the handler, and the error rethrown.
        try {
            co_await fresh->switchDatabase(target.databaseName);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await fresh->disconnect();
            std::rethrow_exception(failure);
        }
    }
    if (std::shared_ptr<DatabaseDriver> old = std::move(driver_))
        co_await old->disconnect();
    driver_ = std::move(fresh);
    connectedKeychainId_ = target.keychainId;
    connectedDatabaseName_ = target.databaseName;
}

template <typename R, typename Operation>
QCoro::Task<R> AgentDriverSession::perform(Target target, Operation operation)
{
    co_return co_await actor().run([this, target = std::move(target), operation = std::move(operation)]() -> QCoro::Task<R> {
        // A static coroutine copies its arguments into its own frame, so target and operation last
        // as long as the step runs, independent of the enclosing lambda's captures.
        struct Step {
            static QCoro::Task<R> run(AgentDriverSession *session, SharedFuture<void> previous, Target target, Operation operation)
            {
                if (previous.isValid())
                    co_await settle(previous);
                co_await session->connect(target);
                if (!session->driver_)
                    throw AgentSessionError();
                // This local copy keeps the driver alive for the whole operation, which holds only
                // a reference to it.
                std::shared_ptr<DatabaseDriver> driver = session->driver_;
                co_return co_await operation(*driver);
            }
        };
        // The step takes the old tail_ and the next line replaces it, with no co_await of this
        // lambda in between, so a later call cannot queue behind the same predecessor. With A, B
        // and C started in that order, B waits for A and C for B.
        SharedFuture<R> mine(Step::run(this, tail_, target, operation));
        tail_ = SharedFuture<void>(settleValue(mine));
        co_return co_await mine.value();
    });
}

QCoro::Task<QList<DatabaseHandle>> AgentDriverSession::listDatabases(Target target)
{
    co_return co_await perform<QList<DatabaseHandle>>(std::move(target), [](DatabaseDriver &driver) { return driver.listDatabases(); });
}

QCoro::Task<QList<InformationSchema>> AgentDriverSession::getInformationSchema(Target target)
{
    co_return co_await perform<QList<InformationSchema>>(std::move(target), [](DatabaseDriver &driver) { return driver.getInformationSchema(); });
}

QCoro::Task<QList<CollectionHandle>> AgentDriverSession::listCollections(Target target, std::optional<QString> schema)
{
    co_return co_await perform<QList<CollectionHandle>>(std::move(target),
                                                        [schema](DatabaseDriver &driver) { return driver.listCollections(schema); });
}

QCoro::Task<AgentDriverSession::TableListing> AgentDriverSession::listTables(Target target, bool withSchemas, std::optional<QString> schema)
{
    // Both reads form one operation; as two, another call could switch the database between them.
    co_return co_await perform<TableListing>(std::move(target), [withSchemas, schema](DatabaseDriver &driver) -> QCoro::Task<TableListing> {
        TableListing listing;
        if (withSchemas)
            listing.schemas = co_await driver.getInformationSchema();
        listing.collections = co_await driver.listCollections(schema);
        co_return listing;
    });
}

QCoro::Task<std::optional<DatabaseSchemaResult>> AgentDriverSession::getSchema(Target target, QString tableName, std::optional<QString> schema)
{
    co_return co_await perform<std::optional<DatabaseSchemaResult>>(
        std::move(target), [tableName, schema](DatabaseDriver &driver) { return driver.getSchema(tableName, schema); });
}

QCoro::Task<QList<QueryResult>> AgentDriverSession::executeReadOnlyQuery(Target target, QString query, std::optional<QString> schema)
{
    co_return co_await perform<QList<QueryResult>>(
        std::move(target), [query, schema](DatabaseDriver &driver) {
            // The model's text: nobody typed it.
            return driver.executeReadOnlyQuery(query, schema, QueryOrigin::untyped);
        });
}

QCoro::Task<std::optional<AgentDriverSession::Connected>> AgentDriverSession::connected() const
{
    // Does not wait for tail_, so while an operation is still connecting this can report the
    // connection before it.
    co_return co_await actor().run([this]() -> std::optional<Connected> {
        if (!connectedKeychainId_)
            return std::nullopt;
        return Connected{*connectedKeychainId_, connectedDatabaseName_.value_or(QString())};
    });
}

} // namespace vorn
