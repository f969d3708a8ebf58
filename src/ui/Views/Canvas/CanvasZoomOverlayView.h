#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace vorn {

class ThemedPillView;

// The zoom pill at the bottom right of the canvas: zoom out, the percentage (a tap resets to
// 100 %) and zoom in. Like the toolbar it takes clicks only on its pill.
class CanvasZoomOverlayView final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasZoomOverlayView(QWidget *parent = nullptr);

    std::function<void()> onZoomIn;
    std::function<void()> onZoomOut;
    std::function<void()> onResetZoom;

    int zoomPercentage() const { return zoomPercentage_; }
    void setZoomPercentage(int percentage);

    QToolButton *zoomOutButton() const { return zoomOutButton_; }
    QToolButton *zoomPercentButton() const { return zoomPercentButton_; }
    QToolButton *zoomInButton() const { return zoomInButton_; }
    ThemedPillView *pill() const { return zoomPill_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePill();

    ThemedPillView *zoomPill_;
    QToolButton *zoomOutButton_;
    QToolButton *zoomPercentButton_;
    QToolButton *zoomInButton_;
    // The first title is the canvas's starting zoom, not this value.
    int zoomPercentage_ = 100;
};

} // namespace vorn
