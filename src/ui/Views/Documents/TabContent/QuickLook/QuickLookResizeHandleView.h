#pragma once

#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// The Quick Look grip: a tapering arc of dots inside the editor box's bottom-trailing corner,
// which owns the resize cursor over its square and turns a drag into proposed content sizes
// measured from the drag's start. It stays in the view tree while hidden (drawn transparent),
// so presses in its corner never reach the text under it.
class QuickLookResizeHandleView final : public QWidget {
    Q_OBJECT
public:
    // The drawing constants of the grip.
    struct ResizeHandleStyle {
        double dotDiameter = 2.75;
        double fillOpacity = 0.76;
        double cornerRadius = 10;
        double arcInset = 2;
        double startAngle = 12;
        double endAngle = 72;
    };

    explicit QuickLookResizeHandleView(QWidget *parent = nullptr);

    std::function<QSizeF()> currentSize;
    std::function<void()> onResizeStart;
    std::function<void(QSizeF)> onResize;
    std::function<void()> onResizeEnd;
    std::function<void(bool)> onDragStateChange;
    std::function<void(bool)> onHoverChange;
    // Multiplies the vertical drag distance measured upwards: -1 makes a drag down taller.
    double verticalResizeDirection = -1;

    static ResizeHandleStyle resizeHandleStyle() { return {}; }
    // The 21 dots of the arc in a box of `bounds` with the view's insets; `middleScale` 1 draws
    // every dot full size, 0.45 tapers the arc towards the trailing side.
    QPainterPath handleBlobPath(const QRectF &bounds, double middleScale) const;

    void setVisualInsets(QMarginsF insets);
    QMarginsF visualInsets() const { return visualInsets_; }
    void setGripVisible(bool visible);
    bool isGripVisible() const { return isGripVisible_; }
    bool isDragging() const { return isDragging_; }
    // What the drawing shows now: 1 visible or dragging, 0 hidden; in between while fading.
    double displayedOpacity() const { return opacity_; }

    // The drag, also for presses the text and its viewport hand over from the grip's corner.
    void beginDrag(QPointF globalPosition);
    void dragTo(QPointF globalPosition);
    void endDrag();
    // Reports hover false when the pointer is no longer over the grip.
    void refreshHoverState();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateHandleLayer(bool animated);

    QMarginsF visualInsets_;
    bool isGripVisible_ = false;
    bool isDragging_ = false;
    std::optional<QPointF> dragStartLocation_;
    QSizeF dragStartSize_;
    double opacity_ = 0;
    QVariantAnimation fade_;
};

} // namespace vorn
