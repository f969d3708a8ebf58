/*
 * Keeps the visited panes in a vector with an index at the entry being shown; going back or
 * forward moves only the index.
 */
#include "Views/Settings/SettingsNavigationHistory.h"

namespace vorn {

void SettingsNavigationHistory::push(SettingsPane pane)
{
    if (currentIndex_ >= 0 && history_[size_t(currentIndex_)] == pane)
        return;
    // With general, account and keymap stored and the index at 0, pushing about leaves general and
    // about, with the index at 1.
    if (canGoForward())
        history_.erase(history_.begin() + currentIndex_ + 1, history_.end());
    history_.push_back(pane);
    currentIndex_ = int(history_.size()) - 1;
}

std::optional<SettingsPane> SettingsNavigationHistory::goBack()
{
    if (currentIndex_ < 1)
        return std::nullopt;
    --currentIndex_;
    return history_[size_t(currentIndex_)];
}

std::optional<SettingsPane> SettingsNavigationHistory::goForward()
{
    if (!canGoForward())
        return std::nullopt;
    ++currentIndex_;
    return history_[size_t(currentIndex_)];
}

} // namespace vorn
