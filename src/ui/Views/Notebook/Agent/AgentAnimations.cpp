#include "Views/Notebook/Agent/AgentAnimations.h"

#include "Views/Notebook/Agent/ShimmerLayer.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace vorn::AgentAnimations {

namespace {

// The fade runs through an opacity effect that is removed when it ends. A view placed by a
// layout has no transform to animate, so the slide is left out.
void run(QWidget *view, int durationMs)
{
    if (!view || ShimmerLayer::prefersReducedMotion() || view->graphicsEffect())
        return;
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(view);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, view, [view = QPointer(view), effect = QPointer(effect)] {
        if (view && effect && view->graphicsEffect() == effect)
            view->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void fadeAndSlideIn(QWidget *view, int, int durationMs) { run(view, durationMs); }
void fadeIn(QWidget *view, int durationMs) { run(view, durationMs); }

} // namespace vorn::AgentAnimations
