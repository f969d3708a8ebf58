/*
 * Builds the program's long-lived services, launches it, routes callbacks and commands, and takes
 * it down again. The constructor makes the store, then the connection service that reads it, and
 * fills in each outside piece the options leave empty; applicationDidFinishLaunching then uses
 * those pieces step by step and shows the first window. Menu items and window keys come back here
 * through current() and the shortcut monitor. Quitting runs through terminate, which may ask
 * first, and finishTermination, while the destructor releases windows before the store.
 */
#include "Core/AppDelegate.h"

#include "BuildConfiguration.h"
#include "Concurrency/TaskHandle.h"
#include "Core/KeyDownMonitor.h"
#include "Core/UncommittedEditsQuestion.h"
#include "Core/Windows/MenuBarController.h"
#include "Core/Windows/WindowController.h"
#include "Core/Windows/WindowTabGroup.h"
#include "Models/ConnectionInstance.h"
#include "Models/StoreSchema.h"
#include "Platform/AnalyticsClient.h"
#include "Platform/CrashReporter.h"
#include "Platform/ModelContainer.h"
#include "Platform/NotificationCenter.h"
#include "Services/AnalyticsService.h"
#include "Services/ConnectionService.h"
#include "Services/UpdaterManager.h"
#include "Services/WorkOSAuthService.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/StoredValues.h"
#include "Services/TableDataController.h"
#include "Shared/Alert.h"
#include "Views/Settings/SettingsWindowController.h"
#include "Views/Windows/AboutWindowController.h"

#include <QApplication>
#include <QIcon>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vorn {

namespace {
AppDelegate *currentDelegate = nullptr;
} // namespace

AppDelegate::AppDelegate() : AppDelegate(Options()) {}

AppDelegate::AppDelegate(Options options) : options_(std::move(options))
{
    // The store comes before everything else; a failure stops here, with nothing made.
    sharedModelContainer_ = StoreSchema::makeContainer(options_.storePath);
    connectionService_ = std::make_unique<ConnectionService>(ConnectionService::Dependencies{
        .instance = {.modelContainer = sharedModelContainer_.get()}, .windowShell = &WindowController::shell()});
    ConnectionService::setShared(connectionService_.get());
    WindowController::setModelContainer(sharedModelContainer_.get());
    if (!options_.applyAppearance)
        options_.applyAppearance = &AppDelegate::applyApplicationAppearance;
    // The connections use this delegate as context, so Qt drops them when it is destroyed. With no
    // updater controller nothing is connected.
    if (!options_.startUpdater) {
        options_.startUpdater = [this] {
            auto *updater = UpdaterManager::shared().updaterController();
            if (!updater)
                return;
            connect(updater, &Updater::updateReady, this, &AppDelegate::offerUpdate);
            connect(updater, &Updater::updateNotFound, this, [this] {
                // The flag is read and cleared in one step, so one request from the menu gives at
                // most one message, and a check nobody asked for ends without a dialog.
                if (std::exchange(userAskedForUpdate_, false))
                    QMessageBox::information(nullptr, QStringLiteral("Check for Updates"),
                                             QStringLiteral("Vorn is up to date."));
            });
            connect(updater, &Updater::updateCheckFailed, this, [this](const QString &message) {
                qCWarning(lcUpdater).noquote() << message;
                if (std::exchange(userAskedForUpdate_, false))
                    QMessageBox::warning(nullptr, QStringLiteral("Check for Updates"), message);
            });
        };
    }
    if (!options_.analyticsClient)
        options_.analyticsClient = &AnalyticsClient::shared();
    if (!options_.setupSuperProperties)
        options_.setupSuperProperties = [] { AnalyticsService::shared()->setupSuperPropertiesIfNeeded(); };
    if (!options_.crashReporter)
        options_.crashReporter = &CrashReporter::shared();
    // This default captures the delegate because it fills menuBarController_; a replacement leaves
    // that pointer null.
    if (!options_.makeMenuBarController)
        options_.makeMenuBarController = [this] {
            menuBarController_ = std::make_unique<MenuBarController>(
                *sharedModelContainer_, MenuBarController::Dependencies{.terminate = [this] { terminate(); }});
        };
    if (!options_.quitApplication)
        options_.quitApplication = [] { QCoreApplication::quit(); };
    // Set last, so a constructor that throws on the store never leaves current() pointing at a
    // half-made object.
    currentDelegate = this;
}

