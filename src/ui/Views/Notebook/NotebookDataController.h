#pragma once

#include "Database/QueryResult.h"
#include "Models/ChartBlockConfig.h"
#include "Models/NotebookBlockKind.h"
#include "Models/NotebookStatus.h"
#include "Views/Notebook/NotebookBlockViewModelFactory.h"
#include "Views/Notebook/NotebookViewMode.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

class AnalyticsService;
class BlockSessionPool;
class Connection;
class ModelContainer;
class ModelContext;
class Notebook;
class NotebookBlock;

struct NotebookDataControllerDependencies {
    // The context every read and write goes through; the controller's own on the container
    // when not set (it must then outlive the controller).
    ModelContext *modelContext = nullptr;
    // NotebookBlockViewModelFactory::placeholder() when not set.
    std::shared_ptr<NotebookBlockViewModelFactory> viewModels;
    // AnalyticsService::shared() when not set.
    std::shared_ptr<AnalyticsService> analytics;
};

// The one source of truth of an open notebook window: the notebook, its blocks in notebook and
// dashboard order, the saved connections and the window's display state. Every view of the
// window reads and observes it and changes the notebook only through its operations. Lives on
// the GUI thread. Each observable property has a change signal, emitted only when the value
// changes (lists of records compare by identity); the three view-model signals fire on every
// change of their map. Every operation saves the context once at its end; a failed save is
// ignored.
class NotebookDataController final : public QObject {
    Q_OBJECT
public:
    // One query output offered as a data source to charts and single values.
    struct QueryDataSource {
        QUuid blockId;
        QString outputName;
        QueryResult result;
    };

    // Reads nothing; the caller calls load() next.
    NotebookDataController(QUuid notebookId, ModelContainer &modelContainer,
                           NotebookDataControllerDependencies dependencies = {}, QObject *parent = nullptr);
    ~NotebookDataController() override;

    const QUuid &notebookId() const { return notebookId_; }
    ModelContainer &modelContainer() const { return modelContainer_; }
    ModelContext &modelContext() const { return *context_; }

    // ---- Loading and the notebook's fields

    // The notebook, the connections and the blocks; backfills dashboard positions of a notebook
    // whose blocks all sit at 0; a published notebook opens on its dashboard, read-only.
    void load();
    // All saved connections, most recently opened first.
    void refreshConnections();
    // The visible blocks in dashboard order (stable: equal positions keep notebook order).
    void invalidateDashboardBlocks();
    void saveContext();

    const std::shared_ptr<Notebook> &notebook() const { return notebook_; }
    const std::vector<std::shared_ptr<Connection>> &connections() const { return connections_; }
    const std::vector<std::shared_ptr<NotebookBlock>> &blocks() const { return blocks_; }
    const std::vector<std::shared_ptr<NotebookBlock>> &cachedDashboardBlocks() const { return cachedDashboardBlocks_; }

    // "Untitled Notebook", "", exploratory, false and none without a notebook. The setters
    // change the record and its updatedAt when there is one, and save in any case.
    QString title() const;
    void setTitle(const QString &title);
    QString descriptionText() const;
    void setDescriptionText(const QString &descriptionText);
    NotebookStatus status() const;
    void setStatus(NotebookStatus status);
    bool isPublished() const;
    void setIsPublished(bool isPublished);
    std::optional<QDateTime> lastRefreshedAt() const;
    bool hasBlocks() const { return !blocks_.empty(); }
    // What block view models consult before showing a cached result instead of fetching.
    bool isDashboardPublished() const { return isViewingPublished_; }

    // ---- Window state (never stored)

