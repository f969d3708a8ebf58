/*
 * Lets the pointer's distance from the divider decide whether it is painted. Mouse moves seen on
 * the native window are mapped into the splitter and handed to updateDividerVisibility, which
 * starts a single-shot timer or hides the divider at once. The timer's timeout is the one place
 * that sets the visible flag, and the handle reads that flag, with the collapsed flag, each time
 * it paints. A change of the visible flag therefore has to be followed by a repaint of the handle.
 */
#include "Shared/CustomSplitView/HoverDividerSplitView.h"

#include "Shared/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace vorn {

namespace {

class DividerHandle final : public QSplitterHandle {
public:
    DividerHandle(Qt::Orientation orientation, HoverDividerSplitView *parent)
        : QSplitterHandle(orientation, parent), view_(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (view_->isSidebarCollapsed() || !view_->isDividerVisible())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::separator));
    }

private:
    HoverDividerSplitView *view_;
};

} // namespace

HoverDividerSplitView::HoverDividerSplitView(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(dividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    showDividerTask_.setSingleShot(true);
    showDividerTask_.setInterval(showDelayMs);
    connect(&showDividerTask_, &QTimer::timeout, this, [this] {
        isDividerVisible_ = true;
        update();
        // The handle between the first two panes has index 1, so it exists only once a second pane
        // has been added.
        if (count() > 1)
            handle(1)->update();
    });
    Palette::repaintOnAppearanceChange(this);
}

QSplitterHandle *HoverDividerSplitView::createHandle()
{
    return new DividerHandle(orientation(), this);
}

void HoverDividerSplitView::setSidebarCollapsed(bool collapsed)
{
    isSidebarCollapsed_ = collapsed;
    setHandleWidth(collapsed ? 0 : dividerThickness);
    update();
}

QRect HoverDividerSplitView::dividerRect() const
{
    if (count() < 2 || !widget(0)->isVisible() || !widget(1)->isVisible())
        return {};
    return QRect(widget(0)->geometry().right() + 1, 0, isSidebarCollapsed_ ? 0 : dividerThickness, height());
}

void HoverDividerSplitView::updateDividerVisibility(QPoint point)
{
    const QRect divider = dividerRect();
    // With a 330-wide sidebar at x 0, right() is 329, so the divider covers x 330 to 331 and the
    // widened area x 320 to 341.
    const bool inside = !divider.isNull() && divider.adjusted(-hoverSlop, 0, hoverSlop, 0).contains(point);
    const bool pending = showDividerTask_.isActive();
    // While the timer runs the flag is still false, so a pointer that has left looks unchanged;
    // checking for a pending timer lets that case reach hideDivider and cancel it.
    if (inside == isDividerVisible_ && !pending)
        return;
    if (!inside) {
        hideDivider();
        return;
    }
    // Moves near the divider do not restart a running timer, so the delay counts from the first of
    // them.
    if (pending)
        return;
    showDividerTask_.start();
}

void HoverDividerSplitView::hideDivider()
{
    showDividerTask_.stop();
    if (isDividerVisible_) {
        isDividerVisible_ = false;
        update();
        if (count() > 1)
            handle(1)->update();
    }
}

void HoverDividerSplitView::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    watchWindow();
}

// The pointer moves over the panes' own widgets, which do not report plain moves to their
// parents: the split watches the moves its window receives.
void HoverDividerSplitView::watchWindow()
{
    // The native window may not exist before the widget is shown, and a reparented splitter can be
    // shown in another one, so this runs on each show and moves the filter if the window differs.
    QWindow *window = this->window()->windowHandle();
    if (window == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool HoverDividerSplitView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            if (event->type() == QEvent::MouseMove) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
                // Tracked in the active window only.
                if (rect().contains(local) && window()->isActiveWindow())
                    updateDividerVisibility(local);
                else
                    hideDivider();
            }
        } else if (event->type() == QEvent::Leave) {
            hideDivider();
        }
    }
    // The filter only observes: events go on to the base class, even after a hide.
    return QSplitter::eventFilter(watched, event);
}

} // namespace vorn
