/*
 * Runs the session of one saved connection: it drives the database service through connecting,
 * reconnecting and disconnecting, publishes status, databases and collections through signals, and
 * owns the open tabs with their table controllers. Every attempt to connect gets its own id, which
 * lets a resumed coroutine notice that a newer attempt or a disconnect has taken over. Collection
 * loads use a rising serial number for the same purpose. Tab changes go through two setters that
 * signal only when ids change, and opening a table also starts its controller and records it as
 * recent.
 */
#include "Models/ConnectionInstance.h"

#include "Concurrency/Sleep.h"
#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Models/Connection.h"
#include "Platform/ModelContext.h"
#include "Services/AnalyticsService.h"
#include "Services/ErrorDescription.h"
#include "Services/QueryHistoryService.h"
#include "Services/RecentTablesService.h"
#include "Services/TableDataController.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NotificationNames.h"

#include <QSettings>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace vorn {

namespace {

// Compares ids in order, so a reordered list counts as different while another object with the
// same id does not. The four-iterator form of std::equal also reports lists of unequal length as
// different. Entries must not be null.
bool sameTabs(const QList<std::shared_ptr<DatabaseTab>> &a, const QList<std::shared_ptr<DatabaseTab>> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto &x, const auto &y) { return x->id() == y->id(); });
}

// "orders" for `"orders"`: one pair of enclosing double quotes goes, nothing inside is unescaped.
QString cleanedTableName(const QString &name)
{
    QString cleaned = name.trimmed();
    // The size check keeps a lone `"`, which both starts and ends with the quote. For `"orders"`,
    // 8 characters long, the 6 from index 1 remain; `""` becomes empty.
    if (cleaned.size() > 1 && cleaned.startsWith(u'"') && cleaned.endsWith(u'"'))
        cleaned = cleaned.mid(1, cleaned.size() - 2);
    return cleaned;
}

} // namespace

// `databaseService_` moves from the struct that the initialisers of `analytics_` and
// `notificationCenter_` read. Members are initialised in the order the class declares them, so
// those two must stay declared ahead of it. Without injected objects the shared ones are used.
ConnectionInstance::ConnectionInstance(std::shared_ptr<Connection> connection, Dependencies dependencies)
    : connection_(std::move(connection)),
      analytics_(dependencies.databaseService.analytics ? dependencies.databaseService.analytics
                                                        : AnalyticsService::shared()),
      notificationCenter_(dependencies.databaseService.notificationCenter
                              ? dependencies.databaseService.notificationCenter
                              : &NotificationCenter::shared()),
      databaseService_(std::make_shared<DatabaseService>(std::move(dependencies.databaseService)))
{
    // Needs both `notificationCenter_` and `databaseService_`, so it can't run before the
    // initialisers are done. Without a model container the history and recent-table services stay
    // null, which their users here have to allow for.
    observeDatabaseService();
    if (auto *container = dependencies.modelContainer) {
        // One context for both services; each service keeps it alive, since a history entry
        // recorded late may outlive the instance.
        auto context = std::make_shared<ModelContext>(*container);
        const QString keychainId = connection_->keychainId();
        // The deleter holds the context: it deletes the service first and gives up its share of
        // the context afterwards, so the service never outlasts the context it was built on.
        queryHistoryService_ = std::shared_ptr<QueryHistoryService>(
            new QueryHistoryService(*context, keychainId), [context](QueryHistoryService *service) { delete service; });
        databaseService_->setQueryHistoryService(queryHistoryService_);
        recentTablesService_ = std::shared_ptr<RecentTablesService>(
            new RecentTablesService(*context, keychainId), [context](RecentTablesService *service) { delete service; });
    }
}

ConnectionInstance::~ConnectionInstance()
{
    // The observer's callback captures `this`, so it must be gone before the object is.
    notificationCenter_->remove(connectedDatabaseObserver_);
}

// Passes the service's database change on under this instance as sender, so listeners need not
// know which service is in use. It has to run again whenever `databaseService_` is replaced,
// because the registration is tied to that one service; the old registration goes first, or both
// would post.
void ConnectionInstance::observeDatabaseService()
{
    notificationCenter_->remove(connectedDatabaseObserver_);
    connectedDatabaseObserver_ = notificationCenter_->addObserver(
        NotificationNames::connectedDatabaseChanged, databaseService_.get(), this,
        [this](const NotificationCenter::Notification &) {
            notificationCenter_->post(NotificationNames::connectedDatabaseChanged, this);
        });
}

