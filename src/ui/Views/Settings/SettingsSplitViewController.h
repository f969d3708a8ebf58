#pragma once

#include "Views/Settings/SettingsSidebarViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QListWidget;
class QVBoxLayout;

namespace vorn {

// The settings window's content: the fixed 180-wide sidebar list of the panes beside the
// detail area, which holds the selected pane's view only, made fresh at every selection.
class SettingsSplitViewController final : public QWidget {
    Q_OBJECT
public:
    // Makes the view of a pane; the program's panes when not set.
    using PaneFactory = std::function<QWidget *(SettingsPane)>;

    explicit SettingsSplitViewController(SettingsSidebarViewModel::PaneChange onPaneChange,
                                         PaneFactory makePane = {}, QWidget *parent = nullptr);

    SettingsSidebarViewModel &sidebarViewModel() { return viewModel_; }
    QListWidget *sidebar() const { return sidebar_; }
    QWidget *detail() const { return detail_; }
    // The view of the selected pane.
    QWidget *paneView() const { return paneView_; }

    // A programmatic selection: the pane is shown, the history is not told.
    void navigateTo(SettingsPane pane);

    static constexpr int sidebarWidth = 180;
    static constexpr int detailMinimumWidth = 400;

private:
    void showPane(SettingsPane pane);
    void syncSidebar();

    SettingsSidebarViewModel viewModel_;
    PaneFactory makePane_;
    QListWidget *sidebar_;
    QWidget *detail_;
    QVBoxLayout *detailLayout_;
    QPointer<QWidget> paneView_;
};

// The view the detail area shows for a pane.
QWidget *makeSettingsPaneView(SettingsPane pane);

} // namespace vorn
