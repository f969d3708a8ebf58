#pragma once

#include "Views/Settings/SettingsPane.h"

#include <QObject>

#include <functional>

namespace vorn {

// The selected pane, shared by the sidebar list and the detail area. Main thread only.
class SettingsSidebarViewModel final : public QObject {
    Q_OBJECT
public:
    // Called with the pane and whether the person chose it, after every selection, also one
    // that repeats the selected pane.
    using PaneChange = std::function<void(SettingsPane pane, bool isUserSelection)>;

    explicit SettingsSidebarViewModel(PaneChange onPaneChange = {}, QObject *parent = nullptr);

    SettingsPane selectedPane() const { return selectedPane_; }
    // False only while the callback of a programmatic selection runs.
    bool isUserSelection() const { return isUserSelection_; }
    void setOnPaneChange(PaneChange onPaneChange) { onPaneChange_ = std::move(onPaneChange); }

    void selectPane(SettingsPane pane, bool isUserSelection);

Q_SIGNALS:
    // Only on a real change of the selected pane.
    void selectedPaneChanged(SettingsPane pane);

private:
    SettingsPane selectedPane_ = SettingsPane::general;
    PaneChange onPaneChange_;
    bool isUserSelection_ = true;
};

} // namespace vorn
