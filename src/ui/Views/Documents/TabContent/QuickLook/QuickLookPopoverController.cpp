/*
 * Shows one Quick Look editor at a time in a frameless popup beside an anchor rectangle. Opening
 * closes the previous popup, builds the content with its callbacks, gives it to a new window, then
 * places and shows that window. Resizing the content calls back to place the window again. The
 * popup deletes itself on closing, so the controller and the callbacks hold it through QPointers
 * that turn null.
 */
#include "Views/Documents/TabContent/QuickLook/QuickLookPopoverController.h"

#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include "Shared/Palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace vorn {

namespace {
constexpr double cornerRadius = 10;
}

QuickLookPopover::QuickLookPopover(QuickLookViewController *content, QRect anchorOnScreen, QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), content_(content),
      anchor_(anchorOnScreen)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Reparenting gives the popup ownership, so the content is destroyed with it.
    content->setParent(this);
    content->move(0, 0);
    Palette::repaintOnAppearanceChange(this);
}

void QuickLookPopover::place()
{
    if (!content_)
        return;
    const QSize size = content_->size();
    QScreen *screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1200, 900);
    // Decided on the first call only, so resizing cannot flip the window over. On a screen from 0
    // to 899, an anchor from 600 to 619 and 300 high content would need 920 of 900; with 280 free
    // below against 600 above, it opens above at y = 300.
    if (!opensBelow_)
        opensBelow_ = anchor_.bottom() + 1 + size.height() <= available.bottom() + 1 ||
                      available.bottom() - anchor_.bottom() >= anchor_.top() - available.top();
    const int y = *opensBelow_ ? anchor_.bottom() + 1 : anchor_.top() - size.height();
    // For content wider than the screen the upper bound would drop below the lower one, which
    // std::clamp forbids; the inner max prevents that and keeps the left edge visible.
    const int x = std::clamp(anchor_.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    setGeometry(QRect(QPoint(x, std::max(y, available.top())), size));
}

void QuickLookPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(path, Palette::color(NamedColor::windowBackground, dark));
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.drawPath(path);
}

void QuickLookPopover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor a translucent window shows its clear corners black: cut them off.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

QuickLookPopoverController &QuickLookPopoverController::shared()
{
    // Never deleted, so no destructor runs for it during process exit.
    static QuickLookPopoverController *controller = new QuickLookPopoverController;
    return *controller;
}

void QuickLookPopoverController::showQuickLook(const QString &text, const QString &, const QString &, const QRect &rect,
                                               QWidget *view, std::function<void(QString)> onSave, bool isReadOnly)
{
    closePopover();
    if (!view)
        return;
    // At least one pixel each way, so an empty rectangle still gives a valid anchor.
    const QRect anchor(view->mapToGlobal(rect.topLeft()), QSize(std::max(rect.width(), 1), std::max(rect.height(), 1)));
    // The resize callbacks hold the popover weakly and do nothing once it is gone.
    auto holder = std::make_shared<QPointer<QuickLookPopover>>();
    // The content must exist before the popup that takes it, so the callbacks capture a holder
    // that is filled afterwards; until then they do nothing.
    auto *content = new QuickLookViewController(
        text, {.onResizeStart = [holder] { if (*holder) (*holder)->isAnimated = false; },
               .onResize = [holder](QSizeF) { if (*holder) (*holder)->place(); },
               .onResizeEnd = [holder] { if (*holder) (*holder)->isAnimated = true; },
               .onSave = std::move(onSave),
               .onDismiss = [] { QuickLookPopoverController::shared().closePopover(); },
               .isReadOnly = isReadOnly});
    auto *popover = new QuickLookPopover(content, anchor, view->window());
    *holder = popover;
    // Placed before showing, so the window does not first appear elsewhere.
    popover->place();
    popover->show();
    content->configureResizeBehavior(rect, view);
    popover_ = popover;
}

void QuickLookPopoverController::closePopover()
{
    if (popover_) {
        QuickLookPopover *shown = popover_;
        // Cleared before close(), so a nested call during closing finds no popover and does not
        // close it twice.
        popover_.clear();
        shown->close();
    }
    popover_.clear();
}

} // namespace vorn
