#pragma once

#include <QWidget>

#include <functional>


namespace vorn {

class StyledButton;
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

    StyledButton *zoomOutButton() const { return zoomOutButton_; }
    StyledButton *zoomPercentButton() const { return zoomPercentButton_; }
    StyledButton *zoomInButton() const { return zoomInButton_; }
    ThemedPillView *pill() const { return zoomPill_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePill();

    ThemedPillView *zoomPill_;
    StyledButton *zoomOutButton_;
    StyledButton *zoomPercentButton_;
    StyledButton *zoomInButton_;
    // The first title is the canvas's starting zoom, not this value.
    int zoomPercentage_ = 100;
};

} // namespace vorn
