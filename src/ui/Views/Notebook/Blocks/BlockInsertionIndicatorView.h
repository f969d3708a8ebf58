#pragma once

#include <QWidget>

#include <functional>

namespace vorn {

// The invisible band between two rows of blocks: while the pointer rests on it an "Add new"
// pill shows in its middle between two lines that fade out towards their outer ends; releasing
// the mouse on it calls onPlusTapped.
class BlockInsertionIndicatorView final : public QWidget {
    Q_OBJECT
public:
    explicit BlockInsertionIndicatorView(QWidget *parent = nullptr);

    std::function<void()> onPlusTapped;
    bool isHovering() const { return isHovering_; }
    void setHovered(bool hovered);
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isHovering_ = false;
};

} // namespace vorn
