#pragma once

#include <QWidget>

namespace vorn {

// A group of toolbar controls on a small raised island: a rounded tile (white, or white 4% in
// dark) with a faint shadow and a hairline, 3 points larger than its content on every side.
// The widget keeps one more point around the tile for the shadow.
class ToolbarIslandModifier final : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarIslandModifier(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    // The tile in widget coordinates.
    QRectF islandRect() const;

    static constexpr int shadowMargin = 1;
    static constexpr int padding = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_;
};

// Wraps `content` in a toolbar island (the declarative framework's `toolbarIsland()`).
ToolbarIslandModifier *toolbarIsland(QWidget *content);

} // namespace vorn
