/*
 * Turns mouse drags on a thin strip into a stream of distances and paints a grip bar that fades
 * with the pointer. A press records the start coordinate, moves report the step since the last
 * event, and the release ends the drag. Hover and drag share the fade: leaving the strip hides the
 * grip at once unless a drag is running, in which case the release decides. The two concrete
 * handles differ just in the axis they pass to the base.
 */
#include "Views/Notebook/Chart/BlockResizeHandle.h"

#include "Shared/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace vorn {

namespace {

constexpr double gripLength = 32;
constexpr double gripThickness = 3;

} // namespace

// The animation drives the indicatorOpacity property by name, so this string must match the
// Q_PROPERTY in the header.
BlockResizeHandleBase::BlockResizeHandleBase(Qt::Orientation orientation, std::function<void(double)> onDrag, QWidget *parent)
    : QWidget(parent), orientation_(orientation), onDrag_(std::move(onDrag)),
      fade_(new QPropertyAnimation(this, "indicatorOpacity", this))
{
    fade_->setDuration(int(fadeDuration * 1000));
    setCursor(orientation == Qt::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    Palette::repaintOnAppearanceChange(this);
}

void BlockResizeHandleBase::setIndicatorOpacity(double opacity)
{
    indicatorOpacity_ = opacity;
    update();
}

void BlockResizeHandleBase::fadeIndicator(double opacity)
{
    // Starting from the current opacity lets a fade that is interrupted halfway turn back without
    // a jump.
    fade_->stop();
    fade_->setStartValue(indicatorOpacity_);
    fade_->setEndValue(opacity);
    fade_->start();
}

QRectF BlockResizeHandleBase::indicatorRect() const
{
    const QSizeF size = orientation_ == Qt::Vertical ? QSizeF(gripLength, gripThickness) : QSizeF(gripThickness, gripLength);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void BlockResizeHandleBase::paintEvent(QPaintEvent *)
{
    if (indicatorOpacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(indicatorOpacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::shared().color(NamedColor::separator));
    painter.drawRoundedRect(indicatorRect(), 1.5, 1.5);
}

void BlockResizeHandleBase::enterEvent(QEnterEvent *)
{
    fadeIndicator(1);
}

void BlockResizeHandleBase::leaveEvent(QEvent *)
{
    // The grip stays visible while a drag lasts.
    if (!isDragging_)
        fadeIndicator(0);
}

double BlockResizeHandleBase::windowCoordinate(const QMouseEvent *event) const
{
    // The handle itself may move as the block is resized, which would shift local coordinates
    // under a still pointer; window coordinates do not depend on that.
    const QPointF point = event->scenePosition();
    return orientation_ == Qt::Vertical ? point.y() : point.x();
}

void BlockResizeHandleBase::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    last_ = windowCoordinate(event);
    isDragging_ = true;
    if (onDragStateChanged)
        onDragStateChanged(true);
}

void BlockResizeHandleBase::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!isDragging_)
        return;
    const double position = windowCoordinate(event);
    // Window coordinates grow downwards and rightwards here: both deltas are new minus old.
    const double delta = position - last_;
    last_ = position;
    if (onDrag_)
        onDrag_(delta);
}

void BlockResizeHandleBase::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    isDragging_ = false;
    if (onDragStateChanged)
        onDragStateChanged(false);
    // leaveEvent skipped the fade during the drag, so a release outside the strip has to start it
    // here.
    if (!rect().contains(event->position().toPoint()))
        fadeIndicator(0);
}

BlockResizeHandle::BlockResizeHandle(std::function<void(double)> onDrag, QWidget *parent)
    : BlockResizeHandleBase(Qt::Vertical, std::move(onDrag), parent)
{
}

BlockWidthResizeHandle::BlockWidthResizeHandle(std::function<void(double)> onDrag, QWidget *parent)
    : BlockResizeHandleBase(Qt::Horizontal, std::move(onDrag), parent)
{
}

} // namespace vorn
