/*
 * Keeps a hover value that runs between 0 and 1 over 150 ms and hands each step to a callback for
 * drawing.
 */
#include "Views/Home/HoverFade.h"

namespace vorn {

HoverFade::HoverFade(QWidget *owner, std::function<void(double)> onProgress) : QObject(owner), onProgress_(std::move(onProgress))
{
    animation_.setDuration(150);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        onProgress_(progress_);
    });
}

void HoverFade::setHovering(bool hovering)
{
    if (hovering == isHovering_)
        return;
    isHovering_ = hovering;
    animation_.stop();
    // Starting from progress_ avoids a jump: leaving at 0.4 fades from 0.4 to 0, not from 1.
    animation_.setStartValue(progress_);
    animation_.setEndValue(hovering ? 1.0 : 0.0);
    animation_.start();
}

} // namespace vorn
