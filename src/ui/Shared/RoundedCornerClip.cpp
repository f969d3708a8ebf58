#include "Shared/RoundedCornerClip.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace vorn {

namespace {

// Paints the widgets of `root`'s subtree that are stacked below `stop`, each without its
// children, into `painter` whose origin is `origin` in `root`'s window. True once `stop` is met.
bool paintBelow(QWidget *root, const QWidget *stop, QPainter &painter, const QRect &area, QPoint origin)
{
    const QPoint at = root->mapTo(root->window(), QPoint(0, 0));
    const QRect own = QRect(at, root->size()).intersected(area);
    if (!own.isEmpty())
        // render() puts the region's top left corner at the offset given.
        root->render(&painter, own.topLeft() - origin, QRegion(own.translated(-at)), QWidget::DrawWindowBackground);
    for (QObject *object : root->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child)
            continue;
        if (child == stop)
            return true;
        if (child->isWindow() || !child->isVisible())
            continue;
        if (!QRect(child->mapTo(child->window(), QPoint(0, 0)), child->size()).intersects(area))
            continue;
        if (paintBelow(child, stop, painter, area, origin))
            return true;
    }
    return false;
}

} // namespace

class RoundedCornerClip::Corner final : public QWidget {
public:
    Corner(RoundedCornerClip *clip, int index, QWidget *parent) : QWidget(parent), clip_(clip)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("RoundedCorner%1").arg(index));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QImage &backdrop = clip_->backdrop_;
        QWidget *widget = parentWidget();
        if (backdrop.isNull() || !widget)
            return;
        const double r = clip_->radius_ ? clip_->radius_() : 0;
        if (r <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Outside the outline within this corner, in the widget's coordinates.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(widget->rect()), r, r);
        QPainterPath square;
        square.addRect(QRectF(geometry()));
        const QPainterPath outside = square.subtracted(outline).translated(-QPointF(pos()));
        // The picture is kept at a ratio of 1 and scaled here, whatever the brush makes of ratios.
        const qreal ratio = clip_->backdropRatio_;
        QBrush brush(backdrop);
        brush.setTransform(QTransform::fromTranslate(-x(), -y()).scale(1 / ratio, 1 / ratio));
        painter.fillPath(outside, brush);
    }

private:
    RoundedCornerClip *clip_;
};

RoundedCornerClip::RoundedCornerClip(QWidget *widget, std::function<double()> radius)
    : QObject(widget), widget_(widget), radius_(std::move(radius))
{
    for (int i = 0; i < 4; ++i)
        corners_[size_t(i)] = new Corner(this, i, widget);
    widget->installEventFilter(this);
    watchWindow();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { scheduleBackdrop(); });
    place();
    scheduleBackdrop();
}

RoundedCornerClip::~RoundedCornerClip() = default;

void RoundedCornerClip::update()
{
    place();
    scheduleBackdrop();
    for (QWidget *corner : corners_)
        corner->update();
}

void RoundedCornerClip::raise()
{
    for (QWidget *corner : corners_)
        corner->raise();
}

void RoundedCornerClip::watchWindow()
{
    // The widget may be built before it is placed in its window.
    QWidget *window = widget_ ? widget_->window() : nullptr;
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window != widget_ ? window : nullptr;
    if (window_)
        window_->installEventFilter(this);
}

void RoundedCornerClip::place()
{
    if (!widget_)
        return;
    const double r = radius_ ? radius_() : 0;
    const int side = std::min({int(std::ceil(std::max(0.0, r))) + 1, widget_->width() / 2, widget_->height() / 2});
    const int w = widget_->width(), h = widget_->height();
    corners_[0]->setGeometry(0, 0, side, side);
    corners_[1]->setGeometry(w - side, 0, side, side);
    corners_[2]->setGeometry(0, h - side, side, side);
    corners_[3]->setGeometry(w - side, h - side, side, side);
    for (QWidget *corner : corners_)
        corner->setVisible(side > 0);
    raise();
}

void RoundedCornerClip::scheduleBackdrop()
{
    // Not from inside a paint or a layout pass: the picture is taken on the next turn.
    if (backdropPending_)
        return;
    backdropPending_ = true;
    QTimer::singleShot(0, this, [this] {
        backdropPending_ = false;
        takeBackdrop();
    });
}

void RoundedCornerClip::takeBackdrop()
{
    if (!widget_ || !widget_->isVisible()) {
        backdrop_ = QImage();
        return;
    }
    QWidget *window = widget_->window();
    const QPoint origin = widget_->mapTo(window, QPoint(0, 0));
    const qreal ratio = widget_->devicePixelRatioF();
    QImage image((QSizeF(widget_->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Only the corners are needed.
        for (const QWidget *corner : corners_) {
            const QRect area(origin + corner->pos(), corner->size());
            paintBelow(window, widget_, painter, area, origin);
        }
    }
    image.setDevicePixelRatio(1);
    backdrop_ = std::move(image);
    backdropRatio_ = ratio;
    for (QWidget *corner : corners_)
        corner->update();
}

bool RoundedCornerClip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == widget_)
            place();
        scheduleBackdrop();
        break;
    case QEvent::Show:
        if (watched == widget_)
            watchWindow();
        scheduleBackdrop();
        break;
    case QEvent::Move:
        // The window moving on the screen changes nothing behind the widget.
        if (watched == widget_)
            scheduleBackdrop();
        break;
    case QEvent::ChildAdded:
        // A child added later lies above the corners until they are raised again.
        if (watched == widget_)
            QTimer::singleShot(0, this, [this] { raise(); });
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorn
