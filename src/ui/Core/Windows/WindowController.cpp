/*
 * Makes the application's windows, finds and activates them again, and takes them down. newWindow
 * and newTab make a controller whose page comes into being on the first call of window();
 * configureWindow then fills the page and enters the controller in a static map keyed by page,
 * which holds the owning reference. Lookups by tab type, index or step walk lists of pages and ask
 * that map for the controller. A close runs from TabGroupPage::performClose into windowWillClose,
 * which has to drop map entries, observers and callbacks while the page is still in its group.
 * Frames are kept in QSettings under one key that the windows share.
 */
#include "Core/Windows/WindowController.h"

#include "Concurrency/TaskHandle.h"
#include "Core/KeyDownMonitor.h"
#include "Core/UncommittedEditsQuestion.h"
#include "Core/Windows/MainContentViewController.h"
#include "Core/Windows/SidebarToggleButtonView.h"
#include "Core/Windows/WindowTabGroup.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Models/Notebook.h"
#include "Platform/FetchDescriptor.h"
#include "Platform/ModelContext.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/TableDataController.h"
#include "Services/TabManager.h"
#include "Services/WindowShell.h"
#include "Views/Home/HomeView.h"
#include "Shared/Keymap.h"
#include "Shared/ToolbarItemIdentifier.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Borrowed, not owned. It has to be set through setModelContainer before the first window is made,
// because configureWindow returns at once without it, before content and registration.
ModelContainer *sharedModelContainer = nullptr;

const QString savedFrameKey = QStringLiteral("VornMainWindow");
const QString legacyFrameKey = QStringLiteral("VornWindowFrame");

// "x y w h", as the frame is saved.
std::optional<QRect> parseSavedFrame(const QVariant &value)
{
    // Runs of spaces count as one separator. An absent setting reads as an empty string, which
    // gives zero parts and so no frame.
    const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // The position may be negative, as on a screen left of the primary one, but an empty or
    // negative size rejects the whole frame.
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// The rectangle-string form of an older build: "{{x, y}, {w, h}}".
std::optional<QRect> parseLegacyFrame(const QVariant &value)
{
    // Static, so the pattern is built once. Only the two position numbers may carry a minus sign.
    static const QRegularExpression shape(QStringLiteral(
        R"(^\s*\{\s*\{\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\}\s*,\s*\{\s*([0-9.]+)\s*,\s*([0-9.]+)\s*\}\s*\}\s*$)"));
    const auto match = shape.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern's digit groups also let through text such as "1.2.3", so each conversion reports
    // for itself whether it got a number.
    bool ok[4];
    const double x = match.captured(1).toDouble(&ok[0]);
    const double y = match.captured(2).toDouble(&ok[1]);
    const double w = match.captured(3).toDouble(&ok[2]);
    const double h = match.captured(4).toDouble(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || w <= 0 || h <= 0)
        return std::nullopt;
    // "{{10.4, 20.6}, {1200, 800}}" becomes x 10, y 21, width 1200, height 800.
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

// The inverse of parseSavedFrame, so both must keep the same order of numbers: a frame at 10, 20
// sized 1200 by 800 is written as "10 20 1200 800".
QString frameText(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// A frame that no screen shows any of is moved onto the primary screen.
QRect onSomeScreen(QRect frame)
{
    // Any overlap with a screen's available area, however small, leaves the frame where it is.
    // Otherwise the centre moves and the size stays, so a frame larger than the primary screen
    // still reaches past its edges.
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->availableGeometry().intersects(frame))
            return frame;
    }
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        frame.moveCenter(primary->availableGeometry().center());
    return frame;
}

// A handle on one window for users of WindowShell. Both pointers are weak: a handle kept after its
// window has closed ignores the calls and reports the home type once the controller is gone.
class RegistryWindow final : public WindowShell::Window {
public:
    RegistryWindow(WindowController *controller, TabGroupPage *window)
        : controller_(controller), window_(window)
    {
    }
    TabType tabType() const override { return controller_ ? controller_->tabType() : TabType::home(); }
    void setShouldTeardownConnectionOnClose(bool teardown) override
    {
        if (controller_)
            controller_->setShouldTeardownConnectionOnClose(teardown);
    }
    void setTitle(const QString &title) override
    {
        if (window_)
            window_->setTitle(title);
    }
    void close() override
    {
        if (window_)
            window_->performClose();
    }

private:
    QPointer<WindowController> controller_;
    QPointer<TabGroupPage> window_;
};

// Lists the managed windows front to back, with new handles on every call; pages that have no
// registered controller are left out.
class RegistryShell final : public WindowShell {
public:
    std::vector<std::shared_ptr<Window>> controlledWindows() const override
    {
        std::vector<std::shared_ptr<Window>> list;
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (auto *controller = WindowController::getController(window))
                list.push_back(std::make_shared<RegistryWindow>(controller, window));
        }
        return list;
    }
};

