#pragma once

#include <QAbstractButton>

#include <functional>

namespace vorn {

// The toolbar button that collapses and expands a window's sidebar: a 28 by 28 sidebar glyph
// on a rounded fill while hovered.
class SidebarToggleButtonView final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarToggleButtonView(std::function<void()> action, QWidget *parent = nullptr);

    bool isHovering() const { return isHovering_; }
    // White at 12 % in the dark appearance, the control colour at 80 % otherwise.
    static QColor hoverColor(bool dark);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isHovering_ = false;
};

} // namespace vorn
