/*
 * Lays out the content view's controls in one row and adds or removes two optional groups as the
 * tab's row edits come and go. Presses go to the host through the callbacks in inputs_, except
 * that discarding deletions works on the tracker itself. The tracker's rowModificationsChanged
 * signal runs updateGroups, which compares what is pending with the groups present. The groups are
 * inserted relative to groupsIndex_, which the constructor fixes while it fills the row.
 */
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"
#include "Views/Documents/FloatingActionBar/Pagination.h"

#include "Concurrency/TaskHandle.h"
#include "Models/TableModificationTracker.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ActionPillButton.h"
#include "Utilities/NotificationNames.h"

#include <QPointer>

namespace vorn {

ContentModeActionBar::ContentModeActionBar(ModeBarInputs inputs, QWidget *parent) : ModeBar(std::move(inputs), parent)
{
    // Reads inputs_ throughout, because the inputs parameter has already been moved into the base
    // class.
    pagination_ = new Pagination(
        {.currentPage = inputs_.currentPage,
         .setCurrentPage = inputs_.setCurrentPage,
         .totalCount = inputs_.totalCount,
         .totalPerPage = inputs_.totalPerPage,
         // Reads the page when it runs, after the control has changed it.
         .onRefresh = [this] {
             // The last argument is false here, after a page change, and true when the Refresh
             // button is pressed.
             if (inputs_.onRefresh)
                 inputs_.onRefresh(inputs_.currentPage(), inputs_.totalPerPage, false);
         },
         .modificationTracker = inputs_.modificationTracker,
         .onCommitModifications = inputs_.onCommitModifications,
         .clock = inputs_.clock},
        this);
    row_->addWidget(pagination_);
    row_->addWidget(ModeBarControls::divider(this));
    row_->addWidget(makeRefreshButton());
    connect(refresh_, &QAbstractButton::clicked, this, [this] {
        pressRefresh([this] {
            if (inputs_.onRefresh)
                inputs_.onRefresh(inputs_.currentPage(), inputs_.totalPerPage, true);
        });
    });
    insertRow_ = ModeBarControls::button({.symbol = Symbol("plus.circle"), .tooltip = QStringLiteral("Insert Row"),
                                          .shortcut = ModeBarControls::command(QStringLiteral("I"))},
                                         this);
    connect(insertRow_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onNewRecord)
            inputs_.onNewRecord();
    });
    row_->addWidget(insertRow_);
    filter_ = ModeBarControls::button({.symbol = Symbol("line.3.horizontal.decrease"), .symbolSize = 16,
                                       .tooltip = QStringLiteral("Filter"),
                                       .shortcut = ModeBarControls::command(QStringLiteral("F"))},
                                      this);
    connect(filter_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onToggleFilterBuilder)
            inputs_.onToggleFilterBuilder();
    });
    row_->addWidget(filter_);
    // Taken before Ask AI is added, so a widget inserted at this index lands between Filter and
    // Ask AI. If the base class leaves the row empty, the five items added above make it 5. Adding
    // a fixed control before this point moves the groups along; adding one after it does not.
    groupsIndex_ = row_->count();
    askAI_ = ModeBarControls::button({.symbol = Symbol("sparkles"), .text = QStringLiteral("Ask AI"),
                                      .tooltip = QStringLiteral("Ask AI"),
                                      .shortcut = ModeBarControls::command(QStringLiteral("L"))},
                                     this);
    connect(askAI_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onOpenAISearch)
            inputs_.onOpenAISearch();
    });
    row_->addWidget(askAI_);
    if (inputs_.databaseType != DatabaseType::mongodb)
        addViewModeToggle();
    if (auto *tracker = inputs_.modificationTracker)
        connect(tracker, &TableModificationTracker::rowModificationsChanged, this, &ContentModeActionBar::updateGroups);
    // The signal reports only later changes, so edits already pending when the bar is built need
    // this first call.
    updateGroups();
}

