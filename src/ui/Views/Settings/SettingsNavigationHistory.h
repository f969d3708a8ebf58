#pragma once

#include "Views/Settings/SettingsPane.h"

#include <optional>
#include <vector>

namespace vorn {

// The panes the person chose, walked back and forth as a browser walks its history. Entries
// are never evicted; a push of the entry being shown changes nothing, and a push after going
// back drops the entries ahead.
class SettingsNavigationHistory {
public:
    const std::vector<SettingsPane> &history() const { return history_; }
    // -1 until the first push.
    int currentIndex() const { return currentIndex_; }
    bool canGoBack() const { return currentIndex_ > 0; }
    bool canGoForward() const { return currentIndex_ < int(history_.size()) - 1; }

    void push(SettingsPane pane);
    // The pane to show, or none when there is nothing behind (or ahead).
    std::optional<SettingsPane> goBack();
    std::optional<SettingsPane> goForward();

private:
    std::vector<SettingsPane> history_;
    int currentIndex_ = -1;
};

} // namespace vorn