void ConnectionInstance::setDatabaseService(std::shared_ptr<DatabaseService> service)
{
    if (databaseService_ == service)
        return;
    // Coroutines already running hold their own pointer to the previous service and finish with
    // that one. The observer is moved before the signal, so listeners find the new service fully
    // wired.
    databaseService_ = std::move(service);
    observeDatabaseService();
    Q_EMIT databaseServiceChanged();
}

// State.

void ConnectionInstance::setCollections(QHash<QString, QList<CollectionHandle>> collections)
{
    collections_ = std::move(collections);
    Q_EMIT collectionsChanged();
}

// Replaces the whole list kept for this database and leaves the other databases alone. It signals
// without comparing, so storing an equal list still notifies.
void ConnectionInstance::setCollectionsEntry(const QString &databaseName, QList<CollectionHandle> list)
{
    collections_.insert(databaseName, std::move(list));
    Q_EMIT collectionsChanged();
}

void ConnectionInstance::setDatabases(QList<DatabaseHandle> databases)
{
    databases_ = std::move(databases);
    Q_EMIT databasesChanged();
}

void ConnectionInstance::setIsLoadingCollections(bool loading)
{
    if (isLoadingCollections_ == loading)
        return;
    isLoadingCollections_ = loading;
    Q_EMIT isLoadingCollectionsChanged();
}

void ConnectionInstance::setConnectionStatus(ConnectionStatus status)
{
    // A reconnect attempt passes through connecting and may fail again: still lost then.
    if (status == ConnectionStatus::connected || status == ConnectionStatus::disconnected)
        connectionLost_ = false;
    // Comes after the flag is reset, so setting connected or disconnected clears `connectionLost_`
    // even when the status itself stays the same and nothing is signalled.
    if (connectionStatus_ == status)
        return;
    connectionStatus_ = status;
    Q_EMIT connectionStatusChanged();
}

// Raised when a connect or reconnect succeeds and when a disconnect begins, but not when an
// attempt fails or the connection is lost.
void ConnectionInstance::raiseConnectionGeneration()
{
    ++connectionGeneration_;
    Q_EMIT connectionGenerationChanged();
}

void ConnectionInstance::setConnectionVersion(std::optional<QString> version)
{
    if (connectionVersion_ == version)
        return;
    connectionVersion_ = std::move(version);
    Q_EMIT connectionVersionChanged();
}

void ConnectionInstance::setLastError(std::exception_ptr error)
{
    // Exception pointers are equal when they refer to the same exception object, so two separate
    // failures with the same text both signal.
    if (lastError_ == error)
        return;
    lastError_ = std::move(error);
    Q_EMIT lastErrorChanged();
}

// Only connected goes on to the database check. With a connected database named "shop" the result
// is ready("shop"); with no database, or one with an empty name, a selection is still needed.
ConnectionReadiness ConnectionInstance::readiness() const
{
    switch (connectionStatus_) {
    case ConnectionStatus::connecting: return ConnectionReadiness::connecting();
    case ConnectionStatus::disconnected: return ConnectionReadiness::disconnected();
    case ConnectionStatus::error: return ConnectionReadiness::errored();
    case ConnectionStatus::connected: break;
    }
    if (const auto database = connectedDatabase(); database && !database->name().isEmpty())
        return ConnectionReadiness::ready(database->name());
    return ConnectionReadiness::needsDatabaseSelection();
}

DatabaseType ConnectionInstance::databaseType() const
{
    return connection_->databaseType();
}

// May be null, also while connected; callers test it before reading the name.
DatabaseHandle ConnectionInstance::connectedDatabase() const
{
    return databaseService_->connectedDatabase();
}

// Lifecycle.

QUuid ConnectionInstance::beginConnectionAttempt()
{
    // The new id makes any earlier attempt stale. Id and flag are set before the status signal, so
    // a slot that calls `connect()` in response finds an attempt active and returns.
    const QUuid attempt = QUuid::createUuid();
    connectionAttemptID_ = attempt;
    isConnectionAttemptActive_ = true;
    setConnectionStatus(ConnectionStatus::connecting);
    setConnectionVersion(std::nullopt);
    setLastError(nullptr);
    return attempt;
}

// A stale attempt changes nothing here, otherwise it would clear the flag of the attempt that
// replaced it.
void ConnectionInstance::endConnectionAttempt(const QUuid &attempt)
{
    if (isCurrentConnectionAttempt(attempt))
        isConnectionAttemptActive_ = false;
}