AppDelegate::~AppDelegate()
{
    // The shortcut monitor and focus observer go first, so closing the windows below cannot call
    // back into them.
    applicationWillTerminate();
    menuBarController_.reset();
    // Windows still open go before the store they read.
    for (auto *group : WindowTabGroup::groups())
        group->closeAll();
    // Objects handed to deleteLater are normally destroyed by the event loop, which may no longer
    // run here. Sending the pending deletions now destroys them while the store still exists, as
    // the members are released only after this body.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowController::windowControllers().clear();
    WindowController::windowTabManagers().clear();
    // The shared pointer is cleared only if it still names this delegate's service, so one
    // installed since then stays in place.
    if (ConnectionService::shared() == connectionService_.get())
        ConnectionService::setShared(nullptr);
    WindowController::setModelContainer(nullptr);
    if (currentDelegate == this)
        currentDelegate = nullptr;
}

AppDelegate *AppDelegate::current()
{
    return currentDelegate;
}

void AppDelegate::step(const char *name)
{
    if (options_.onLaunchStep)
        options_.onLaunchStep(QString::fromLatin1(name));
}

std::optional<bool> AppDelegate::userPreferredAppearance()
{
    // A setting that yields no integer counts as 0, which follows the desktop.
    return appearance(storedInteger(QSettings().value(QStringLiteral("appearance"))).value_or(0));
}

std::optional<bool> AppDelegate::appearance(int stored)
{
    if (stored == 1)
        return false;
    if (stored == 2)
        return true;
    return std::nullopt;
}

void AppDelegate::applyApplicationAppearance(std::optional<bool> dark)
{
    Palette::shared().setApplicationAppearance(dark);
    Palette::applyToApplication();
}

void AppDelegate::applicationDidFinishLaunching()
{
    step("icon");
    QApplication::setWindowIcon(applicationIcon());

    step("appearance");
    options_.applyAppearance(userPreferredAppearance());

    step("updater");
    options_.startUpdater();

    QSettings settings;
    // Comparing the optional with false is true only for a stored false, so a missing setting
    // leaves analytics on. The crash reporting test below works the same way: with nothing stored,
    // "!= false" holds and reporting starts.
    const bool optOut = storedBool(settings.value(QStringLiteral("sendAnalytics"))) == false;
    step(optOut ? "analytics opted out" : "analytics");
    options_.analyticsClient->setup({.projectKey = QString::fromUtf8(BuildConfiguration::analyticsProjectKey),
                                     .host = QString::fromUtf8(BuildConfiguration::analyticsHost),
                                     .optOut = optOut});
    // Put off until control returns to the event loop, so launching does not wait for it and its
    // step name normally arrives after those of the steps below.
    QTimer::singleShot(0, this, [this] {
        step("super properties");
        options_.setupSuperProperties();
    });

    if (storedBool(settings.value(QStringLiteral("reportCrashes"))) != false) {
        step("crash reporting");
        options_.crashReporter->start({.dsn = QString::fromUtf8(BuildConfiguration::crashReportingDSN),
                                       .sendDefaultPersonalInformation = false,
                                       .reportUncaughtExceptions = true,
                                       .debug = false});
    }

    step("menu");
    // The builder is set before the first window is shown further down, so that window's group can
    // get its menu bar from it.
    WindowTabGroup::setMenuBuilder(&AppDelegate::buildMenuBar);
    // Alerts from everywhere answer Escape and Return and hand the keyboard back after.
    watchAlerts();

    step("window shortcuts");
    // Returning false lets the key travel on to its target, and true consumes it.
    windowShortcutMonitor_ = std::make_unique<KeyDownMonitor>(
        [this](const QKeyEvent &event, QObject *target) {
            // A sheet or dialog keeps its keys: the window commands wait until it is gone.
            const auto *widget = qobject_cast<QWidget *>(target);
            if (widget && widget->window() && widget->window()->isModal())
                return false;
            return handleWindowShortcut(event);
        });

    step("key window observer");
    keyWindowObserver_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        // The key window is read one event-loop turn later, once the focus change has settled.
        // When there is none, as when another program takes the focus, the last value stays, and
        // bringAppToFront relies on that.
        QTimer::singleShot(0, this, [this] {
            if (auto *window = WindowTabGroup::keyWindow())
                lastUserActiveWindow_ = window;
        });
    });

    step("appearance observer");
    // Standard widgets follow every change of the effective appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [](const NotificationCenter::Notification &) { Palette::applyToApplication(); });
    step("menu bar controller");
    options_.makeMenuBarController();

    step("account");
    // From here on the account service hears the browser's sign-in callbacks (workOSAuthCallback)
    // and shows its sign-in page in the desktop's browser. Display-less platforms (offscreen)
    // open no URLs: the service's own xdg-open serves there.
    WorkOSAuthService &account = WorkOSAuthService::shared();
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal")
        account.setBrowserOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });

    step("first window");
    auto first = std::make_shared<WindowController>(TabType::home(), nullptr);
    first->showWindow();
    lastUserActiveWindow_ = first->loadedWindow();
}

