/*
 * Holds the state of one open notebook: its record, its ordered blocks, the dashboard's view of
 * them, the saved connections and the view models made for blocks. Until load() has found the
 * notebook, getters give defaults and adding blocks does nothing. Structural edits work on a copy
 * of the block list, hand it to setBlocks so that the change is noticed, renumber the stored
 * orders, rebuild the dashboard list where it is affected, and then save. View models are made on
 * first request and kept by block id. Refreshes run as detached tasks that hold the view models
 * themselves, so they can outlast the controller.
 */
#include "Views/Notebook/NotebookDataController.h"

#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/AnalyticsService.h"
#include "Services/BlockSessionPool.h"

#include <QPointer>

#include <algorithm>

namespace vorn {

namespace {

// Stores a value and emits its signal only if it differs from the old one. Lists of shared
// pointers compare by pointer and order, so a change inside a block does not count as a change of
// the list.
template <typename T, typename Signal>
void assignAndNotify(NotebookDataController *controller, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    // The field is set before the signal goes out, so a slot that reads it back sees the new
    // value.
    field = std::move(value);
    Q_EMIT(controller->*signal)();
}

// Searches from the front and returns null when no entry has this id.
template <typename ViewModel>
std::shared_ptr<ViewModel> findIn(const std::vector<std::pair<QUuid, std::shared_ptr<ViewModel>>> &map, const QUuid &id)
{
    for (const auto &[key, viewModel] : map)
        if (key == id)
            return viewModel;
    return nullptr;
}

// The result tells whether an entry was removed, so that callers emit a change signal only for a
// real change.
template <typename ViewModel>
bool eraseFrom(std::vector<std::pair<QUuid, std::shared_ptr<ViewModel>>> &map, const QUuid &id)
{
    return std::erase_if(map, [&](const auto &entry) { return entry.first == id; }) > 0;
}

// QUuid prints lowercase digits, while queryBlockDidUpdate compares this text exactly with the
// source id in block configurations. Without the uppercase step, ids containing the letters a to f
// would not match an uppercase id there.
QString canonicalText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Takes the given view model factory, analytics and context, or falls back to the placeholder
// factory, the shared analytics service and a context of its own. Nothing is fetched here; load()
// does that.
NotebookDataController::NotebookDataController(QUuid notebookId, ModelContainer &modelContainer,
                                               NotebookDataControllerDependencies dependencies, QObject *parent)
    : QObject(parent),
      notebookId_(std::move(notebookId)),
      modelContainer_(modelContainer),
      viewModelFactory_(dependencies.viewModels ? std::move(dependencies.viewModels) : NotebookBlockViewModelFactory::placeholder()),
      analytics_(dependencies.analytics ? std::move(dependencies.analytics) : AnalyticsService::shared()),
      sessionPool_(std::make_shared<BlockSessionPool>())
{
    // A context passed in stays owned by the caller. Only the fallback below belongs to the
    // controller, through ownContext_, and the rest of the code uses context_ for both.
    context_ = dependencies.modelContext;
    if (!context_) {
        ownContext_ = std::make_unique<ModelContext>(modelContainer_);
        context_ = ownContext_.get();
    }
    // Signal is connected to signal, so a save failure in the context reaches the controller's
    // listeners directly.
    connect(context_, &ModelContext::saveFailureChanged, this, &NotebookDataController::saveFailureChanged);
}

// The view models go first: their sessions close while the context they may save into lives.
// Work still in flight may keep a view model a little longer; the pool closes every driver now,
// and what is lent as it comes back.
NotebookDataController::~NotebookDataController()
{
    chartViewModels_.clear();
    singleValueViewModels_.clear();
    queryViewModels_.clear();
    sessionPool_->close();
}

// ---- Loading

void NotebookDataController::load()
{
    // Stays null if the fetch throws or finds nothing, and setNotebook then puts the controller
    // into its state without a notebook.
    std::shared_ptr<Notebook> notebook;
    try {
        auto found = context_->fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), notebookId_)});
        if (!found.empty())
            notebook = std::move(found.front());
    } catch (...) {
    }
    setNotebook(std::move(notebook));

    refreshConnections();

    std::vector<std::shared_ptr<NotebookBlock>> blocks;
    try {
        // The position of a block in blocks_ is its place in the notebook, so the fetch has to
        // return them by ascending sortOrder.
        blocks = context_->fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebookId_),
                                                 .sortBy = {SortDescriptor::forward(QStringLiteral("sortOrder"))}});
    } catch (...) {
        blocks.clear();
    }
    setBlocks(std::move(blocks));

    // Notebooks from before the dashboard had its own order: give it the notebook's.
    const bool allAtZero = std::all_of(blocks_.begin(), blocks_.end(), [](const auto &block) { return block->dashboardSortOrder() == 0; });
    // A single block at 0 is already right, and all_of is also true for an empty list, hence the
    // size check. Three blocks at 0, 0, 0 become 0, 1, 2 in notebook order.
    if (blocks_.size() >= 2 && allAtZero) {
        for (size_t i = 0; i < blocks_.size(); ++i)
            blocks_[i]->setDashboardSortOrder(qint64(i));
        save();
    }

    // Has to come after the orders were filled in above, because the dashboard list is sorted by
    // them.
    invalidateDashboardBlocks();

    // A published notebook opens on its dashboard as a reader sees it. For an unpublished one the
    // view mode and the published flag are left as they are.
    if (isPublished()) {
        setViewMode(NotebookViewMode::dashboard);
        setIsViewingPublished(true);
    }
}

