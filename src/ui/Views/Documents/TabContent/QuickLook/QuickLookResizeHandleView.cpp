/*
 * Draws a fading arc of dots and turns left-button drags on it into proposed sizes, which it hands
 * to callbacks and never applies itself. A drag runs beginDrag, dragTo, endDrag; the start point
 * and start size saved by the first are what every later proposal is measured from. Visibility and
 * drag state both feed updateHandleLayer, which sets or animates opacity_, and paintEvent draws
 * from that value. The callbacks may be left unset, since each is tested before its call.
 */
#include "Views/Documents/TabContent/QuickLook/QuickLookResizeHandleView.h"

#include "Shared/Palette.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace vorn {

QuickLookResizeHandleView::QuickLookResizeHandleView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SizeFDiagCursor);
    setMouseTracking(true);
    fade_.setDuration(160);
    fade_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity_ = value.toDouble();
        update();
    });
}

// With the default style r is 10 - 2 = 8. In a 28 by 28 box with right and bottom insets of 8 the
// centre is (10, 10), so the dots run from about (17.8, 11.7) at 12 degrees to (12.5, 17.6) at 72
// degrees.
QPainterPath QuickLookResizeHandleView::handleBlobPath(const QRectF &bounds, double middleScale) const
{
    const ResizeHandleStyle style = resizeHandleStyle();
    const double radius = style.cornerRadius;
    // Widget y grows downwards: the corner's centre sits `radius` above the inset bottom.
    const double cx = bounds.right() - visualInsets_.right() - radius;
    const double cy = bounds.bottom() - visualInsets_.bottom() - radius;
    const double r = std::max(radius - style.arcInset, 3.0);
    const double start = -style.startAngle * std::numbers::pi / 180;
    const double end = -style.endAngle * std::numbers::pi / 180;
    QPainterPath path;
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const double theta = start + (end - start) * t;
        const double s = 1 - t;
        const double w = std::sin(s * std::numbers::pi / 2);
        // w falls from 1 at the first dot to 0 at the last, so middleScale shrinks the start of
        // the arc most. At 0.45 the first radius would be 2.75 * 0.45 / 2 = 0.62 and is raised to
        // 0.8; the last stays 1.375.
        const double rho = std::max(style.dotDiameter * (1 - (1 - middleScale) * w * w) / 2, 0.8);
        // Angles are measured upwards; negative ones lie below the centre.
        path.addEllipse(QPointF(cx + r * std::cos(theta), cy - r * std::sin(theta)), rho, rho);
    }
    return path;
}

void QuickLookResizeHandleView::setVisualInsets(QMarginsF insets)
{
    visualInsets_ = insets;
    updateHandleLayer(false);
}

void QuickLookResizeHandleView::setGripVisible(bool visible)
{
    if (visible == isGripVisible_)
        return;
    isGripVisible_ = visible;
    updateHandleLayer(true);
}

void QuickLookResizeHandleView::updateHandleLayer(bool animated)
{
    const double target = isGripVisible_ || isDragging_ ? 1.0 : 0.0;
    fade_.stop();
    if (!animated || target == opacity_) {
        opacity_ = target;
        update();
        return;
    }
    // Starting from the opacity shown now lets a fade reversed halfway, say at 0.4, continue from
    // there without a jump.
    fade_.setStartValue(opacity_);
    fade_.setEndValue(target);
    fade_.start();
    update();
}

void QuickLookResizeHandleView::paintEvent(QPaintEvent *)
{
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setPen(Qt::NoPen);
    QColor fill = Palette::shared().color(NamedColor::systemGray);
    fill.setAlphaF(float(resizeHandleStyle().fillOpacity));
    painter.setBrush(fill);
    painter.drawPath(handleBlobPath(QRectF(rect()), isDragging_ ? 0.45 : 1.0));
}

void QuickLookResizeHandleView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (onHoverChange)
        onHoverChange(true);
}

void QuickLookResizeHandleView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (onHoverChange)
        onHoverChange(false);
}

void QuickLookResizeHandleView::beginDrag(QPointF globalPosition)
{
    dragStartLocation_ = globalPosition;
    dragStartSize_ = currentSize ? currentSize() : QSizeF();
    // Set before updateHandleLayer and the callbacks, because the target opacity and isDragging()
    // both depend on it.
    isDragging_ = true;
    updateHandleLayer(true);
    if (onDragStateChange)
        onDragStateChange(true);
    if (onResizeStart)
        onResizeStart();
}

void QuickLookResizeHandleView::dragTo(QPointF globalPosition)
{
    if (!dragStartLocation_ || !onResize)
        return;
    // The screen's y grows downwards here, so the upward distance is the negated one.
    const double upwards = -(globalPosition.y() - dragStartLocation_->y());
    // From a 450 by 150 start, moving 30 right and 40 down gives upwards = -40, and with direction
    // -1 proposes 480 by 190. Measuring from the start keeps a receiver's clamping from adding up
    // over the drag.
    onResize(QSizeF(dragStartSize_.width() + (globalPosition.x() - dragStartLocation_->x()),
                    dragStartSize_.height() + upwards * verticalResizeDirection));
}

void QuickLookResizeHandleView::endDrag()
{
    dragStartLocation_.reset();
    isDragging_ = false;
    updateHandleLayer(true);
    if (onDragStateChange)
        onDragStateChange(false);
    if (onResizeEnd)
        onResizeEnd();
    // A drag can end with the pointer far from the grip, so hover is checked against the real
    // cursor position.
    refreshHoverState();
}

void QuickLookResizeHandleView::refreshHoverState()
{
    if (!window() || !isVisible())
        return;
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && onHoverChange)
        onHoverChange(false);
}

void QuickLookResizeHandleView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are needed because the grip itself may move as its surroundings are
    // resized.
    beginDrag(event->globalPosition());
}

void QuickLookResizeHandleView::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a pressed button too; those must not resize.
    if (isDragging_)
        dragTo(event->globalPosition());
}

void QuickLookResizeHandleView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isDragging_)
        endDrag();
}

} // namespace vorn
