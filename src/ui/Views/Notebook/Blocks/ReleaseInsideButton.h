#pragma once

#include <QWidget>

namespace vorn {

// A painted button's pointer state: hovered while the pointer is over it, pressed while a left
// press that began on it stays inside; a release inside after such a press activates it.
class ReleaseInsideButton : public QWidget {
    Q_OBJECT
public:
    explicit ReleaseInsideButton(QWidget *parent = nullptr);

    bool isHovering() const { return isHovering_; }
    bool isPressed() const { return isPressed_; }

protected:
    virtual void activate() = 0;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space and Return activate it when Tab reached it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool isHovering_ = false;
    bool isPressed_ = false;
};

} // namespace vorn