// Cleans up after a cancelled attempt, and does nothing if another one has already replaced it.
// The flag is cleared before the wait, so a new attempt can start while the service is still
// disconnecting.
QCoro::Task<> ConnectionInstance::finishCancelledConnectionAttemptIfNeeded(QUuid attempt)
{
    if (!isCurrentConnectionAttempt(attempt))
        co_return;
    isConnectionAttemptActive_ = false;
    auto service = databaseService_;
    co_await service->disconnect();
    // A newer attempt may have started while the service disconnected; it owns the state now.
    if (!isCurrentConnectionAttempt(attempt) || isConnectionAttemptActive_)
        co_return;
    setConnectionStatus(ConnectionStatus::disconnected);
    setConnectionVersion(std::nullopt);
    setLastError(nullptr);
}

QCoro::Task<> ConnectionInstance::connect(std::optional<QString> targetDatabaseName, CancellationToken token)
{
    // Keeps the instance alive across the suspensions below. Locking the weak pointer gives null,
    // where shared_from_this() would throw, if no shared_ptr owns the instance.
    const auto self = weak_from_this().lock();
    // Returns quietly, without waiting for the attempt that is under way; `reconnectAndWait()` is
    // the method that waits.
    if (connectionStatus_ == ConnectionStatus::connected || isConnectionAttemptActive_)
        co_return;
    const QUuid attempt = beginConnectionAttempt();
    // A local copy ties the attempt to one service, even if `setDatabaseService()` swaps the
    // member during a wait.
    auto service = databaseService_;

    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the handling below has to wait for a disconnect.
    std::exception_ptr failure;
    try {
        co_await service->setActiveConnection(connection_, std::move(targetDatabaseName));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failure after cancellation is not reported as an error: the state returns to
        // disconnected and nothing is thrown.
        if (token.isCancelled()) {
            co_await finishCancelledConnectionAttemptIfNeeded(attempt);
            co_return;
        }
        if (!isCurrentConnectionAttempt(attempt))
            co_return;
        co_await service->disconnect();
        // Checked a second time because a newer attempt or a disconnect may have come in while the
        // service was disconnecting; its state must not be overwritten with this failure.
        if (!isCurrentConnectionAttempt(attempt))
            co_return;
        // Set before the status, so a listener that reacts to the error status can already read
        // the error.
        setLastError(failure);
        setConnectionStatus(ConnectionStatus::error);
        endConnectionAttempt(attempt);
        // Tracking runs detached and takes copies of what it needs, so the caller gets the
        // exception without waiting for it.
        detach([analytics = analytics_, type = connection_->databaseType(),
                category = AnalyticsService::categorizeError(failure)]() -> QCoro::Task<> {
            analytics->trackConnectionFailed(type, category);
            co_return;
        });
        std::rethrow_exception(failure);
    }
    if (!shouldContinueConnectionAttempt(attempt, token)) {
        co_await finishCancelledConnectionAttemptIfNeeded(attempt);
        co_return;
    }

    std::optional<BuildInfo> buildInfo;
    bool hasBuildInfo = true;
    // The build info is optional: if reading it fails, the version stays absent, as
    // `beginConnectionAttempt()` left it, and the connect goes on.
    try {
        buildInfo = co_await service->getBuildInfo();
    } catch (...) {
        hasBuildInfo = false;
    }
    if (hasBuildInfo) {
        if (!shouldContinueConnectionAttempt(attempt, token)) {
            co_await finishCancelledConnectionAttemptIfNeeded(attempt);
            co_return;
        }
        setConnectionVersion(buildInfo ? std::optional<QString>(buildInfo->version) : std::nullopt);
    }

    // Runs while the status is still connecting, so the databases are in place when connected is
    // announced. A failed listing doesn't throw, so it doesn't stop the connect.
    co_await loadDatabases(token);
    if (!shouldContinueConnectionAttempt(attempt, token)) {
        co_await finishCancelledConnectionAttemptIfNeeded(attempt);
        co_return;
    }
    setConnectionStatus(ConnectionStatus::connected);
    raiseConnectionGeneration();

    if (connection_->databaseType() == DatabaseType::convex) {
        // A refreshed token replaces the stored secret through `setPassword()`. The attempt counts
        // as active until this is done, so a further `connect()` or `reconnect()` returns at once.
        if (const auto refreshed = co_await service->buildUpdatedConvexEmbeddedToken())
            connection_->setPassword(*refreshed);
        // A disconnect during the wait has given the state a new owner, so the final steps are
        // skipped.
        if (!isCurrentConnectionAttempt(attempt))
            co_return;
    }
    setLastError(nullptr);
    endConnectionAttempt(attempt);
}

