/*
 * Lays out the schema view's controls and keeps a group for pending edits in step with the schema
 * tracker. Signals from the tracker lead to updateGroup(), which throws the old group away and
 * builds a new one from the current counts. Both pills end in the same commit callback, while
 * discard empties the tracker and asks for a reload. The tracker and the callbacks may be null,
 * and the actions that need them then do nothing.
 */
#include "Views/Documents/FloatingActionBar/SchemaModeActionBar.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"

#include "Models/SchemaModificationTracker.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ActionPillButton.h"
#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"

namespace vorn {

namespace {

// Both pills show Command and S, because either one commits all pending schema edits and not just
// the kind it counts.
ActionPillButton *schemaPill(Symbol symbol, NamedColor fill, const char *tooltip, QWidget *parent)
{
    auto *pill = new ActionPillButton({symbol, fill, 8, true}, parent);
    customHelp(pill, QString::fromUtf8(tooltip),
               {.delay = 1.5, .position = TooltipPosition::top, .shortcut = ModeBarControls::command(QStringLiteral("S")),
                .spacing = 10});
    return pill;
}

} // namespace

SchemaModeActionBar::SchemaModeActionBar(ModeBarInputs inputs, QWidget *parent) : ModeBar(std::move(inputs), parent)
{
    // The column count is a button only for its look: nothing is connected to its click, and the
    // scale effect is off.
    columns_ = new StyledButton(QString(), ActionButtonStyle({.padding = QMarginsF(8, 7, 8, 7), .disableScaleEffect = true}), this);
    {
        ButtonStyle style = columns_->buttonStyle();
        style.stack = false;
        style.fontSize = 13;
        style.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark)); };
        columns_->setButtonStyle(style);
        columns_->setFocusPolicy(Qt::NoFocus);
    }
    setColumnCount(inputs_.columnCount);
    row_->addWidget(columns_);
    row_->addWidget(ModeBarControls::divider(this));
    row_->addWidget(makeRefreshButton());
    connect(refresh_, &QAbstractButton::clicked, this, [this] {
        pressRefresh([this] {
            if (inputs_.onRefresh)
                inputs_.onRefresh(1, 300, true);
        });
    });
    // The shortcut is read from the keymap's command, so the tooltip does not carry a second copy
    // of the key.
    addColumn_ = ModeBarControls::button({.symbol = Symbol("plus.circle"), .tooltip = QStringLiteral("Add Column"),
                                          .shortcut = KeyboardShortcut::from(Keymap::sequence(KeyCommand::newField))},
                                         this);
    connect(addColumn_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onNewField)
            inputs_.onNewField();
    });
    row_->addWidget(addColumn_);
    // Noted before the view mode toggle is added, so the group goes in directly after Add Column
    // and ahead of what that call appends.
    groupIndex_ = row_->count();
    addViewModeToggle();
    // Any of the three signals rebuilds the whole group, since each can change the counts or
    // decide whether the group is shown at all.
    if (auto *tracker = inputs_.schemaModificationTracker) {
        connect(tracker, &SchemaModificationTracker::columnModificationsChanged, this, &SchemaModeActionBar::updateGroup);
        connect(tracker, &SchemaModificationTracker::indexModificationsChanged, this, &SchemaModeActionBar::updateGroup);
        connect(tracker, &SchemaModificationTracker::tableRenameChanged, this, &SchemaModeActionBar::updateGroup);
    }
    // The tracker may already hold edits when the bar is built, and no signal would announce
    // those.
    updateGroup();
}

void SchemaModeActionBar::setColumnCount(qint64 count)
{
    inputs_.columnCount = count;
    columns_->setText(QStringLiteral("%1 Columns").arg(count));
}

// Two columns and one index marked for deletion give 3, the number on the red pill.
qsizetype SchemaModeActionBar::pendingDeletionCount() const
{
    const auto *tracker = inputs_.schemaModificationTracker;
    return tracker ? tracker->pendingDeletionCount() + tracker->pendingIndexDeletionCount() : 0;
}

// One added column, two updated columns and one added index give 4. A table rename is not counted,
// so it can leave this at 0 while the tracker still reports modifications.
qsizetype SchemaModeActionBar::pendingChangeCount() const
{
    const auto *tracker = inputs_.schemaModificationTracker;
    if (!tracker)
        return 0;
    return tracker->columnAdditions().size() + tracker->columnUpdates().size() + tracker->indexAdditions().size()
           + tracker->indexUpdates().size();
}

void SchemaModeActionBar::updateGroup()
{
    const auto *tracker = inputs_.schemaModificationTracker;
    const bool show = tracker && tracker->hasModifications();
    if (group_) {
        row_->removeWidget(group_);
        // Deletion is deferred because this can run inside a click on one of the group's own
        // buttons: discard() clears the tracker, whose signals lead back here. Deleting at once
        // would destroy the button while it is still sending its click.
        group_->deleteLater();
        group_ = nullptr;
        // These are children of the old group and go with it, so they are nulled to keep the
        // accessors from returning dying widgets. A pill that is not rebuilt below stays null.
        deletePill_ = nullptr;
        savePill_ = nullptr;
        discard_ = nullptr;
    }
    if (!show) {
        // The bar has become narrower, so its parent layout is told to ask for its size again.
        updateGeometry();
        return;
    }
    group_ = new QWidget(this);
    auto *layout = new QHBoxLayout(group_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(ModeBarControls::divider(group_));
    if (const qsizetype deletions = pendingDeletionCount(); deletions > 0) {
        deletePill_ = schemaPill(Symbol("trash"), NamedColor::systemRed, "Delete Columns/Indexes", group_);
        deletePill_->setCount(deletions);
        connect(deletePill_, &QAbstractButton::clicked, this, &SchemaModeActionBar::commit);
        layout->addWidget(deletePill_);
    }
    if (const qsizetype changes = pendingChangeCount(); changes > 0) {
        savePill_ = schemaPill(Symbol("tray"), NamedColor::systemOrange, "Save Changes", group_);
        savePill_->setCount(changes);
        connect(savePill_, &QAbstractButton::clicked, this, &SchemaModeActionBar::commit);
        layout->addWidget(savePill_);
    }
    // Made whenever the group is shown, whatever the counts, so a rename on its own can still be
    // discarded.
    discard_ = ModeBarControls::button(
        {.text = QStringLiteral("Discard"), .tooltip = QStringLiteral("Discard schema changes"), .tooltipSpacing = 8}, group_);
    connect(discard_, &QAbstractButton::clicked, this, &SchemaModeActionBar::discard);
    layout->addWidget(discard_);
    // The index holds on each rebuild because the old group was taken out of the row first and the
    // items before it stay in place.
    row_->insertWidget(groupIndex_, group_);
    updateGeometry();
}

void SchemaModeActionBar::commit()
{
    if (inputs_.onCommitSchemaModifications)
        inputs_.onCommitSchemaModifications();
}

void SchemaModeActionBar::discard()
{
    // Clearing comes before the notification and the reload, so that whatever they trigger finds
    // no pending edits.
    if (auto *tracker = inputs_.schemaModificationTracker)
        tracker->clearAll();
    center().post(NotificationNames::tableReloadData);
    if (inputs_.onRefresh)
        inputs_.onRefresh(1, 300, true);
}

} // namespace vorn
