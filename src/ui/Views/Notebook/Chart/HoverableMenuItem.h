#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vorn {

enum class NamedColor;

// One row of a block's menu: a title that highlights under the pointer (also when dimmed) and
// acts on mouse-down when enabled.
class HoverableMenuItem final : public QWidget {
    Q_OBJECT
public:
    // Without `tintColor` the title is in the label colour.
    HoverableMenuItem(const QString &title, std::optional<NamedColor> tintColor, bool isEnabled, std::function<void()> action,
                      QWidget *parent = nullptr);

    QString title() const;
    bool isItemEnabled() const { return isItemEnabled_; }
    bool isHovering() const { return isHovering_; }
    // The title's colour as drawn, its alpha 0.3 when dimmed.
    QColor titleColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateTitleColor();

    std::function<void()> action_;
    bool isItemEnabled_;
    std::optional<NamedColor> tintColor_;
    QLabel *label_;
    bool isHovering_ = false;
    QColor hoverColor_;
};

} // namespace vorn
