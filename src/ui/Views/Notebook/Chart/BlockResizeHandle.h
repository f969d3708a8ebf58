#pragma once

#include <QWidget>

#include <functional>

class QPropertyAnimation;

namespace vorn {

// A strip the user drags to resize a block. It only reports movement (one distance per drag
// event, since the previous event) and the start and end of a drag; the host turns them into a
// size. Its grip bar fades in under the pointer and stays visible while a drag lasts.
class BlockResizeHandleBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double indicatorOpacity READ indicatorOpacity WRITE setIndicatorOpacity)
public:
    static constexpr double fadeDuration = 0.15;

    // Told true at mouse-down and false at mouse-up; optional.
    std::function<void(bool)> onDragStateChanged;

    bool isDragging() const { return isDragging_; }
    double indicatorOpacity() const { return indicatorOpacity_; }
    void setIndicatorOpacity(double opacity);
    // Animates the grip's opacity to `opacity` over fadeDuration.
    void fadeIndicator(double opacity);
    // The grip bar's rectangle, centred in the handle.
    QRectF indicatorRect() const;

protected:
    BlockResizeHandleBase(Qt::Orientation orientation, std::function<void(double)> onDrag, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The pointer's coordinate along the handle's axis, in window coordinates.
    double windowCoordinate(const QMouseEvent *event) const;

    Qt::Orientation orientation_;
    std::function<void(double)> onDrag_;
    double last_ = 0;
    bool isDragging_ = false;
    double indicatorOpacity_ = 0;
    QPropertyAnimation *fade_;
};

// Dragged up or down: onDrag gets the downward movement (positive enlarges the block).
class BlockResizeHandle final : public BlockResizeHandleBase {
    Q_OBJECT
public:
    explicit BlockResizeHandle(std::function<void(double)> onDrag, QWidget *parent = nullptr);
};

// Dragged left or right: onDrag gets the rightward movement.
class BlockWidthResizeHandle final : public BlockResizeHandleBase {
    Q_OBJECT
public:
    explicit BlockWidthResizeHandle(std::function<void(double)> onDrag, QWidget *parent = nullptr);
};

} // namespace vorn
