#pragma once

#include "Shared/ButtonStyle.h"
#include "Shared/Symbol.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>

namespace vorn {

// The one painted button of the kit: a label (an optional symbol and a text) drawn in the look
// of a ButtonStyle record. Hover comes from enter and leave and fades with the style's hover
// animation; a press scales about the centre and dims with the style's press animation.
class StyledButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double symbolOpacity READ symbolOpacity WRITE setSymbolOpacity)
public:
    explicit StyledButton(ButtonStyle style, QWidget *parent = nullptr);
    StyledButton(const QString &text, ButtonStyle style, QWidget *parent = nullptr);

    const ButtonStyle &buttonStyle() const { return style_; }
    void setButtonStyle(ButtonStyle style);

    std::optional<Symbol> symbol() const { return symbol_; }
    void setSymbol(std::optional<Symbol> symbol);
    // The label colour where the style keeps the label's own; the primary label colour if none.
    void setLabelColor(std::optional<QColor> color);
    // Dims the whole button, which stays clickable. Painted here rather than through a graphics
    // effect, which breaks painting when an ancestor has one too.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    // The symbol alone drawn at this opacity (a sidebar row's muted icon).
    double symbolOpacity() const { return symbolOpacity_; }
    void setSymbolOpacity(double opacity);
    // Where the symbol sits at rest; a view standing in for it (a spinner) goes there.
    QRectF symbolRect() const;

    bool isHovering() const { return isHovering_; }
    // 0 at rest, 1 fully hovered or pressed; in between while animating.
    double hoverProgress() const { return hoverProgress_; }
    double pressProgress() const { return pressProgress_; }
    bool isAnimating() const;

    // What the current frame shows.
    QColor currentFill() const;
    QColor currentLabelColor() const;
    double currentScale() const;
    double currentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setHovering(bool hovering);
    void animate(QVariantAnimation &animation, double &value, double target, const ButtonAnimation &how);
    ButtonState state(bool hovered) const;
    QFont labelFont() const;
    QSizeF labelSize() const;

    ButtonStyle style_;
    std::optional<Symbol> symbol_;
    std::optional<QColor> labelColor_;
    bool isHovering_ = false;
    double opacity_ = 1;
    double symbolOpacity_ = 1;
    double hoverProgress_ = 0;
    double pressProgress_ = 0;
    QVariantAnimation hoverAnimation_;
    QVariantAnimation pressAnimation_;
};

} // namespace vorn
