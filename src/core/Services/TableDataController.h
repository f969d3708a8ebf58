#pragma once

#include "Concurrency/CancellationToken.h"
#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Database/FilterCondition.h"
#include "Database/QueryResult.h"
#include "Models/RowIdentity.h"
#include "Models/SchemaModificationTracker.h"
#include "Models/TableListViewState.h"
#include "Models/TableModificationTracker.h"
#include "Protocols/TableKey.h"
#include "Utilities/TableChangeDetector.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class ConnectionInstance;
class DatabaseService;
class DatabaseTab;
class NotificationCenter;

// The model behind one table tab: loads, pages and caches its rows and schema, holds its two
// edit trackers, commits their edits as a whole and follows live updates. An observable model on
// the main thread, made with std::make_shared; its tasks hold it weakly.
//
// The cached page stands in for a fetch while the tab name, the connection generation and the
// database name it was stored under all still hold. A load that was superseded or cancelled
// stores nothing, neither rows nor an error. Pending row edits are keyed by row identity (the
// exact key the driver read with each row, by the table's key the driver names; for document
// engines the row's record id), so they stay with their rows across reloads; a row with neither
// cannot be written.
class TableDataController final : public QObject, public std::enable_shared_from_this<TableDataController> {
    Q_OBJECT
public:
    static constexpr qint64 pageSize = 300;

    struct LoadRequest {
        bool forceFetch = false;
        bool fetchSchema = false;
        bool forceSchemaRefetch = false;
        qint64 page = 1;
        qint64 limit = pageSize;
        std::optional<QString> filter;
    };

    // `notificationCenter`: the process-wide centre when null.
    TableDataController(const std::shared_ptr<ConnectionInstance> &instance, std::shared_ptr<DatabaseTab> tab,
                        NotificationCenter *notificationCenter = nullptr);
    ~TableDataController() override;

    std::shared_ptr<ConnectionInstance> instance() const { return instance_.lock(); }
    const std::shared_ptr<DatabaseTab> &tab() const { return tab_; }

    // Observable state.
    const TableListViewState &viewState() const { return viewState_; }
    void setViewState(TableListViewState state);
    const std::optional<QString> &sortColumn() const { return sortColumn_; }
    void setSortColumn(std::optional<QString> column);
    bool sortAscending() const { return sortAscending_; }
    void setSortAscending(bool ascending);
    const std::optional<DatabaseSchemaResult> &cachedSchema() const { return cachedSchema_; }
    const std::optional<QList<DatabaseIndexInfo>> &cachedIndexes() const { return cachedIndexes_; }
    // Where the controller posts, e.g. that a saved structure change wants the schema mode read again.
    NotificationCenter &notificationCenter() const { return *notificationCenter_; }
    const std::optional<QueryResult> &cachedDocuments() const { return cachedDocuments_; }
    const std::optional<QString> &cachedTabName() const { return cachedTabName_; }
    const std::optional<qint64> &cachedConnectionGeneration() const { return cachedConnectionGeneration_; }
    const std::optional<QString> &cachedDatabaseName() const { return cachedDatabaseName_; }
    bool hasLoadingTask() const { return loadingTask_.has_value(); }
    // The page number of the rows last read from the server, counted from 1.
    qint64 loadedPage() const { return loadedPage_; }
    const QUuid &loadingTaskID() const { return loadingTaskID_; }
    TableModificationTracker &modificationTracker() { return *modificationTracker_; }
    SchemaModificationTracker &schemaModificationTracker() { return *schemaModificationTracker_; }
    bool isProcessingUpdates() const { return isProcessingUpdates_; }
    void setIsProcessingUpdates(bool value);
    bool isProcessingSchemaUpdates() const { return isProcessingSchemaUpdates_; }
    void setIsProcessingSchemaUpdates(bool value);
    bool needsToSelectLastRow() const { return needsToSelectLastRow_; }
    void setNeedsToSelectLastRow(bool value);
    const std::exception_ptr &currentError() const { return currentError_; }
    bool showingErrorAlert() const { return showingErrorAlert_; }
    void setShowingErrorAlert(bool value);
    bool showingViewStateError() const { return showingViewStateError_; }
    void setShowingViewStateError(bool value);
    const QString &viewStateErrorMessage() const { return viewStateErrorMessage_; }
    const QList<FilterCondition> &filterConditions() const { return filterConditions_; }
    void setFilterConditions(QList<FilterCondition> conditions);
    const std::optional<QString> &currentActiveFilter() const { return currentActiveFilter_; }
    void setCurrentActiveFilter(std::optional<QString> filter);
    bool isFetchingSchema() const { return isFetchingSchema_; }
    bool isSubscribedToRealTime() const { return isSubscribedToRealTime_; }
    bool receivedFirstRealtimeEvent() const { return receivedFirstRealtimeEvent_; }
    bool skipNextRealtimeEvent() const { return skipNextRealtimeEvent_; }
    const TableChangeDetector &changeDetector() const { return changeDetector_; }
    const QSet<QString> &updatedFields() const { return updatedFields_; }
    const QSet<qsizetype> &updatedRows() const { return updatedRows_; }