// Accepts null, and does nothing for a page that lies in no group.
void activateApplication(TabGroupPage *window)
{
    if (auto *group = window ? window->group() : nullptr)
        group->activateWindow();
}

} // namespace

// Makes no page yet; that waits for the first call of window().
WindowController::WindowController(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance)
    : tabType_(tabType), connectionInstance_(connectionInstance)
{
}

WindowController::~WindowController() = default;

// The map's shared pointers are what keeps a controller alive after newWindow or newTab returns.
// The keys are plain pointers that own nothing, so an entry has to be taken out through unregister
// before its page is destroyed.
std::map<WindowController::Window *, std::shared_ptr<WindowController>> &WindowController::windowControllers()
{
    static std::map<Window *, std::shared_ptr<WindowController>> map;
    return map;
}

std::map<WindowController::Window *, std::shared_ptr<TabManager>> &WindowController::windowTabManagers()
{
    static std::map<Window *, std::shared_ptr<TabManager>> map;
    return map;
}

WindowShell &WindowController::shell()
{
    static RegistryShell registryShell;
    return registryShell;
}

void WindowController::setModelContainer(ModelContainer *container)
{
    sharedModelContainer = container;
}

// --- static operations ---

WindowController *WindowController::newWindow(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance)
{
    // make_shared is required here: configureWindow gets the owning pointer for the registry from
    // weak_from_this, which is empty for an object that no shared pointer owns.
    auto controller = std::make_shared<WindowController>(tabType, std::move(connectionInstance));
    controller->showWindow();
    // The registry holds it from configuration on.
    return controller.get();
}

WindowController *WindowController::newTab(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance)
{
    // The host is the key window if it is visible, else the first visible one from the front.
    // Visible means the current page of a visible group, so a page behind another tab is not
    // chosen, and a host has a group.
    Window *host = nullptr;
    for (auto *window : WindowTabGroup::frontToBackWindows()) {
        if (window->isWindowVisible() && window->isKeyWindow()) {
            host = window;
            break;
        }
    }
    if (!host) {
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (window->isWindowVisible()) {
                host = window;
                break;
            }
        }
    }
    if (!host)
        return newWindow(tabType, std::move(connectionInstance));

    auto controller = std::make_shared<WindowController>(tabType, std::move(connectionInstance));
    if (Window *window = controller->window()) {
        // The host's frame replaces the one the window restored for itself.
        window->setFrame(host->group()->geometry());
        // The page has to join the host's group before it is brought forward, since
        // makeKeyAndOrderFront gives a page without a group a new group of its own.
        host->group()->insertWindow(window, host);
        window->makeKeyAndOrderFront();
        activateApplication(window);
    }
    return controller.get();
}

WindowController *WindowController::showHome()
{
    // An open home window is reused, the front-most first; a new one is made only when none is
    // found.
    for (auto *window : WindowTabGroup::frontToBackWindows()) {
        auto *controller = getController(window);
        if (controller && controller->tabType() == TabType::home()) {
            window->makeKeyAndOrderFront();
            activateApplication(window);
            return controller;
        }
    }
    return newWindow(TabType::home());
}

