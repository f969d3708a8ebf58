#pragma once

#include "Core/Windows/TabGroupPage.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QKeyEvent;
class QMessageBox;

namespace vorn {

class AnalyticsClient;
class ConnectionService;
class CrashReporter;
class KeyDownMonitor;
class MenuBarController;
class ModelContainer;
class TabGroupPage;
class WindowTabGroup;
struct UpdateOffer;

// The application's delegate: owns the one store and the connection service, runs the launch
// sequence, serves the application menu, routes the URLs the program is handed and removes its
// monitors at the end. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // The launch steps' outside pieces; each has the program's own by default.
    struct Options {
        // The store file; ModelContainer::defaultStorePath() when empty.
        QString storePath;
        std::function<void(std::optional<bool> dark)> applyAppearance;
        std::function<void()> startUpdater;
        AnalyticsClient *analyticsClient = nullptr;
        std::function<void()> setupSuperProperties;
        CrashReporter *crashReporter = nullptr;
        // Makes the status-bar menu; by default the delegate's own MenuBarController.
        std::function<void()> makeMenuBarController;
        // Called at each launch step with its name, in order (for diagnostics and tests).
        std::function<void(const QString &step)> onLaunchStep;
        // Ends the event loop once quitting has closed the windows; QCoreApplication::quit by default.
        std::function<void()> quitApplication;
    };

    // Creates the store first; throws StoreError ("Could not create ModelContainer: ...")
    // when it cannot, before anything else exists.
    AppDelegate();
    explicit AppDelegate(Options options);
    ~AppDelegate() override;

    // The delegate of the running application; null before one exists.
    static AppDelegate *current();

    ModelContainer &sharedModelContainer() const { return *sharedModelContainer_; }
    ConnectionService &connectionService() const { return *connectionService_; }
    // The status-bar menu, from launch on; null before, or when the options made another.
    MenuBarController *menuBarController() const { return menuBarController_.get(); }

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // URLs handed to the program: brings it forward, then handles each in order.
    void openURLs(const QStringList &urls);

    // Light (false), dark (true), or none to follow the desktop, from "appearance".
    static std::optional<bool> userPreferredAppearance();
    // The same for one stored "appearance" integer: 1 light, 2 dark, anything else none.
    static std::optional<bool> appearance(int stored);
    // Gives the application its own appearance (none: the desktop's) and the widgets the
    // palette of the appearance then in effect.
    static void applyApplicationAppearance(std::optional<bool> dark);
    // The keys of every window: Ctrl+Alt with 1 to 9 focuses that managed window, the next and
    // previous window keys walk the windows, New Connection presents the home window's sheet and
    // the full-screen key toggles the key window's group; false passes the key on.
    bool handleWindowShortcut(const QKeyEvent &event);
    // Vorn's own mark, drawn for it; launching makes it every window's icon.
    static QIcon applicationIcon();
    void handleURLCallback(const QString &url);
    void bringAppToFront();
    TabGroupPage *lastUserActiveWindow() const { return lastUserActiveWindow_; }

    // Menu actions.
    void toggleSidebar();
    void toggleRightSidebar();
    void quit();
    void showAboutPanel();
    // Brings the one settings window forward.
    void showSettings();
    void checkForUpdates();
    // Quit: when table tabs hold edits nobody committed, collection tabs documents open with
    // changed text, function tabs unsaved text, or the store still refuses changes once asked to
    // save them again, asks first (the alert is returned); then closes every window and ends the
    // program.
    QMessageBox *terminate();
    // Whether any open table tab has row or structure edits that are not committed, or any
    // collection tab a document open for editing with changed text.
    bool hasUncommittedEdits() const;
    // Whether any function editor tab holds text that is not saved.
    bool hasUnsavedFunctions() const;
    // The menu bar every group gets.
    static void buildMenuBar(WindowTabGroup *group);

private:
    void step(const char *name);
    void finishTermination();
    void offerUpdate(const UpdateOffer &offer);

    Options options_;
    std::unique_ptr<ModelContainer> sharedModelContainer_;
    std::unique_ptr<ConnectionService> connectionService_;
    // Holds a context on the store, so it goes before the store.
    std::unique_ptr<MenuBarController> menuBarController_;
    std::unique_ptr<KeyDownMonitor> windowShortcutMonitor_;
    QMetaObject::Connection keyWindowObserver_;
    QPointer<TabGroupPage> lastUserActiveWindow_;
    bool userAskedForUpdate_ = false;
    QPointer<QMessageBox> terminationAlert_;
};

} // namespace vorn