    // The schema and page of a loaded state, else the cached ones.
    std::optional<DatabaseSchemaResult> currentSchema() const;
    // The fields a user works with: the schema, or where it declares only what the table makes
    // itself (a Convex table without validators), the columns the grid shows. New and pasted rows
    // take them, and the filter bar offers them.
    std::optional<DatabaseSchemaResult> fieldSchema() const;
    std::optional<QueryResult> currentQueryResult() const;

    // Loading.
    void prewarmFetch();
    void scheduleLoadDocumentsIfNeeded();
    void scheduleLoadOrSubscribe(LoadRequest request, bool skipNextRealtimeEvent);
    void cancelLoadingTask();
    void cancel();
    QCoro::Task<> loadDocumentsIfNeeded(CancellationToken token = {});
    QCoro::Task<> loadOrSubscribe(LoadRequest request, CancellationToken token = {});
    QCoro::Task<> loadDocuments(LoadRequest request, CancellationToken token = {});
    void loadIndexesIfNeeded(bool force);
    void fetchSchemaIfNeeded();
    void showError(std::exception_ptr error);
    void handleViewStateChange();

    // Row edits.
    QCoro::Task<> commitModifications();
    void handleNewRecord();
    // `pasteboardText`: the plain text the caller read from the clipboard.
    void handlePasteRows(const QString &pasteboardText);
    void handleDiscardChanges();
    void deleteNewlyAddedRecord(qint64 index);
    void undoRowInsert(qint64 index);
    void handleMarkRowAsDeleted(qint64 rowIndex, const QString &tableName);

    // Structure edits.
    QCoro::Task<> commitSchemaModifications();
    // Posts tableReloadData with "autoEditLastRow" from the schema tracker, the tab's own view's cue.
    void handleNewField();
    QString generateUniqueColumnName() const;

    // Filters and live updates.
    void updateFilterConditions();
    std::optional<QString> generateInitialFilter() const;
    QCoro::Task<> subscribeToRealTimeUpdatesIfSupported(qint64 page);
    void cancelRealTimeSubscription();
    // What the live subscription delivers, on the main thread.
    void handleRealTimeUpdate(QueryResult result);
    void handleRealTimeError(std::exception_ptr error, quint64 subscription);

Q_SIGNALS:
    void viewStateChanged();
    void sortColumnChanged();
    void sortAscendingChanged();
    void cachedSchemaChanged();
    void cachedIndexesChanged();
    void cachedDocumentsChanged();
    void isProcessingUpdatesChanged();
    void isProcessingSchemaUpdatesChanged();
    void needsToSelectLastRowChanged();
    void currentErrorChanged();
    void showingErrorAlertChanged();
    void showingViewStateErrorChanged();
    void viewStateErrorMessageChanged();
    void filterConditionsChanged();
    void currentActiveFilterChanged();
    void isFetchingSchemaChanged();
    void isSubscribedToRealTimeChanged();
    void updatedFieldsChanged();
    void updatedRowsChanged();
    // A committed rename of the table; the tab's owner retitles the tab in its handler, which
    // runs before the tab is reloaded under the new name.
    void tableRenamed(const QString &oldName, const QString &newName);

private:
    enum class SchemaTask { livePath, loadPath, lazyRefetch };

    template <typename T>
    void assign(T &member, T value, void (TableDataController::*changed)());

