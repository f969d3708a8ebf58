#pragma once

#include "Views/Documents/FloatingActionBar/ModeBar.h"

namespace vorn {

class ActionPillButton;
class Pagination;

// The bar of a table tab's content view: paging, reload, a new row, the filter builder, the
// pending deletions and the pending edits with their commit and discard, Ask AI and the switch
// to the schema view. Counts and discards the tab's row edits; commits through the host.
class ContentModeActionBar final : public ModeBar {
    Q_OBJECT
public:
    ContentModeActionBar(ModeBarInputs inputs, QWidget *parent = nullptr);

    void setTotalCount(qint64 count) override;
    void setIsProcessingUpdates(bool processing) override;
    void currentPageDidChange() override;

    Pagination *pagination() const { return pagination_; }
    StyledButton *insertRowButton() const { return insertRow_; }
    StyledButton *filterButton() const { return filter_; }
    StyledButton *askAIButton() const { return askAI_; }
    // The groups, null while absent.
    QWidget *deletionsGroup() const { return deletions_; }
    QWidget *changesGroup() const { return changes_; }
    ActionPillButton *deletePill() const { return deletePill_; }
    ActionPillButton *savePill() const { return savePill_; }
    StyledButton *discardDeletionsButton() const { return discardDeletions_; }
    StyledButton *discardChangesButton() const { return discardChanges_; }

private:
    void updateGroups();
    QWidget *makeGroup(ActionPillButton *&pill, StyledButton *&discard, bool deletions);
    void commit();
    void discardDeletions();

    Pagination *pagination_;
    StyledButton *insertRow_;
    StyledButton *filter_;
    StyledButton *askAI_;
    QWidget *deletions_ = nullptr;
    QWidget *changes_ = nullptr;
    ActionPillButton *deletePill_ = nullptr;
    ActionPillButton *savePill_ = nullptr;
    StyledButton *discardDeletions_ = nullptr;
    StyledButton *discardChanges_ = nullptr;
    int groupsIndex_ = 0;
};

} // namespace vorn
