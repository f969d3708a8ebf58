#pragma once

#include "Core/Windows/MainContentViewController.h"
#include "Core/Windows/TabGroupPage.h"
#include "Models/TabType.h"
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseWrapper.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QMenu>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QKeyEvent;
class QMessageBox;
class QWidget;

namespace vorn {

class ConnectionInstance;
class KeyDownMonitor;
class ModelContainer;
class TabManager;
class WindowShell;

// The controller of one window, which shows one top-level tab (home, a connection or a
// notebook) for its whole life. Its statics are the registry through which everything else
// opens, finds, focuses and closes windows. Main thread only.
class WindowController final : public QObject,
                               public TabGroupPage::Delegate,
                               public std::enable_shared_from_this<WindowController> {
    Q_OBJECT
public:
    using Window = TabGroupPage;

    WindowController(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance);
    ~WindowController() override;

    // The registry: controllers and tab managers by window, both held strongly.
    static std::map<Window *, std::shared_ptr<WindowController>> &windowControllers();
    static std::map<Window *, std::shared_ptr<TabManager>> &windowTabManagers();

    static WindowController *newWindow(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance = nullptr);
    static WindowController *newTab(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance = nullptr);
    static WindowController *showHome();
    static void switchToTab(const TabType &tabType);
    static void closeNotebookWindow(const QUuid &id);
    static WindowController *getController(const Window *window);
    static TabManager *getTabManager(const Window *window);
    static void registerController(std::shared_ptr<WindowController> controller, Window *window);
    // The first registration for a window wins.
    static void registerTabManager(std::shared_ptr<TabManager> manager, Window *window);
    static void unregister(Window *window);
    static QList<Window *> orderedManagedWindows();
    static bool activateWindow(int index);
    // Brings forward the window made after (step 1) or before (step -1) the key window, round
    // from the last to the first; false with fewer than two windows.
    static bool activateAdjacentWindow(int step);
    // Brings the home window forward (making one when there is none) and presents its
    // connection sheet.
    static void showNewConnection();
    static std::optional<TabType> getCurrentActiveTabType();
    // The windows as the connection service sees them.
    static WindowShell &shell();
    // The store every window's content is given; set by the application delegate.
    static void setModelContainer(ModelContainer *container);

    static QRect clampedWindowFrame(const QRect &frame);

    const TabType &tabType() const { return tabType_; }
    std::shared_ptr<ConnectionInstance> connectionInstance() const { return connectionInstance_.lock(); }
    bool shouldTeardownConnectionOnClose() const { return shouldTeardownConnectionOnClose_; }
    void setShouldTeardownConnectionOnClose(bool teardown) { shouldTeardownConnectionOnClose_ = teardown; }

    // Loads and configures the window on first use.
    Window *window();
    Window *loadedWindow() const { return window_; }
    // Shows the window in a group of its own unless it already has one.
    void showWindow();
    MainContentViewController *contentViewController() const { return content_; }

    QString windowTitle() const;
    QString notebookTitle(const QUuid &id) const;
    void restoreWindowFrame(Window *window);
    void persistWindowFrame(const QRect &frame);

    QStringList toolbarIdentifiers() const;
    QWidget *toolbar() const { return toolbar_; }
    void toggleSidebarNatively();
    bool closeConnectionIfDocumentTabsEmpty();
    // Before a connection window the person closes loses uncommitted table edits, changed text
    // of documents open for editing or unsaved function text: asks, and answers true; the answer
    // then closes the window or keeps it.
    bool askBeforeClosing();
    bool handleSwitchDatabaseShortcut(const QKeyEvent &event);

    // The environment menu of a Convex window: the toolbar item, its label (made again on every
    // rebuild) and its menu.
    QWidget *environmentToolbarItem() const { return environmentToolbarItem_; }
    EnvironmentMenuLabel *environmentMenuLabel() const { return environmentMenuLabel_; }
    QMenu *environmentMenu() const { return environmentMenu_; }
    bool isRefreshingDeployments() const { return isRefreshingDeployments_; }
    static QString currentEnvironmentTitle(const ConnectionInstance &instance);
    void refreshEnvironmentMenu();
    QCoro::Task<> refreshDeployments(std::shared_ptr<ConnectionInstance> instance);
    void openEnvironmentInNewTab(std::shared_ptr<ConnectionInstance> instance, DatabaseHandle database);

    void windowWillClose(Window *window) override;
    void windowDidBecomeMain(Window *window) override;
    void windowDidResize(Window *window) override;

private:
    void configureWindow();
    void makeToolbar();
    void updateEnvironmentItemVisibility();
    QWidget *makeSidebarToggleItem();
    QWidget *makeEnvironmentItem();
    void populateEnvironmentMenu();
    void setupConnectionObservation();
    void setupSwitchDatabaseShortcutMonitor(Window *window);
    bool isTextInputFirstResponder() const;
    void activateNextTab(Window *closing);

    const TabType tabType_;
    std::weak_ptr<ConnectionInstance> connectionInstance_;
    bool shouldTeardownConnectionOnClose_ = true;
    QPointer<QWidget> environmentToolbarItem_;
    QPointer<EnvironmentMenuLabel> environmentMenuLabel_;
    QPointer<QMenu> environmentMenu_;
    bool isRefreshingDeployments_ = false;
    std::unique_ptr<KeyDownMonitor> switchDatabaseShortcutMonitor_;
    QPointer<Window> window_;
    QPointer<QMessageBox> closeQuestion_;
    QPointer<MainContentViewController> content_;
    QPointer<QWidget> toolbar_;
    std::vector<NotificationCenter::Token> connectionObservers_;
};

} // namespace vorn