// Unlike `connect()`, this also runs while connected, and it keeps the list of databases already
// loaded. Failures take the same paths: cancelled ends as disconnected, superseded changes
// nothing, anything else is stored and rethrown.
QCoro::Task<> ConnectionInstance::reconnect(CancellationToken token)
{
    const auto self = weak_from_this().lock();
    if (isConnectionAttemptActive_)
        co_return;
    const QUuid attempt = beginConnectionAttempt();
    auto service = databaseService_;

    std::exception_ptr failure;
    try {
        co_await service->reconnect();
        // Connected is announced half a second after the service returns. A disconnect within that
        // time changes the attempt id, and the check below then keeps this attempt from announcing
        // it.
        co_await sleepFor(std::chrono::milliseconds(500));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (token.isCancelled()) {
            co_await finishCancelledConnectionAttemptIfNeeded(attempt);
            co_return;
        }
        if (!isCurrentConnectionAttempt(attempt))
            co_return;
        setLastError(failure);
        setConnectionStatus(ConnectionStatus::error);
        endConnectionAttempt(attempt);
        std::rethrow_exception(failure);
    }
    if (!shouldContinueConnectionAttempt(attempt, token)) {
        co_await finishCancelledConnectionAttemptIfNeeded(attempt);
        co_return;
    }
    setConnectionStatus(ConnectionStatus::connected);
    raiseConnectionGeneration();
    setLastError(nullptr);
    endConnectionAttempt(attempt);
}

// `reconnect()` returns at once when another attempt is active, so the loop waits for that attempt
// to leave the connecting state and tests the status again after each change.
QCoro::Task<> ConnectionInstance::reconnectAndWait(CancellationToken token)
{
    const auto self = weak_from_this().lock();
    co_await reconnect(token);
    while (!token.isCancelled() && connectionStatus_ == ConnectionStatus::connecting)
        co_await qCoro(this, &ConnectionInstance::connectionStatusChanged);
    // A failure of this method's own reconnect has already been thrown above; this passes on the
    // failure of an attempt that someone else started.
    if (!token.isCancelled() && connectionStatus_ == ConnectionStatus::error && lastError())
        std::rethrow_exception(lastError());
}

// Takes a loss reported from outside. It counts only while connected and with no attempt active,
// since an attempt handles its own failures. The flag survives the change to error because
// `setConnectionStatus()` resets it for connected and disconnected alone.
void ConnectionInstance::connectionLost(std::exception_ptr error)
{
    if (connectionStatus_ != ConnectionStatus::connected || isConnectionAttemptActive_)
        return;
    connectionLost_ = true;
    setLastError(std::move(error));
    setConnectionStatus(ConnectionStatus::error);
}

// An exception pointer can't be inspected directly, so it is rethrown and caught by type. Null,
// exceptions of other types and other database error codes give false.
bool ConnectionInstance::isConnectionLoss(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const DatabaseError &failure) {
        return failure.code() == DatabaseError::Code::connectionFailed || failure.code() == DatabaseError::Code::notConnected;
    } catch (...) {
    }
    return false;
}

// The part of a disconnect that needs no waiting. The new id comes first, so a running attempt
// finds itself stale when it resumes and leaves the state alone.
void ConnectionInstance::prepareForDisconnect()
{
    connectionAttemptID_ = QUuid::createUuid();
    // The invalidated attempt can no longer end itself, so the way is cleared here.
    isConnectionAttemptActive_ = false;
    setConnectionStatus(ConnectionStatus::disconnected);
    raiseConnectionGeneration();
}

QCoro::Task<> ConnectionInstance::disconnect()
{
    const auto self = weak_from_this().lock();
    // State first, service second: the instance already reads as disconnected while the service is
    // closing.
    prepareForDisconnect();
    auto service = databaseService_;
    co_await service->disconnect();
}

// Databases and collections.