// Lists the connections with the most recently opened first. A failed fetch yields an empty list,
// not the previous one.
void NotebookDataController::refreshConnections()
{
    std::vector<std::shared_ptr<Connection>> connections;
    try {
        connections = context_->fetch<Connection>({.sortBy = {SortDescriptor::reverse(QStringLiteral("lastOpenedAt"))}});
    } catch (...) {
        connections.clear();
    }
    assignAndNotify(this, connections_, std::move(connections), &NotebookDataController::connectionsChanged);
}

// Rebuilds the dashboard list from blocks_, leaving out hidden blocks. Call it after a change to
// the block list, to a block's hidden flag or to a dashboard order, since nothing here updates the
// list by itself.
void NotebookDataController::invalidateDashboardBlocks()
{
    std::vector<std::shared_ptr<NotebookBlock>> visible;
    visible.reserve(blocks_.size());
    for (const auto &block : blocks_)
        if (!block->isHiddenInDashboard())
            visible.push_back(block);
    // The sort is stable, so blocks with equal dashboard orders keep their notebook order: A at 1,
    // B at 0 and C at 1 give B, A, C.
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto &a, const auto &b) { return a->dashboardSortOrder() < b->dashboardSortOrder(); });
    assignAndNotify(this, cachedDashboardBlocks_, std::move(visible), &NotebookDataController::cachedDashboardBlocksChanged);
}

const std::optional<QString> &NotebookDataController::saveFailure() const { return context_->saveFailure(); }

void NotebookDataController::saveContext()
{
    save();
}

// Exceptions end here, so callers cannot tell from the call whether the save worked; they have to
// look at saveFailure().
void NotebookDataController::save()
{
    try {
        context_->save();
    } catch (...) {
        // A failed save keeps the changes pending; the context's saveFailure tells the window.
    }
}

void NotebookDataController::setNotebook(std::shared_ptr<Notebook> notebook)
{
    if (notebook_ == notebook)
        return;
    // Drops every connection from the old notebook to this controller. Otherwise later changes to
    // a replaced notebook would still be announced as changes to the current one.
    if (notebook_)
        disconnect(notebook_.get(), nullptr, this, nullptr);
    notebook_ = std::move(notebook);
    if (notebook_) {
        connect(notebook_.get(), &Notebook::titleChanged, this, &NotebookDataController::titleChanged);
        connect(notebook_.get(), &Notebook::descriptionTextChanged, this, &NotebookDataController::descriptionTextChanged);
        connect(notebook_.get(), &Notebook::statusChanged, this, &NotebookDataController::statusChanged);
        connect(notebook_.get(), &Notebook::isPublishedChanged, this, &NotebookDataController::isPublishedChanged);
        connect(notebook_.get(), &Notebook::lastRefreshedAtChanged, this, &NotebookDataController::lastRefreshedAtChanged);
    }
    // The getters below read through notebook_, so replacing it may change each of these values at
    // once, and listeners are told about all of them.
    Q_EMIT notebookChanged();
    Q_EMIT titleChanged();
    Q_EMIT descriptionTextChanged();
    Q_EMIT statusChanged();
    Q_EMIT isPublishedChanged();
    Q_EMIT lastRefreshedAtChanged();
}

