/*
 * Loads a table's page for the grid, follows it live where the engine can, and writes row and
 * structure edits back. Loads run as detached tasks; loadOrSubscribe picks a one-time read or a
 * subscription, and both hand their page to storeServerPage, which fills cachedDocuments_ and
 * gives the rows identities in the modification tracker. The commit methods read the trackers,
 * write, then refresh the page. A late result is recognised by comparing loadingTaskID_ or
 * liveSubscription_ with the value taken at its start. cachedDocuments_, serverRowCount_ and the
 * tracker's identities describe the same rows and must change together.
 */
#include "Services/TableDataController.h"

#include "Concurrency/Sleep.h"
#include "Database/DatabaseError.h"
#include "Drivers/Convex/ConvexQueryText.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Models/PastedRows.h"
#include "Models/ResultColumns.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverBox.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Services/AnalyticsService.h"
#include "Services/SchemaModificationService.h"
#include "Services/TypedCellValue.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NotificationNames.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace vorn {

namespace {

// The tab's page counts the rows it holds, as the grid and the pager read it: a Convex page's
// reply counts the whole table, which would add blank rows past the page and, on a full page,
// withhold the next one.
void countRowsHeld(QueryResult &page) { page.totalCount = page.rows.size(); }

// The blank condition the filter list starts with. updateFilterConditions counts a single
// condition with a blank value as nothing entered by the user.
FilterCondition emptyCondition()
{
    return FilterCondition(FilterConjunction::whereClause, QString(), FilterOperator::equals, QString());
}

// Doubles each quote character inside the name, so the name cannot end the identifier early: with
// a double quote, a"b becomes "a""b".
QString quotedIdentifier(const QString &name, QChar quote)
{
    QString doubled = name;
    doubled.replace(quote, QString(quote) + quote);
    return quote + doubled + quote;
}

// The statement that inserts one row of nothing but the table's defaults, or none for engines
// that take an empty document as such.
std::optional<QString> defaultValuesInsert(DatabaseType type, const QString &table, const std::optional<QString> &schema)
{
    switch (type) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
    case DatabaseType::sqlite: {
        const QChar quote = QLatin1Char('"');
        // An empty schema counts as none. Schema app and table t give INSERT INTO "app"."t"
        // DEFAULT VALUES; without a schema the target is just "t".
        const QString target = schema && !schema->isEmpty()
                                   ? quotedIdentifier(*schema, quote) + QLatin1Char('.') + quotedIdentifier(table, quote)
                                   : quotedIdentifier(table, quote);
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
    }
    // MySQL has no DEFAULT VALUES form; empty column and value lists do the same there.
    case DatabaseType::mysql:
        return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(quotedIdentifier(table, QLatin1Char('`')));
    default:
        return std::nullopt;
    }
}

// Keeps optionals from nesting: a task of T and a task of optional<T> both give optional<T>. The
// caller of resultOrNone therefore cannot tell a failed task from one that returned none.
template <typename T>
struct OrNone {
    using type = std::optional<T>;
};
template <typename T>
struct OrNone<std::optional<T>> {
    using type = std::optional<T>;
};

// What a task gives, or none when it fails.
template <typename T>
QCoro::Task<typename OrNone<T>::type> resultOrNone(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

// A result, or the failure that took its place.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Unlike resultOrNone, this keeps the exception, so that prewarmFetch can wait for all its reads
// first and report the page's failure afterwards.
template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task)
{
    try {
        co_return Outcome<T>{co_await std::move(task), nullptr};
    } catch (...) {
        co_return Outcome<T>{std::nullopt, std::current_exception()};
    }
}

// A row of the page as the tracker knows it: by the exact key its driver read with it; for
// engines whose rows carry their own identity, by that; otherwise by its position, which no
// write can address.
RowIdentity identityOfRow(const QueryResult &page, qsizetype row, const std::optional<TableKey> &key)
{
    if (auto exact = page.rowKey(row)) {
        // The values follow the order of rowKeyColumns, so the same row read again gives the same
        // list and is recognised as the same identity.
        QList<DatabaseValue> values;
        values.reserve(page.rowKeyColumns.size());
        for (const QString &column : page.rowKeyColumns)
            values.append(exact->value.asObject().value(column));
        return RowIdentity::ofKey(std::move(values), std::move(exact));
    }
    if (key && key->kind == TableKey::Kind::recordID) {
        if (auto recordID = page.recordID(row))
            return RowIdentity::ofKey({DatabaseValue::ofString(recordID->columnName), recordID->value}, recordID);
    }
    // Such an identity carries no recordID, which is what commitModifications checks before an
    // update or a delete.
    return RowIdentity::ofPosition(row);
}

// The failure's error, saying that the changes before the failing one stay on the server.
std::exception_ptr withEarlierChangesSaved(std::exception_ptr failure)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. A DatabaseError is rebuilt
    // with the longer message and its other details; any other exception comes back unchanged,
    // without the added sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        return std::make_exception_ptr(DatabaseError(error.code(), error.message() + QStringLiteral("\nThe changes before it were saved."),
                                                     error.details(), error.position(), error.hint(), error.query(),
                                                     error.underlyingError()));
    } catch (...) {
        return failure;
    }
}

} // namespace

TableDataController::TableDataController(const std::shared_ptr<ConnectionInstance> &instance,
                                         std::shared_ptr<DatabaseTab> tab, NotificationCenter *notificationCenter)
    : instance_(instance), tab_(std::move(tab)),
      notificationCenter_(notificationCenter ? notificationCenter : &NotificationCenter::shared())
{
    filterConditions_ = {emptyCondition()};
    // Convex tables start in descending order. The member is set directly, since nobody can be
    // connected to the signal during construction.
    if (instance && instance->connection()->databaseType() == DatabaseType::convex)
        sortAscending_ = false;
}

TableDataController::~TableDataController() = default;

// Shared by most setters: an equal value ends the call without a signal, and the new value is
// stored before the signal goes out, so a slot that reads the property sees it.
template <typename T>
void TableDataController::assign(T &member, T value, void (TableDataController::*changed)())
{
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT(this->*changed)();
}

// Observable state.

void TableDataController::setViewState(TableListViewState state)
{
    // Equal states are stored without a notification.
    const bool changed = !(viewState_ == state);
    viewState_ = std::move(state);
    if (changed)
        Q_EMIT viewStateChanged();
}

void TableDataController::setSortColumn(std::optional<QString> column)
{
    // An empty name and no name both mean unsorted; storing one form keeps assign from reporting a
    // change between them.
    if (column && column->isEmpty())
        column.reset();
    assign(sortColumn_, std::move(column), &TableDataController::sortColumnChanged);
}

void TableDataController::setSortAscending(bool ascending) { assign(sortAscending_, ascending, &TableDataController::sortAscendingChanged); }
void TableDataController::setIsProcessingUpdates(bool value) { assign(isProcessingUpdates_, value, &TableDataController::isProcessingUpdatesChanged); }
void TableDataController::setIsProcessingSchemaUpdates(bool value)
{
    assign(isProcessingSchemaUpdates_, value, &TableDataController::isProcessingSchemaUpdatesChanged);
}
void TableDataController::setNeedsToSelectLastRow(bool value) { assign(needsToSelectLastRow_, value, &TableDataController::needsToSelectLastRowChanged); }
void TableDataController::setShowingErrorAlert(bool value) { assign(showingErrorAlert_, value, &TableDataController::showingErrorAlertChanged); }
void TableDataController::setShowingViewStateError(bool value)
{
    assign(showingViewStateError_, value, &TableDataController::showingViewStateErrorChanged);
}
void TableDataController::setFilterConditions(QList<FilterCondition> conditions)
{
    assign(filterConditions_, std::move(conditions), &TableDataController::filterConditionsChanged);
}
void TableDataController::setCurrentActiveFilter(std::optional<QString> filter)
{
    // As with the sort column, an empty filter is stored as none, so clearing an absent filter
    // emits nothing.
    if (filter && filter->isEmpty())
        filter.reset();
    assign(currentActiveFilter_, std::move(filter), &TableDataController::currentActiveFilterChanged);
}

// Emits for an equal schema too, unlike the setters built on assign.
void TableDataController::setCachedSchema(std::optional<DatabaseSchemaResult> schema)
{
    cachedSchema_ = std::move(schema);
    Q_EMIT cachedSchemaChanged();
}

void TableDataController::storeTableKey(const QString &table, TableKey key)
{
    // The key may arrive after the tab was renamed; one read for another table is dropped.
    if (tab_->name() != table)
        return;
    // Compared before the key is overwritten. An unchanged key leaves the identities alone, which
    // spares the tracker a new list on each load.
    const bool changed = !tableKey_ || tableKeyTable_ != table || *tableKey_ != key;
    tableKey_ = std::move(key);
    tableKeyTable_ = table;
    // Identities of loaded rows depend on what kind of key the table has.
    if (changed && cachedDocuments_)
        refreshRowIdentities();
}