void AppDelegate::applicationWillTerminate()
{
    // Called by the destructor as well, so it must bear a second run: resetting an empty pointer
    // does nothing, and the cleared connection skips the disconnect.
    windowShortcutMonitor_.reset();
    if (keyWindowObserver_)
        disconnect(keyWindowObserver_);
    keyWindowObserver_ = {};
}

QIcon AppDelegate::applicationIcon()
{
    return QIcon(QStringLiteral(":/app/vorn.svg"));
}

bool AppDelegate::handleWindowShortcut(const QKeyEvent &event)
{
    // The nine select commands must be consecutive in KeyCommand, since each is reached by adding
    // n to the first. The index passed on starts at zero, so the key for window 3 calls
    // activateWindow(2).
    for (int n = 0; n < 9; ++n) {
        if (Keymap::matches(&event, KeyCommand(int(KeyCommand::selectWindow1) + n)))
            return WindowController::activateWindow(n);
    }
    if (Keymap::matches(&event, KeyCommand::nextWindow))
        return WindowController::activateAdjacentWindow(1);
    if (Keymap::matches(&event, KeyCommand::previousWindow))
        return WindowController::activateAdjacentWindow(-1);
    if (Keymap::matches(&event, KeyCommand::newConnection)) {
        WindowController::showNewConnection();
        return true;
    }
    if (Keymap::matches(&event, KeyCommand::toggleFullScreen)) {
        auto *window = WindowTabGroup::keyWindow();
        if (!window || !window->group())
            return false;
        // The exclusive or flips the full-screen bit alone, so a maximized group keeps its
        // maximized bit and returns to that state on the next toggle.
        window->group()->setWindowState(window->group()->windowState() ^ Qt::WindowFullScreen);
        return true;
    }
    return false;
}

void AppDelegate::openURLs(const QStringList &urls)
{
    bringAppToFront();
    for (const QString &url : urls)
        handleURLCallback(url);
}

void AppDelegate::bringAppToFront()
{
    // The choice falls from the key window to the last one the user was in, if still visible, and
    // then to the frontmost visible window. With none visible nothing is raised. The QPointer
    // turns null when its window is destroyed, so a closed window is not picked.
    TabGroupPage *chosen = WindowTabGroup::keyWindow();
    if (!chosen && lastUserActiveWindow_ && lastUserActiveWindow_->isWindowVisible())
        chosen = lastUserActiveWindow_;
    if (!chosen) {
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (window->isWindowVisible()) {
                chosen = window;
                break;
            }
        }
    }
    if (chosen)
        chosen->makeKeyAndOrderFront();
}