void NotebookDataController::setBlocks(std::vector<std::shared_ptr<NotebookBlock>> blocks)
{
    // Taken before the assignment, so that hasBlocksChanged is sent only when the list turns from
    // empty to filled or back, and not for each added block.
    const bool hadBlocks = hasBlocks();
    assignAndNotify(this, blocks_, std::move(blocks), &NotebookDataController::blocksChanged);
    if (hadBlocks != hasBlocks())
        Q_EMIT hasBlocksChanged();
}

// ---- The notebook's fields

QString NotebookDataController::title() const
{
    // Without a notebook this and the following getters return fixed defaults, so views can be
    // built before load() or after it found nothing.
    return notebook_ ? notebook_->title() : QStringLiteral("Untitled Notebook");
}

QString NotebookDataController::descriptionText() const
{
    return notebook_ ? notebook_->descriptionText() : QString();
}

NotebookStatus NotebookDataController::status() const
{
    return notebook_ ? notebook_->status() : NotebookStatus::exploratory;
}

bool NotebookDataController::isPublished() const
{
    return notebook_ && notebook_->isPublished();
}

std::optional<QDateTime> NotebookDataController::lastRefreshedAt() const
{
    return notebook_ ? notebook_->lastRefreshedAt() : std::nullopt;
}

// Shared path of the four setters below: apply the change, stamp the time, save. The controller
// emits nothing itself, because the notebook's own signals are forwarded by the connections made
// in setNotebook. The time is stamped even if the new value equals the old one.
template <typename Setter>
void NotebookDataController::setNotebookField(Setter setter)
{
    if (notebook_) {
        setter(*notebook_);
        notebook_->setUpdatedAt(QDateTime::currentDateTime());
    }
    save();
}

void NotebookDataController::setTitle(const QString &title)
{
    setNotebookField([&](Notebook &notebook) { notebook.setTitle(title); });
}

void NotebookDataController::setDescriptionText(const QString &descriptionText)
{
    setNotebookField([&](Notebook &notebook) { notebook.setDescriptionText(descriptionText); });
}

void NotebookDataController::setStatus(NotebookStatus status)
{
    setNotebookField([&](Notebook &notebook) { notebook.setStatus(status); });
}

void NotebookDataController::setIsPublished(bool isPublished)
{
    setNotebookField([&](Notebook &notebook) { notebook.setIsPublished(isPublished); });
}

// ---- Window state

void NotebookDataController::setIsRightSidebarVisible(bool value)
{
    assignAndNotify(this, isRightSidebarVisible_, value, &NotebookDataController::isRightSidebarVisibleChanged);
}

void NotebookDataController::setPendingAgentMessage(std::optional<QString> value)
{
    assignAndNotify(this, pendingAgentMessage_, std::move(value), &NotebookDataController::pendingAgentMessageChanged);
}

void NotebookDataController::setPendingAgentConnections(std::optional<std::vector<std::shared_ptr<Connection>>> value)
{
    assignAndNotify(this, pendingAgentConnections_, std::move(value), &NotebookDataController::pendingAgentConnectionsChanged);
}

void NotebookDataController::setViewMode(NotebookViewMode value)
{
    assignAndNotify(this, viewMode_, value, &NotebookDataController::viewModeChanged);
}

void NotebookDataController::setIsScrolled(bool value)
{
    assignAndNotify(this, isScrolled_, value, &NotebookDataController::isScrolledChanged);
}

void NotebookDataController::setIsPublishPreviewing(bool value)
{
    assignAndNotify(this, isPublishPreviewing_, value, &NotebookDataController::isPublishPreviewingChanged);
}

void NotebookDataController::setIsViewingPublished(bool value)
{
    // Written out instead of using assignAndNotify because two signals depend on this flag.
    if (isViewingPublished_ == value)
        return;
    isViewingPublished_ = value;
    Q_EMIT isViewingPublishedChanged();
    Q_EMIT isDashboardPublishedChanged();
}

void NotebookDataController::setIsAgentStreaming(bool value)
{
    assignAndNotify(this, isAgentStreaming_, value, &NotebookDataController::isAgentStreamingChanged);
}

