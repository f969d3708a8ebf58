#pragma once

#include <QWidget>

class QVariantAnimation;

namespace vorn {

// The rounded, shadowed panel behind a window's content. Its leading edge follows the sidebar
// of its own window (50 points while a sidebar shows, 8 while it is collapsed); it never takes
// a mouse event.
class BackgroundPanelView final : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPanelView(bool isFixedSidebar, QWidget *parent = nullptr);

    bool isFixedSidebar() const { return isFixedSidebar_; }
    bool isSidebarVisible() const { return isSidebarVisible_; }
    int leadingPadding() const { return isFixedSidebar_ || isSidebarVisible_ ? 50 : 8; }
    // Where the panel is drawn now (it moves during a slide).
    QRectF panelFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePanelFrame(bool animated);

    const bool isFixedSidebar_;
    bool isSidebarVisible_ = true;
    double drawnLeading_ = 50;
    QVariantAnimation *slide_;
};

} // namespace vorn