// Reads "code" and "state" from the query and posts them as a notification; the host decides which
// one. The first item of each name wins, so "code=a&code=b&state=s" posts code "a" and state "s".
// A URL that does not parse strictly, has no query or carries no code is dropped without a
// message.
void AppDelegate::handleURLCallback(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return;
    // Items are read by hand: "code=" has an empty value, a bare "code" has none.
    std::optional<QString> code;
    std::optional<QString> state;
    bool sawItem = false;
    // The query stays encoded until it has been split, so an escaped "&" or "=" inside a value
    // does not cut it: "code=a%26b" is one item with the value "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(QLatin1Char('&'))) {
        if (item.isEmpty())
            continue;
        sawItem = true;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (equals < 0) {
            if (name == u"code" && !code)
                return; // the first "code" item has no value
            // Any other item without "=" is passed over, including a bare "code" that follows one
            // with a value.
            continue;
        }
        const QString value = QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
        if (name == u"code" && !code)
            code = value;
        else if (name == u"state" && !state)
            state = value;
    }
    if (!sawItem || !code)
        return;
    // An empty code from "code=" is still posted, and state is left out of the map when the URL
    // had none, so a listener can tell a missing state from an empty one.
    QVariantMap userInfo{{QStringLiteral("code"), *code}};
    if (state)
        userInfo.insert(QStringLiteral("state"), *state);
    const QStringView name =
        url.host() == u"auth" ? NotificationNames::workOSAuthCallback : NotificationNames::convexOAuthCallback;
    NotificationCenter::shared().post(name, nullptr, userInfo);
}

void AppDelegate::toggleSidebar()
{
    if (auto *controller = WindowController::getController(WindowTabGroup::keyWindow()))
        controller->toggleSidebarNatively();
}

void AppDelegate::toggleRightSidebar()
{
    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
}

void AppDelegate::showAboutPanel()
{
    auto *about = new AboutWindowController;
    about->showCentered();
}

void AppDelegate::showSettings()
{
    SettingsWindowController::shared().show();
}

void AppDelegate::checkForUpdates()
{
    QTimer::singleShot(0, this, [this] {
        // The flag is raised before the check starts, so a result that arrives at once already
        // finds it set and is shown to the user.
        userAskedForUpdate_ = true;
        UpdaterManager::shared().checkForUpdates();
    });
}

void AppDelegate::quit()
{
    terminate();
}

// Stops at the first edit found. Table tabs are asked through their data controllers, where null
// entries are skipped, and collection tabs through their edited documents.
bool AppDelegate::hasUncommittedEdits() const
{
    for (const auto &instance : connectionService_->connectionInstances()) {
        for (const auto &[id, controller] : instance->tableDataControllers()) {
            if (controller && vorn::hasUncommittedEdits(*controller))
                return true;
        }
        if (!editedDocumentsOf(*instance).empty())
            return true;
    }
    return false;
}

bool AppDelegate::hasUnsavedFunctions() const
{
    const auto &instances = connectionService_->connectionInstances();
    return std::any_of(instances.begin(), instances.end(),
                       [](const auto &instance) { return instance && vorn::hasUnsavedFunctions(*instance); });
}