void NotebookDataController::setIsRefreshing(bool value)
{
    assignAndNotify(this, isRefreshing_, value, &NotebookDataController::isRefreshingChanged);
}

// ---- Block editing

std::shared_ptr<NotebookBlock> NotebookDataController::makeBlock(NotebookBlockKind kind, qint64 sortOrder) const
{
    // Reads notebook_ without a check, so callers must return early when there is none, as
    // addBlock and insertBlock do. The block is neither in the context nor in blocks_ yet; the
    // caller adds it to both.
    auto block = std::make_shared<NotebookBlock>(notebook_->id(), kind, sortOrder);
    // A new block goes to the end of the dashboard, wherever it is placed in the notebook.
    block->setDashboardSortOrder(nextDashboardOrder());
    switch (kind) {
    case NotebookBlockKind::text:
        block->setBlockHeight(140);
        break;
    case NotebookBlockKind::query:
        block->setBlockHeight(380);
        break;
    case NotebookBlockKind::singleValue:
        block->setBlockHeight(120);
        block->setBlockWidthFraction(0.25);
        break;
    case NotebookBlockKind::chart:
        // Charts keep the height that a new NotebookBlock starts with.
        break;
    }
    return block;
}

// Looks at all blocks, including those hidden from the dashboard, so the new order exceeds theirs
// too. Orders 0, 4 and 2 give 5, and an empty notebook gives 0.
qint64 NotebookDataController::nextDashboardOrder() const
{
    if (blocks_.empty())
        return 0;
    qint64 largest = blocks_.front()->dashboardSortOrder();
    for (const auto &block : blocks_)
        largest = std::max(largest, block->dashboardSortOrder());
    return largest + 1;
}

void NotebookDataController::addBlock(NotebookBlockKind kind)
{
    if (!notebook_)
        return;
    // Uses one more than the largest sortOrder, not the number of blocks, so the new block sorts
    // last even if the stored orders have gaps: 0 and 5 give 6.
    qint64 sortOrder = 0;
    if (!blocks_.empty()) {
        sortOrder = blocks_.front()->sortOrder();
        for (const auto &block : blocks_)
            sortOrder = std::max(sortOrder, block->sortOrder());
        ++sortOrder;
    }
    auto block = makeBlock(kind, sortOrder);
    context_->insert(block);
    // The edit is made on a copy because setBlocks compares the new list with blocks_. Changing
    // blocks_ in place would leave no difference and send no signal.
    auto blocks = blocks_;
    blocks.push_back(std::move(block));
    setBlocks(std::move(blocks));
    invalidateDashboardBlocks();
    save();
}

void NotebookDataController::insertBlock(NotebookBlockKind kind, qsizetype index)
{
    if (!notebook_)
        return;
    // Positions out of range are pulled to the nearest end: with four blocks, -3 becomes 0 and 10
    // becomes 4, which appends.
    index = std::clamp<qsizetype>(index, 0, qsizetype(blocks_.size()));
    auto block = makeBlock(kind, index);
    context_->insert(block);
    auto blocks = blocks_;
    blocks.insert(blocks.begin() + index, std::move(block));
    setBlocks(std::move(blocks));
    // The new block shares its sortOrder with the block it pushed down, so the orders are
    // renumbered before the save.
    reindexSortOrders();
    invalidateDashboardBlocks();
    save();
}

// Call this after changing a block directly; it stamps the time and saves, but does not rebuild
// the dashboard list.
void NotebookDataController::updateBlock(NotebookBlock &block)
{
    block.setUpdatedAt(QDateTime::currentDateTime());
    save();
}

void NotebookDataController::toggleBlockDashboardVisibility(NotebookBlock &block)
{
    block.setIsHiddenInDashboard(!block.isHiddenInDashboard());
    block.setUpdatedAt(QDateTime::currentDateTime());
    // The block stays in blocks_ with its view model; only its place in the dashboard list comes
    // or goes.
    invalidateDashboardBlocks();
    save();
}