void WindowController::switchToTab(const TabType &tabType)
{
    for (auto *window : WindowTabGroup::frontToBackWindows()) {
        auto *controller = getController(window);
        if (controller && controller->tabType() == tabType) {
            window->makeKeyAndOrderFront();
            activateApplication(window);
            return;
        }
    }
    // Reached when no open window shows this tab type, so the window has to be made.
    switch (tabType.kind()) {
    case TabType::Kind::notebook:
        newTab(tabType);
        break;
    case TabType::Kind::home:
        showHome();
        break;
    case TabType::Kind::connection:
        // A connection opens only if the service has an instance for its id; otherwise the call
        // has no effect.
        if (auto *service = ConnectionService::shared()) {
            if (auto instance = service->getInstance(tabType.id()))
                newTab(tabType, instance);
        }
        break;
    }
}

void WindowController::closeNotebookWindow(const QUuid &id)
{
    for (auto *window : WindowTabGroup::frontToBackWindows()) {
        auto *controller = getController(window);
        if (controller && controller->tabType() == TabType::notebook(id)) {
            // One call closes one window, the front-most that shows the notebook. performClose
            // does not consult askBeforeClosing, so no question comes up on this path.
            window->performClose();
            return;
        }
    }
}

WindowController *WindowController::getController(const Window *window)
{
    // The cast is needed because the map's keys are non-const pointers; the window itself is not
    // touched. A null or unknown window gives null.
    const auto found = windowControllers().find(const_cast<Window *>(window));
    return found == windowControllers().end() ? nullptr : found->second.get();
}

TabManager *WindowController::getTabManager(const Window *window)
{
    const auto found = windowTabManagers().find(const_cast<Window *>(window));
    return found == windowTabManagers().end() ? nullptr : found->second.get();
}

void WindowController::registerController(std::shared_ptr<WindowController> controller, Window *window)
{
    // A second registration for the same window replaces the first, unlike registerTabManager,
    // which keeps the manager already there.
    windowControllers()[window] = std::move(controller);
}

void WindowController::registerTabManager(std::shared_ptr<TabManager> manager, Window *window)
{
    // try_emplace leaves an existing entry alone, so the first manager registered for a window
    // stays until unregister.
    windowTabManagers().try_emplace(window, std::move(manager));
}

void WindowController::unregister(Window *window)
{
    // The owning pointer moves into the timer's lambda before the entry is erased: lookups stop
    // finding the controller at once, while the object itself lasts at least until the event loop
    // runs again.
    const auto found = windowControllers().find(window);
    if (found != windowControllers().end()) {
        // The controller may be the one unregistering: it goes once the current event is done.
        QTimer::singleShot(0, qApp, [released = std::move(found->second)] {});
        windowControllers().erase(found);
    }
    // The manager's entry is dropped without delay, which is why windowWillClose closes the tabs
    // before it unregisters.
    windowTabManagers().erase(window);
}

QList<WindowController::Window *> WindowController::orderedManagedWindows()
{
    QList<Window *> ordered;
    for (auto *window : WindowTabGroup::frontToBackWindows()) {
        if (getController(window))
            ordered.push_back(window);
    }
    // Managed windows absent from the front-to-back list come after it. The map is ordered by
    // pointer value, which says nothing of age, so they are sorted by window number, the oldest
    // first.
    QList<Window *> rest;
    for (const auto &[window, controller] : windowControllers()) {
        if (!ordered.contains(window))
            rest.push_back(window);
    }
    std::sort(rest.begin(), rest.end(), [](Window *a, Window *b) {
        if (a->windowNumber() != b->windowNumber())
            return a->windowNumber() < b->windowNumber();
        return QString::localeAwareCompare(a->title(), b->title()) < 0;
    });
    return ordered + rest;
}

bool WindowController::activateWindow(int index)
{
    // Index 0 is the first entry of orderedManagedWindows; an index outside the list activates
    // nothing and returns false.
    const auto windows = orderedManagedWindows();
    if (index < 0 || index >= windows.size())
        return false;
    Window *window = windows[index];
    window->makeKeyAndOrderFront();
    activateApplication(window);
    return true;
}

