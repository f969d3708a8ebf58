#pragma once

#include <QWidget>

#include <functional>

namespace vorn {

// The invisible band between two rows of blocks: while the pointer rests on it an "Add new"
// pill shows in its middle between two lines that fade out towards their outer ends; releasing
// the mouse on it calls onPlusTapped.
class BlockInsertionIndicatorView final : public QWidget {
    Q_OBJECT
    // How much of the lines and pill shows: 0 idle, 1 hovered; fades in over 0.15 s, out over 0.1 s.
    Q_PROPERTY(double revealProgress READ revealProgress WRITE setRevealProgress)
public:
    static constexpr int fadeInMs = 150;
    static constexpr int fadeOutMs = 100;

    explicit BlockInsertionIndicatorView(QWidget *parent = nullptr);

    std::function<void()> onPlusTapped;
    bool isHovering() const { return isHovering_; }
    void setHovered(bool hovered);
    QRectF pillRect() const;
    double revealProgress() const { return revealProgress_; }
    void setRevealProgress(double progress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isHovering_ = false;
    double revealProgress_ = 0;
};

} // namespace vorn
