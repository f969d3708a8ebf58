#pragma once

#include "Views/Documents/FloatingActionBar/ModeBar.h"

namespace vorn {

class ActionPillButton;

// The bar of a table tab's schema view: the column count, reload, a new column, and while
// schema edits are pending their counts with commit and discard. A pending rename alone shows
// the group without a pill.
class SchemaModeActionBar final : public ModeBar {
    Q_OBJECT
public:
    SchemaModeActionBar(ModeBarInputs inputs, QWidget *parent = nullptr);

    void setColumnCount(qint64 count) override;

    // Column and index deletions; additions and updates of both.
    qsizetype pendingDeletionCount() const;
    qsizetype pendingChangeCount() const;

    StyledButton *columnsCountLabel() const { return columns_; }
    StyledButton *addColumnButton() const { return addColumn_; }
    QWidget *changesGroup() const { return group_; }
    ActionPillButton *deletePill() const { return deletePill_; }
    ActionPillButton *savePill() const { return savePill_; }
    StyledButton *discardButton() const { return discard_; }

private:
    void updateGroup();
    void commit();
    void discard();

    StyledButton *columns_;
    StyledButton *addColumn_;
    QWidget *group_ = nullptr;
    ActionPillButton *deletePill_ = nullptr;
    ActionPillButton *savePill_ = nullptr;
    StyledButton *discard_ = nullptr;
    int groupIndex_ = 0;
};

} // namespace vorn
