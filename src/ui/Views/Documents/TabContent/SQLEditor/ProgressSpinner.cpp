/*
 * Turns an arc by a timer that runs between the show and hide events, so a hidden spinner causes
 * no repaints.
 */
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"

#include "Shared/Palette.h"

#include <QPainter>

namespace vorn {

ProgressSpinner::ProgressSpinner(int diameter, QWidget *parent) : QWidget(parent), diameter_(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees, 50 ms each, make one turn in 600 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void ProgressSpinner::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_.value_or(Palette::shared().color(NamedColor::secondaryLabel));
    // Diameters up to 12 get the minimum stroke of 1.5; a diameter of 16 gets 2.
    const double pen = std::max(1.5, diameter_ / 8.0);
    const QRectF circle = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(Palette::withOpacity(color, 0.25), pen));
    painter.drawEllipse(circle);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start angle
    // turns the arc clockwise.
    painter.drawArc(circle, -angle_ * 16, 100 * 16);
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace vorn