QCoro::Task<> ConnectionInstance::loadDatabases(CancellationToken token)
{
    const auto self = weak_from_this().lock();
    auto service = databaseService_;
    QList<DatabaseHandle> list;
    std::exception_ptr failure;
    try {
        list = co_await service->listDatabases();
    } catch (...) {
        failure = std::current_exception();
    }
    // A list that arrives after a disconnect belongs to a session that has ended, so it is
    // dropped. Connecting must pass, because `connect()` loads the databases in that state.
    if (connectionStatus_ == ConnectionStatus::disconnected || token.isCancelled())
        co_return;
    // The databases loaded earlier stay in place. The error is stored and logged but not thrown,
    // so callers can't tell a failure from the return alone.
    if (failure) {
        setLastError(failure);
        debugLog("Failed to load databases " + localizedDescription(failure));
        co_return;
    }
    setDatabases(std::move(list));
    notificationCenter_->post(NotificationNames::databasesUpdated, this);
}

QCoro::Task<> ConnectionInstance::loadCollectionsForCurrentDatabase(std::optional<QString> schema,
                                                                    CancellationToken token)
{
    const auto self = weak_from_this().lock();
    auto service = databaseService_;
    const auto database = service->connectedDatabase();
    // Thrown before the serial and the loading flag are touched, so this exit leaves no loading
    // state behind.
    if (!database || database->name().isEmpty())
        throw DatabaseError::databaseNotSelected();
    // Kept from before the wait, so the answer is filed under the database it was asked for even
    // if the connected one changes meanwhile.
    const QString databaseName = database->name();
    const quint64 serial = ++collectionLoadSerial_;
    setIsLoadingCollections(true);

    // With nothing listed yet, the collections saved by an earlier load fill the gap until the
    // server answers. A list already present is not replaced by the cache.
    if (collections_.value(databaseName).isEmpty()) {
        const auto cached = loadCachedCollections(databaseName, schema);
        if (!cached.isEmpty()) {
            QList<CollectionHandle> handles;
            handles.reserve(cached.size());
            for (const auto &collection : cached)
                handles.push_back(std::make_shared<CachedCollectionWrapper>(collection));
            setCollectionsEntry(databaseName, std::move(handles));
        }
    }

    QList<CollectionHandle> list;
    std::exception_ptr failure;
    try {
        list = co_await service->listCollections(schema);
    } catch (...) {
        failure = std::current_exception();
    }
    if (token.isCancelled()) {
        setIsLoadingCollections(false);
        co_return;
    }
    // A load of an older schema or database must not replace what a newer one brings; the
    // newer one also ends the loading.
    if (serial != collectionLoadSerial_)
        co_return;
    if (failure) {
        // Gives the database an entry even after a failure, while names from the cache or an
        // earlier load stay visible.
        if (collections_.value(databaseName).isEmpty())
            setCollectionsEntry(databaseName, {});
        setIsLoadingCollections(false);
        std::rethrow_exception(failure);
    }
    // Built before `list` is moved into the state below. A collection that names no schema is
    // cached under the requested one: asked for "sales", it is saved with "sales".
    QList<CachedCollectionWrapper> cache;
    cache.reserve(list.size());
    for (const auto &collection : std::as_const(list))
        cache.push_back(CachedCollectionWrapper(collection->name(), collection->type(),
                                                collection->schema() ? collection->schema() : schema));
    setCollectionsEntry(databaseName, std::move(list));
    saveCachedCollections(cache, databaseName, schema);
    setIsLoadingCollections(false);
}

QString ConnectionInstance::collectionCacheKey() const
{
    return QStringLiteral("cachedCollections_") + connection_->keychainId();
}

// For keychain id K and database shop, schema public gives "cachedCollections_K_shop_public" and
// no schema gives "cachedCollections_K_shop__default". An empty schema is not the same as none:
// its key ends in the bare underscore.
QString ConnectionInstance::collectionCacheKeyFor(const QString &databaseName, const std::optional<QString> &schema) const
{
    return collectionCacheKey() + u'_' + databaseName + u'_' + schema.value_or(QStringLiteral("_default"));
}

// Understands two stored forms: encoded bytes, and a plain list of names, whose entries are all
// taken as tables of the requested schema. Bytes that can't be decoded, or a missing value, give
// an empty list, which the caller treats as no cache.
QList<CachedCollectionWrapper> ConnectionInstance::loadCachedCollections(const QString &databaseName,
                                                                         const std::optional<QString> &schema) const
{
    const QVariant stored = QSettings().value(collectionCacheKeyFor(databaseName, schema));
    if (stored.typeId() == QMetaType::QByteArray) {
        if (auto list = CachedCollectionWrapper::decode(stored.toByteArray()))
            return *list;
    }
    if (stored.typeId() == QMetaType::QStringList) {
        QList<CachedCollectionWrapper> list;
        for (const auto &name : stored.toStringList())
            list.push_back(CachedCollectionWrapper(name, QStringLiteral("table"), schema));
        return list;
    }
    return {};
}

