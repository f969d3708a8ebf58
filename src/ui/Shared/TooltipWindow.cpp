/*
 * Draws a tooltip as a translucent top-level window holding text and, optionally, a row of key
 * caps. The constructor measures everything and fixes the window size, so placement can rely on it
 * and painting just draws the stored rectangles. Showing attaches the window to its anchor's
 * window and may fade it in. Hiding fades it out and then deletes it, so a window serves for one
 * showing.
 */
#include "Shared/TooltipWindow.h"

#include "Shared/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorn {

namespace {

// Measuring and painting both take the font from here; if they differed, the text would no longer
// fit its rectangle.
QFont tooltipFont()
{
    return TextStyles::systemFont(11);
}

// A label sized to fit its text.
QSizeF fitted(const QString &text)
{
    const QFontMetricsF metrics(tooltipFont());
    // Rounded up so that a fractional width is not cut off: 72.3 becomes 73.
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

} // namespace

TooltipWindow::TooltipWindow(const QString &text, const std::optional<KeyboardShortcut> &shortcut)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      text_(text), fade_(this, "windowOpacity")
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    fade_.setDuration(fadeMs);

    const QSizeF textSize = fitted(text);
    double width = 0;
    double height = 0;
    if (!shortcut) {
        textRect_ = QRectF(QPointF(8, 8), textSize);
        width = textSize.width() + 16;
        height = textSize.height() + 16;
    } else {
        // The taller of text and caps sets the height, and the other is centred in it.
        height = std::max(textSize.height(), capHeight) + 16;
        textRect_ = QRectF(QPointF(10, (height - textSize.height()) / 2), textSize);
        // Text 60 wide puts the first cap at 10 + 60 + 10 = 80. With one modifier and both caps 20
        // wide, the key's cap starts at 80 + 20 + 6 = 106 and the window is 106 + 20 + 8 = 134
        // wide.
        double x = 10 + textSize.width() + 10;
        auto addCap = [&](const QString &symbol) {
            const double capWidth = std::max(fitted(symbol).width(), capMinWidth);
            caps_.push_back({symbol, QRectF(x, (height - capHeight) / 2, capWidth, capHeight)});
            return capWidth;
        };
        for (const KeyboardModifier &modifier : shortcut->modifiers)
            x += addCap(modifier.symbol) + 6;
        width = x + addCap(shortcut->key) + 8;
    }
    resize(int(std::ceil(width)), int(std::ceil(height)));
    // Without a compositor a translucent window shows its clear corners black: cut them off.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

QPoint TooltipWindow::origin(const QRect &anchorRect, QSize size, TooltipPosition position,
                             std::optional<TooltipPosition> alignment, double spacing)
{
    // As QRectF, right() and bottom() are the far edges (QRect's stop one pixel short).
    const QRectF a(anchorRect);
    const double w = size.width();
    const double h = size.height();
    double x = 0;
    double y = 0;
    switch (position) {
    case TooltipPosition::top:
    case TooltipPosition::bottom:
        // For an anchor at (100, 50) sized 40 by 20, a tooltip of 80 by 30 and a spacing of 4,
        // bottom gives y = 74 and top gives y = 16; centred, x = 120 - 40 = 80.
        y = position == TooltipPosition::top ? a.top() - spacing - h : a.bottom() + spacing;
        // An alignment that does not run along this side, such as top here, centres the tooltip
        // just as none does.
        if (alignment == TooltipPosition::left)
            x = a.left();
        else if (alignment == TooltipPosition::right)
            x = a.right() - w;
        else
            x = a.center().x() - w / 2;
        break;
    case TooltipPosition::left:
    case TooltipPosition::right:
        x = position == TooltipPosition::left ? a.left() - w - spacing : a.right() + spacing;
        if (alignment == TooltipPosition::top)
            y = a.top();
        else if (alignment == TooltipPosition::bottom)
            y = a.bottom() - h;
        else
            y = a.center().y() - h / 2;
        break;
    }
    // Used as computed: a tooltip near a screen edge may reach past it.
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}

void TooltipWindow::show(QWidget *anchor, TooltipPosition position, std::optional<TooltipPosition> alignment,
                         double spacing, bool animated)
{
    // Without a visible window to attach to, the tooltip stays hidden.
    if (!anchor || !anchor->window()->isVisible())
        return;
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    present(anchor, origin(global, size(), position, alignment, spacing), animated);
}

void TooltipWindow::showAt(QWidget *anchor, QPoint origin)
{
    present(anchor, origin, true);
}

void TooltipWindow::present(QWidget *anchor, QPoint origin, bool animated)
{
    // A tool-tip window of the anchor's window, so that Wayland places it relative to that.
    setParent(anchor->window(), windowFlags());
    // Changing the parent hides a widget and resets its position, so moving and showing must come
    // after it.
    move(origin);
    // Set before the window appears, so a fading tooltip does not flash at full opacity first.
    setWindowOpacity(animated ? 0.0 : 1.0);
    QWidget::show();
    raise();
    if (animated) {
        fade_.stop();
        fade_.setStartValue(0.0);
        fade_.setEndValue(1.0);
        fade_.start();
    }
}

void TooltipWindow::hide()
{
    fade_.stop();
    // Starting from the current opacity avoids a jump when the fade-in is cut short: hidden at
    // 0.4, it runs from 0.4 to 0.
    fade_.setStartValue(windowOpacity());
    fade_.setEndValue(0.0);
    // Connected only here, so the end of a fade-in does not close the window. The window must not
    // be used after this fade, as it deletes itself.
    connect(&fade_, &QPropertyAnimation::finished, this, [this] {
        QWidget::hide();
        deleteLater();
    });
    fade_.start();
}

void TooltipWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke 0.5 wide reaches 0.25 to either side of its path, so this inset keeps the whole
    // border inside the window.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, Qt::black);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
    painter.drawPath(shape);

    painter.setFont(tooltipFont());
    // Replaces the faint border pen, which would otherwise colour the text too.
    painter.setPen(Qt::white);
    painter.drawText(textRect_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    for (const Cap &cap : caps_) {
        QPainterPath capShape;
        capShape.addRoundedRect(cap.rect, 4, 4);
        painter.fillPath(capShape, QColor(51, 51, 51));
        painter.setPen(Qt::white);
        painter.drawText(cap.rect, Qt::AlignCenter | Qt::TextSingleLine, cap.symbol);
    }
}

} // namespace vorn