// Reads the key once per table name and keeps it with that name. loadOrSubscribe resets tableKey_
// when the structure may have changed, which makes the next call here read it again. A failed read
// is logged and not thrown, so the page can still be shown.
QCoro::Task<> TableDataController::ensureTableKey()
{
    const QString table = tab_->name();
    const auto svc = service();
    if ((tableKey_ && tableKeyTable_ == table) || !svc)
        co_return;
    try {
        TableKey key = co_await svc->getTableKey(table, tab_->databaseSchema());
        storeTableKey(table, std::move(key));
    } catch (...) {
        // Without it, rows whose page carries no exact key cannot be written.
        debugLog("Failed to fetch the key of ", table, ": ", localizedDescription(std::current_exception()));
    }
}

// Two refusals: the table has key columns but this row was not read with them, or the table has no
// usable key that is known here.
QString TableDataController::unaddressableRowMessage() const
{
    if (const auto key = rowKey(); key && key->hasColumns())
        return key->notAddressedMessage(tab_->name());
    return TableKey::noKeyMessage(tab_->name());
}

// The key counts only while the tab shows the table it was read for. After a rename this gives
// none until ensureTableKey has read the key under the new name.
std::optional<TableKey> TableDataController::rowKey() const
{
    return tableKeyTable_ == tab_->name() ? tableKey_ : std::nullopt;
}

// Replaces the page alone. A caller that changes the number or order of rows must also bring
// serverRowCount_ and the tracker's identities into step, as storeServerPage and removeRow do.
void TableDataController::setCachedDocuments(std::optional<QueryResult> page)
{
    cachedDocuments_ = std::move(page);
    Q_EMIT cachedDocumentsChanged();
}

// Takes over a page from the server and puts the unsaved new rows back below it. With 3 server
// rows and new rows at 3 and 4, of which row 3 has been saved, a reply of 4 rows gives a page of
// 5: the reply, then old row 4. serverRowCount_ becomes 4.
void TableDataController::storeServerPage(QueryResult page)
{
    // New rows not yet written exist only in this page and the tracker: they follow the page read
    // again, so that a save writes and a discard drops only rows the grid shows.
    QList<QueryRow> pendingRows;
    QList<RawQueryRow> pendingRawRows;
    QList<RowIdentity> pendingIdentities;
    if (cachedDocuments_) {
        const QueryResult &old = *cachedDocuments_;
        // Rows before serverRowCount_ came from the server and are replaced by the new page; the
        // ones after it were added in the grid.
        for (qsizetype i = serverRowCount_; i < old.rawRows.size() && i < old.rows.size(); ++i) {
            if (!isPendingNewRow(i))
                continue;
            pendingRows.append(old.rows.at(i));
            pendingRawRows.append(old.rawRows.at(i));
            pendingIdentities.append(modificationTracker_->identityAt(i));
        }
    }
    // Counted before the pending rows are appended, since it marks where the server's rows end.
    serverRowCount_ = page.rawRows.size();
    if (pendingIdentities.isEmpty()) {
        setCachedDocuments(std::move(page));
        refreshRowIdentities();
    } else {
        // refreshRowIdentities finds new rows by their position, which shifts when the server
        // returns more or fewer rows. The list is therefore built here, with the pending rows'
        // identities carried over as they are.
        const std::optional<TableKey> key = rowKey();
        QList<RowIdentity> identities;
        identities.reserve(serverRowCount_ + pendingIdentities.size());
        for (qsizetype i = 0; i < serverRowCount_; ++i)
            identities.append(identityOfRow(page, i, key));
        identities.append(pendingIdentities);
        for (qsizetype i = 0; i < pendingIdentities.size(); ++i) {
            page.rows.append(pendingRows.at(i));
            page.rawRows.append(pendingRawRows.at(i));
        }
        page.totalCount += pendingIdentities.size();
        setCachedDocuments(std::move(page));
        modificationTracker_->setRowIdentities(std::move(identities));
    }
    // A page read from the server holds no new row for the grid to select and put into editing;
    // left raised, every later read would open the last row's first cell to the next key typed.
    setNeedsToSelectLastRow(false);
}

// Both parts are needed: a new row that has been saved can still have a newRow identity in the
// list, but commitModifications has withdrawn its modification, so it no longer counts as pending.
bool TableDataController::isPendingNewRow(qsizetype row) const
{
    return modificationTracker_->identityAt(row).kind == RowIdentity::Kind::newRow
           && modificationTracker_->getRowModification(row);
}

QueryResult TableDataController::servedRows() const
{
    // Needs a cached page; it is read without a check. Rows are taken from the end, so the
    // remaining ones keep their positions: 4 server rows and 2 new ones give the first 4.
    QueryResult served = *cachedDocuments_;
    while (served.rawRows.size() > serverRowCount_)
        served.removeRowAt(served.rawRows.size() - 1);
    served.totalCount = serverRowCount_;
    return served;
}

void TableDataController::refreshRowIdentities()
{
    // The function handed to the tracker owns copies of the page and key, so it still answers for
    // this page after cachedDocuments_ has been replaced.
    if (cachedDocuments_ && serverRowCount_ >= cachedDocuments_->rawRows.size()) {
        // Every row is the server's: its identity depends on the page and the key alone, so it
        // is made from this page and key when first asked for, and a page nobody edits costs none.
        modificationTracker_->setRowIdentities(
            cachedDocuments_->rawRows.size(),
            [page = *cachedDocuments_, key = rowKey()](qsizetype row) { return identityOfRow(page, row, key); });
        return;
    }
    QList<RowIdentity> identities;
    if (cachedDocuments_) {
        const QueryResult &page = *cachedDocuments_;
        const std::optional<TableKey> key = rowKey();
        // A reference to the tracker's own list. The new list is built apart from it and handed
        // over only after the last read.
        const auto &previous = modificationTracker_->rowIdentities();
        identities.reserve(page.rawRows.size());
        for (qsizetype i = 0; i < page.rawRows.size(); ++i) {
            // Three cases: a server row gets its identity from the page and key, a new row keeps
            // the one it had, and a row added without one gets the next free number. Keeping it
            // matters because the tracker's edits of that row hang on it.
            if (i < serverRowCount_)
                identities.append(identityOfRow(page, i, key));
            else if (i < previous.size() && previous.at(i).kind == RowIdentity::Kind::newRow)
                identities.append(previous.at(i));
            else
                identities.append(RowIdentity::ofNewRow(nextNewRowNumber_++));
        }
    }
    // Without a cached page the list is empty, so no identity of an earlier page stays behind.
    modificationTracker_->setRowIdentities(std::move(identities));
}

// Must run before the new row joins cachedDocuments_, because the page's present size is the
// position the row will have. Called after, it would put the identity one place too far down.
void TableDataController::appendNewRowIdentity()
{
    auto identities = modificationTracker_->rowIdentities();
    const qsizetype position = cachedDocuments_ ? cachedDocuments_->rawRows.size() : 0;
    // Brings the list to exactly that length first. With 5 rows on the page and 3 identities,
    // places 3 and 4 get position identities and the new row's goes to place 5; a longer list is
    // cut.
    while (identities.size() < position)
        identities.append(RowIdentity::ofPosition(identities.size()));
    identities.resize(position);
    identities.append(RowIdentity::ofNewRow(nextNewRowNumber_++));
    modificationTracker_->setRowIdentities(std::move(identities));
}

// Prefers what the grid is showing. In the loading and error states the loaded values are not
// there, so the cached ones stand in; currentQueryResult follows the same rule.
std::optional<DatabaseSchemaResult> TableDataController::currentSchema() const
{
    if (viewState_.kind() == TableListViewState::Kind::loaded)
        return viewState_.schema();
    return cachedSchema_;
}

std::optional<QueryResult> TableDataController::currentQueryResult() const
{
    if (viewState_.kind() == TableListViewState::Kind::loaded)
        return viewState_.result();
    return cachedDocuments_;
}

// Readiness and the cache.

std::shared_ptr<DatabaseService> TableDataController::service() const
{
    const auto owner = instance();
    return owner ? owner->databaseService() : nullptr;
}

bool TableDataController::isReady() const
{
    const auto owner = instance();
    return owner && owner->isReady();
}

void TableDataController::showNotReady()
{
    if (viewState_.kind() != TableListViewState::Kind::loading)
        setViewState(TableListViewState::loading());
}

