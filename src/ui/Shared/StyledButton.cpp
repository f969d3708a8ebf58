/*
 * Paints a push button from a style record and animates its hover and press looks. Two progress
 * values from 0 to 1 hold the animated state: pointer events and the pressed and released signals
 * start animations, whose ticks write the values and ask for a repaint. Fill, scale and opacity
 * are derived from those values at each paint, so an interrupted animation carries on from what is
 * on screen. labelSize(), symbolRect() and paintEvent() measure the label by the same rules and
 * have to change together.
 */
#include "Shared/StyledButton.h"

#include "Shared/Palette.h"

#include <QEnterEvent>
#include <QPainter>

#include <cmath>

namespace vorn {

namespace {

constexpr double stackSpacing = 8;

QColor mix(const QColor &from, const QColor &to, double t)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    // Blend premultiplied, so that fading from clear does not pass through black.
    const double a0 = from.alphaF(), a1 = to.alphaF();
    const double a = a0 + (a1 - a0) * t;
    if (a <= 0)
        return QColor(Qt::transparent);
    // Fading from clear to opaque red at t = 0.5 gives a = 0.5 and a red channel of 1 * 0.5 / 0.5
    // = 1, so red at half strength rather than a darker red. The division is why a must be above
    // zero.
    auto channel = [&](double c0, double c1) { return (c0 * a0 + (c1 * a1 - c0 * a0) * t) / a; };
    QColor result;
    result.setRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                   float(channel(from.blueF(), to.blueF())), float(a));
    return result;
}

} // namespace

StyledButton::StyledButton(ButtonStyle style, QWidget *parent) : StyledButton(QString(), std::move(style), parent) {}

StyledButton::StyledButton(const QString &text, ButtonStyle style, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    for (QVariantAnimation *animation : {&hoverAnimation_, &pressAnimation_}) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
    }
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverProgress_ = value.toDouble();
        update();
    });
    connect(&pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        pressProgress_ = value.toDouble();
        update();
    });
    // style_ is read when the signal arrives, so a style set later governs the next press. Qt also
    // sends released when a held pointer leaves the button, and the press look then fades out.
    connect(this, &QAbstractButton::pressed, this,
            [this] { animate(pressAnimation_, pressProgress_, 1, style_.pressAnimation); });
    connect(this, &QAbstractButton::released, this,
            [this] { animate(pressAnimation_, pressProgress_, 0, style_.pressAnimation); });
    Palette::repaintOnAppearanceChange(this);
    setButtonStyle(std::move(style));
}