void NotebookDataController::deleteBlock(NotebookBlock &block)
{
    // The id is copied first because the cleanup below needs it after the lists have let go of the
    // block, when the reference may no longer be valid.
    const QUuid id = block.id();
    const qsizetype index = indexOfBlock(id);
    if (index >= 0) {
        // The rest of a row whose first block goes starts with the block after it.
        if (!block.notebookInline() && index + 1 < qsizetype(blocks_.size()) && blocks_[size_t(index) + 1]->notebookInline())
            blocks_[size_t(index) + 1]->setNotebookInline(false);
        // The dashboard has rows of its own, so the same rule is applied to the neighbour there,
        // which can be a different block. This must happen while the cached list still contains
        // the deleted block.
        auto onDashboard = std::find_if(cachedDashboardBlocks_.begin(), cachedDashboardBlocks_.end(),
                                        [&](const auto &candidate) { return candidate->id() == id; });
        if (onDashboard != cachedDashboardBlocks_.end() && !block.dashboardInline()) {
            auto next = std::next(onDashboard);
            if (next != cachedDashboardBlocks_.end() && (*next)->dashboardInline())
                (*next)->setDashboardInline(false);
        }
    }

    // At most one of the three maps normally has an entry for the block, and a block that was
    // never shown has none, so a signal is sent only where something was removed.
    if (eraseFrom(chartViewModels_, id))
        Q_EMIT chartViewModelsChanged();
    if (eraseFrom(singleValueViewModels_, id))
        Q_EMIT singleValueViewModelsChanged();
    if (eraseFrom(queryViewModels_, id))
        Q_EMIT queryViewModelsChanged();

    // Read before the removal, as the block should not be touched once the context has removed it.
    const bool wasQuery = block.blockType() == NotebookBlockKind::query;
    context_->remove(block);

    auto blocks = blocks_;
    std::erase_if(blocks, [&](const auto &candidate) { return candidate->id() == id; });
    setBlocks(std::move(blocks));
    reindexSortOrders();
    // The cached list has to be rebuilt before it is renumbered, or the deleted block would still
    // take a number. Orders 0, 1, 2 without the middle block become 0, 1.
    invalidateDashboardBlocks();
    reindexDashboardSortOrders();
    save();
    // The charts and metrics that read a deleted query block fetch again and find no result,
    // instead of drawing its old rows as if it were still there.
    if (wasQuery)
        queryBlockDidUpdate(id);
}

// Copies configuration, size and dashboard placement into a new block right after the original.
// Nothing happens if the block is not in this notebook.
void NotebookDataController::duplicateBlock(const NotebookBlock &block)
{
    const qsizetype index = indexOfBlock(block.id());
    if (index < 0 || !notebook_)
        return;
    auto copy = std::make_shared<NotebookBlock>(notebook_->id(), block.blockType(), index + 1);
    copy->setConfigJSON(block.configJSON());
    copy->setBlockHeight(block.blockHeight());
    copy->setBlockWidthFraction(block.blockWidthFraction());
    copy->setDashboardInline(block.dashboardInline());
    // In the notebook the copy starts a row, even if the original sits inline in one.
    copy->setNotebookInline(false);
    // Puts the copy at the end of the dashboard instead of beside the original; the reindexing
    // below then closes gaps among the visible blocks.
    copy->setDashboardSortOrder(nextDashboardOrder());
    context_->insert(copy);
    auto blocks = blocks_;
    blocks.insert(blocks.begin() + index + 1, std::move(copy));
    setBlocks(std::move(blocks));
    reindexSortOrders();
    invalidateDashboardBlocks();
    reindexDashboardSortOrders();
    save();
}

// The destination is a gap in the list as it was before the move, from 0 to the block count, so
// the count itself means the end. Invalid positions and a move onto itself are ignored.
void NotebookDataController::moveBlock(qsizetype source, qsizetype destination)
{
    const auto count = qsizetype(blocks_.size());
    if (source < 0 || source >= count || destination < 0 || destination > count || source == destination)
        return;
    auto blocks = blocks_;
    auto moved = blocks[size_t(source)];
    blocks.erase(blocks.begin() + source);
    // Removing the block shifts the later gaps down by one. In A, B, C, D a move from 0 to 3
    // becomes an insertion at 2 and gives B, C, A, D.
    if (source < destination)
        --destination;
    blocks.insert(blocks.begin() + std::min(destination, qsizetype(blocks.size())), std::move(moved));
    setBlocks(std::move(blocks));
    reindexSortOrders();
    save();
}

