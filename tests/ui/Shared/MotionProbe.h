#pragma once

#include "Shared/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

namespace vorn::test {

// Sets the desktop's reduced-motion answer for one test and restores the desktop's on exit.
class ReducedMotion final {
public:
    explicit ReducedMotion(bool reduced) { Motion::overrideReducedMotion(reduced); }
    ~ReducedMotion() { Motion::overrideReducedMotion(std::nullopt); }
    ReducedMotion(const ReducedMotion &) = delete;
    ReducedMotion &operator=(const ReducedMotion &) = delete;
};

// The running animation of `property` on `target`, or nullptr when none runs.
inline QPropertyAnimation *runningAnimation(const QObject *target, const QByteArray &property)
{
    auto *animation = Motion::animationOf(target, property);
    return animation && animation->state() == QAbstractAnimation::Running ? animation : nullptr;
}

// The running opacity fade of a widget faded through Motion::fadeTo, or nullptr.
inline QPropertyAnimation *runningFade(const QWidget *widget)
{
    return widget ? runningAnimation(widget->graphicsEffect(), "opacity") : nullptr;
}

} // namespace vorn::test
