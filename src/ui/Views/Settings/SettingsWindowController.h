#pragma once

#include "Views/Settings/SettingsNavigationHistory.h"
#include "Views/Settings/SettingsSplitViewController.h"

#include <QMainWindow>
#include <QObject>

class QToolBar;
class QToolButton;

namespace vorn {

// The one settings window: the sidebar and the selected pane, titled with the pane, and back
// and forward buttons that walk the panes the person chose. Closing only hides it and resets
// it to General with a fresh history; its frame is kept under "SettingsWindowFrame".
// Main thread only.
class SettingsWindowController final : public QObject {
    Q_OBJECT
public:
    // Created on first use; lives as long as the process.
    static SettingsWindowController &shared();

    explicit SettingsWindowController(SettingsSplitViewController::PaneFactory makePane = {},
                                      QObject *parent = nullptr);
    ~SettingsWindowController() override;

    QMainWindow *window() const { return window_; }
    SettingsSplitViewController *splitViewController() const { return splitViewController_; }
    const SettingsNavigationHistory &navigationHistory() const { return navigationHistory_; }
    QToolButton *backButton() const { return backButton_; }
    QToolButton *forwardButton() const { return forwardButton_; }

    // Brings the window forward and gives it the keyboard; changes neither pane nor history.
    void show();
    // Shows `pane` as a programmatic selection (no history entry), then the window.
    void show(SettingsPane pane);

    // Segment 0 goes back, any other forward; nothing happens when there is no such entry.
    void navigateHistory(int selectedSegment);

    static constexpr QSize defaultContentSize{780, 570};
    static constexpr QSize minimumContentSize{680, 536};
    static constexpr const char *frameKey = "SettingsWindowFrame";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paneChanged(SettingsPane pane, bool isUserSelection);
    void updateTitle(const QString &title);
    void updateToolbarButtons();
    void windowWillClose();
    void saveFrame();

    QMainWindow *window_;
    QToolBar *toolbar_ = nullptr;
    QToolButton *backButton_ = nullptr;
    QToolButton *forwardButton_ = nullptr;
    SettingsSplitViewController *splitViewController_ = nullptr;
    SettingsNavigationHistory navigationHistory_;
};

} // namespace vorn