    bool isRightSidebarVisible() const { return isRightSidebarVisible_; }
    void setIsRightSidebarVisible(bool value);
    const std::optional<QString> &pendingAgentMessage() const { return pendingAgentMessage_; }
    void setPendingAgentMessage(std::optional<QString> value);
    const std::optional<std::vector<std::shared_ptr<Connection>>> &pendingAgentConnections() const { return pendingAgentConnections_; }
    void setPendingAgentConnections(std::optional<std::vector<std::shared_ptr<Connection>>> value);
    NotebookViewMode viewMode() const { return viewMode_; }
    void setViewMode(NotebookViewMode value);
    bool isScrolled() const { return isScrolled_; }
    void setIsScrolled(bool value);
    bool isPublishPreviewing() const { return isPublishPreviewing_; }
    void setIsPublishPreviewing(bool value);
    bool isViewingPublished() const { return isViewingPublished_; }
    void setIsViewingPublished(bool value);
    bool isAgentStreaming() const { return isAgentStreaming_; }
    void setIsAgentStreaming(bool value);
    // A run of all blocks is in progress.
    bool isRefreshing() const { return isRefreshing_; }
    // Why the store is not taking this window's changes (they stay pending and are written by
    // the next save that succeeds); none while saves succeed.
    const std::optional<QString> &saveFailure() const;

    // ---- Block editing. Nothing is created without a notebook; operations that cannot apply
    // do nothing and save nothing.

    void addChartBlock() { addBlock(NotebookBlockKind::chart); }
    void addTextBlock() { addBlock(NotebookBlockKind::text); }
    void addSingleValueBlock() { addBlock(NotebookBlockKind::singleValue); }
    void addQueryBlock() { addBlock(NotebookBlockKind::query); }
    // index lies in 0...blocks().size().
    void insertChartBlock(qsizetype index) { insertBlock(NotebookBlockKind::chart, index); }
    void insertTextBlock(qsizetype index) { insertBlock(NotebookBlockKind::text, index); }
    void insertSingleValueBlock(qsizetype index) { insertBlock(NotebookBlockKind::singleValue, index); }
    void insertQueryBlock(qsizetype index) { insertBlock(NotebookBlockKind::query, index); }
    // Records a change the caller made to the block's own fields: stamps updatedAt, saves.
    void updateBlock(NotebookBlock &block);
    void toggleBlockDashboardVisibility(NotebookBlock &block);
    void deleteBlock(NotebookBlock &block);
    // An untitled copy without cached result, directly after the block.
    void duplicateBlock(const NotebookBlock &block);
    // destination is an insertion point counted before the move (0...blocks().size()).
    void moveBlock(qsizetype source, qsizetype destination);
    void moveBlockUp(const NotebookBlock &block);
    void moveBlockDown(const NotebookBlock &block);
    // As moveBlock, over cachedDashboardBlocks().
    void moveDashboardBlock(qsizetype source, qsizetype destination);

    // ---- Block view models, reruns, publishing

    // The database sessions the blocks of this window share; closed with the controller.
    const std::shared_ptr<BlockSessionPool> &sessionPool() const { return sessionPool_; }

    // One view model per block id, made on first request and kept until the block is deleted.
    std::shared_ptr<ChartBlockViewModelInterface> chartViewModel(const std::shared_ptr<NotebookBlock> &block);
    std::shared_ptr<SingleValueBlockViewModelInterface> singleValueViewModel(const std::shared_ptr<NotebookBlock> &block);
    std::shared_ptr<QueryBlockViewModelInterface> queryViewModel(const std::shared_ptr<NotebookBlock> &block);
    // The existing view model, if any, reloads its configuration from the block.
    void refreshChartViewModel(const QUuid &blockId, const ChartBlockConfig &config);
    void refreshSingleValueViewModel(const QUuid &blockId);
    void refreshQueryViewModel(const QUuid &blockId);