bool WindowController::activateAdjacentWindow(int step)
{
    QList<Window *> windows;
    // Stepping follows the order of allWindows, not the front-to-back order that activateWindow
    // counts in.
    for (auto *window : WindowTabGroup::allWindows()) {
        if (getController(window))
            windows.push_back(window);
    }
    const auto count = windows.size();
    if (count < 2)
        return false;
    const auto current = windows.indexOf(WindowTabGroup::keyWindow());
    // The remainder is taken twice because C++ keeps the sign of the dividend. With 3 windows,
    // current 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last window; current 2 and step 1
    // wraps to 0. When the key window is not a managed one, the first window is taken.
    Window *window = windows[current < 0 ? 0 : ((current + step) % count + count) % count];
    window->makeKeyAndOrderFront();
    activateApplication(window);
    return true;
}

void WindowController::showNewConnection()
{
    // Home comes forward first, then its view is looked up among the page's children. If there is
    // no HomeView, the window is merely shown.
    WindowController *home = showHome();
    if (!home || !home->loadedWindow())
        return;
    if (auto *view = home->loadedWindow()->findChild<HomeView *>())
        view->presentCreateSheet();
}

std::optional<TabType> WindowController::getCurrentActiveTabType()
{
    // Without a key window the lookup gets null and finds no controller, so the result is empty.
    if (auto *controller = getController(WindowTabGroup::keyWindow()))
        return controller->tabType();
    return std::nullopt;
}

// --- window set-up ---

WindowController::Window *WindowController::window()
{
    if (!window_) {
        // window_ has to be set before the configuration, which reads it and, through makeToolbar,
        // makes it the parent of the strip.
        window_ = new Window;
        configureWindow();
    }
    return window_;
}

void WindowController::showWindow()
{
    if (Window *page = window())
        page->makeKeyAndOrderFront();
}

void WindowController::configureWindow()
{
    Window *page = window_;
    if (!page || !sharedModelContainer)
        return;
    page->setTitle(windowTitle());
    // The frame is only stored on the page here; makeKeyAndOrderFront applies it if the page has
    // to open a group of its own.
    restoreWindowFrame(page);
    page->setDelegate(this);
    // Both callbacks hold a bare pointer to this controller, so windowWillClose sets them back to
    // null before the controller can go.
    page->closeConnectionIfDocumentTabsEmpty = [this] { return closeConnectionIfDocumentTabsEmpty(); };
    page->askBeforeClosing = [this] { return askBeforeClosing(); };

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new MainContentViewController(tabType_, connectionInstance(), sharedModelContainer, page);
    layout->addWidget(content_);
    // Comes after the content because the strip floats over it outside the layout and is raised
    // above the siblings that exist by then.
    makeToolbar();
    // A notebook's window is titled by the notebook, renamed as it is.
    if (auto *notebook = content_->findChild<NotebookViewController *>()) {
        NotebookDataController *data = &notebook->dataController();
        // With the page as context, the connection ends when the page is destroyed.
        connect(data, &NotebookDataController::titleChanged, page, [page, data] { page->setTitle(data->title()); });
    }

    // Controllers are made with make_shared; the registry then owns this one.
    if (auto self = weak_from_this().lock())
        registerController(std::move(self), page);
    setupConnectionObservation();
    setupSwitchDatabaseShortcutMonitor(page);
}


// --- titles and frames ---

QString WindowController::windowTitle() const
{
    switch (tabType_.kind()) {
    case TabType::Kind::home:
        return QStringLiteral("Home");
    case TabType::Kind::connection:
        if (auto instance = connectionInstance())
            return instance->connection()->name();
        return QStringLiteral("Connection");
    case TabType::Kind::notebook:
        return notebookTitle(tabType_.id());
    }
    return QStringLiteral("Home");
}

// Reads the stored title through a context made for this one lookup. No container, no matching
// notebook or a failed fetch all give "Notebook".
QString WindowController::notebookTitle(const QUuid &id) const
{
    if (!sharedModelContainer)
        return QStringLiteral("Notebook");
    try {
        ModelContext context(*sharedModelContainer);
        const auto notebooks = context.fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), id)});
        if (!notebooks.empty())
            return notebooks.front()->title();
    } catch (const std::exception &) {
        // Any failure of the fetch gives the fallback title.
    }
    return QStringLiteral("Notebook");
}