void ConnectionInstance::saveCachedCollections(const QList<CachedCollectionWrapper> &list, const QString &databaseName,
                                               const std::optional<QString> &schema) const
{
    // Writes the encoded form, so a plain list of names under the same key is replaced after the
    // next successful load.
    QSettings().setValue(collectionCacheKeyFor(databaseName, schema), CachedCollectionWrapper::encode(list));
}

// Tabs.

void ConnectionInstance::setTabs(QList<std::shared_ptr<DatabaseTab>> tabs)
{
    // Compared before the move empties the argument. The list is stored either way, so objects
    // with unchanged ids are exchanged without a signal.
    const bool changed = !sameTabs(tabs_, tabs);
    tabs_ = std::move(tabs);
    if (changed)
        Q_EMIT tabsChanged();
}

void ConnectionInstance::setSelectedTab(std::shared_ptr<DatabaseTab> tab)
{
    // No tab counts as the null id, so clearing an empty selection or selecting the same tab again
    // stays silent.
    const bool changed = (selectedTab_ ? selectedTab_->id() : QUuid()) != (tab ? tab->id() : QUuid());
    selectedTab_ = std::move(tab);
    if (changed)
        Q_EMIT selectedTabChanged();
}

// The list changes first, so a listener to the selection signal finds the new tab in it. Working
// on a copy lets `setTabs()` compare old with new.
void ConnectionInstance::appendAndSelect(std::shared_ptr<DatabaseTab> tab)
{
    auto tabs = tabs_;
    tabs.push_back(tab);
    setTabs(std::move(tabs));
    setSelectedTab(std::move(tab));
}

void ConnectionInstance::createNewTab(const QString &name, std::optional<QString> filterColumn,
                                      std::optional<QString> filterValue, std::optional<QString> databaseSchema)
{
    // A name the catalog lists is taken as it is: `"q"` and ` q` are tables of their own, and
    // cleaning them would open another table (whose rows the tab would then edit).
    const QString cleaned = isListedCollection(name, databaseSchema) ? name : cleanedTableName(name);
    // Only a table tab is reused: a function, query or canvas tab of the same name is not the table.
    for (const auto &tab : std::as_const(tabs_)) {
        // Name and schema must both match: orders in public and orders in sales get separate tabs,
        // and a tab without a schema is reused only for a request without one.
        if (tab->type() != DatabaseTab::TabType::browse || tab->name() != cleaned || tab->databaseSchema() != databaseSchema)
            continue;
        // Worked out before the filters are moved into the tab. Opening the table again with the
        // same filter then selects the tab without forcing a new fetch.
        const bool filterChanged = tab->filterColumn() != filterColumn || tab->filterValue() != filterValue;
        tab->setFilterColumn(std::move(filterColumn));
        tab->setFilterValue(std::move(filterValue));
        tab->setForceFetch(filterChanged);
        selectTab(tab);
        recordRecentTable(cleaned, databaseSchema);
        return;
    }
    auto tab = std::make_shared<DatabaseTab>(cleaned, DatabaseTab::TabType::browse, DatabaseTab::QueryState::idle(),
                                             std::move(filterColumn), std::move(filterValue), false, databaseSchema);
    appendAndSelect(tab);
    // After the selection, since a listener may already have asked for the tab's controller;
    // prewarming then finds it and does nothing.
    prewarmTableDataController(tab);
    recordRecentTable(cleaned, databaseSchema);
}

// Makes a new tab on every call; editors are not reused, unlike table, function and canvas tabs.
void ConnectionInstance::createSQLEditorTab(std::optional<QString> query)
{
    auto tab = std::make_shared<DatabaseTab>(QStringLiteral("Query Editor"), DatabaseTab::TabType::sqlEditor,
                                             DatabaseTab::QueryState::idle());
    tab->setInitialQuery(std::move(query));
    appendAndSelect(std::move(tab));
}