    // The query block's result in this window, else its cached result, else none.
    std::optional<QueryResult> queryResult(const QUuid &blockId) const;
    // Query blocks with a result in this window and a non-empty output name.
    std::vector<QueryDataSource> availableQueryDataSources() const;
    // Runs one query block (reconnecting when it names a connection); its view model after the
    // run, or none when the id is no query block.
    QCoro::Task<std::shared_ptr<QueryBlockViewModelInterface>> rerunQueryBlock(QUuid blockId);
    // A query block has a new result: the charts and single values drawing on it fetch again.
    void queryBlockDidUpdate(const QUuid &blockId);
    // Every existing view model reconnects and fetches again, side by side; when every started
    // refresh of every run in progress has ended, lastRefreshedAt is set, the store saved and
    // isRefreshing cleared. Returns at once.
    void rerunAllQueries();
    // Publishes the notebook, shows it read-only and closes the agent panel.
    void publishDashboard();

Q_SIGNALS:
    void notebookChanged();
    void connectionsChanged();
    void blocksChanged();
    void cachedDashboardBlocksChanged();
    // Also when the notebook record is replaced or its own field changes.
    void titleChanged();
    void descriptionTextChanged();
    void statusChanged();
    void isPublishedChanged();
    void lastRefreshedAtChanged();
    void hasBlocksChanged();
    void isDashboardPublishedChanged();
    void isRightSidebarVisibleChanged();
    void pendingAgentMessageChanged();
    void pendingAgentConnectionsChanged();
    void viewModeChanged();
    void isScrolledChanged();
    void isPublishPreviewingChanged();
    void isViewingPublishedChanged();
    void isAgentStreamingChanged();
    void isRefreshingChanged();
    void chartViewModelsChanged();
    void singleValueViewModelsChanged();
    void queryViewModelsChanged();
    void saveFailureChanged();

private:
    template <typename ViewModel>
    using ViewModelMap = std::vector<std::pair<QUuid, std::shared_ptr<ViewModel>>>;

    void save();
    void setNotebook(std::shared_ptr<Notebook> notebook);
    void setBlocks(std::vector<std::shared_ptr<NotebookBlock>> blocks);
    void setIsRefreshing(bool value);
    void addBlock(NotebookBlockKind kind);
    void insertBlock(NotebookBlockKind kind, qsizetype index);
    std::shared_ptr<NotebookBlock> makeBlock(NotebookBlockKind kind, qint64 sortOrder) const;
    qint64 nextDashboardOrder() const;
    void reindexSortOrders();
    void reindexDashboardSortOrders();
    qsizetype indexOfBlock(const QUuid &id) const;
    std::shared_ptr<NotebookBlock> queryBlock(const QUuid &id) const;
    template <typename Setter>
    void setNotebookField(Setter setter);
    void finishRefreshRun();
    // The map's view model of the block, made with the factory on first request.
    template <typename ViewModel, typename Make>
    std::shared_ptr<ViewModel> viewModelFor(ViewModelMap<ViewModel> &map, const std::shared_ptr<NotebookBlock> &block, Make make,
                                            void (NotebookDataController::*changed)());

    QUuid notebookId_;
    ModelContainer &modelContainer_;
    std::unique_ptr<ModelContext> ownContext_;
    ModelContext *context_ = nullptr;
    std::shared_ptr<NotebookBlockViewModelFactory> viewModelFactory_;
    std::shared_ptr<AnalyticsService> analytics_;
    std::shared_ptr<BlockSessionPool> sessionPool_;

    std::shared_ptr<Notebook> notebook_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::shared_ptr<NotebookBlock>> blocks_;
    bool isRightSidebarVisible_ = false;
    std::optional<QString> pendingAgentMessage_;
    std::optional<std::vector<std::shared_ptr<Connection>>> pendingAgentConnections_;
    NotebookViewMode viewMode_ = NotebookViewMode::notebook;
    bool isScrolled_ = false;
    bool isPublishPreviewing_ = false;
    bool isViewingPublished_ = false;
    bool isAgentStreaming_ = false;
    ViewModelMap<ChartBlockViewModelInterface> chartViewModels_;
    ViewModelMap<SingleValueBlockViewModelInterface> singleValueViewModels_;
    ViewModelMap<QueryBlockViewModelInterface> queryViewModels_;
    std::vector<std::shared_ptr<NotebookBlock>> cachedDashboardBlocks_;
    bool isRefreshing_ = false;
    // Runs of all blocks whose waiting task has not ended yet: only the last to end finishes.
    int refreshRunsInFlight_ = 0;
};

} // namespace vorn
