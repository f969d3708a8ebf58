/*
 * Fades a view in while it slides up, by way of a graphics effect that a QVariantAnimation drives
 * from 0 to 1. Each step stores the progress and asks for a repaint, draw applies it, and the end
 * of the animation removes the effect.
 */
#include "Views/Notebook/Agent/AgentAnimations.h"

#include "Shared/Motion.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace vorn::AgentAnimations {

SlideInEffect::SlideInEffect(QWidget *view, int offset, int durationMs)
    : QGraphicsEffect(view), offset_(offset), animation_(new QVariantAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setProgress(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, view, [view = QPointer(view), this] {
        setProgress(1);
        // Another effect may have taken this one's place. Removal comes last because nothing here
        // may be touched after it.
        if (view && view->graphicsEffect() == this)
            view->setGraphicsEffect(nullptr); // deletes the effect
    });
}

void SlideInEffect::setProgress(double progress)
{
    progress_ = progress;
    update();
}

void SlideInEffect::draw(QPainter *painter)
{
    // Through the source's pixmap, as the opacity effect does: nested effects (a section inside a
    // row, a shimmering title) each render into their own pixmap, never into a busy painter.
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    // Multiplied with the painter's own opacity: halfway, 0.5 becomes 0.25, and an offset of 20 is
    // down to 10.
    const qreal opacity = painter->opacity();
    painter->setOpacity(opacity * progress_);
    painter->drawPixmap(QPointF(origin) + QPointF(0, currentOffset()), pixmap);
    painter->setOpacity(opacity);
}

void fadeAndSlideIn(QWidget *view, int offset, int durationMs)
{
    // A widget holds one effect, and setting another would delete the one in use.
    if (!view || Motion::prefersReducedMotion() || view->graphicsEffect())
        return;
    auto *effect = new SlideInEffect(view, offset, durationMs);
    view->setGraphicsEffect(effect);
    const_cast<QVariantAnimation *>(effect->animation())->start();
}

void fadeIn(QWidget *view, int durationMs) { fadeAndSlideIn(view, 0, durationMs); }

} // namespace vorn::AgentAnimations
