#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;
class QWidget;

namespace vorn::AgentAnimations {

// Draws a view faded and shifted down by part of `offset`, without moving it in its layout: the
// layer transform of an inserted row. Progress 0 is transparent and `offset` points down, 1 is
// the view as laid out. Removed from the view when its animation ends.
class SlideInEffect final : public QGraphicsEffect {
public:
    SlideInEffect(QWidget *view, int offset, int durationMs);
    double progress() const { return progress_; }
    double currentOffset() const { return (1 - progress_) * offset_; }
    int offset() const { return offset_; }
    const QVariantAnimation *animation() const { return animation_; }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override { return rect.adjusted(0, 0, 0, offset_); }
    void draw(QPainter *painter) override;

private:
    void setProgress(double progress);

    int offset_;
    double progress_ = 0;
    QVariantAnimation *animation_;
};

// Fades a newly inserted view in from transparent while it slides back up by `offset` points,
// ease-out, unless motion is reduced.
void fadeAndSlideIn(QWidget *view, int offset, int durationMs);
void fadeIn(QWidget *view, int durationMs);

} // namespace vorn::AgentAnimations