void ConnectionInstance::createFunctionEditorTab(const QString &name, const QString &definition, const QString &oid,
                                                 std::optional<QString> schema)
{
    for (const auto &tab : std::as_const(tabs_)) {
        // Matched by oid, because overloaded functions share a name. A tab found this way is only
        // selected: the definition passed in is not applied, so the text in it stays.
        if (tab->type() == DatabaseTab::TabType::functionEditor && tab->functionOid() == oid) {
            selectTab(tab);
            return;
        }
    }
    auto tab = std::make_shared<DatabaseTab>(name, DatabaseTab::TabType::functionEditor, DatabaseTab::QueryState::idle(),
                                             std::nullopt, std::nullopt, false, schema);
    tab->setFunctionSchema(schema);
    // The text to edit and the original start out equal. All of this is set before the tab is
    // added, so listeners never see it half filled.
    tab->setInitialQuery(definition);
    tab->setOriginalFunctionDefinition(definition);
    tab->setFunctionOid(oid);
    appendAndSelect(std::move(tab));
}

void ConnectionInstance::createCanvasTab()
{
    for (const auto &tab : std::as_const(tabs_)) {
        if (tab->type() == DatabaseTab::TabType::canvas) {
            selectTab(tab);
            return;
        }
    }
    appendAndSelect(std::make_shared<DatabaseTab>(QStringLiteral("Schema Visualizer"), DatabaseTab::TabType::canvas,
                                                  DatabaseTab::QueryState::idle()));
}

void ConnectionInstance::selectTab(const std::shared_ptr<DatabaseTab> &tab)
{
    setSelectedTab(tab);
}

void ConnectionInstance::removeTab(const std::shared_ptr<DatabaseTab> &tab)
{
    if (!tab)
        return;
    const auto position = std::find_if(tabs_.cbegin(), tabs_.cend(), [&](const auto &t) { return t->id() == tab->id(); });
    if (position == tabs_.cend())
        return;
    const qsizetype index = position - tabs_.cbegin();
    const bool wasSelected = selectedTab_ && selectedTab_->id() == tab->id();
    // Cancelled before the tab leaves the list, so a late page cannot land in a closed tab.
    if (const auto controller = tableDataControllers_.find(tab->id()); controller != tableDataControllers_.end()) {
        // This copy keeps the controller alive once it is erased from the map. Erasing first means
        // a lookup made during the cancel no longer finds it.
        const auto removed = controller->second;
        tableDataControllers_.erase(controller);
        removed->cancel();
    }
    auto tabs = tabs_;
    tabs.removeAt(index);
    setTabs(std::move(tabs));
    if (!wasSelected)
        return;
    // The neighbour that moves into the gap is selected, or the new last tab. From A, B, C,
    // closing B at index 1 selects C; closing C at index 2 selects B, as min(2, 1) is 1.
    if (tabs_.isEmpty())
        setSelectedTab(nullptr);
    else
        setSelectedTab(tabs_.at(std::min(index, tabs_.size() - 1)));
}

// Stops at the last tab instead of wrapping round; a tab that isn't in the list changes nothing.
void ConnectionInstance::nextTab(const std::shared_ptr<DatabaseTab> &tab)
{
    for (qsizetype i = 0; i + 1 < tabs_.size(); ++i) {
        if (tabs_[i]->id() == tab->id()) {
            setSelectedTab(tabs_[i + 1]);
            return;
        }
    }
}

void ConnectionInstance::previousTab(const std::shared_ptr<DatabaseTab> &tab)
{
    // Starts at 1 because the first tab has none before it.
    for (qsizetype i = 1; i < tabs_.size(); ++i) {
        if (tabs_[i]->id() == tab->id()) {
            setSelectedTab(tabs_[i - 1]);
            return;
        }
    }
}

void ConnectionInstance::selectTabByIndex(qsizetype index)
{
    // An index outside the list is ignored, so callers may pass a position without checking how
    // many tabs are open.
    if (index >= 0 && index < tabs_.size())
        setSelectedTab(tabs_[index]);
}

// `toIndex` is a gap in the list as it stood before the move, so it may equal the size, meaning
// the end. Moving A from 0 to 3 in A, B, C takes it out, lowers the target to 2 and gives B, C, A.
// Moving it from 0 to 1 leaves the order as it was and signals nothing.
void ConnectionInstance::moveTab(qsizetype fromIndex, qsizetype toIndex)
{
    if (fromIndex < 0 || toIndex < 0 || fromIndex == toIndex || fromIndex >= tabs_.size() || toIndex > tabs_.size())
        return;
    auto tabs = tabs_;
    auto moved = tabs.takeAt(fromIndex);
    if (fromIndex < toIndex)
        --toIndex;
    tabs.insert(toIndex, std::move(moved));
    setTabs(std::move(tabs));
}