// Swaps the block with the one above it and adjusts the inline flags, so that rows do not attach
// to the wrong first block. The first block and an unknown one stay put.
void NotebookDataController::moveBlockUp(const NotebookBlock &block)
{
    const qsizetype index = indexOfBlock(block.id());
    if (index <= 0)
        return;
    auto blocks = blocks_;
    const auto i = size_t(index);
    // If the block begins a row, the inline block after it becomes the start of what remains of
    // that row.
    if (!blocks[i]->notebookInline() && i + 1 < blocks.size() && blocks[i + 1]->notebookInline())
        blocks[i + 1]->setNotebookInline(false);
    std::swap(blocks[i], blocks[i - 1]);
    // After the swap, i holds the block that was passed. If it was inline and the moved block
    // starts a row, it would join that row: moving C up in A, B inline, C gives A, C, B, and B has
    // to start its own.
    if (blocks[i]->notebookInline() && !blocks[i - 1]->notebookInline())
        blocks[i]->setNotebookInline(false);
    setBlocks(std::move(blocks));
    reindexSortOrders();
    save();
}

// Swaps the block with the one below it; the last block and an unknown one stay put.
void NotebookDataController::moveBlockDown(const NotebookBlock &block)
{
    const qsizetype index = indexOfBlock(block.id());
    if (index < 0 || index + 1 >= qsizetype(blocks_.size()))
        return;
    auto blocks = blocks_;
    const auto i = size_t(index);
    // The follower is about to take the first place of the row, so it must stop being inline: A, B
    // inline becomes B, A with B starting a row.
    if (!blocks[i]->notebookInline() && blocks[i + 1]->notebookInline())
        blocks[i + 1]->setNotebookInline(false);
    std::swap(blocks[i], blocks[i + 1]);
    // A block moved down starts a row of its own, whether or not it was inline before.
    blocks[i + 1]->setNotebookInline(false);
    setBlocks(std::move(blocks));
    reindexSortOrders();
    save();
}

// Both positions count only the blocks visible on the dashboard, not those in blocks_. The
// destination is a gap, as in moveBlock, and the notebook's own order does not change.
void NotebookDataController::moveDashboardBlock(qsizetype source, qsizetype destination)
{
    auto dashboard = cachedDashboardBlocks_;
    const auto count = qsizetype(dashboard.size());
    if (source < 0 || source >= count || destination < 0 || destination > count || source == destination)
        return;
    auto moved = dashboard[size_t(source)];
    dashboard.erase(dashboard.begin() + source);
    if (source < destination)
        --destination;
    dashboard.insert(dashboard.begin() + std::min(destination, qsizetype(dashboard.size())), std::move(moved));
    // The new places are written into the blocks first, because the rebuild below sorts by these
    // numbers and would otherwise restore the old order. Hidden blocks keep their numbers.
    for (size_t i = 0; i < dashboard.size(); ++i)
        dashboard[i]->setDashboardSortOrder(qint64(i));
    invalidateDashboardBlocks();
    save();
}

// Makes each sortOrder equal to the position in blocks_. load() sorts by this field, so a changed
// list must be renumbered before it is saved.
void NotebookDataController::reindexSortOrders()
{
    for (size_t i = 0; i < blocks_.size(); ++i)
        blocks_[i]->setSortOrder(qint64(i));
}

// Numbers only the visible blocks, in the order of the cached list, so invalidateDashboardBlocks
// has to run first if the blocks have changed.
void NotebookDataController::reindexDashboardSortOrders()
{
    for (size_t i = 0; i < cachedDashboardBlocks_.size(); ++i)
        cachedDashboardBlocks_[i]->setDashboardSortOrder(qint64(i));
}

// Compares ids, not addresses, and returns -1 for a block that is not in the list; callers check
// for this before using the index.
qsizetype NotebookDataController::indexOfBlock(const QUuid &id) const
{
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i]->id() == id)
            return qsizetype(i);
    return -1;
}

// Also checks the kind, so the id of a chart or text block gives null just like an unknown id.
std::shared_ptr<NotebookBlock> NotebookDataController::queryBlock(const QUuid &id) const
{
    for (const auto &block : blocks_)
        if (block->id() == id && block->blockType() == NotebookBlockKind::query)
            return block;
    return nullptr;
}

// ---- Block view models