// Returns the open question, or null when nothing would be lost and quitting has already begun.
// The question does not block: the answer arrives in the callback, so a caller must not take a
// return from here as the end of the program.
QMessageBox *AppDelegate::terminate()
{
    // A second Ctrl+Q while the question is up only brings it forward.
    if (terminationAlert_ && terminationAlert_->isVisible()) {
        terminationAlert_->activateWindow();
        return terminationAlert_;
    }
    // A cell still being typed in counts as an edit.
    endCellEditing();
    // The store may take what it refused before; what it still refuses would be lost.
    sharedModelContainer_->retryFailedSaves();
    // Read only after the retry above, so a failure the retry has cured raises no question.
    const std::optional<QString> storeFailure = sharedModelContainer_->unsavedChangesFailure();
    // Both checks come after cell editing has ended, because text still in an open editor would
    // not be counted before that.
    const bool functionsUnsaved = hasUnsavedFunctions();
    const bool tablesEdited = hasUncommittedEdits();
    if (!storeFailure && !functionsUnsaved && !tablesEdited) {
        finishTermination();
        return nullptr;
    }
    QWidget *parent = nullptr;
    if (auto *window = WindowTabGroup::keyWindow())
        parent = window->group();
    const auto question = UnsavedWorkQuestion::about(QStringLiteral("Quit"), QStringLiteral("if you quit"), QStringLiteral("Quit"));
    QString title = functionsUnsaved ? question.unsavedTitle : question.title;
    QString message = functionsUnsaved ? question.unsavedMessage : question.message;
    // A store failure outranks the other wording: it replaces title and message, and the message
    // is told whether tables and functions are affected too.
    if (storeFailure) {
        title = question.unsavedTitle;
        message = question.notSavedMessage(*storeFailure, tablesEdited, functionsUnsaved);
    }
    // The question may outlive the delegate, so the callback holds a guarded pointer and does
    // nothing once it is null.
    QPointer<AppDelegate> self(this);
    auto *alert = askAboutUncommittedEdits(parent, title, message, question.proceed, false,
                                           [self](UncommittedEditsAnswer answer) {
        // Closing starts in a later event-loop turn, so the alert's own handler returns before its
        // parent window is closed. Any other answer leaves everything open.
        if (self && answer == UncommittedEditsAnswer::proceed)
            QTimer::singleShot(0, self, &AppDelegate::finishTermination);
    });
    terminationAlert_ = alert;
    return alert;
}

// Every group is closed before the event loop is told to end. No question is asked here, so
// callers must have settled unsaved work first.
void AppDelegate::finishTermination()
{
    for (auto *group : WindowTabGroup::groups())
        group->closeAll();
    options_.quitApplication();
}

void AppDelegate::offerUpdate(const UpdateOffer &offer)
{
    // The offer itself answers a request from the menu, so the flag is cleared; otherwise a later
    // silent check could report its result as if the user had asked.
    userAskedForUpdate_ = false;
    // The short version is preferred for display, with the full version standing in when it is
    // empty.
    const QString version = offer.item.shortVersionString.isEmpty() ? offer.item.version : offer.item.shortVersionString;
    WindowTabGroup *parent = nullptr;
    if (auto *window = WindowTabGroup::keyWindow())
        parent = window->group();
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("Update Available"),
        QStringLiteral("Vorn %1 is available and its signature has been checked. Open the update now?").arg(version));
    if (answer == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(offer.packagePath));
}

void AppDelegate::buildMenuBar(WindowTabGroup *group)
{
    // Each item calls the delegate of the running application, if there still is one.
    const auto addAction = [group](QMenu *menu, const QString &title, void (AppDelegate::*action)()) {
        // The group is the context object, so the connection ends with it. The delegate is looked
        // up on each click instead of being captured, which lets a menu outlive the delegate it
        // was built under.
        return menu->addAction(title, group, [action] {
            if (auto *delegate = AppDelegate::current())
                (delegate->*action)();
        });
    };
    auto *bar = group->menuBar();
    auto *application = bar->addMenu(QStringLiteral("Vorn"));
    addAction(application, QStringLiteral("About Vorn"), &AppDelegate::showAboutPanel);
    addAction(application, QStringLiteral("Check for Updates…"), &AppDelegate::checkForUpdates);
    application->addSeparator();
    addAction(application, QStringLiteral("Settings…"), &AppDelegate::showSettings)
        ->setShortcut(Keymap::sequence(KeyCommand::showSettings));
    application->addSeparator();
    addAction(application, QStringLiteral("Quit Vorn"), &AppDelegate::quit)->setShortcut(Keymap::sequence(KeyCommand::quit));
    auto *view = bar->addMenu(QStringLiteral("View"));
    addAction(view, QStringLiteral("Toggle Sidebar"), &AppDelegate::toggleSidebar)
        ->setShortcut(Keymap::sequence(KeyCommand::toggleSidebar));
    addAction(view, QStringLiteral("Toggle Row Details"), &AppDelegate::toggleRightSidebar)
        ->setShortcut(Keymap::sequence(KeyCommand::toggleRowDetails));
}

} // namespace vorn
