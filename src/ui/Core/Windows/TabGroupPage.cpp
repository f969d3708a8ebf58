#include "Core/Windows/TabGroupPage.h"

#include "Core/Windows/WindowTabGroup.h"
#include "Shared/ChildWidgets.h"
#include "Shared/Keymap.h"
#include "Shared/WindowEnvironment.h"

#include <QApplication>
#include <QKeyEvent>

namespace vorn {

namespace {
int lastWindowNumber = 0;
} // namespace

TabGroupPage::TabGroupPage(QWidget *parent)
    : QWidget(parent), windowNumber_(++lastWindowNumber)
{
    setObjectName(QStringLiteral("_VornWindow"));
    WindowEnvironment::markAsWindow(this);
    qApp->installEventFilter(this);
}

TabGroupPage::~TabGroupPage()
{
    // The page's content goes while the page is whole: what it says on its way (a title typed
    // and stored as the header goes, which retitles this page) lands on a page, not on one
    // whose members are already gone. A child may take a sibling with it (a code view its
    // completion panel, which hangs on the page).
    deleteChildWidgets(this);
}

TabGroupPage *TabGroupPage::of(const QWidget *widget)
{
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<TabGroupPage *>(w))
            return window;
    }
    return nullptr;
}

void TabGroupPage::setTitle(const QString &title)
{
    if (title_ == title)
        return;
    title_ = title;
    Q_EMIT titleChanged(title_);
}

WindowTabGroup *TabGroupPage::group() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *group = qobject_cast<WindowTabGroup *>(w))
            return group;
    }
    return nullptr;
}

bool TabGroupPage::isWindowVisible() const
{
    const auto *owner = group();
    return owner && owner->isVisible() && owner->currentWindow() == this;
}

bool TabGroupPage::isKeyWindow() const
{
    return WindowTabGroup::keyWindow() == this;
}

bool TabGroupPage::isMiniaturized() const
{
    const auto *owner = group();
    return owner && owner->isMinimized();
}

void TabGroupPage::makeKeyAndOrderFront()
{
    // A window raised late (a deferred "next tab") may have closed meanwhile: it stays closed
    // rather than come back empty in a group of its own.
    if (closing_)
        return;
    WindowTabGroup *owner = group();
    if (!owner) {
        owner = new WindowTabGroup;
        owner->insertWindow(this);
        owner->applyFrame(frame_);
    }
    owner->setCurrentWindow(this);
    if (owner->isMinimized())
        owner->showNormal();
    else
        owner->show();
    owner->raise();
    owner->activateWindow();
    WindowTabGroup::orderFront(this);
}

void TabGroupPage::performClose()
{
    if (closing_)
        return;
    closing_ = true;
    qApp->removeEventFilter(this);
    if (delegate_)
        delegate_->windowWillClose(this);
    if (auto *owner = group())
        owner->removeWindow(this);
    else
        deleteLater();
}

bool TabGroupPage::isInside(const QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    if (!widget)
        return false;
    if (widget == this || isAncestorOf(widget))
        return true;
    // With nothing focused the group itself receives the keys of its current page.
    const auto *owner = group();
    return owner && widget == owner && owner->currentWindow() == this;
}

bool TabGroupPage::shouldCloseConnectionForCommandW(const QKeyEvent &event) const
{
    if (!Keymap::matches(&event, KeyCommand::closeWindowOrConnection))
        return false;
    return closeConnectionIfDocumentTabsEmpty && closeConnectionIfDocumentTabsEmpty();
}

bool TabGroupPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isKeyWindow() && isInside(watched)) {
        if (shouldCloseConnectionForCommandW(static_cast<QKeyEvent &>(*event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
