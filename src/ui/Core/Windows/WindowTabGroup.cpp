/*
 * Keeps windows as pages of a stacked widget and records, for the whole process, which pages and
 * groups were brought forward last. Showing another page or activating a group leads to
 * orderFront, which moves both to the head of two shared lists and then tells the page's delegate;
 * keyWindow and the other static queries read those lists after pruning dead entries. Pages enter
 * through insertWindow and leave through removeWindow, which closes the group after the last one.
 * A flag marks the closing of a whole group, so that the close event and page removal don't set
 * each other off.
 */
#include "Core/Windows/WindowTabGroup.h"

#include "Core/Windows/TabGroupPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QTimer>

namespace vorn {

namespace {
// Read once in each group's constructor, so a group made before it is set gets no menu bar from
// it.
WindowTabGroup::MenuBuilder menuBuilder = nullptr;
// The platform's window list: front to back, and in creation order.
QList<QPointer<TabGroupPage>> &frontToBack()
{
    static QList<QPointer<TabGroupPage>> list;
    return list;
}
QList<QPointer<WindowTabGroup>> &groupsFrontToBack()
{
    static QList<QPointer<WindowTabGroup>> list;
    return list;
}
// Entries are guarded pointers that turn null when their object is deleted. A page that is alive
// but belongs to no group is dropped as well. The queries call this first, so they can use the
// entries without null checks.
void prune()
{
    frontToBack().removeIf([](const auto &window) { return window.isNull() || !window->group(); });
    groupsFrontToBack().removeIf([](const auto &group) { return group.isNull(); });
}
} // namespace

void WindowTabGroup::setMenuBuilder(MenuBuilder builder)
{
    menuBuilder = builder;
}

// The group deletes itself once a close is accepted, so it must be created with new and not be
// held as an owning pointer elsewhere.
WindowTabGroup::WindowTabGroup(QWidget *parent) : QMainWindow(parent), stack_(new QStackedWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(800, 600);
    setCentralWidget(stack_);
    if (menuBuilder)
        menuBuilder(this);
    // Also fires when removing the current page brings up another. A hidden group only updates its
    // title, so filling it before it is shown doesn't put it in front.
    connect(stack_, &QStackedWidget::currentChanged, this, [this] {
        updateTitle();
        if (auto *window = currentWindow(); window && isVisible())
            orderFront(window);
    });
}

WindowTabGroup::~WindowTabGroup()
{
    groupsFrontToBack().removeAll(this);
}

QList<TabGroupPage *> WindowTabGroup::frontToBackWindows()
{
    prune();
    QList<TabGroupPage *> list;
    for (const auto &window : std::as_const(frontToBack()))
        list.push_back(window.data());
    return list;
}

QList<TabGroupPage *> WindowTabGroup::allWindows()
{
    auto list = frontToBackWindows();
    // The shared list is ordered by use, so creation order is recovered from the page numbers in
    // this copy.
    std::sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->windowNumber() < b->windowNumber(); });
    return list;
}

// Hidden and minimized groups are passed over. The first group left decides, even when it has no
// page, in which case the result is null.
TabGroupPage *WindowTabGroup::keyWindow()
{
    prune();
    for (const auto &group : std::as_const(groupsFrontToBack())) {
        if (group->isVisible() && !group->isMinimized())
            return group->currentWindow();
    }
    return nullptr;
}

// Changes only the records; it doesn't raise or activate the window. Both lists are updated before
// the delegate is told, so a delegate that asks for the order sees the new one.
void WindowTabGroup::orderFront(TabGroupPage *window)
{
    if (!window || !window->group())
        return;
    frontToBack().removeAll(window);
    frontToBack().prepend(window);
    groupsFrontToBack().removeAll(window->group());
    groupsFrontToBack().prepend(window->group());
    if (window->delegate())
        window->delegate()->windowDidBecomeMain(window);
}

// Pages in stack order, as a separate list that stays valid while pages are removed. The cast
// relies on insertWindow being the one place that adds to the stack.
QList<TabGroupPage *> WindowTabGroup::windows() const
{
    QList<TabGroupPage *> list;
    for (int i = 0; i < stack_->count(); ++i)
        list.push_back(static_cast<TabGroupPage *>(stack_->widget(i)));
    return list;
}

TabGroupPage *WindowTabGroup::currentWindow() const
{
    return static_cast<TabGroupPage *>(stack_->currentWidget());
}

// A null `after`, or one from another group, gives index -1 and the page goes to the end; with
// `after` at index 0 the new page gets index 1. The first page of an empty stack becomes current
// during the insertion and may already be in the lists, hence the checks before appending.
void WindowTabGroup::insertWindow(TabGroupPage *window, TabGroupPage *after)
{
    const int index = after ? stack_->indexOf(after) : -1;
    stack_->insertWidget(index < 0 ? stack_->count() : index + 1, window);
    connect(window, &TabGroupPage::titleChanged, this, &WindowTabGroup::updateTitle,
            Qt::UniqueConnection);
    // Behind the others until it is made key.
    if (!frontToBack().contains(window))
        frontToBack().append(window);
    if (!groupsFrontToBack().contains(this))
        groupsFrontToBack().append(this);
    updateTitle();
}

