/*
 * Paints the whole label by hand: tile, border, title and indicator. Enter and leave events run an
 * animation that writes hoverProgress_, and a timer advances spinnerStep_; both then ask for a
 * repaint, and paintEvent reads the two values. The loading flag is set only in the constructor,
 * so switching between chevron and spinner takes a new label.
 */
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vorn {

namespace {

constexpr double horizontalPadding = 14;
constexpr double minimumLabelHeight = 32;
constexpr double spacing = 6;
constexpr double indicatorSide = 12;
// The platform's mini spinner.
constexpr double spinnerSide = 10;

} // namespace

QEasingCurve EnvironmentMenuLabel::hoverAnimation()
{
    static const QEasingCurve curve = [] {
        // Rises fast and then settles. The segment ends at (1, 1), as QEasingCurve requires of a
        // complete curve.
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

EnvironmentMenuLabel::EnvironmentMenuLabel(const QString &title, bool isLoading, QWidget *parent)
    : QAbstractButton(parent), isLoading_(isLoading)
{
    setText(title);
    setAccessibleName(title);
    setFont(TextStyles::font(TextStyle::callout));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hoverAnimation_.setDuration(200);
    hoverAnimation_.setEasingCurve(hoverAnimation());
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverProgress_ = value.toDouble();
        update();
    });
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update();
    });
    if (isLoading_)
        spinner_.start();
    Palette::repaintOnAppearanceChange(this);
}

QColor EnvironmentMenuLabel::hoverFillColor() const
{
    return Palette::shared().isDarkMode() ? Palette::white(0.12)
                                          : Palette::withOpacity(Palette::color(NamedColor::control, false), 0.8);
}

QColor EnvironmentMenuLabel::borderColor() const
{
    return Palette::shared().isDarkMode() ? Palette::white(0.06) : Palette::black(0.08);
}

QSize EnvironmentMenuLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Must add up the same parts as indicatorRect, or the indicator leaves its place. A title 60
    // wide gives 28 + 60 + 6 + 12 = 106.
    const double width = horizontalPadding * 2 + std::ceil(metrics.horizontalAdvance(text())) + spacing + indicatorSide;
    return QSize(int(std::ceil(width)), int(std::max(minimumLabelHeight, std::ceil(metrics.height()))));
}

QRectF EnvironmentMenuLabel::indicatorRect() const
{
    const QFontMetricsF metrics(font());
    const double x = horizontalPadding + std::ceil(metrics.horizontalAdvance(text())) + spacing;
    const double side = isLoading_ ? spinnerSide : indicatorSide;
    // The smaller spinner is centred in the chevron's 12-wide slot, 1 in from its left edge, so
    // the label is equally wide in both states.
    return QRectF(x + (indicatorSide - side) / 2, (height() - side) / 2, side, side);
}

void EnvironmentMenuLabel::setHovering(bool hovering)
{
    // A repeated event for the same state must not restart the fade.
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    hoverAnimation_.stop();
    // Starts from the progress reached so far: leaving at 0.4 fades from 0.4 to 0 without a jump,
    // still over the full 200 ms.
    hoverAnimation_.setStartValue(hoverProgress_);
    hoverAnimation_.setEndValue(hovering ? 1.0 : 0.0);
    hoverAnimation_.start();
}

void EnvironmentMenuLabel::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void EnvironmentMenuLabel::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void EnvironmentMenuLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(rect());
    QPainterPath tile;
    tile.addRoundedRect(body, 10, 10);
    painter.fillPath(tile, Palette::withOpacity(hoverFillColor(), hoverProgress_));
    // The border is drawn inside the tile's edge.
    QPainterPath edge;
    // The half-unit inset keeps the 1-wide stroke inside the widget, and the radius of 9.5 keeps
    // its corners concentric with the tile's 10.
    edge.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(edge);

    const QColor foreground = Palette::shared().color(NamedColor::label);
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRectF(horizontalPadding, 0, body.width(), body.height()), Qt::AlignLeft | Qt::AlignVCenter, text());

    const QRectF indicator = indicatorRect();
    if (!isLoading_) {
        Symbol("chevron.down").draw(painter, indicator, foreground);
        return;
    }
    // Twelve spokes, the leading one darkest.
    painter.translate(indicator.center());
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.rotate(i * 30.0);
        // Counts the steps since spoke i was the leading one; adding 12 keeps the remainder from
        // going negative. At step 2, spoke 5 has age 9 and opacity of about 0.36. The oldest age,
        // 11, still gives about 0.21, so no spoke vanishes.
        const int age = (spinnerStep_ - i + 12) % 12;
        painter.setPen(QPen(Palette::withOpacity(foreground, 1.0 - age / 14.0), 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -spinnerSide * 0.25), QPointF(0, -spinnerSide / 2));
        painter.restore();
    }
}

} // namespace vorn
