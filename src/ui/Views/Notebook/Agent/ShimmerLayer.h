#pragma once

#include <QPointer>
#include <optional>
#include <QWidget>

namespace vorn {

class ShimmerEffect;

// The light sweep across a label that marks work in progress: the label is drawn at 55 %
// opacity except for an opaque band that crosses it every 1.4 s. Nothing runs while the desktop
// asks for reduced motion.
class ShimmerLayer final {
public:
    ShimmerLayer() = default;
    ShimmerLayer(const ShimmerLayer &) = delete;
    ShimmerLayer &operator=(const ShimmerLayer &) = delete;
    ~ShimmerLayer();

    // Starting a running shimmer again does nothing. `insetDx` widens (negative) or narrows the
    // band's travel beyond the view's edges.
    void start(QWidget *view, qreal insetDx);
    void stop(QWidget *view);
    void updateFrame(QWidget *view, qreal insetDx);
    bool isRunning() const { return !effect_.isNull(); }

    // The GNOME "enable-animations" setting read through the desktop portal; motion is on when
    // the portal does not answer. Read once per process unless overridden.
    static bool prefersReducedMotion();
    // For tests and the app setting: nullopt reads the desktop again.
    static void overrideReducedMotion(std::optional<bool> reduced);

private:
    QPointer<ShimmerEffect> effect_;
};

} // namespace vorn
