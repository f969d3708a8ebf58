/*
 * Drives one query block from its stored configuration to a shown result. Loading, reloading and
 * refreshing meet in reconnectAndLoad, which connects the session and then calls executeQuery;
 * choosing another source goes through connectToSource, which connects and stores the
 * configuration but runs nothing. State changes pass through small setters that assign first and
 * signal afterwards. Because the coroutines suspend during session calls, other calls can change
 * the state in between: runGeneration_ tells an outdated run to drop its outcome, and a shared
 * pointer held in the coroutine keeps the object alive.
 */
#include "Views/Notebook/Query/QueryBlockViewModel.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Models/CachedQueryData.h"
#include "Models/Connection.h"
#include "Models/DatabaseType.h"
#include "Models/NotebookBlock.h"
#include "Services/ChartBlockError.h"
#include "Services/ChartDriverSession.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QElapsedTimer>

namespace vorn {

namespace {

// The user-facing description of whatever a session call threw.
QString describe(std::exception_ptr error)
{
    // Rethrowing is how the type of a stored exception is recovered. The pointer must not be null.
    // The two types with an errorDescription come before std::exception, since the first matching
    // handler wins.
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return e.errorDescription();
    } catch (const ChartBlockError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Compares only the beginning of the text, in upper case, so the caller has to trim it first:
// "drop table t" becomes "DROP TABLE T" and matches, while a keyword further inside the text does
// not.
bool startsWithWriteKeyword(const QString &query)
{
    const QString upper = query.toUpper();
    for (const char *keyword : {"INSERT", "UPDATE", "DELETE", "DROP", "ALTER", "TRUNCATE", "CREATE", "COPY"})
        if (upper.startsWith(QLatin1String(keyword)))
            return true;
    return false;
}

// The field is assigned before the signal goes out, so a directly connected slot reads the new
// value through the getter. Clearing an optional that is already empty stays silent.
template <typename T, typename Signal>
void assignAndNotify(QueryBlockViewModel *owner, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(owner->*signal)();
}

} // namespace

// The block must not be null, as its configuration is read here. That read goes through block_,
// because the parameter has already been moved from; it relies on block_ being declared before
// config_. Nothing connects yet.
QueryBlockViewModel::QueryBlockViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController *dataController,
                                         std::shared_ptr<ChartDriverSession> session)
    : block_(std::move(block)), dataController_(dataController),
      session_(session ? std::move(session) : std::make_shared<ChartDriverSession>()),
      config_(block_->queryBlockConfig())
{
}

QueryBlockViewModel::~QueryBlockViewModel() = default;

void QueryBlockViewModel::setConfig(std::optional<QueryBlockConfig> value)
{
    config_ = std::move(value);
    Q_EMIT configChanged();
}

void QueryBlockViewModel::setQueryResult(std::optional<QueryResult> value)
{
    queryResult_ = std::move(value);
    Q_EMIT queryResultChanged();
}

void QueryBlockViewModel::setIsExecutingQuery(bool value)
{
    assignAndNotify(this, isExecutingQuery_, value, &QueryBlockViewModel::isExecutingQueryChanged);
}

void QueryBlockViewModel::setQueryError(std::optional<QString> value)
{
    assignAndNotify(this, queryError_, std::move(value), &QueryBlockViewModel::queryErrorChanged);
}

void QueryBlockViewModel::setExecutionTime(std::optional<double> value)
{
    assignAndNotify(this, executionTime_, value, &QueryBlockViewModel::executionTimeChanged);
}

void QueryBlockViewModel::setIsConnecting(bool value)
{
    assignAndNotify(this, isConnecting_, value, &QueryBlockViewModel::isConnectingChanged);
}

void QueryBlockViewModel::setConnectionError(std::optional<QString> value)
{
    assignAndNotify(this, connectionError_, std::move(value), &QueryBlockViewModel::connectionErrorChanged);
}

void QueryBlockViewModel::flushPendingEdits()
{
    if (pendingEditFlush_)
        pendingEditFlush_();
}

void QueryBlockViewModel::loadDataIfNeeded()
{
    if (hasStartedLoading_)
        return;
    // Set before any work starts, so a second call returns even while the first load is running or
    // after it has failed.
    hasStartedLoading_ = true;
    if (dataController_ && dataController_->isDashboardPublished()) {
        if (auto cached = block_->cachedQueryData()) {
            setQueryResult(cached->toQueryResult());
            return;
        }
    }
    if (config_ && !config_->connectionKeychainId.isEmpty()) {
        // The task gets its own copy of the configuration, which therefore still names the same
        // connection if config_ changes before the task is done.
        detach([self = weak_from_this().lock(), this, config = *config_]() -> QCoro::Task<> {
            co_await reconnectAndLoad(config);
        });
    }
}

// Returns nothing when the notebook controller is gone or no saved connection has the configured
// id; callers then do without connecting.
std::optional<QString> QueryBlockViewModel::resolveConnectionUri(const QueryBlockConfig &config) const
{
    if (!dataController_)
        return std::nullopt;
    for (const auto &connection : dataController_->connections())
        if (connection->keychainId() == config.connectionKeychainId)
            return connection->connectionUri();
    return std::nullopt;
}

// Takes the configuration by value because the coroutine still needs it after suspending, when a
// reference into config_ could be stale. An unknown database type or an unresolved connection ends
// it quietly, without setting connectionError_.
QCoro::Task<> QueryBlockViewModel::reconnectAndLoad(QueryBlockConfig config)
{
    const auto self = weak_from_this().lock();
    const auto type = databaseTypeFromRawValue(config.databaseType);
    if (!type)
        co_return;
    const auto uri = resolveConnectionUri(config);
    if (!uri)
        co_return;
    setConnectionError(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await session_->connect(*type, *uri);
        // Rows from another database would pass for the configured one's.
        if (!config.databaseName.isEmpty())
            co_await session_->switchDatabase(config.databaseName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setConnectionError(describe(failure));
        co_return;
    }
    // The text that runs is read from config_ by executeQuery, not from this copy. The two
    // functions call each other, and this ends only because the session reports being connected
    // after a successful connect.
    if (!config.queryText.isEmpty())
        co_await executeQuery();
}

QCoro::Task<> QueryBlockViewModel::reconnectAndRefresh()
{
    if (!config_ || config_->connectionKeychainId.isEmpty())
        co_return;
    const auto self = weak_from_this().lock();
    co_await reconnectAndLoad(*config_);
}

QCoro::Task<> QueryBlockViewModel::executeQuery()
{
    const auto self = weak_from_this().lock();
    // Text typed just before the run is part of it.
    flushPendingEdits();
    // The previous run's status goes as soon as a new run starts, whatever it ends in.
    setExecutionTime(std::nullopt);
    // Read after the flush, which may just have changed the text. A missing configuration yields
    // an empty query, so past the next check config_ is known to hold a value.
    const QString query = config_ ? config_->queryText.trimmed() : QString();
    if (query.isEmpty()) {
        // A refusal comes before the generation is advanced, so the last result stays and a run in
        // progress still counts as the newest.
        setQueryError(enterQueryMessage);
        co_return;
    }
    // A first, friendly refusal; what reaches the driver runs read-only by the engine's means.
    if (config_->databaseType != QLatin1String("convex") && startsWithWriteKeyword(query)) {
        setQueryError(readOnlyMessage);
        co_return;
    }
    // A block that showed its stored result (a published dashboard, then Edit) has never
    // connected: its first run connects, and runs once connected.
    if (!config_->connectionKeychainId.isEmpty() && databaseTypeFromRawValue(config_->databaseType) &&
        !session_->isConnected() && resolveConnectionUri(*config_)) {
        co_await reconnectAndLoad(*config_);
        co_return;
    }
    // If run 1 is waiting when run 2 starts, the counter stands at 2. Run 1 then finds 1 != 2 and
    // leaves without touching the executing flag, which is run 2's to clear.
    const quint64 generation = ++runGeneration_;
    setIsExecutingQuery(true);
    setQueryError(std::nullopt);
    // Started after any reconnect, so connecting is not counted, but storing the result is:
    // 2,500,000,000 ns is shown as 2.5 s.
    QElapsedTimer clock;
    clock.start();
    QList<QueryResult> results;
    std::exception_ptr failure;
    try {
        results = co_await session_->executeRawQuery(query, config_->schemaName, config_->origin);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer run started meanwhile: its outcome is the one to show.
    if (generation != runGeneration_)
        co_return;
    if (failure) {
        setQueryError(describe(failure));
        setQueryResult(std::nullopt);
        setIsExecutingQuery(false);
        co_return;
    }
    // Only the first result set is kept. An empty list is still a success: it clears the shown
    // result, and saveQueryCache then writes nothing.
    setQueryResult(results.isEmpty() ? std::nullopt : std::optional<QueryResult>(std::move(results.front())));
    saveQueryCache();
    if (dataController_)
        dataController_->queryBlockDidUpdate(block_->id());
    setIsExecutingQuery(false);
    // Only a run that succeeded has a time to show.
    setExecutionTime(double(clock.nsecsElapsed()) / 1e9);
}

void QueryBlockViewModel::saveQueryCache()
{
    if (!queryResult_)
        return;
    block_->saveCachedResult(CachedQueryData::from(*queryResult_));
    if (dataController_)
        dataController_->saveContext();
}

QCoro::Task<> QueryBlockViewModel::connectToSource(std::shared_ptr<Connection> connection)
{
    const auto self = weak_from_this().lock();
    flushPendingEdits();
    // A run still going is the old source's: its outcome must not be shown, nor cached, as the new one's.
    ++runGeneration_;
    // The run outdated by the line above returns before it would clear this flag, so it has to be
    // cleared here.
    setIsExecutingQuery(false);
    setIsConnecting(true);
    setConnectionError(std::nullopt);
    const QString uri = connection->connectionUri();
    const QString defaultDatabase = connection->defaultDatabase().value_or(QString());
    // The editor keeps showing the query and its output name: the new configuration keeps them.
    QueryBlockConfig fresh{
        .connectionKeychainId = connection->keychainId(),
        .connectionName = connection->name(),
        .databaseType = rawValue(connection->databaseType()),
        .databaseName = defaultDatabase,
        .schemaName = std::nullopt,
        .queryText = config_ ? config_->queryText : unsavedQueryText_.value_or(QString()),
        .outputName = config_ ? config_->outputName : unsavedOutputName_.value_or(QString()),
        .rowLimit = 500,
        // Another source does not make the text the person's.
        .origin = config_ ? config_->origin : QueryOrigin::typed,
    };
    // The exception is carried out of the handler because the failure branch awaits a disconnect,
    // and C++ does not allow co_await inside a catch block.
    std::exception_ptr failure;
    bool connected = false;
    try {
        co_await session_->connect(connection->databaseType(), uri);
        connected = true;
        if (!defaultDatabase.isEmpty())
            co_await session_->switchDatabase(defaultDatabase);
    } catch (...) {
        failure = std::current_exception();
    }
    // If connect succeeds and switchDatabase throws, connected is true and the session is closed;
    // if connect itself throws, that step is skipped. Either way config_ and the unsaved texts
    // stay as they were.
    if (failure) {
        // A session left on another database than the configuration's would run there.
        if (connected)
            co_await session_->disconnect();
        setConnectionError(describe(failure));
        setIsConnecting(false);
        co_return;
    }
    // Dropped only on success, as the new configuration now carries them; after a failed attempt
    // they remain for the next connection chosen.
    unsavedQueryText_.reset();
    unsavedOutputName_.reset();
    setConfig(std::move(fresh));
    persistConfig();
    setIsConnecting(false);
}

// The comparison has to come before the assignment, or a change could not be detected. Unchanged
// text is still signalled and stored.
void QueryBlockViewModel::setQueryText(const QString &text)
{
    if (!config_) {
        unsavedQueryText_ = text;
        return;
    }
    // Only a change makes the text the person's: the agent's text passed back unchanged stays
    // the agent's.
    if (text != config_->queryText)
        config_->origin = QueryOrigin::typed;
    config_->queryText = text;
    Q_EMIT configChanged();
    persistConfig();
}

void QueryBlockViewModel::setOutputName(const QString &name)
{
    if (!config_) {
        unsavedOutputName_ = name;
        return;
    }
    config_->outputName = name;
    Q_EMIT configChanged();
    persistConfig();
}

// The block receives the configuration first, so the notebook controller is handed a block that
// already holds it.
void QueryBlockViewModel::persistConfig()
{
    if (!config_)
        return;
    block_->saveQueryBlockConfig(*config_);
    if (dataController_)
        dataController_->updateBlock(*block_);
}

// Takes the block's stored configuration in place of the one in memory. Unlike loadDataIfNeeded it
// has no once-only guard and ignores the cached result, so each call with a connection id starts
// another reconnect.
void QueryBlockViewModel::reloadConfig()
{
    setConfig(block_->queryBlockConfig());
    if (config_ && !config_->connectionKeychainId.isEmpty()) {
        detach([self = weak_from_this().lock(), this, config = *config_]() -> QCoro::Task<> {
            co_await reconnectAndLoad(config);
        });
    }
}

QCoro::Task<> QueryBlockViewModel::cleanup()
{
    // Holds the object until the disconnect has ended, even if its last outside owner lets go
    // meanwhile.
    const auto self = weak_from_this().lock();
    co_await session_->disconnect();
}

} // namespace vorn
