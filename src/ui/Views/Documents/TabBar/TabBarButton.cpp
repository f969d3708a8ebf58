/*
 * Draws the strip's symbol buttons and ties their highlight to the pointer. The tracker listens to
 * its button through an event filter and switches the highlight, which repaints only on a real
 * change.
 */
#include "Views/Documents/TabBar/TabBarButton.h"

#include "Shared/Palette.h"

#include <QEvent>
#include <QPainter>

namespace vorn {

TabBarButton::TabBarButton(Symbol symbol, double fontSize, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), fontSize_(fontSize),
      tint_(Palette::shared().color(NamedColor::secondaryLabel))
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(symbol.name());
}

void TabBarButton::setTint(const QColor &tint)
{
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

void TabBarButton::setHighlightShown(bool shown)
{
    if (highlightShown_ == shown)
        return;
    highlightShown_ = shown;
    update();
}

void TabBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlightShown_) {
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.12) : Palette::withOpacity(Palette::color(NamedColor::control, false), 0.8));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // Centres a square of the symbol's size: 14 in a button 28 wide runs from 7 to 21.
    const QRectF glyph(QPointF(width() / 2.0 - fontSize_ / 2, height() / 2.0 - fontSize_ / 2), QSizeF(fontSize_, fontSize_));
    symbol_.draw(painter, glyph, tint_);
}

HoverTracker::HoverTracker(TabBarButton *owner) : QObject(owner), owner_(owner)
{
    owner->installEventFilter(this);
}

void HoverTracker::showHover()
{
    if (owner_)
        owner_->setHighlightShown(true);
}

void HoverTracker::hideHover()
{
    if (owner_)
        owner_->setHighlightShown(false);
}

bool HoverTracker::eventFilter(QObject *, QEvent *event)
{
    // While active, pointer events are skipped, but showHover and hideHover still work when called
    // directly.
    if (!isActive) {
        if (event->type() == QEvent::Enter)
            showHover();
        else if (event->type() == QEvent::Leave)
            hideHover();
    }
    return false;
}

} // namespace vorn