    std::shared_ptr<DatabaseService> service() const;
    bool isReady() const;
    void showNotReady();
    // Ready, or made ready: a connection that was lost is reconnected first. When it cannot
    // be, the load ends in the error state with the reason.
    QCoro::Task<bool> ensureReady(CancellationToken token);
    // A load that failed ends in the error state; a lost connection is the instance's to show.
    void failLoad(std::exception_ptr failure);
    std::optional<QString> connectedDatabaseName() const;
    bool isCacheValid(bool forceFetch) const;
    void scheduleLoadingTask(std::function<QCoro::Task<>(TableDataController &, CancellationToken)> operation);
    void startSchemaTask(SchemaTask kind, bool forceFetch);
    void storeSchemaAndRecheck(std::optional<DatabaseSchemaResult> schema);
    bool shouldUseRealtime(const std::optional<QString> &filter) const;
    void updateTabSchemaDeviation(bool deviates);
    void forceViewStateRefresh(QueryResult result, std::optional<DatabaseSchemaResult> schema);
    // After a commit that failed once some rows were written: the page is read again, so the
    // grid shows what is stored, and the new rows still pending follow it. A live tab's page
    // comes from its subscription: only the new rows written leave it.
    QCoro::Task<> showWrittenRows();
    // After a commit on a live tab, whose subscription shows the rows written: the new rows
    // written leave the page, which keeps the rows the server last sent and the new rows still
    // pending, whether the server's page with them came before the commit's reply or comes after.
    void withdrawWrittenNewRows();
    std::optional<QList<QueryColumnInfo>> columnsForNewRecord() const;
    std::optional<QueryResult> removeRow(qint64 index);
    void postTableReload(const QString &tableName);

    // The key that names this tab's rows: the one read for the tab's table, if any.
    std::optional<TableKey> rowKey() const;
    // Writing the page keeps the row tracker's identities in step with its positions.
    void setCachedDocuments(std::optional<QueryResult> page);
    // A page just read from the server: its rows are existing rows, and the new rows still pending
    // follow them, their tracker entries moved along.
    void storeServerPage(QueryResult page);
    // A row past the server's that is new and still to be written.
    bool isPendingNewRow(qsizetype row) const;
    // The cached page's rows that came from the server, without the new rows after them.
    QueryResult servedRows() const;
    void setCachedSchema(std::optional<DatabaseSchemaResult> schema);
    // What names one of the table's rows; fetched with the first page and after a structure change.
    QCoro::Task<> ensureTableKey();
    void storeTableKey(const QString &table, TableKey key);
    // The refusal of a write to a row that no key names.
    QString unaddressableRowMessage() const;
    void refreshRowIdentities();
    void appendNewRowIdentity();
    QCoro::Task<> insertRow(const QVariantMap &document);

    std::weak_ptr<ConnectionInstance> instance_;
    std::shared_ptr<DatabaseTab> tab_;
    NotificationCenter *notificationCenter_;

    TableListViewState viewState_ = TableListViewState::loading();
    std::optional<QString> sortColumn_;
    bool sortAscending_ = true;
    std::optional<DatabaseSchemaResult> cachedSchema_;
    std::optional<QList<DatabaseIndexInfo>> cachedIndexes_;
    std::optional<QueryResult> cachedDocuments_;
    std::optional<QString> cachedTabName_;
    std::optional<qint64> cachedConnectionGeneration_;
    std::optional<QString> cachedDatabaseName_;
    std::optional<TaskHandle> loadingTask_;
    qint64 loadedPage_ = 1;
    QUuid loadingTaskID_ = QUuid::createUuid();
    std::unique_ptr<TableModificationTracker> modificationTracker_ = std::make_unique<TableModificationTracker>();
    std::unique_ptr<SchemaModificationTracker> schemaModificationTracker_ = std::make_unique<SchemaModificationTracker>();
    bool isProcessingUpdates_ = false;
    bool isProcessingSchemaUpdates_ = false;
    bool needsToSelectLastRow_ = false;
    std::exception_ptr currentError_;
    bool showingErrorAlert_ = false;
    bool showingViewStateError_ = false;
    QString viewStateErrorMessage_;
    QList<FilterCondition> filterConditions_;
    std::optional<QString> currentActiveFilter_;
    std::optional<QString> lastTabFilterColumn_;
    std::optional<QString> lastTabFilterValue_;
    bool isFetchingSchema_ = false;
    bool isSubscribedToRealTime_ = false;
    // Counts subscriptions made and cancelled, so an error of one no longer live is dropped.
    quint64 liveSubscription_ = 0;
    bool receivedFirstRealtimeEvent_ = false;
    bool skipNextRealtimeEvent_ = false;
    TableChangeDetector changeDetector_;
    QSet<QString> updatedFields_;
    QSet<qsizetype> updatedRows_;

    std::optional<TableKey> tableKey_;
    QString tableKeyTable_;
    // How many leading rows of the cached page came from the server; the rest are new rows.
    qsizetype serverRowCount_ = 0;
    qint64 nextNewRowNumber_ = 1;
};

} // namespace vorn