// One controller per tab id, made on first request and kept until `removeTab()` drops it. No fetch
// is started here.
std::shared_ptr<TableDataController> ConnectionInstance::tableDataController(const std::shared_ptr<DatabaseTab> &tab)
{
    auto found = tableDataControllers_.find(tab->id());
    if (found == tableDataControllers_.end())
        found = tableDataControllers_.emplace(tab->id(), makeTableDataController(tab)).first;
    return found->second;
}

std::shared_ptr<TableDataController> ConnectionInstance::makeTableDataController(const std::shared_ptr<DatabaseTab> &tab)
{
    auto controller = std::make_shared<TableDataController>(shared_from_this(), tab, notificationCenter_);
    const std::optional<QString> schema = tab->databaseSchema();
    // With this instance as the context object, Qt drops the connection when the instance is
    // destroyed, so the lambda can't run on a dead `this`.
    QObject::connect(controller.get(), &TableDataController::tableRenamed, this,
                     [this, schema](const QString &from, const QString &to) {
                         renameRecentTable(schema, from, to);
                         // The list shown is the current schema's, whichever schema the tab is in.
                         detach([self = shared_from_this()]() -> QCoro::Task<> {
                             co_await self->loadCollectionsForCurrentDatabase(self->databaseService_->currentSchema());
                         });
                     });
    return controller;
}

void ConnectionInstance::prewarmTableDataController(const std::shared_ptr<DatabaseTab> &tab)
{
    // Supabase and MongoDB tabs get their controller when the document area mounts them.
    const DatabaseType type = connection_->databaseType();
    if (type != DatabaseType::convex && type != DatabaseType::postgres && type != DatabaseType::sqlite
        && type != DatabaseType::mysql)
        return;
    // `makeTableDataController()` calls shared_from_this(), which throws when no shared_ptr owns
    // the instance; this check avoids that. A tab that already has a controller keeps it.
    const auto self = weak_from_this().lock();
    if (!self || tableDataControllers_.count(tab->id()))
        return;
    auto controller = makeTableDataController(tab);
    // Registered before the fetch starts, so a later `tableDataController()` call gets this
    // controller and not a second one.
    tableDataControllers_.emplace(tab->id(), controller);
    controller->prewarmFetch();
}

void ConnectionInstance::renameRecentTable(const std::optional<QString> &schema, const QString &from, const QString &to)
{
    const auto database = connectedDatabase();
    if (recentTablesService_ && database && !database->name().isEmpty())
        recentTablesService_->renameTable(from, to, database->name(), schema);
}

bool ConnectionInstance::isListedCollection(const QString &name, const std::optional<QString> &schema) const
{
    const auto database = connectedDatabase();
    if (!database)
        return false;
    const auto &list = collections_.value(database->name());
    return std::any_of(list.cbegin(), list.cend(), [&](const auto &c) {
        // A schema missing on either side matches any: asked for orders in sales, an orders entry
        // with schema sales or with none is accepted, but not one in public.
        return c->name() == name && (!schema || !c->schema() || c->schema() == schema);
    });
}

void ConnectionInstance::recordRecentTable(const QString &name, const std::optional<QString> &schema)
{
    const auto database = connectedDatabase();
    if (!database || database->name().isEmpty())
        return;
    const QString databaseName = database->name();
    QString kind = QStringLiteral("table");
    const auto &list = collections_.value(databaseName);
    // An entry with the same name and schema decides the kind; failing that, the first with the
    // same name; failing that, "table".
    const auto exact = std::find_if(list.cbegin(), list.cend(),
                                    [&](const auto &c) { return c->name() == name && c->schema() == schema; });
    if (exact != list.cend()) {
        kind = (*exact)->type();
    } else {
        const auto byName = std::find_if(list.cbegin(), list.cend(), [&](const auto &c) { return c->name() == name; });
        if (byName != list.cend())
            kind = (*byName)->type();
    }
    // Everything is copied into the task, the service pointer included, so the entry does not
    // depend on this instance still existing. Without a model container the service is null and
    // nothing is recorded.
    detach([service = recentTablesService_, name, databaseName, schema, kind]() -> QCoro::Task<> {
        if (service)
            service->recordTableOpened(name, databaseName, schema, kind);
        co_return;
    });
}

} // namespace vorn
