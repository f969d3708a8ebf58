#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vorn {

// The hover state of a row or card: set on enter and leave, its look fading over 0.15 s
// (ease-in-out). `onProgress` runs with each frame's value, 0 at rest and 1 hovered.
class HoverFade final : public QObject {
public:
    HoverFade(QWidget *owner, std::function<void(double)> onProgress);
    bool isHovering() const { return isHovering_; }
    double progress() const { return progress_; }
    void setHovering(bool hovering);

private:
    std::function<void(double)> onProgress_;
    bool isHovering_ = false;
    double progress_ = 0;
    QVariantAnimation animation_;
};

} // namespace vorn