// Grows a frame to at least 800 by 600 with its top left corner fixed: 640 by 900 becomes 800 by
// 900.
QRect WindowController::clampedWindowFrame(const QRect &frame)
{
    return QRect(frame.topLeft(), QSize(std::max(frame.width(), 800), std::max(frame.height(), 600)));
}

void WindowController::restoreWindowFrame(Window *page)
{
    QSettings settings;
    QRect frame;
    if (const auto saved = parseSavedFrame(settings.value(savedFrameKey))) {
        // The size is raised before the screen test because it can change the outcome: a frame at
        // x -700 and 600 wide ends left of 0, but at 800 wide it reaches 99 and touches a screen
        // that starts at 0.
        frame = onSomeScreen(clampedWindowFrame(*saved));
    } else if (const auto legacy = parseLegacyFrame(settings.value(legacyFrameKey))) {
        frame = onSomeScreen(clampedWindowFrame(*legacy));
        // The old key goes once it has been read; the frame is stored under the current key at the
        // end of this method, so the conversion happens once.
        settings.remove(legacyFrameKey);
    } else {
        frame = QRect(0, 0, 1200, 800);
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            frame.moveCenter(primary->availableGeometry().center());
    }
    page->setFrame(frame);
    persistWindowFrame(frame);
}

void WindowController::persistWindowFrame(const QRect &frame)
{
    QSettings().setValue(savedFrameKey, frameText(frame));
}

void WindowController::windowDidResize(Window *page)
{
    // The group's geometry is saved, since the page's own is relative to its parent. The key is
    // shared, so the last group resized sets the frame the next window starts from.
    if (auto *group = page->group())
        persistWindowFrame(group->geometry());
}

void WindowController::windowDidBecomeMain(Window *)
{
    NotificationCenter::shared().post(NotificationNames::tabDidChange);
}

// --- toolbar and commands ---

QStringList WindowController::toolbarIdentifiers() const
{
    // Windows that are not connections get no items, and makeToolbar then hides the strip.
    if (tabType_.kind() != TabType::Kind::connection)
        return {};
    const auto instance = connectionInstance();
    if (instance && instance->connection()->databaseType() == DatabaseType::convex)
        return {ToolbarItemIdentifier::collapseSidebarItem.toString(), ToolbarItemIdentifier::environmentMenuItem.toString()};
    return {ToolbarItemIdentifier::collapseSidebarItem.toString()};
}