void WindowTabGroup::setCurrentWindow(TabGroupPage *window)
{
    if (stack_->indexOf(window) < 0)
        return;
    QWidget *shown = stack_->currentWidget();
    QWidget *focused = QApplication::focusWidget();
    // When the keyboard is not inside the outgoing page, there is no focus to hand over and a
    // plain switch is enough.
    if (shown == window || !focused || !shown || !shown->isAncestorOf(focused)) {
        stack_->setCurrentWidget(window);
        return;
    }
    // The stack would hand the keyboard on as if it had been moved by a key, and so ringed; the
    // pages are windows of their own, so it moves as when a window comes back: the group holds it
    // while the pages change, then the page's own focus (else its first stop) takes it.
    setFocus(Qt::ActiveWindowFocusReason);
    stack_->setCurrentWidget(window);
    QWidget *next = window->focusWidget();
    // The page remembers its last focused widget, but that may since have been hidden or disabled.
    if (!next || !next->isVisibleTo(window) || !next->isEnabled()) {
        next = nullptr;
        // The focus chain is a ring through the whole window, so the walk ends on returning to the
        // group. It takes the first enabled Tab stop inside the new page, skipping widgets that
        // pass their focus on. If none is found, the group keeps the keyboard.
        for (QWidget *candidate = nextInFocusChain(); candidate != this; candidate = candidate->nextInFocusChain()) {
            if ((candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !candidate->focusProxy()
                && candidate->isVisibleTo(window) && candidate->isEnabled() && window->isAncestorOf(candidate)) {
                next = candidate;
                break;
            }
        }
    }
    if (next)
        next->setFocus(Qt::ActiveWindowFocusReason);
}

// Deletion is deferred, so a page can be removed from within one of its own handlers. After the
// last page the group closes itself, unless a close of the whole group is already running.
void WindowTabGroup::removeWindow(TabGroupPage *window)
{
    if (stack_->indexOf(window) < 0)
        return;
    stack_->removeWidget(window);
    frontToBack().removeAll(window);
    window->hide();
    window->setParent(nullptr);
    window->deleteLater();
    if (stack_->count() == 0 && !closingAll_)
        close();
    else
        updateTitle();
}

// An invalid rectangle, such as a default-constructed one, leaves the group as it is. Wayland
// doesn't let a client place its own top-level windows.
void WindowTabGroup::applyFrame(const QRect &frame)
{
    if (!frame.isValid())
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        resize(frame.size());
    else
        setGeometry(frame);
}

// The flag makes closeEvent skip the question and the one-page rule. Resetting it after close()
// works because Qt defers the deletion of a widget that deletes itself on close.
void WindowTabGroup::closeAll()
{
    closingAll_ = true;
    close();
    closingAll_ = false;
}

QList<WindowTabGroup *> WindowTabGroup::groups()
{
    prune();
    QList<WindowTabGroup *> list;
    for (const auto &group : std::as_const(groupsFrontToBack()))
        list.push_back(group.data());
    return list;
}

void WindowTabGroup::closeEvent(QCloseEvent *event)
{
    // The close button takes the page shown; the other pages and the group stay.
    auto *shown = currentWindow();
    // Asked at most once per event, and not when everything is closing. A true answer means the
    // question has taken over, so the page is left alone here. With three pages and no question,
    // the event is ignored and just the shown page closes; with one page, the group closes too.
    const bool asked = !closingAll_ && shown && shown->askBeforeClosing && shown->askBeforeClosing();
    if (!closingAll_ && (asked || stack_->count() > 1)) {
        event->ignore();
        if (shown && !asked)
            shown->performClose();
        return;
    }
    // Keeps removeWindow from calling close() again from inside this event when the last page
    // goes.
    closingAll_ = true;
    for (auto *window : windows())
        window->performClose();
    closingAll_ = false;
    event->accept();
    // Last, because pages changing during the loop can bring the group back to the head of the
    // list.
    groupsFrontToBack().removeAll(this);
}

void WindowTabGroup::changeEvent(QEvent *event)
{
    // This event comes on losing activation too; only gaining it counts as coming to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && currentWindow())
        orderFront(currentWindow());
    QMainWindow::changeEvent(event);
}

void WindowTabGroup::updateTitle()
{
    if (auto *window = currentWindow())
        setWindowTitle(window->title());
}

void WindowTabGroup::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    frameChanged();
}

void WindowTabGroup::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    frameChanged();
}

// Reports moves as well as resizes, and only to the delegate of the page shown. Geometry set
// before the group is visible is not reported.
void WindowTabGroup::frameChanged()
{
    if (!isVisible())
        return;
    if (auto *window = currentWindow(); window && window->delegate())
        window->delegate()->windowDidResize(window);
}

} // namespace vorn