std::shared_ptr<ChartBlockViewModelInterface> NotebookDataController::chartViewModel(const std::shared_ptr<NotebookBlock> &block)
{
    // Returns the kept view model or makes one on first request, so even a lookup may emit
    // chartViewModelsChanged.
    return viewModelFor(chartViewModels_, block, &NotebookBlockViewModelFactory::makeChartViewModel,
                        &NotebookDataController::chartViewModelsChanged);
}

std::shared_ptr<SingleValueBlockViewModelInterface> NotebookDataController::singleValueViewModel(const std::shared_ptr<NotebookBlock> &block)
{
    return viewModelFor(singleValueViewModels_, block, &NotebookBlockViewModelFactory::makeSingleValueViewModel,
                        &NotebookDataController::singleValueViewModelsChanged);
}

std::shared_ptr<QueryBlockViewModelInterface> NotebookDataController::queryViewModel(const std::shared_ptr<NotebookBlock> &block)
{
    return viewModelFor(queryViewModels_, block, &NotebookBlockViewModelFactory::makeQueryViewModel,
                        &NotebookDataController::queryViewModelsChanged);
}

// Shared by the three kinds; the factory method and the signal are passed as member pointers. An
// existing view model is returned without a signal.
template <typename ViewModel, typename Make>
std::shared_ptr<ViewModel> NotebookDataController::viewModelFor(ViewModelMap<ViewModel> &map, const std::shared_ptr<NotebookBlock> &block,
                                                                Make make, void (NotebookDataController::*changed)())
{
    if (auto existing = findIn(map, block->id()))
        return existing;
    auto viewModel = ((*viewModelFactory_).*make)(block, *this);
    // Stored before the signal is sent, so a slot that asks for the same block again finds this
    // view model instead of making a second one.
    map.emplace_back(block->id(), viewModel);
    Q_EMIT(this->*changed)();
    return viewModel;
}

void NotebookDataController::refreshChartViewModel(const QUuid &blockId, const ChartBlockConfig &config)
{
    // The view model reads the same configuration back from the block it was just saved into.
    Q_UNUSED(config)
    if (auto viewModel = findIn(chartViewModels_, blockId))
        viewModel->reloadConfig();
}

// If no view model exists yet there is nothing to reload, as one made later reads the block's
// configuration when it is created.
void NotebookDataController::refreshSingleValueViewModel(const QUuid &blockId)
{
    if (auto viewModel = findIn(singleValueViewModels_, blockId))
        viewModel->reloadConfig();
}

void NotebookDataController::refreshQueryViewModel(const QUuid &blockId)
{
    if (auto viewModel = findIn(queryViewModels_, blockId))
        viewModel->reloadConfig();
}

std::optional<QueryResult> NotebookDataController::queryResult(const QUuid &blockId) const
{
    // A result held by the live view model wins. The data cached in the block is used only if
    // there is no view model or it has no result yet.
    if (auto viewModel = findIn(queryViewModels_, blockId); viewModel && viewModel->queryResult())
        return viewModel->queryResult();
    auto block = queryBlock(blockId);
    if (!block)
        return std::nullopt;
    auto cached = block->cachedQueryData();
    if (!cached)
        return std::nullopt;
    return cached->toQueryResult();
}

// Lists only queries whose view model exists and has a result; unlike queryResult, it ignores data
// cached in blocks. The order is that in which the view models were made, not the notebook's.
std::vector<NotebookDataController::QueryDataSource> NotebookDataController::availableQueryDataSources() const
{
    std::vector<QueryDataSource> sources;
    for (const auto &[blockId, viewModel] : queryViewModels_) {
        const auto &result = viewModel->queryResult();
        if (!result)
            continue;
        auto config = viewModel->config();
        // Sources are offered by their output name, so a query without one is left out.
        if (!config || config->outputName.isEmpty())
            continue;
        sources.push_back({blockId, config->outputName, *result});
    }
    return sources;
}