void WindowController::makeToolbar()
{
    // The strip atop the window that holds the toolbar items, right of the rail.
    auto *strip = new QWidget(window_);
    strip->setObjectName(QStringLiteral("_VornToolbar"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const QString &identifier : toolbarIdentifiers()) {
        QWidget *item = nullptr;
        if (identifier == ToolbarItemIdentifier::collapseSidebarItem)
            item = makeSidebarToggleItem();
        else if (identifier == ToolbarItemIdentifier::environmentMenuItem)
            item = makeEnvironmentItem();
        if (item) {
            // The identifier doubles as the object name, so an item can be found by it among the
            // page's children.
            item->setObjectName(identifier);
            row->addWidget(item, 0, Qt::AlignVCenter);
        }
    }
    strip->setFixedHeight(50);
    // Has to follow the adding of the items: the strip is in no layout of the page, so its width
    // comes from what it holds at this moment.
    strip->adjustSize();
    strip->move(58, 0);
    strip->setVisible(row->count() > 0);
    strip->raise();
    toolbar_ = strip;
}

QWidget *WindowController::makeSidebarToggleItem()
{
    // Made without a parent; adding it to the row in makeToolbar hands it to the strip.
    auto *button = new SidebarToggleButtonView([this] { toggleSidebarNatively(); });
    button->setAccessibleName(QStringLiteral("Sidebar"));
    return button;
}

void WindowController::toggleSidebarNatively()
{
    if (!window_ || tabType_.kind() == TabType::Kind::notebook)
        return;
    NotificationCenter::shared().post(NotificationNames::toggleLeftSidebar, window_.data());
    // The collapsed state is read a little later, not in the same call, as the split reports it
    // only after its slide. With this controller as context, the timer lapses if the controller
    // goes first.
    QTimer::singleShot(50, this, &WindowController::updateEnvironmentItemVisibility);
}

void WindowController::updateEnvironmentItemVisibility()
{
    if (!content_ || !environmentToolbarItem_)
        return;
    const auto *split = content_->splitViewController();
    if (!split)
        return;
    // The split tells its new state once its slide has ended.
    if (split->isAnimating()) {
        // Looks again every 20 ms until the slide is over, then shows the environment item if the
        // sidebar is open and hides it if it is collapsed.
        QTimer::singleShot(20, this, &WindowController::updateEnvironmentItemVisibility);
        return;
    }
    environmentToolbarItem_->setVisible(!split->isCollapsed());
}

// True tells the page's event filter to swallow the key; false lets Ctrl+W travel on. False is the
// answer for other kinds of window, for a missing instance and while any document tab is open.
bool WindowController::closeConnectionIfDocumentTabsEmpty()
{
    if (tabType_.kind() != TabType::Kind::connection)
        return false;
    const auto instance = connectionInstance();
    if (!instance || !instance->tabs().isEmpty())
        return false;
    const QUuid id = tabType_.id();
    // The removal waits until the key event is done. The lambda carries the id and not this
    // controller, which may be gone by then.
    QTimer::singleShot(0, qApp, [id] {
        if (auto *service = ConnectionService::shared())
            detach([service, id]() -> QCoro::Task<> { co_await service->removeConnectionInstance(id, true); });
    });
    return true;
}

// True means that a question is on screen and the close has to wait for its answer; false means
// there is nothing to lose and the close may go ahead.
bool WindowController::askBeforeClosing()
{
    const auto instance = connectionInstance();
    if (tabType_.kind() != TabType::Kind::connection || !instance || !window_)
        return false;
    auto edited = uncommittedEditsOf(*instance);
    const bool functionsUnsaved = hasUnsavedFunctions(*instance);
    if (edited.empty() && !functionsUnsaved)
        return false;
    // One question at a time: another attempt to close brings the open one forward instead of
    // stacking a second.
    if (closeQuestion_ && closeQuestion_->isVisible()) {
        closeQuestion_->activateWindow();
        return true;
    }
    QPointer<Window> page(window_);
    // The answer may come after the page has gone, hence the weak pointer. performClose does not
    // ask again, so the answer cannot lead back to the question.
    const auto close = [page] {
        if (page)
            page->performClose();
    };
    closeQuestion_ = askBeforeDroppingUnsavedWork(
        page->group(), std::move(edited), functionsUnsaved,
        UnsavedWorkQuestion::about(QStringLiteral("Close"), QStringLiteral("if you close the window"), QStringLiteral("Close")),
        close);
    return true;
}

void WindowController::setupSwitchDatabaseShortcutMonitor(Window *page)
{
    // The previous monitor goes before the next is made, so that two do not handle the same key
    // press.
    switchDatabaseShortcutMonitor_.reset();
    QPointer<WindowController> self(this);
    QPointer<Window> watched(page);
    switchDatabaseShortcutMonitor_ = std::make_unique<KeyDownMonitor>([self, watched](const QKeyEvent &event, QObject *target) {
        if (!self || !watched || !watched->isKeyWindow())
            return false;
        const auto *widget = static_cast<QWidget *>(target);
        // The key counts for this window if its target is the page, something inside it, or the
        // group while this page is current, since the group receives the keys when nothing has
        // focus.
        const bool inWindow = widget == watched || watched->isAncestorOf(widget)
            || (watched->group() == widget && watched->group()->currentWindow() == watched);
        return inWindow && self->handleSwitchDatabaseShortcut(event);
    });
}

// True consumes the key press, false leaves it to whoever handles it next. The switch-database key
// is left alone outside connection windows, while an SQL editor tab is selected and while a text
// input has focus; the home key has no such exceptions.
bool WindowController::handleSwitchDatabaseShortcut(const QKeyEvent &event)
{
    if (Keymap::matches(&event, KeyCommand::switchDatabase)) {
        if (tabType_.kind() != TabType::Kind::connection)
            return false;
        if (const auto instance = connectionInstance()) {
            const auto &selected = instance->selectedTab();
            if (selected && selected->type() == DatabaseTab::TabType::sqlEditor)
                return false;
        }
        if (isTextInputFirstResponder())
            return false;
        NotificationCenter::shared().post(NotificationNames::switchDatabaseShortcut, window_.data());
        return true;
    }
    if (Keymap::matches(&event, KeyCommand::goHome)) {
        switchToTab(TabType::home());
        return true;
    }
    return false;
}

bool WindowController::isTextInputFirstResponder() const
{
    if (!window_)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    // Focus in another window does not count.
    if (!focus || (focus != window_ && !window_->isAncestorOf(focus)))
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus)
        || qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return true;
    // Catches text widgets that derive from none of the Qt classes above, going by the class name
    // alone. Renaming such a class so that it loses "TextView" or "TextField" would let the
    // shortcut fire while someone types in it.
    const QString className = QString::fromLatin1(focus->metaObject()->className());
    return className.contains(QLatin1String("TextView")) || className.contains(QLatin1String("TextField"));
}

