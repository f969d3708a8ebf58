/*
 * Builds the shared base of the mode bars and keeps two loading states apart: the raw flag enables
 * or disables Refresh at once, while the debounced one, reported out through a callback, drives
 * its busy look. Setters store each value in the inputs first, so a control created later starts
 * from the current state.
 */
#include "Views/Documents/FloatingActionBar/ModeBar.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"
#include "Views/Documents/FloatingActionBar/ViewModeToggle.h"

#include "Platform/NotificationCenter.h"

namespace vorn {

// The debouncer reads the clock from inputs_, not from the moved-from parameter, so inputs_ must
// stay declared before debounce_.
ModeBar::ModeBar(ModeBarInputs inputs, QWidget *parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      debounce_(inputs_.clock, [this](bool busy) {
          if (inputs_.onDebounceLoadingChange)
              inputs_.onDebounceLoadingChange(busy);
      })
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 8, 8, 8);
    row_->setSpacing(5);
    debounce_.setLoading(inputs_.isLoading);
}

NotificationCenter &ModeBar::center() const
{
    return inputs_.notificationCenter ? *inputs_.notificationCenter : NotificationCenter::shared();
}

StyledButton *ModeBar::makeRefreshButton()
{
    refresh_ = ModeBarControls::button({.symbol = Symbol("arrow.clockwise"), .tooltip = QStringLiteral("Refresh"),
                                        .shortcut = ModeBarControls::command(QStringLiteral("R"))},
                                       this);
    // Needs refresh_ assigned already, since it returns early without a button. The caller adds
    // the button to the row.
    setDebouncedIsLoading(inputs_.debouncedIsLoading);
    refresh_->setEnabled(!inputs_.isLoading);
    return refresh_;
}

void ModeBar::addViewModeToggle()
{
    toggle_ = new ViewModeToggle(inputs_.tabViewMode, inputs_.setTabViewMode, this);
    row_->addSpacing(2);
    row_->addWidget(toggle_);
    // The toggle may reach 2 points beyond the row above and below.
    toggle_->setContentsMargins(0, 0, 0, 0);
}

void ModeBar::setIsLoading(bool loading)
{
    inputs_.isLoading = loading;
    if (refresh_)
        refresh_->setEnabled(!loading);
    debounce_.setLoading(loading);
}

void ModeBar::setDebouncedIsLoading(bool busy)
{
    inputs_.debouncedIsLoading = busy;
    if (!refresh_)
        return;
    refresh_->setSymbol(busy ? Symbol("xmark") : Symbol("arrow.clockwise"));
    ModeBarControls::setActive(refresh_, busy);
}

void ModeBar::setTabViewMode(DatabaseTab::ViewMode mode)
{
    inputs_.tabViewMode = mode;
    if (toggle_)
        toggle_->setTabViewMode(mode);
}

// With a load running the press is dropped. Otherwise the waiting report is cancelled before
// reload, which may itself change the loading state.
void ModeBar::pressRefresh(const std::function<void()> &reload)
{
    if (inputs_.isLoading)
        return;
    debounce_.cancel();
    reload();
}

} // namespace vorn
