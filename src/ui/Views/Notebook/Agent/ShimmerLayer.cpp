/*
 * Dims a widget and sweeps a bright band over it through a graphics effect whose endless animation
 * advances a phase and asks for a redraw. Each draw takes the widget's rendered pixmap, multiplies
 * its alpha by a gradient placed from the phase and paints the result. The widget owns the effect,
 * so ShimmerLayer keeps a guarded pointer that turns null if the widget or its effect goes first.
 */
#include "Views/Notebook/Agent/ShimmerLayer.h"

#include "Shared/Motion.h"

#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <optional>

namespace vorn {

class ShimmerEffect final : public QGraphicsEffect {
public:
    ShimmerEffect(QObject *parent, qreal insetDx) : QGraphicsEffect(parent), insetDx_(insetDx)
    {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(1400);
        animation_->setLoopCount(-1);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            phase_ = value.toDouble();
            update();
        });
        animation_->start();
    }
    void setInset(qreal insetDx)
    {
        insetDx_ = insetDx;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        // Logical width: a 200-pixel pixmap at ratio 2 counts as 100, matching the units of
        // insetDx_.
        const qreal width = pixmap.width() / pixmap.devicePixelRatio();
        // The band's three stops move from (-0.25, -0.1, 0.05) to (0.95, 1.1, 1.25) of the frame.
        const qreal shift = 1.2 * phase_;
        QLinearGradient gradient(QPointF(insetDx_, 0), QPointF(width - insetDx_, 0));
        const QColor dim(0, 0, 0, qRound(0.55 * 255));
        const QColor full(0, 0, 0, 255);
        gradient.setColorAt(0, dim);
        for (auto [location, color] : {std::pair{-0.25 + shift, dim}, {-0.1 + shift, full}, {0.05 + shift, dim}})
            if (location >= 0 && location <= 1)
                gradient.setColorAt(location, color);
        gradient.setColorAt(1, dim);
        {
            // DestinationIn uses just the gradient's alpha, so the black of its stops never shows.
            // The scope ends this painter before the pixmap is drawn.
            QPainter mask(&pixmap);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mask.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), gradient);
        }
        painter->drawPixmap(offset, pixmap);
    }

private:
    QVariantAnimation *animation_;
    qreal phase_ = 0;
    qreal insetDx_;
};

ShimmerLayer::~ShimmerLayer()
{
    if (effect_)
        if (auto *view = qobject_cast<QWidget *>(effect_->parent()))
            stop(view);
}

bool ShimmerLayer::prefersReducedMotion() { return Motion::prefersReducedMotion(); }

void ShimmerLayer::overrideReducedMotion(std::optional<bool> reduced) { Motion::overrideReducedMotion(reduced); }

void ShimmerLayer::start(QWidget *view, qreal insetDx)
{
    // With reduced motion nothing is installed, so the view keeps full opacity and isRunning()
    // stays false.
    if (!view || effect_ || prefersReducedMotion())
        return;
    auto *effect = new ShimmerEffect(view, insetDx);
    view->setGraphicsEffect(effect);
    effect_ = effect;
}

void ShimmerLayer::stop(QWidget *view)
{
    if (!effect_)
        return;
    // The comparison leaves an effect in place that is not ours.
    if (view && view->graphicsEffect() == effect_)
        view->setGraphicsEffect(nullptr); // deletes the effect
    effect_.clear();
}

void ShimmerLayer::updateFrame(QWidget *, qreal insetDx)
{
    if (effect_)
        effect_->setInset(insetDx);
}

} // namespace vorn