void StyledButton::setButtonStyle(ButtonStyle style)
{
    style_ = std::move(style);
    if (style_.pointingHand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setSizePolicy(style_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void StyledButton::setSymbol(std::optional<Symbol> symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void StyledButton::setLabelColor(std::optional<QColor> color)
{
    labelColor_ = color;
    update();
}

bool StyledButton::isAnimating() const
{
    return hoverAnimation_.state() == QAbstractAnimation::Running ||
           pressAnimation_.state() == QAbstractAnimation::Running;
}

ButtonState StyledButton::state(bool hovered) const
{
    return {Palette::shared().isDarkMode(), isEnabled(), hovered};
}

QColor StyledButton::currentFill() const
{
    if (!style_.fill)
        return Qt::transparent;
    // The style is asked for both its resting and its hovered fill, and the hover progress blends
    // them. The label colour is not blended: it switches as soon as isHovering_ does.
    return mix(style_.fill(state(false)), style_.fill(state(true)), hoverProgress_);
}

QColor StyledButton::currentLabelColor() const
{
    // Order of precedence: the style's colour, then the one from setLabelColor(), then the
    // palette's. A style function that returns no value falls through to the next.
    if (style_.labelColor) {
        if (const std::optional<QColor> color = style_.labelColor(state(isHovering_)))
            return *color;
    }
    if (labelColor_)
        return *labelColor_;
    return Palette::shared().color(isEnabled() ? NamedColor::label : NamedColor::tertiaryLabel);
}

double StyledButton::currentScale() const
{
    // With a pressedScale of 0.96, half a press gives 0.98. currentOpacity() works the same way,
    // multiplied by the button's own opacity.
    return 1 + (style_.pressedScale - 1) * pressProgress_;
}

double StyledButton::currentOpacity() const
{
    return opacity_ * (1 + (style_.pressedOpacity - 1) * pressProgress_);
}

void StyledButton::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

void StyledButton::animate(QVariantAnimation &animation, double &value, double target,
                           const ButtonAnimation &how)
{
    animation.stop();
    if (how.milliseconds <= 0 || value == target) {
        value = target;
        update();
        return;
    }
    // Starting from the current value, a release at 0.4 goes from 0.4 to 0 without a jump, though
    // over the full duration.
    animation.setStartValue(value);
    animation.setEndValue(target);
    animation.setDuration(how.milliseconds);
    animation.setEasingCurve(how.curve);
    animation.start();
}

void StyledButton::setHovering(bool hovering)
{
    // Enter and hover events can both report the same change; the repeat must not restart the
    // animation.
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    animate(hoverAnimation_, hoverProgress_, hovering ? 1 : 0, style_.hoverAnimation);
}

void StyledButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void StyledButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool StyledButton::event(QEvent *event)
{
    // A disabled widget still hears the pointer come and go: disabled buttons dim on hover too.
    if (!isEnabled() && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave))
        setHovering(event->type() == QEvent::HoverEnter);
    return QAbstractButton::event(event);
}

QFont StyledButton::labelFont() const
{
    QFont result = font();
    if (style_.fontSize) {
        result.setPixelSize(int(std::lround(*style_.fontSize)));
        result.setWeight(style_.fontWeight);
    }
    return result;
}

QSizeF StyledButton::labelSize() const
{
    const QFontMetricsF metrics(labelFont());
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    double height = text().isEmpty() ? 0 : metrics.height();
    if (symbol_) {
        // The symbol is a square as tall as the font's pixel size, or its ascent if the font is
        // set in points: at 13 with 40 of text the label is 13 + 8 + 40 = 61 wide.
        const double side = labelFont().pixelSize() > 0 ? labelFont().pixelSize() : metrics.ascent();
        width += side + (text().isEmpty() ? 0 : stackSpacing);
        height = std::max(height, side);
    } else if (text().isEmpty()) {
        height = metrics.height();
    }
    // A set width replaces the measured one, even a larger one, while minimumWidth only raises it
    // and counts only when width is absent.
    if (style_.width)
        width = *style_.width;
    else if (style_.minimumWidth)
        width = std::max(width, *style_.minimumWidth);
    if (style_.height)
        height = *style_.height;
    return {width, height};
}

QSize StyledButton::sizeHint() const
{
    const QSizeF label = labelSize();
    const QMarginsF &p = style_.padding;
    // Rounded up so that a fractional text width still fits: 61.3 with 12 of padding on each side
    // gives 86.
    return QSize(int(std::ceil(label.width() + p.left() + p.right())),
                 int(std::ceil(label.height() + p.top() + p.bottom())))
        .expandedTo(QSize(1, 1));
}

QSize StyledButton::minimumSizeHint() const
{
    return sizeHint();
}

void StyledButton::setSymbolOpacity(double opacity)
{
    symbolOpacity_ = opacity;
    update();
}

QRectF StyledButton::symbolRect() const
{
    const QRectF content = QRectF(rect()).marginsRemoved(style_.padding);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double side = symbol_ ? (font.pixelSize() > 0 ? font.pixelSize() : metrics.ascent()) : 0;
    const double total = textWidth + side + (symbol_ && textWidth > 0 ? stackSpacing : 0);
    // With 100 points of content from 0 and a label of 61, the start is 50 - 30.5 = 19.5. Without
    // a symbol the side is 0 and left() is where the text begins, which paintEvent() relies on.
    const double x = style_.leadingLabel ? content.left() : content.center().x() - total / 2;
    return {x, content.center().y() - side / 2, side, side};
}

void StyledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect());
    const QPointF center = body.center();
    painter.setOpacity(currentOpacity());
    // Moves the origin to the centre and back around the scaling, so the button shrinks in place.
    // All later drawing, border included, is scaled with it.
    painter.translate(center);
    painter.scale(currentScale(), currentScale());
    painter.translate(-center);

    const QPainterPath shape = style_.shape.path(body);
    painter.fillPath(shape, currentFill());

    // The label, centred in the padded area or from its leading edge.
    const QRectF content = body.marginsRemoved(style_.padding);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QColor labelColor = currentLabelColor();
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const QRectF symbolArea = symbolRect();
    double x = symbolArea.left();
    if (symbol_) {
        painter.setOpacity(currentOpacity() * symbolOpacity_);
        symbol_->draw(painter, symbolArea, labelColor);
        painter.setOpacity(currentOpacity());
        x += symbolArea.width() + (textWidth > 0 ? stackSpacing : 0);
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(labelColor);
        // Labels here are one line; a label wider than its button is elided.
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, content.right() - x + 1));
        painter.drawText(QRectF(x, content.top(), content.right() - x + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

    if (style_.border) {
        const ButtonStyle::Border &border = *style_.border;
        const QColor color = mix(border.color(state(false)), border.color(state(true)), hoverProgress_);
        QPen pen(color, border.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        // A clipped border is centred on the shape's edge and loses its outer half, so a width of
        // 2 shows as 1. Otherwise the path is inset by half the width and the full 2 stay inside.
        // The clip is not lifted again, so anything drawn after this would be cut too.
        if (border.clipped) {
            painter.setClipPath(shape);
            painter.drawPath(shape);
        } else {
            const double inset = border.width / 2;
            painter.drawPath(style_.shape.path(body.adjusted(inset, inset, -inset, -inset)));
        }
    }
}

} // namespace vorn