// --- closing ---

void WindowController::windowWillClose(Window *page)
{
    // window_ is null once a close has run, so a repeated call ends here, as does one for a page
    // that is not this controller's.
    if (!window_ || page != window_)
        return;
    const auto instance = connectionInstance();
    if (tabType_.kind() == TabType::Kind::connection) {
        if (auto *manager = getTabManager(page)) {
            // The ids are gathered first because closeTab may change the list being walked. Home
            // tabs are left open.
            QList<QUuid> closing;
            for (const auto &tab : manager->tabs()) {
                if (tab.type.kind() != TabType::Kind::home)
                    closing.push_back(tab.id);
            }
            for (const auto &id : closing)
                manager->closeTab(id);
        }
        // Deferred like the Ctrl+W removal, and bound to the id alone, because this controller is
        // released during the close.
        if (shouldTeardownConnectionOnClose_) {
            const QUuid id = tabType_.id();
            QTimer::singleShot(0, qApp, [id] {
                if (auto *service = ConnectionService::shared())
                    detach([service, id]() -> QCoro::Task<> { co_await service->removeConnectionInstance(id, false); });
            });
        }
    } else if (tabType_.kind() == TabType::Kind::notebook) {
        // Another window may show the same notebook, and its sidebar entry has to stay then. The
        // closing page is still registered at this point, so it is skipped by hand.
        bool shownElsewhere = false;
        for (const auto &[window, controller] : windowControllers()) {
            if (window != page && controller->tabType() == tabType_)
                shownElsewhere = true;
        }
        if (!shownElsewhere)
            SidebarItemRegistry::shared().removeNotebook(tabType_.id());
    }
    // This controller may be released with its registry entry: keep it for the rest of the close.
    const auto keep = weak_from_this().lock();
    unregister(page);
    for (const auto &token : connectionObservers_)
        NotificationCenter::shared().remove(token);
    connectionObservers_.clear();
    switchDatabaseShortcutMonitor_.reset();
    // Has to run while the page is still in its group, which performClose takes it out of only
    // after this method returns.
    activateNextTab(page);
    page->setDelegate(nullptr);
    page->closeConnectionIfDocumentTabsEmpty = nullptr;
    page->askBeforeClosing = nullptr;
    environmentToolbarItem_ = nullptr;
    window_ = nullptr;
}

void WindowController::activateNextTab(Window *closing)
{
    // Picks the first other page in the group's order, not the neighbour: with tabs A, B and C,
    // closing C brings A forward. The last page of a group has no successor.
    auto *group = closing->group();
    if (!group)
        return;
    const auto windows = group->windows();
    if (windows.size() <= 1)
        return;
    for (auto *window : windows) {
        if (window != closing) {
            QPointer<Window> next(window);
            // By the time this runs the closing page has left the group. The next page may have
            // been closed or destroyed too: the weak pointer covers the one case, the closing
            // check in makeKeyAndOrderFront the other.
            QTimer::singleShot(0, qApp, [next] {
                if (next)
                    next->makeKeyAndOrderFront();
            });
            return;
        }
    }
}

} // namespace vorn