// Gives true only when the connection can be used now. A connection that is merely not ready shows
// the loading state and ends the load; one that was lost is reconnected first, and the load goes
// on when that succeeds.
QCoro::Task<bool> TableDataController::ensureReady(CancellationToken token)
{
    if (isReady())
        co_return true;
    const auto owner = instance();
    if (!owner || !owner->isConnectionLost()) {
        showNotReady();
        co_return false;
    }
    setViewState(TableListViewState::loading());
    // Another tab's reconnect may be the one running: its outcome is this load's too.
    std::exception_ptr failure;
    try {
        co_await owner->reconnectAndWait(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Looked at before the failure: a cancelled load must not put its error over the state of
    // whatever replaced it.
    if (token.isCancelled())
        co_return false;
    if (failure) {
        failLoad(failure);
        co_return false;
    }
    if (!isReady()) {
        showNotReady();
        co_return false;
    }
    co_return true;
}

// Shows the failure in place of the page. A failure that means the connection is gone is also
// reported to the instance, whose isConnectionLost() decides in ensureReady whether a later load
// reconnects.
void TableDataController::failLoad(std::exception_ptr failure)
{
    const QString description = localizedDescription(failure);
    debugLog(description);
    setViewState(TableListViewState::error(description));
    if (const auto owner = instance(); owner && ConnectionInstance::isConnectionLoss(failure))
        owner->connectionLost(failure);
}

std::optional<QString> TableDataController::connectedDatabaseName() const
{
    const auto svc = service();
    if (!svc || !svc->connectedDatabase())
        return std::nullopt;
    return svc->connectedDatabase()->name();
}

// The cached page holds for one table name, connection generation and database: a page stamped
// with generation 3 is stale once the instance is at 4. Filter, sort order and page number are not
// compared, so a load that changes one of them has to set forceFetch.
bool TableDataController::isCacheValid(bool forceFetch) const
{
    const auto owner = instance();
    return !forceFetch && owner && cachedTabName_ && *cachedTabName_ == tab_->name() && cachedConnectionGeneration_
           && *cachedConnectionGeneration_ == owner->connectionGeneration()
           && cachedDatabaseName_ == connectedDatabaseName() && cachedDocuments_;
}

// Loading.

void TableDataController::prewarmFetch()
{
    // Starts the first page's reads ahead of the tab's own load. While loadingTask_ is set,
    // scheduleLoadDocumentsIfNeeded returns at once unless the tab forces a fetch, so the page is
    // not read twice.
    const auto owner = instance();
    if (!owner || !owner->isReady())
        return;
    const auto box = owner->databaseService()->currentDriverBox();
    if (!box)
        return;
    // Set before the request is built, since the request copies the filter text.
    setCurrentActiveFilter(generateInitialFilter());
    FindDocumentsRequest request{.collection = tab_->name(),
                                 .databaseSchema = tab_->databaseSchema(),
                                 .filter = {{QStringLiteral("rawQuery"),
                                             DatabaseValue::ofString(currentActiveFilter_.value_or(QString()))}},
                                 .skip = 0,
                                 .limit = pageSize,
                                 .sortBy = sortColumn_,
                                 .ascending = sortAscending_};
    // Generation and database name are taken before the reads begin, so the cache is stamped with
    // the connection the rows came from. If that has moved on meanwhile, isCacheValid refuses the
    // page.
    const qint64 generation = owner->connectionGeneration();
    const auto databaseName = connectedDatabaseName();
    const QUuid id = QUuid::createUuid();
    // The new identifier also makes any earlier load's result stale.
    loadingTaskID_ = id;
    const auto weak = weak_from_this();
    auto handle = detach([weak, box, request, generation, databaseName, id]() -> QCoro::Task<> {
        // All start at once; a failed schema or key read counts as none, a failed page fails the load.
        auto rowsTask = outcomeOf(box->findDocuments(request));
        auto schemaTask = resultOrNone(box->getSchema(request.collection, request.databaseSchema));
        auto keyTask = resultOrNone(box->getTableKey(request.collection, request.databaseSchema));
        // All three reads are awaited before the controller is locked, so a closed tab's
        // controller can go away while they run.
        auto [rows, rowsFailure] = co_await std::move(rowsTask);
        auto schema = co_await std::move(schemaTask);
        auto key = co_await std::move(keyTask);
        const auto self = weak.lock();
        // The answer is dropped when the tab is gone, shows another table, or has started or
        // cancelled a load since.
        if (!self || self->tab_->name() != request.collection || self->loadingTaskID_ != id)
            co_return;
        if (schema)
            self->setCachedSchema(std::move(schema));
        // The key goes in before the page: storeServerPage derives the rows' identities from it.
        if (key)
            self->storeTableKey(request.collection, std::move(*key));
        if (rows) {
            countRowsHeld(*rows);
            self->storeServerPage(*rows);
            self->loadedPage_ = 1;
            self->cachedTabName_ = request.collection;
            self->cachedConnectionGeneration_ = generation;
            self->cachedDatabaseName_ = databaseName;
            // Shows cachedDocuments_, not the rows just read, because storeServerPage may have
            // added unsaved rows to them.
            self->setViewState(TableListViewState::loaded(*self->cachedDocuments_, self->cachedSchema_));
        } else if (rowsFailure) {
            // The tab's own load waited for this one, so its failure is the tab's.
            self->failLoad(rowsFailure);
        }
        // Slots called by the state change may have begun another load; loadingTask_ is then that
        // load's handle and must stay.
        if (self->loadingTaskID_ != id)
            co_return;
        self->loadingTask_.reset();
        // The tab's own load returned at once for this prefetch, so a live engine's tab starts
        // following the server here; without it the page never changes, not even after a save.
        if (rows && self->shouldUseRealtime(self->currentActiveFilter_))
            co_await self->subscribeToRealTimeUpdatesIfSupported(1);
    });
    // A task that ended without suspending has already passed its own reset. Storing its handle
    // now would make a finished load look like a running one, and later calls of
    // scheduleLoadDocumentsIfNeeded would return without loading.
    if (!handle.isFinished())
        loadingTask_ = std::move(handle);
}

// Changing the identifier covers what cancelling cannot: a load that gets its answer anyway finds
// that it is no longer the current one and stores nothing.
void TableDataController::cancelLoadingTask()
{
    loadingTaskID_ = QUuid::createUuid();
    if (loadingTask_)
        loadingTask_->cancel();
    loadingTask_.reset();
}

void TableDataController::cancel()
{
    cancelLoadingTask();
    cancelRealTimeSubscription();
}

// Runs one load at a time: the previous one is cancelled, then the operation starts under a fresh
// identifier. The operation gets the controller by reference, and the locked pointer in the task
// keeps that reference valid until it ends.
void TableDataController::scheduleLoadingTask(
    std::function<QCoro::Task<>(TableDataController &, CancellationToken)> operation)
{
    cancelLoadingTask();
    const QUuid id = QUuid::createUuid();
    loadingTaskID_ = id;
    const auto weak = weak_from_this();
    auto handle = detach([weak, id, operation = std::move(operation)](CancellationToken token) -> QCoro::Task<> {
        const auto self = weak.lock();
        if (!self)
            co_return;
        co_await operation(*self, token);
        // Only the latest load may clear the handle; an older one ending late would otherwise drop
        // the handle of its successor.
        if (self->loadingTaskID_ == id)
            self->loadingTask_.reset();
    });
    // A load that finished without waiting leaves nothing running behind.
    if (!handle.isFinished())
        loadingTask_ = std::move(handle);
}

void TableDataController::scheduleLoadDocumentsIfNeeded()
{
    // A load under way is enough, unless the tab demands fresh data: then scheduleLoadingTask
    // cancels it and starts over.
    if (loadingTask_ && !tab_->forceFetch())
        return;
    scheduleLoadingTask([](TableDataController &self, CancellationToken token) { return self.loadDocumentsIfNeeded(token); });
}

void TableDataController::scheduleLoadOrSubscribe(LoadRequest request, bool skipNextRealtimeEvent)
{
    request.forceSchemaRefetch = false;
    scheduleLoadingTask([request, skipNextRealtimeEvent](TableDataController &self, CancellationToken token) {
        // Raised inside the task, after scheduling has cancelled the previous load.
        // handleRealTimeUpdate then takes the next live page as a new baseline and marks no cells
        // as changed.
        if (skipNextRealtimeEvent)
            self.skipNextRealtimeEvent_ = true;
        return self.loadOrSubscribe(request, token);
    });
}

QCoro::Task<> TableDataController::loadDocumentsIfNeeded(CancellationToken token)
{
    // Keeps the controller alive across the awaits below. shared_from_this requires that a
    // shared_ptr owns the controller, which holds for every coroutine here that does this.
    const auto keepAlive = shared_from_this();
    if (!co_await ensureReady(token))
        co_return;
    // A valid cache is shown without asking the server for the page. On a live engine the
    // subscription may have been cancelled in between, so it is made again if needed.
    if (isCacheValid(tab_->forceFetch())) {
        setViewState(TableListViewState::loaded(*cachedDocuments_, cachedSchema_));
        if (!isSubscribedToRealTime_ && shouldUseRealtime(currentActiveFilter_))
            co_await subscribeToRealTimeUpdatesIfSupported(1);
        co_return;
    }
    // A view is counted when the page has to be loaded, not when the cache serves it.
    if (const auto owner = instance())
        owner->databaseService()->analytics()->trackTableViewed(owner->connection()->databaseType());
    setCurrentActiveFilter(generateInitialFilter());
    co_await loadOrSubscribe({.forceFetch = true, .fetchSchema = true, .forceSchemaRefetch = false, .page = 1,
                              .limit = pageSize, .filter = currentActiveFilter_},
                             token);
    // Lowered after the load has returned, so the wish for fresh data holds while it runs and the
    // next visit may use the cache again.
    if (tab_->forceFetch())
        tab_->setForceFetch(false);
}

// Chooses how a page arrives. On a live engine with a plain filter the subscription delivers it
// and this returns without rows; otherwise loadDocuments reads it once.
QCoro::Task<> TableDataController::loadOrSubscribe(LoadRequest request, CancellationToken token)
{
    const auto keepAlive = shared_from_this();
    if (!co_await ensureReady(token))
        co_return;
    // No filter in the request means the present one stays. An empty string is different: it is
    // kept as given, and setCurrentActiveFilter turns it into none, which clears the filter.
    if (!request.filter)
        request.filter = currentActiveFilter_;
    setCurrentActiveFilter(request.filter);
    // A structure change may have given the table another key.
    if (request.forceSchemaRefetch)
        tableKey_.reset();
    if (shouldUseRealtime(request.filter)) {
        // When a page is held and no fresh one is demanded, it stays visible until the
        // subscription delivers.
        if (request.forceFetch || !cachedDocuments_)
            setViewState(TableListViewState::loading());
        if (request.fetchSchema
            && !(!request.forceSchemaRefetch && cachedSchema_ && cachedTabName_ && *cachedTabName_ == tab_->name()))
            startSchemaTask(SchemaTask::livePath, request.forceSchemaRefetch);
        cachedTabName_ = tab_->name();
        cachedConnectionGeneration_ = instance()->connectionGeneration();
        cachedDatabaseName_ = connectedDatabaseName();
        // Cancelled first, because subscribeToRealTimeUpdatesIfSupported returns at once while the
        // tab counts as subscribed and the old filter or page would stay in force.
        cancelRealTimeSubscription();
        loadedPage_ = request.page; // the subscription delivers this page
        // Read before subscribing, so that the first page delivered can be given identities by
        // key.
        co_await ensureTableKey();
        co_await subscribeToRealTimeUpdatesIfSupported(request.page);
        co_return;
    }
    // A live engine can get here with an executable raw query as its filter; a subscription left
    // running would replace that query's result with the table's page.
    cancelRealTimeSubscription();
    co_await loadDocuments(std::move(request), token);
}

QCoro::Task<> TableDataController::loadDocuments(LoadRequest request, CancellationToken token)
{
    const auto keepAlive = shared_from_this();
    if (token.isCancelled())
        co_return;
    // A commit reloads through here: after a save that reached the server, a connection marked
    // lost is asked back, else nothing would ever end the loading state.
    if (!co_await ensureReady(token))
        co_return;
    if (!request.forceFetch && isCacheValid(false)) {
        setViewState(TableListViewState::loaded(*cachedDocuments_, cachedSchema_));
        co_return;
    }
    setViewState(TableListViewState::loading());
    // Slots called by the state change may have cancelled this load.
    if (token.isCancelled())
        co_return;
    // A newer load, or a cancel, replaces this identifier: then this load stores nothing.
    const QUuid loadID = loadingTaskID_;
    const QString table = tab_->name();
    const auto databaseSchema = tab_->databaseSchema();
    if (request.fetchSchema
        && !(!request.forceSchemaRefetch && cachedSchema_ && cachedTabName_ && *cachedTabName_ == table))
        startSchemaTask(SchemaTask::loadPath, request.forceSchemaRefetch);

    const auto svc = service();
    std::optional<QueryResult> rows;
    std::exception_ptr failure;
    try {
        // Pages count from 1: page 3 with a limit of 100 skips 200 rows.
        rows = co_await svc->findDocuments(table, databaseSchema, request.filter.value_or(QString()),
                                           (request.page - 1) * request.limit, request.limit, sortColumn_,
                                           sortAscending_, token);
        // The rows are kept by the table's key, so it must be known before they are stored.
        co_await ensureTableKey();
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked before the failure is looked at, so an outdated load shows neither its rows nor its
    // error.
    if (token.isCancelled() || loadingTaskID_ != loadID)
        co_return;
    if (failure) {
        failLoad(failure);
        co_return;
    }
    countRowsHeld(*rows);
    storeServerPage(*rows);
    loadedPage_ = request.page;
    const auto owner = instance();
    cachedTabName_ = tab_->name();
    cachedConnectionGeneration_ = owner ? std::optional(owner->connectionGeneration()) : std::nullopt;
    cachedDatabaseName_ = connectedDatabaseName();
    setViewState(TableListViewState::loaded(*cachedDocuments_, cachedSchema_));
    // The deviation is judged against the schema held now. When page and schema disagree on the
    // columns, the schema is read afresh; the lazyRefetch branch checks again but starts no
    // further read, so a lasting mismatch does not loop.
    if (cachedSchema_) {
        const bool mismatch = ResultColumns::hasColumnMismatch(&*cachedDocuments_, &*cachedSchema_);
        updateTabSchemaDeviation(mismatch);
        if (mismatch)
            startSchemaTask(SchemaTask::lazyRefetch, true);
    }
}

// Reads the schema beside the page, without holding the page up. The table name and schema are
// copied at the start, and the answer is used only if the tab still has that name.
void TableDataController::startSchemaTask(SchemaTask kind, bool forceFetch)
{
    const auto svc = service();
    if (!svc)
        return;
    const QString table = tab_->name();
    const auto databaseSchema = tab_->databaseSchema();
    const auto weak = weak_from_this();
    detach([weak, svc, table, databaseSchema, kind, forceFetch]() -> QCoro::Task<> {
        std::optional<DatabaseSchemaResult> schema;
        try {
            schema = co_await svc->getSchema(table, databaseSchema, forceFetch);
        } catch (...) {
            const QString prefix = kind == SchemaTask::lazyRefetch ? QStringLiteral("Lazy schema refetch failed for ")
                                                                    : QStringLiteral("Failed to fetch schema for ");
            // A failed schema read is only logged: the page is shown with the schema held so far,
            // or with none.
            debugLog(prefix + table + QStringLiteral(": ") + localizedDescription(std::current_exception()));
            co_return;
        }
        const auto self = weak.lock();
        if (!self || self->tab_->name() != table)
            co_return;
        // The live path just stores the schema, as the subscription brings the page. The load path
        // keeps the old schema when none came back, while the lazy refetch takes the answer as it
        // is; both then check the page against it and show it again.
        switch (kind) {
        case SchemaTask::livePath:
            self->setCachedSchema(std::move(schema));
            break;
        case SchemaTask::loadPath:
            if (schema)
                self->storeSchemaAndRecheck(std::move(schema));
            break;
        case SchemaTask::lazyRefetch:
            self->storeSchemaAndRecheck(std::move(schema));
            break;
        }
    });
}

void TableDataController::storeSchemaAndRecheck(std::optional<DatabaseSchemaResult> schema)
{
    setCachedSchema(std::move(schema));
    // A missing page or schema is passed as a null pointer. The loaded state is set again only if
    // there is a page, so a schema that arrives before the rows does not end the loading state.
    updateTabSchemaDeviation(ResultColumns::hasColumnMismatch(cachedDocuments_ ? &*cachedDocuments_ : nullptr,
                                                              cachedSchema_ ? &*cachedSchema_ : nullptr));
    if (cachedDocuments_)
        setViewState(TableListViewState::loaded(*cachedDocuments_, cachedSchema_));
}

void TableDataController::fetchSchemaIfNeeded()
{
    // Live updates call this each time, so the flag keeps a second read from starting while one is
    // under way.
    if (cachedSchema_ || isFetchingSchema_)
        return;
    const auto svc = service();
    if (!svc)
        return;
    assign(isFetchingSchema_, true, &TableDataController::isFetchingSchemaChanged);
    const auto weak = weak_from_this();
    detach([weak, svc]() -> QCoro::Task<> {
        auto self = weak.lock();
        if (!self)
            co_return;
        const QString table = self->tab_->name();
        const auto databaseSchema = self->tab_->databaseSchema();
        // The lock is given up during the read, so this detached task does not keep a closed tab's
        // controller alive; it is taken again afterwards.
        self.reset();
        std::optional<DatabaseSchemaResult> schema;
        try {
            schema = co_await svc->getSchema(table, databaseSchema, false);
        } catch (...) {
        }
        self = weak.lock();
        if (!self)
            co_return;
        if (schema)
            self->setCachedSchema(std::move(schema));
        // Lowered after a failure too, so that the next live update tries again.
        self->assign(self->isFetchingSchema_, false, &TableDataController::isFetchingSchemaChanged);
    });
}

void TableDataController::loadIndexesIfNeeded(bool force)
{
    if (!force && cachedIndexes_)
        return;
    // Nothing is stored when the connection is not ready, so a later call still finds the indexes
    // absent and loads them.
    if (!isReady())
        return;
    const auto svc = service();
    const QString table = tab_->name();
    const auto databaseSchema = tab_->databaseSchema();
    const auto weak = weak_from_this();
    detach([weak, svc, table, databaseSchema, force]() -> QCoro::Task<> {
        QList<DatabaseIndexInfo> indexes;
        try {
            indexes = co_await svc->getIndexes(table, databaseSchema, force);
        } catch (...) {
            debugLog(QStringLiteral("Failed to fetch indexes for ") + table + QStringLiteral(": ")
                     + localizedDescription(std::current_exception()));
            co_return;
        }
        const auto self = weak.lock();
        // Compared with the table the cached page belongs to, not with the tab's present name.
        // Indexes that arrive when no page has been loaded yet are dropped.
        if (!self || !self->cachedTabName_ || *self->cachedTabName_ != table)
            co_return;
        self->cachedIndexes_ = std::move(indexes);
        Q_EMIT self->cachedIndexesChanged();
    });
}

// The error is stored before the alert flag is raised, so whoever opens the alert finds it.
void TableDataController::showError(std::exception_ptr error)
{
    currentError_ = std::move(error);
    Q_EMIT currentErrorChanged();
    setShowingErrorAlert(true);
}

void TableDataController::handleViewStateChange()
{
    // Only the error state opens an alert. Its message is copied, so the alert keeps its text when
    // a new load replaces the state.
    if (viewState_.kind() != TableListViewState::Kind::error)
        return;
    assign(viewStateErrorMessage_, viewState_.message(), &TableDataController::viewStateErrorMessageChanged);
    setShowingViewStateError(true);
}

std::optional<DatabaseSchemaResult> TableDataController::fieldSchema() const
{
    auto schema = currentSchema();
    // A schema of only what the table makes itself (a Convex table without validators: _id and
    // _creationTime) declares none of the fields the documents hold: new and pasted rows take
    // the columns the grid shows, so none drops out of view and the user has fields to fill.
    const bool onlySystemFields = schema && !schema->columns.isEmpty()
                                  && std::all_of(schema->columns.begin(), schema->columns.end(),
                                                 [](const DatabaseSchemaInfo &column) { return column.isReadOnly; });
    const auto result = currentQueryResult();
    // A schema with at least one column that can be written is returned as it stands; so is any
    // schema while no columns are shown to complete it from.
    if (!onlySystemFields || !result || result->columns.isEmpty())
        return schema;
    DatabaseSchemaResult shown;
    shown.columns.reserve(result->columns.size());
    for (const QueryColumnInfo &column : result->columns) {
        // Columns the schema knows keep their full description, including the read-only mark. With
        // _id and _creationTime in the schema and name added by the page, the result has three
        // columns, and name gets the page's type and is nullable.
        if (const DatabaseSchemaInfo *own = schema->column(column.name)) {
            shown.columns.append(*own);
            continue;
        }
        DatabaseSchemaInfo field;
        field.columnName = column.name;
        field.dataType = column.dataType;
        field.formatType = column.format.value_or(QString());
        field.isNullable = QStringLiteral("YES");
        shown.columns.append(std::move(field));
    }
    return shown;
}

// The schema comes first, because it gives columns even for a table without rows. With neither
// schema nor shown columns there is none, and handleNewRecord adds no row.
std::optional<QList<QueryColumnInfo>> TableDataController::columnsForNewRecord() const
{
    if (const auto schema = fieldSchema())
        return ResultColumns::queryColumns(*schema);
    if (const auto result = currentQueryResult(); result && !result->columns.isEmpty())
        return result->columns;
    return std::nullopt;
}

// setViewState is silent when the state equals the present one. Going through loading makes the
// second state differ, so viewStateChanged goes out and the grid draws again even for the same
// content.
void TableDataController::forceViewStateRefresh(QueryResult result, std::optional<DatabaseSchemaResult> schema)
{
    setViewState(TableListViewState::loading());
    setViewState(TableListViewState::loaded(std::move(result), std::move(schema)));
}

void TableDataController::postTableReload(const QString &tableName)
{
    notificationCenter_->post(NotificationNames::tableReloadData, nullptr, {{QStringLiteral("tableName"), tableName}});
}

// Row edits.

QCoro::Task<> TableDataController::insertRow(const QVariantMap &document)
{
    // Throws instead of showing an alert: commitModifications catches the error and handles it
    // like that of an update or a delete.
    const auto svc = service();
    if (!svc)
        throw DatabaseError::operationFailed(QStringLiteral("No active database connection"));
    // A new row whose cells were never edited gets the table's defaults: the drivers refuse an
    // empty document.
    if (document.isEmpty() && svc->activeConnection()) {
        if (const auto statement = defaultValuesInsert(svc->activeConnection()->databaseType(), tab_->name(),
                                                       tab_->databaseSchema())) {
            co_await svc->executeRawQuery(*statement, tab_->databaseSchema());
            co_return;
        }
    }
    // Reached with a filled document, or with an empty one on an engine for which
    // defaultValuesInsert has no statement.
    co_await svc->createDocument(tab_->name(), tab_->databaseSchema(), document);
}

QCoro::Task<> TableDataController::commitModifications()
{
    const auto keepAlive = shared_from_this();
    // A copy of the list: the loop below withdraws rows from the tracker as it goes, which must
    // not disturb the iteration.
    const QList<RowModification> rows = modificationTracker_->allModifications();
    if (rows.isEmpty())
        co_return;
    const auto svc = service();
    if (!svc) {
        showError(std::make_exception_ptr(DatabaseError::operationFailed(QStringLiteral("No active database connection"))));
        co_return;
    }
    const QString table = tab_->name();
    const auto databaseSchema = tab_->databaseSchema();
    const auto owner = instance();
    const bool typed = owner && owner->connection()->databaseType() == DatabaseType::convex;
    // The grid's text as the column takes it: bytes are typed as the Base64 they are shown as,
    // and a Convex field takes the kind of value it holds.
    const auto schema = currentSchema();
    // The type of a cell the tracker holds none for (a pasted one) is its column's.
    const auto shown = currentQueryResult();
    // Turns a cell's text into the value to be written. The variant holds either that value or a
    // message refusing the text, and the message is thrown so that it fails this row like a server
    // error would. Without an instance the text passes unchanged.
    const auto written = [&](const CellModification &cell, const std::optional<DatabaseValue> &stored) -> QVariant {
        if (!owner)
            return cell.newValue;
        std::variant<QVariant, QString> value;
        if (typed) {
            QString dataType = cell.dataType;
            if (const QueryColumnInfo *column = dataType.isEmpty() && shown ? shown->column(cell.columnName) : nullptr)
                dataType = column->dataType;
            value = TypedCellValue::forConvex(cell.columnName, cell.newValue, dataType, stored);
        } else {
            value = TypedCellValue::forColumn(owner->connection()->databaseType(), schema, cell.columnName, cell.newValue);
        }
        if (const QString *refusal = std::get_if<QString>(&value))
            throw DatabaseError::operationFailed(*refusal);
        return std::get<QVariant>(std::move(value));
    };
    // The field's value that tells a Convex edit its kind: the row's own, from the page that still
    // shows the row at its place, else another saved document's.
    const auto storedValue = [this, typed](const RowModification &row, const QString &column) -> std::optional<DatabaseValue> {
        if (!typed || !cachedDocuments_)
            return std::nullopt;
        // A live update may have moved rows since the edit was made, so the position is used only
        // if it still holds the same record. An insert has no stored row and takes this path with
        // no position.
        const bool inPlace = row.type == RowModificationType::update && row.rowIndex >= 0
                             && row.rowIndex < cachedDocuments_->rawRows.size() && row.identity.recordID
                             && cachedDocuments_->recordID(row.rowIndex) == row.identity.recordID;
        return TypedCellValue::convexStoredValue(*cachedDocuments_, inPlace ? std::optional<qsizetype>(row.rowIndex) : std::nullopt,
                                                 column);
    };
    co_await ensureTableKey();
    bool wroteAny = false;
    // Rows are written one after another and no transaction is opened around them. If the third of
    // five fails, the first two stay saved and the last two are not tried.
    for (const RowModification &row : rows) {
        std::exception_ptr failure;
        try {
            switch (row.type) {
            case RowModificationType::insert: {
                QVariantMap document;
                // A new row sends the cells the tracker holds for it; columns without an entry are
                // left out and stay with the database. A row with no cells gives an empty
                // document, which insertRow handles on its own path.
                for (const auto &cell : row.cellModifications)
                    document.insert(cell.columnName, written(cell, storedValue(row, cell.columnName)));
                co_await insertRow(document);
                break;
            }
            case RowModificationType::update: {
                // A row no key names is refused, never approximated by what the grid shows.
                if (!row.identity.recordID)
                    throw DatabaseError::operationFailed(unaddressableRowMessage());
                QVariantMap data;
                // Only cells whose value differs are sent, so a column the user touched and put
                // back does not overwrite what the server holds now.
                for (const auto &cell : row.cellModifications)
                    if (cell.hasChanged())
                        data.insert(cell.columnName, written(cell, storedValue(row, cell.columnName)));
                co_await svc->updateDocument(table, databaseSchema, *row.identity.recordID, data);
                break;
            }
            case RowModificationType::delete_:
                if (!row.identity.recordID)
                    throw DatabaseError::operationFailed(unaddressableRowMessage());
                co_await svc->deleteDocument(table, databaseSchema, *row.identity.recordID);
                break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The rows written so far are out of the tracker; this one and the rest stay pending.
            showError(failure);
            // Awaited here and not in the handler above, as co_await is not allowed inside a catch
            // block.
            if (wroteAny)
                co_await showWrittenRows();
            co_return;
        }
        // Withdrawn by identity, because a live page arriving during the write can change
        // positions. It happens right after the write, so trying again after a later failure does
        // not send this row twice.
        modificationTracker_->withdraw(row.identity);
        wroteAny = true;
    }
    modificationTracker_->resetAllModifications();
    modificationTracker_->clearHistory();
    // A live engine delivers the written rows through its subscription, so only the placeholders
    // of saved new rows are taken away. Other engines read page 1 again, whichever page was shown
    // before.
    if (svc->supportsRealTime())
        withdrawWrittenNewRows();
    else
        co_await loadDocuments({.forceFetch = true, .fetchSchema = false, .forceSchemaRefetch = false, .page = 1,
                                .limit = pageSize, .filter = currentActiveFilter_});
}

void TableDataController::withdrawWrittenNewRows()
{
    if (!cachedDocuments_)
        return;
    bool written = false;
    // Looks for a row past the server's that is no longer pending. With 10 server rows and new
    // rows at 10 and 11, of which row 10 is saved, storeServerPage gets the first 10 rows and puts
    // the unsaved one back at place 10. If all are still pending, the page stays as it is.
    for (qsizetype i = serverRowCount_; i < cachedDocuments_->rawRows.size() && !written; ++i)
        written = !isPendingNewRow(i);
    if (!written)
        return;
    // The live page carried them while their insert was under way; nothing reads the page again.
    storeServerPage(servedRows());
    forceViewStateRefresh(*cachedDocuments_, cachedSchema_);
}

// Used when a commit stopped part of the way. Unlike loadDocuments it keeps the page on screen
// while reading, stays on loadedPage_ and turns a failed read into a log entry, so the alert of
// the failed write is not covered by another.
QCoro::Task<> TableDataController::showWrittenRows()
{
    const auto keepAlive = shared_from_this();
    const auto svc = service();
    if (svc && svc->supportsRealTime()) {
        withdrawWrittenNewRows();
        co_return;
    }
    if (!svc || !cachedDocuments_)
        co_return;
    // Taken before the read and compared after it. No new identifier is set, so this read does not
    // displace a load that is running.
    const QUuid loadID = loadingTaskID_;
    std::optional<QueryResult> page;
    try {
        page = co_await svc->findDocuments(tab_->name(), tab_->databaseSchema(), currentActiveFilter_.value_or(QString()),
                                           (loadedPage_ - 1) * pageSize, pageSize, sortColumn_, sortAscending_, {});
    } catch (...) {
        // The grid keeps what it shows; the failed write's alert is what the user needs now.
        debugLog("Failed to read the page again after a failed commit: ", localizedDescription(std::current_exception()));
        co_return;
    }
    // A load begun meanwhile shows the rows itself.
    if (loadingTaskID_ != loadID)
        co_return;
    countRowsHeld(*page);
    // The new rows still pending follow the page read again.
    storeServerPage(std::move(*page));
    forceViewStateRefresh(*cachedDocuments_, cachedSchema_);
}

void TableDataController::handleNewRecord()
{
    auto page = currentQueryResult();
    if (!page)
        return;
    const auto columns = columnsForNewRecord();
    if (!columns || columns->isEmpty())
        return;
    QueryRow display;
    // Every column gets a cell without a value for display, while the raw row stays empty. A
    // column the user does not fill is thus absent from the insert and not sent as null.
    for (const auto &column : *columns)
        display.insert(column.name, QueryRowInfo{.value = std::nullopt, .dataType = column.dataType,
                                                 .format = column.format, .metadata = std::nullopt});
    const RawQueryRow raw;
    const qint64 index = page->rawRows.size();
    // appendNewRowIdentity takes the new row's position from the cached page, so that page has to
    // be there first.
    if (!cachedDocuments_)
        setCachedDocuments(page);
    // Identity and mark come before the row itself: index is the size of the page without it, and
    // both refer to that place.
    appendNewRowIdentity();
    modificationTracker_->markAsNewRow(index, PastedRows::makeTrackerRow(raw));
    page->columns = *columns;
    page->rows.append(std::move(display));
    page->rawRows.append(raw);
    page->totalCount += 1;
    setCachedDocuments(page);
    setViewState(TableListViewState::loaded(std::move(*page), currentSchema()));
    // Raised once the row is in the view state, so the last row that gets selected is the new one.
    setNeedsToSelectLastRow(true);
}

void TableDataController::handlePasteRows(const QString &pasteboardText)
{
    // Needs both schema and page: the schema names the pasted columns, and the page gives the rows
    // their places.
    if (!cachedSchema_ || !cachedDocuments_ || pasteboardText.isEmpty())
        return;
    const DatabaseSchemaResult schema = fieldSchema().value_or(*cachedSchema_);
    const QList<RawQueryRow> pasted = PastedRows::parseClipboardContent(pasteboardText, schema);
    if (pasted.isEmpty())
        return;
    QueryResult page = *cachedDocuments_;
    for (RawQueryRow raw : pasted) {
        // What the table makes itself (a Convex document's _id and _creationTime) is not the
        // pasted row's to set: a copied row would carry its source's identity into the insert.
        for (const auto &column : schema.columns)
            if (column.isReadOnly)
                raw.remove(column.columnName);
        const qint64 index = page.rawRows.size();
        QueryRow display;
        for (const auto &column : schema.columns) {
            // The cell is an optional within an optional: the outer one is empty when the pasted
            // row lacks the column, the inner one when its value is null. Both are shown as a cell
            // without a value.
            const auto value = raw.cell(column.columnName);
            display.insert(column.columnName, QueryRowInfo{.value = value ? *value : std::nullopt,
                                                           .dataType = column.dataType,
                                                           .format = column.formatType,
                                                           .metadata = std::nullopt});
        }
        // Done row by row. Pasting two rows onto a page of 8 gives indexes 8 and 9, and the second
        // is right only because the first has been appended to both page and cachedDocuments_ by
        // then.
        appendNewRowIdentity();
        modificationTracker_->markAsNewRow(index, PastedRows::makeTrackerRow(raw));
        page.rawRows.append(raw);
        page.rows.append(std::move(display));
        // The next row's identity goes after this one.
        cachedDocuments_->rawRows.append(raw);
    }
    page.columns = ResultColumns::queryColumns(schema);
    page.totalCount += pasted.size();
    setCachedDocuments(page);
    setNeedsToSelectLastRow(true);
    // The count and columns are settled and the page is cached before the grid is told to draw it.
    forceViewStateRefresh(std::move(page), cachedSchema_);
    debugLog("✅ Pasted ", pasted.size(), " row(s)");
}

void TableDataController::handleDiscardChanges()
{
    setNeedsToSelectLastRow(false);
    if (!cachedDocuments_) {
        // The list names updates and inserts only; marks for deletion are not part of a discard.
        modificationTracker_->resetAllModifications({RowModificationType::update, RowModificationType::insert});
        modificationTracker_->clearHistory();
        return;
    }
    QList<qint64> inserted;
    for (const auto &row : modificationTracker_->allModifications())
        if (row.type == RowModificationType::insert)
            inserted.append(row.rowIndex);
    // Highest first, so that taking a row off does not move the ones still to go. For rows 3 and
    // 5, removing 3 first would bring row 5 to place 4.
    std::sort(inserted.begin(), inserted.end(), std::greater<>());
    QueryResult page = *cachedDocuments_;
    auto identities = modificationTracker_->rowIdentities();
    qsizetype removed = 0;
    for (const qint64 index : inserted) {
        if (index < 0 || index >= page.rawRows.size() || index >= page.rows.size())
            continue;
        page.removeRowAt(index);
        ++removed;
        // The identities are a copy and lose the same places as the page, so each remaining row
        // keeps its own.
        if (index < identities.size())
            identities.removeAt(index);
        // A removed row below the boundary moves the boundary up by one, otherwise the first
        // unsaved row would count as the server's.
        if (index < serverRowCount_)
            --serverRowCount_;
    }
    modificationTracker_->resetAllModifications({RowModificationType::update, RowModificationType::insert});
    modificationTracker_->clearHistory();
    // Only rows taken off the page leave the count, or a saved row would drop out of sight.
    page.totalCount -= removed;
    setCachedDocuments(page);
    modificationTracker_->setRowIdentities(std::move(identities));
    forceViewStateRefresh(std::move(page), cachedSchema_);
    postTableReload(tab_->name());
}

// Takes one row off the page, its identity off the list and, for a server row, one off
// serverRowCount_. The new page is returned so that the caller decides how to show it; an index
// outside the page changes nothing and gives none.
std::optional<QueryResult> TableDataController::removeRow(qint64 index)
{
    if (!cachedDocuments_ || index < 0 || index >= cachedDocuments_->rawRows.size())
        return std::nullopt;
    QueryResult page = *cachedDocuments_;
    page.removeRowAt(index);
    page.totalCount -= 1;
    auto identities = modificationTracker_->rowIdentities();
    if (index < identities.size())
        identities.removeAt(index);
    if (index < serverRowCount_)
        --serverRowCount_;
    setCachedDocuments(page);
    modificationTracker_->setRowIdentities(std::move(identities));
    return page;
}

void TableDataController::deleteNewlyAddedRecord(qint64 index)
{
    // The tracker goes first, while the index still refers to the row to be deleted.
    modificationTracker_->deleteRow(index);
    if (auto result = removeRow(index))
        setViewState(TableListViewState::loaded(std::move(*result), cachedSchema_));
    else
        debugLog("❌ Invalid row index: ", index);
}

// Takes the inserted row off the page only; unlike deleteNewlyAddedRecord it does not ask the
// tracker to delete the row.
void TableDataController::undoRowInsert(qint64 index)
{
    auto result = removeRow(index);
    if (!result) {
        debugLog("❌ Invalid row index: ", index);
        return;
    }
    setNeedsToSelectLastRow(false);
    forceViewStateRefresh(std::move(*result), cachedSchema_);
    postTableReload(tab_->name());
}

void TableDataController::handleMarkRowAsDeleted(qint64 rowIndex, const QString &tableName)
{
    // The request names its table, so one meant for another tab's table is ignored. The row itself
    // stays on the page; it is deleted on the server by commitModifications.
    if (tableName != tab_->name())
        return;
    modificationTracker_->markAsDeleted(rowIndex);
    postTableReload(tableName);
}

// Structure edits.

QCoro::Task<> TableDataController::commitSchemaModifications()
{
    const auto keepAlive = shared_from_this();
    // All problems are joined into one message and nothing is sent to the server while there is
    // one.
    if (const QStringList problems = schemaModificationTracker_->validateModifications(); !problems.isEmpty()) {
        showError(std::make_exception_ptr(DatabaseError::operationFailed(problems.join(QLatin1Char('\n')))));
        co_return;
    }
    const auto svc = service();
    const auto box = svc ? svc->currentDriverBox() : nullptr;
    if (!box) {
        showError(std::make_exception_ptr(DatabaseError::operationFailed(QStringLiteral("No active database driver"))));
        co_return;
    }
    SchemaModificationPlan plan = schemaModificationTracker_->snapshot();
    const QString table = tab_->name();
    // A rename to nothing or to the present name is no rename; dropped here, it is neither run nor
    // announced below.
    if (plan.tableRename && (plan.tableRename->newName.isEmpty() || plan.tableRename->newName == table))
        plan.tableRename.reset();
    // Copied now, because the plan is moved into the run.
    const auto rename = plan.tableRename;
    SchemaModificationService modifier(box);
    std::exception_ptr failure;
    try {
        co_await modifier.executeModifications(table, tab_->databaseSchema(), std::move(plan));
    } catch (...) {
        failure = std::current_exception();
    }
    // Three outcomes: success, a failure that left nothing behind, and a failure after steps that
    // stay. Only the second ends here, with the pending changes untouched so the user can correct
    // them and try again.
    const SchemaModificationPlan applied = failure ? modifier.appliedBeforeFailure() : SchemaModificationPlan{};
    if (failure && applied.isEmpty()) {
        showError(failure);
        co_return;
    }
    // A failure on an engine that kept the steps before it: those are no longer pending, and the
    // tab shows the table as the server now has it.
    if (failure)
        schemaModificationTracker_->withdrawApplied(applied);
    else
        schemaModificationTracker_->clearAll();
    // After a failure the rename counts only if it is among the applied steps. It is the last step
    // of the run, so that happens when the COMMIT after it failed on an engine that keeps such
    // changes.
    const auto renamed = failure ? applied.tableRename : rename;
    if (renamed) {
        tab_->setName(renamed->newName); // the reload below reads the renamed table
        Q_EMIT tableRenamed(table, renamed->newName);
    }
    // forceSchemaRefetch also resets the table's key, as the columns that form it may have
    // changed.
    co_await loadOrSubscribe({.forceFetch = true, .fetchSchema = true, .forceSchemaRefetch = true, .page = 1,
                              .limit = pageSize, .filter = currentActiveFilter_});
    notificationCenter_->post(NotificationNames::schemaTableRefresh);
    if (failure)
        showError(withEarlierChangesSaved(failure));
}

QString TableDataController::generateUniqueColumnName() const
{
    QSet<QString> taken;
    if (cachedSchema_)
        for (const auto &column : cachedSchema_->columns)
            taken.insert(column.columnName);
    // A name is free when neither the cached schema nor a column waiting to be added has it. With
    // new_column and new_column_1 taken, the loop below gives new_column_2; it ends because only
    // finitely many names are taken.
    const auto free = [&](const QString &name) { return !taken.contains(name) && !schemaModificationTracker_->isColumnNew(name); };
    if (free(QStringLiteral("new_column")))
        return QStringLiteral("new_column");
    for (qint64 n = 1;; ++n)
        if (const QString name = QStringLiteral("new_column_%1").arg(n); free(name))
            return name;
}

void TableDataController::handleNewField()
{
    DatabaseSchemaInfo column;
    // Counts saved and waiting columns, so several new fields in a row get different places: with
    // 4 cached columns and 1 waiting, the next one is number 6.
    column.ordinalPosition = (cachedSchema_ ? cachedSchema_->columns.size() : 0)
                             + schemaModificationTracker_->columnAdditions().size() + 1;
    column.columnName = generateUniqueColumnName();
    // MySQL takes no character varying without a length: there the new column starts as one it adds.
    const auto owner = instance();
    column.formatType = owner && owner->connection()->databaseType() == DatabaseType::mysql ? QStringLiteral("varchar(255)")
                                                                                            : QStringLiteral("character varying");
    column.typeOid = 1043;
    column.isNullable = QStringLiteral("YES");
    schemaModificationTracker_->trackColumnAddition(column);
    // Sent by this tab's tracker: only the schema view over it edits the new row, not every
    // schema view open in the process.
    notificationCenter_->post(NotificationNames::tableReloadData, schemaModificationTracker_.get(),
                              {{QStringLiteral("autoEditLastRow"), true}});
}

// Filters and live updates.

void TableDataController::updateFilterConditions()
{
    const bool tabFilterChanged = tab_->filterColumn() != lastTabFilterColumn_ || tab_->filterValue() != lastTabFilterValue_;
    // The user's conditions count from two upwards, or as one whose value is not blank.
    const bool hasUserConditions = filterConditions_.size() >= 2
                                   || (filterConditions_.size() == 1 && !filterConditions_.front().value.trimmed().isEmpty());
    // The tab's own filter replaces the list when it has changed or when the user has entered
    // nothing. Called again with the same tab filter, it leaves conditions the user has typed
    // since in place.
    if (tab_->filterColumn() && tab_->filterValue()) {
        if (tabFilterChanged || !hasUserConditions)
            setFilterConditions({FilterCondition(FilterConjunction::whereClause, *tab_->filterColumn(),
                                                 FilterOperator::equals, *tab_->filterValue())});
    } else if (!hasUserConditions) {
        setFilterConditions({emptyCondition()});
    }
    // Remembered for the next call, which tells from it whether the tab's filter has changed.
    lastTabFilterColumn_ = tab_->filterColumn();
    lastTabFilterValue_ = tab_->filterValue();
}

std::optional<QString> TableDataController::generateInitialFilter() const
{
    // Column and value must both be set. Without a service the result is an empty text, which
    // setCurrentActiveFilter stores as none.
    if (!tab_->filterColumn() || !tab_->filterValue())
        return std::nullopt;
    const auto svc = service();
    if (!svc)
        return QString();
    return svc->generateFilterQuery({FilterCondition(FilterConjunction::whereClause, *tab_->filterColumn(),
                                                     FilterOperator::equals, *tab_->filterValue())},
                                    tab_->name(), tab_->databaseSchema());
}

// A filter that is an executable query of its own cannot be followed as a filtered table, so it is
// loaded once even on a live engine.
bool TableDataController::shouldUseRealtime(const std::optional<QString> &filter) const
{
    const auto svc = service();
    return svc && svc->supportsRealTime() && !isExecutableRawQuery(filter);
}

QCoro::Task<> TableDataController::subscribeToRealTimeUpdatesIfSupported(qint64 page)
{
    const auto keepAlive = shared_from_this();
    if (!shouldUseRealtime(currentActiveFilter_) || isSubscribedToRealTime_)
        co_return;
    const auto weak = weak_from_this();
    // Each attempt gets its own number. Callbacks carry it, and a page or error whose number is no
    // longer the current one is ignored.
    const quint64 subscription = ++liveSubscription_;
    // The queued call on the application object runs its body on the main thread, whichever thread
    // the driver calls from, and only once control is back in the event loop. The weak pointer
    // lets a closed tab's controller go while a page is waiting.
    auto onUpdate = [weak, subscription](QueryResult result) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, result = std::move(result), subscription]() mutable {
                // A page of a subscription cancelled or replaced since is not this tab's.
                if (const auto self = weak.lock(); self && subscription == self->liveSubscription_)
                    self->handleRealTimeUpdate(std::move(result));
            },
            Qt::QueuedConnection);
    };
    auto onError = [weak, subscription](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, error, subscription] {
                if (const auto self = weak.lock())
                    self->handleRealTimeError(error, subscription);
            },
            Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    try {
        co_await service()->subscribeToTableChanges(tab_->id(), tab_->name(), tab_->databaseSchema(),
                                                    currentActiveFilter_, pageSize, sortColumn_, sortAscending_, page,
                                                    std::move(onUpdate), std::move(onError));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog("❌ Failed to subscribe to real-time updates: ", localizedDescription(failure));
        // The subscription was to deliver the page: without it the tab would load forever.
        if (subscription == liveSubscription_ && viewState_.kind() == TableListViewState::Kind::loading)
            failLoad(failure);
        co_return;
    }
    // Cancelled or replaced while it was being made: the tab follows it no more.
    if (subscription != liveSubscription_)
        co_return;
    assign(isSubscribedToRealTime_, true, &TableDataController::isSubscribedToRealTimeChanged);
    debugLog("✅ Subscribed to real-time updates for table: ", tab_->name());
}

void TableDataController::handleRealTimeUpdate(QueryResult result)
{
    countRowsHeld(result);
    receivedFirstRealtimeEvent_ = true;
    // The first page after a change that scheduleLoadOrSubscribe was told to skip: it is stored
    // and shown in full, but not compared with the old page, so no cells are marked as changed.
    if (skipNextRealtimeEvent_) {
        skipNextRealtimeEvent_ = false;
        changeDetector_.baseline(result);
        fetchSchemaIfNeeded();
        storeServerPage(std::move(result));
        forceViewStateRefresh(*cachedDocuments_, cachedSchema_);
        return;
    }
    QHash<qsizetype, QSet<QString>> changedCells;
    // With neither a page nor an earlier hash there is nothing to compare with. The page becomes
    // the baseline and is stored below with no changed cells.
    if (!cachedDocuments_ && !changeDetector_.lastHash()) {
        changeDetector_.baseline(result);
    } else {
        // The server's rows against the server's rows: new rows not yet written are no change.
        std::optional<QueryResult> served;
        if (cachedDocuments_ && cachedDocuments_->rawRows.size() > serverRowCount_)
            served = servedRows();
        const QueryResult *old = served ? &*served : cachedDocuments_ ? &*cachedDocuments_ : nullptr;
        // The row counts choose the comparison: 20 rows against 20 go to detect, 20 against 21 to
        // detectExclusive.
        const qsizetype oldRows = old ? old->rawRows.size() : 0;
        const auto change = oldRows == result.rawRows.size() ? changeDetector_.detect(old, result)
                                                             : changeDetector_.detectExclusive(old, result);
        if (!change.hasChanges) {
            debugLog("📊 Real-time update skipped - no changes detected for table: ", tab_->name());
            return;
        }
        changedCells = change.changedCells;
    }
    fetchSchemaIfNeeded();
    QSet<qsizetype> rows;
    QSet<QString> fields;
    // Flattens the map for the highlight: row 2 with name and age and row 5 with name give rows 2
    // and 5 and fields name and age.
    for (auto it = changedCells.cbegin(); it != changedCells.cend(); ++it) {
        rows.insert(it.key());
        fields.unite(it.value());
    }
    assign(updatedRows_, std::move(rows), &TableDataController::updatedRowsChanged);
    assign(updatedFields_, std::move(fields), &TableDataController::updatedFieldsChanged);
    storeServerPage(result);
    forceViewStateRefresh(*cachedDocuments_, cachedSchema_);
    // Runs after storeServerPage, so the tracker already has the new page's identities when it
    // matches its pending edits against the changed cells.
    modificationTracker_->reconcile(changedCells, result);
    const auto weak = weak_from_this();
    // Ends the highlight after half a second. The task holds only a weak pointer, so the wait does
    // not keep a closed tab's controller alive.
    detach([weak]() -> QCoro::Task<> {
        co_await sleepFor(std::chrono::milliseconds(500));
        if (const auto self = weak.lock()) {
            self->assign(self->updatedFields_, {}, &TableDataController::updatedFieldsChanged);
            self->assign(self->updatedRows_, {}, &TableDataController::updatedRowsChanged);
        }
    });
}

void TableDataController::handleRealTimeError(std::exception_ptr error, quint64 subscription)
{
    // A subscription cancelled or replaced since has nothing to say about this tab.
    if (subscription != liveSubscription_)
        return;
    debugLog("❌ Real-time subscription error: ", localizedDescription(error));
    // Lowered so that a later load can subscribe again; subscribeToRealTimeUpdatesIfSupported
    // refuses while it is set.
    assign(isSubscribedToRealTime_, false, &TableDataController::isSubscribedToRealTimeChanged);
    // A page that never came ends its load with the server's word, not a lasting spinner.
    if (viewState_.kind() == TableListViewState::Kind::loading)
        failLoad(error);
}

void TableDataController::cancelRealTimeSubscription()
{
    // Raised even when the tab is not subscribed yet: a subscription still being made finds
    // another number when it is done and gives up, and pages already queued are ignored.
    ++liveSubscription_;
    if (!isSubscribedToRealTime_)
        return;
    if (const auto svc = service())
        svc->cancelSubscription(tab_->id());
    assign(isSubscribedToRealTime_, false, &TableDataController::isSubscribedToRealTimeChanged);
    debugLog("🛑 Cancelled real-time subscription for table: ", tab_->name());
}

// Finds this tab by its id in the instance's list and sets the mark there. Without an instance, or
// when the tab is no longer listed, nothing happens.
void TableDataController::updateTabSchemaDeviation(bool deviates)
{
    const auto owner = instance();
    if (!owner)
        return;
    for (const auto &tab : owner->tabs()) {
        if (tab->id() == tab_->id()) {
            tab->setHasSchemaDeviation(deviates);
            return;
        }
    }
}

} // namespace vorn
