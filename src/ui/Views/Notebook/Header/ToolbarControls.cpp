/*
 * Paints the toolbar's clickable controls and its backdrop by hand, choosing colours at paint time
 * so that light and dark mode need no stored state. The clickable widgets share a pattern: enter
 * and leave set a hover flag and request a repaint, and the paint code turns that flag into a
 * fill. They differ in when a click counts: ToolbarClickView acts on release, ToolbarButtonView on
 * press, and PrimaryActionButton leaves it to QPushButton. The backdrop ignores the mouse, and its
 * opacity is set from outside.
 */
#include "Views/Notebook/Header/ToolbarControls.h"

#include "Shared/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

ToolbarClickView::ToolbarClickView(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
{
    setAttribute(Qt::WA_Hover);
}

void ToolbarClickView::paintEvent(QPaintEvent *)
{
    if (!isHovering_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool dark = Palette::shared().isDarkMode();
    painter.setBrush(dark ? QColor::fromRgbF(0.17, 0.17, 0.17) : QColor::fromRgbF(0.949, 0.949, 0.949));
    // The pill is inset by 3 on each side and its radius is half its height, giving round ends: a
    // widget 28 high gets a pill 22 high with radius 11.
    const QRectF pill = QRectF(rect()).adjusted(3, 3, -3, -3);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void ToolbarClickView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ToolbarClickView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

// Accepting the press makes Qt send the matching release here too, even if the pointer has moved
// off the widget.
void ToolbarClickView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// The action runs only if the left button is let go inside the widget, so dragging off cancels the
// click. An empty action is allowed.
void ToolbarClickView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
        action_();
}

ToolbarButtonView::ToolbarButtonView(std::function<void()> action, QWidget *parent, bool primary)
    : QWidget(parent), action_(std::move(action)), primary_(primary)
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(28);
    Palette::repaintOnAppearanceChange(this);
}

void ToolbarButtonView::setRestingFill(const QColor &color)
{
    restingFill_ = color;
    update();
}

// The order sets the priority: a primary button ignores the resting fill, and on other buttons the
// hover fill replaces it instead of being layered on top.
QColor ToolbarButtonView::currentFill() const
{
    const bool dark = Palette::shared().isDarkMode();
    if (primary_)
        return isHovering_ ? Palette::withOpacity(Color::primaryButton(dark), 0.85) : Color::primaryButton(dark);
    if (isHovering_)
        return dark ? Palette::white(0.10) : Palette::black(0.08);
    return restingFill_;
}

void ToolbarButtonView::paintEvent(QPaintEvent *)
{
    const QColor fill = currentFill();
    // An invalid or fully transparent colour means no background, so nothing is painted.
    if (!fill.isValid() || fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void ToolbarButtonView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ToolbarButtonView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

// Acts on the press itself, so moving away before release does not cancel it. Other mouse buttons
// are swallowed without effect.
void ToolbarButtonView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && action_)
        action_();
}

PrimaryActionButton::PrimaryActionButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    setFont(f);
    setCursor(Qt::ArrowCursor);
    Palette::repaintOnAppearanceChange(this);
}

QColor PrimaryActionButton::currentFill() const
{
    const QColor base = Palette::shared().isDarkMode() ? darkColor() : lightColor();
    return isHovering_ ? Palette::withOpacity(base, 0.85) : base;
}

// QPushButton's own painting is not called, so anything it would draw, such as a pressed look, a
// focus frame or an icon, does not appear.
void PrimaryActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = currentFill();
    // Only the fill fades when disabled; the title is still drawn in full white.
    if (!isEnabled())
        fill = Palette::withOpacity(fill, 0.5);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void PrimaryActionButton::enterEvent(QEnterEvent *event)
{
    isHovering_ = true;
    QPushButton::enterEvent(event);
    update();
}

void PrimaryActionButton::leaveEvent(QEvent *event)
{
    isHovering_ = false;
    QPushButton::leaveEvent(event);
    update();
}

// Mouse events pass through to what lies beneath. With no background of its own, the view leaves
// the parent's pixels visible while alpha is zero.
ToolbarBlurView::ToolbarBlurView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void ToolbarBlurView::setAlpha(double alpha)
{
    if (alpha_ == alpha)
        return;
    alpha_ = alpha;
    update();
}

// Blends the layers into one opaque colour, so the view's alpha alone decides how much shows
// through. The lower colour's alpha is ignored, so it has to be opaque. For a channel of 0.1 in
// the dark pane, the grey tint gives 0.15 × 0.25 + 0.1 × 0.75 = 0.1125.
QColor ToolbarBlurView::fillColor(bool dark)
{
    const auto over = [](const QColor &top, const QColor &bottom) {
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                                float(top.blueF() * a + bottom.blueF() * (1 - a)));
    };
    // The pane: white, or black 25% over the dark window; then the tint: white 25%, or grey 0.15 at 25%.
    const QColor pane = dark ? over(Palette::black(0.25), Palette::color(NamedColor::windowBackground, true)) : QColor(Qt::white);
    return over(dark ? QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.25f) : Palette::white(0.25), pane);
}

void ToolbarBlurView::paintEvent(QPaintEvent *)
{
    if (alpha_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor(Palette::shared().isDarkMode()));
    // Rounded at the top corners only, as the pane beneath it.
    constexpr double radius = 12;
    const QRectF bounds = rect();
    QPainterPath path;
    // The plain rectangle starts 12 below the top and squares off the lower corners; at a height
    // of 44 it covers 12 to 44. Winding fill keeps the overlap of the two shapes filled, where the
    // default odd-even rule would leave a hole, and simplified merges them into one outline.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(bounds, radius, radius);
    path.addRect(bounds.adjusted(0, radius, 0, 0));
    painter.drawPath(path.simplified());
}

} // namespace vorn
