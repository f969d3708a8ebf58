#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

namespace vorn {

// Cuts a widget's children to its rounded corners, antialiased. Qt clips children to their
// parent's rectangle only (a mask would cut them jaggedly), so four small widgets lie on top
// of the children at the corners and paint, outside the rounded outline, what lies behind the
// widget: the window and everything stacked below the widget, as they draw themselves without
// it. That picture is taken again when the widget is shown, moves within its parent or resizes,
// when its window resizes, when update() is called (a new radius) and when the appearance
// changes. The corners take no clicks. Main thread only.
class RoundedCornerClip final : public QObject {
    Q_OBJECT
public:
    // `radius` is read whenever the corners are drawn; call update() when it changes.
    RoundedCornerClip(QWidget *widget, std::function<double()> radius);
    ~RoundedCornerClip() override;

    // Takes the picture behind the corners again and redraws them.
    void update();
    // Puts the corners back above the widget's children (after a child was raised).
    void raise();
    // The corner widgets, top left, top right, bottom left, bottom right.
    const std::array<QWidget *, 4> &corners() const { return corners_; }
    // What lies behind the widget's area, as the corners use it, at backdropRatio() pixels a point.
    const QImage &backdrop() const { return backdrop_; }
    qreal backdropRatio() const { return backdropRatio_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Corner;
    void scheduleBackdrop();
    void takeBackdrop();
    void place();
    void watchWindow();

    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
    std::function<double()> radius_;
    std::array<QWidget *, 4> corners_{};
    QImage backdrop_;
    qreal backdropRatio_ = 1;
    bool backdropPending_ = false;
};

} // namespace vorn