// The id is taken by value because a coroutine can outlive its caller's variables. An id that is
// not a query block yields null.
QCoro::Task<std::shared_ptr<QueryBlockViewModelInterface>> NotebookDataController::rerunQueryBlock(QUuid blockId)
{
    auto block = queryBlock(blockId);
    if (!block)
        co_return std::shared_ptr<QueryBlockViewModelInterface>();
    // This shared pointer lives in the coroutine, so the view model survives the await even if the
    // block is deleted or the controller destroyed meanwhile.
    auto viewModel = queryViewModel(block);
    auto config = viewModel->config();
    // Nothing of this controller is touched after the await: the window may close meanwhile.
    if (config && !config->connectionKeychainId.isEmpty())
        co_await viewModel->reconnectAndRefresh();
    else
        co_await viewModel->executeQuery();
    co_return viewModel;
}

void NotebookDataController::queryBlockDidUpdate(const QUuid &blockId)
{
    // Configurations store the source block's id as text, so the id is brought into the same form
    // once before the loops.
    const QString source = canonicalText(blockId);
    // Copies: a fetch starts at once and may ask this controller for further view models.
    const auto charts = chartViewModels_;
    const auto singleValues = singleValueViewModels_;
    for (const auto &entry : charts) {
        auto viewModel = entry.second;
        auto config = viewModel->config();
        if (!config || config->sourceQueryBlockId != source)
            continue;
        // The schema is refreshed before the fetch, so that the fetch starts with the columns of
        // the updated query.
        viewModel->refreshQuerySourceSchema();
        detach([viewModel]() -> QCoro::Task<> { co_await viewModel->fetchChartData(); });
    }
    for (const auto &entry : singleValues) {
        auto viewModel = entry.second;
        auto config = viewModel->config();
        if (!config || config->sourceQueryBlockId != source)
            continue;
        // The task captures the shared pointer, so removing the block while the fetch runs does
        // not destroy the view model under it.
        detach([viewModel]() -> QCoro::Task<> { co_await viewModel->fetchSingleValue(); });
    }
}

void NotebookDataController::rerunAllQueries()
{
    setIsRefreshing(true);
    // Counted before any task starts, so that a run ending quickly cannot lower the counter before
    // it was raised.
    ++refreshRunsInFlight_;

    // Copies of the maps: a refresh may add or delete blocks while the others start.
    std::vector<TaskHandle> tasks;
    const auto charts = chartViewModels_;
    const auto singleValues = singleValueViewModels_;
    const auto queries = queryViewModels_;
    // Only blocks that already have a view model take part; none are made here.
    tasks.reserve(charts.size() + singleValues.size() + queries.size());
    for (const auto &entry : charts)
        tasks.push_back(detach([viewModel = entry.second]() -> QCoro::Task<> { co_await viewModel->reconnectAndRefresh(); }));
    for (const auto &entry : singleValues)
        tasks.push_back(detach([viewModel = entry.second]() -> QCoro::Task<> { co_await viewModel->reconnectAndRefresh(); }));
    for (const auto &entry : queries)
        tasks.push_back(detach([viewModel = entry.second]() -> QCoro::Task<> { co_await viewModel->reconnectAndRefresh(); }));

    // The tasks are already running, so awaiting them one after another takes as long as the
    // slowest, not the sum. With no tasks the run finishes directly. The QPointer turns null if
    // the controller is destroyed meanwhile, and the end of the run is then skipped.
    detach([self = QPointer<NotebookDataController>(this), tasks = std::move(tasks)]() -> QCoro::Task<> {
        for (const auto &task : tasks)
            co_await task.finished();
        if (self)
            self->finishRefreshRun();
    });
}

// Overlapping runs share isRefreshing: only the run that ends last records the refresh and
// clears it, so the flag never drops while another run still goes on.
void NotebookDataController::finishRefreshRun()
{
    // With two overlapping runs the counter goes from 2 to 1 and returns here; the second takes it
    // to 0 and goes on.
    if (--refreshRunsInFlight_ > 0)
        return;
    if (notebook_)
        notebook_->setLastRefreshedAt(QDateTime::currentDateTime());
    // The new refresh time is saved before the flag drops, so a listener reacting to
    // isRefreshingChanged finds the save already attempted.
    save();
    setIsRefreshing(false);
}

void NotebookDataController::publishDashboard()
{
    // Goes through setNotebookField, so the published state is stamped and saved before the window
    // state changes.
    setIsPublished(true);
    setIsViewingPublished(true);
    setIsRightSidebarVisible(false);
    // Counts all blocks of the notebook, including those hidden from the dashboard.
    analytics_->trackNotebookPublished(qint64(blocks_.size()));
}

} // namespace vorn