// Builds a divider, a pill and a discard button, and hands the two buttons back through the
// reference parameters. Both are children of the group, so deleting the group deletes them too and
// the caller must then null its pointers. The pill starts with a count of 0; updateGroups sets the
// real one straight after.
QWidget *ContentModeActionBar::makeGroup(ActionPillButton *&pill, StyledButton *&discard, bool deletions)
{
    auto *group = new QWidget(this);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(ModeBarControls::divider(group));
    pill = deletions ? DeleteActionButton(0, inputs_.isProcessingUpdates, group)
                     : UpdateActionButton(0, inputs_.isProcessingUpdates, group);
    connect(pill, &QAbstractButton::clicked, this, &ContentModeActionBar::commit);
    layout->addWidget(pill);
    discard = ModeBarControls::button({.text = QStringLiteral("Discard"),
                                       .tooltip = deletions ? QStringLiteral("Discard deletions") : QStringLiteral("Discard Changes"),
                                       .tooltipSpacing = 8},
                                      group);
    // Deletions are discarded here through the tracker, while edits are left to the host's
    // callback.
    if (deletions)
        connect(discard, &QAbstractButton::clicked, this, &ContentModeActionBar::discardDeletions);
    else
        connect(discard, &QAbstractButton::clicked, this, [this] {
            if (inputs_.onDiscardChanges)
                inputs_.onDiscardChanges();
        });
    layout->addWidget(discard);
    return group;
}

// Can run any number of times: a group is built only when it is needed and absent, removed only
// when present and no longer needed, and otherwise kept with a fresh count.
void ContentModeActionBar::updateGroups()
{
    const auto *tracker = inputs_.modificationTracker;
    const bool showDeletions = tracker && tracker->hasPendingDeletions();
    const bool showChanges = tracker && tracker->hasModifications();
    if (showDeletions && !deletions_) {
        deletions_ = makeGroup(deletePill_, discardDeletions_, true);
        row_->insertWidget(groupsIndex_, deletions_);
    } else if (!showDeletions && deletions_) {
        // Deferred deletion, because the tracker's signal may arrive while a click on one of this
        // group's own buttons is still being handled. Leaving the layout at once keeps the insert
        // positions right, and the null pointers keep later calls off the dying buttons.
        deletions_->deleteLater();
        row_->removeWidget(deletions_);
        deletions_ = nullptr;
        deletePill_ = nullptr;
        discardDeletions_ = nullptr;
    }
    if (showChanges && !changes_) {
        changes_ = makeGroup(savePill_, discardChanges_, false);
        // Deletions always stand before changes. With groupsIndex_ at 5, changes go in at 6 when
        // the deletions group is there and at 5 when it is not; a deletions group that appears
        // later takes 5 and pushes changes to 6.
        row_->insertWidget(groupsIndex_ + (deletions_ ? 1 : 0), changes_);
    } else if (!showChanges && changes_) {
        changes_->deleteLater();
        row_->removeWidget(changes_);
        changes_ = nullptr;
        savePill_ = nullptr;
        discardChanges_ = nullptr;
    }
    // A pill exists only if the tracker does, since both show flags are false without one, so
    // tracker needs no null test here.
    if (deletePill_)
        deletePill_->setCount(tracker->pendingDeletionCount());
    if (savePill_)
        savePill_->setCount(tracker->modifiedRowCount());
    updateGeometry();
}

void ContentModeActionBar::setTotalCount(qint64 count)
{
    inputs_.totalCount = count;
    pagination_->setTotalCount(count);
}

void ContentModeActionBar::setIsProcessingUpdates(bool processing)
{
    // Stored as well as passed on, so that a group built during a running commit starts with its
    // pill in the busy state.
    inputs_.isProcessingUpdates = processing;
    if (deletePill_)
        deletePill_->setProcessingBatch(processing);
    if (savePill_)
        savePill_->setProcessingBatch(processing);
}

void ContentModeActionBar::currentPageDidChange()
{
    pagination_->currentPageDidChange();
}

// The callback is copied into the task, which therefore does not reach back through this bar.
void ContentModeActionBar::commit()
{
    // Both pills send the one commit of every pending row edit.
    if (auto commit = inputs_.onCommitModifications)
        detach([commit]() -> QCoro::Task<> { co_await commit(); });
}

void ContentModeActionBar::discardDeletions()
{
    // Names only the deletion type, so pending edits are not part of this request. The reload
    // notice below is posted even without a tracker and identifies its target by table name alone.
    if (auto *tracker = inputs_.modificationTracker)
        tracker->resetAllModifications({RowModificationType::delete_});
    center().post(NotificationNames::tableReloadData, nullptr, {{QStringLiteral("tableName"), inputs_.tableName}});
}

} // namespace vorn
