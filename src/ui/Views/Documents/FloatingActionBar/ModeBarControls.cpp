/*
 * Makes the small controls that mode bars are composed of, all drawn from one action button style.
 * Creation and later switches of the active look both build that style afresh, so sizes chosen at
 * creation have to be carried over by hand. Colours come from the shared palette and follow
 * appearance changes.
 */
#include "Views/Documents/FloatingActionBar/ModeBarControls.h"

#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/KeyboardModifier.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QPainter>

namespace vorn::ModeBarControls {

namespace {

// Text buttons use 13 point type and ignore symbolSize; symbol-only ones take symbolSize and a
// fixed 16 by 16 content size.
ButtonStyle styleFor(double symbolSize, bool active, bool disableScaleEffect, double sidePadding, bool hasText)
{
    ButtonStyle style = ActionButtonStyle({.padding = QMarginsF(sidePadding, 7, sidePadding, 7), .cornerRadius = 6,
                                           .disableScaleEffect = disableScaleEffect, .isActive = active});
    style.fontSize = hasText ? 13 : symbolSize;
    if (!hasText) {
        style.width = 16;
        style.height = 16;
    }
    return style;
}

class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        // The 22 point line has 6 points free above and below: 6 + 22 + 6 = 34.
        setFixedSize(1, 22 + 12);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 6, 1, 22), Palette::shared().color(NamedColor::separator));
    }
};

} // namespace

StyledButton *button(const ButtonOptions &options, QWidget *parent)
{
    auto *result = new StyledButton(options.text,
                                    styleFor(options.symbolSize, options.active, options.disableScaleEffect,
                                             options.sidePadding, !options.text.isEmpty()),
                                    parent);
    result->setSymbol(options.symbol);
    // A click must not pull keyboard focus out of a field being edited.
    result->setFocusPolicy(Qt::NoFocus);
    // The shortcut is only handed to the tooltip here, so without tooltip text it has no effect.
    if (!options.tooltip.isEmpty())
        customHelp(result, options.tooltip,
                   {.delay = 1.5, .position = TooltipPosition::top, .shortcut = options.shortcut,
                    .spacing = options.tooltipSpacing});
    return result;
}

// Replaces the whole style but keeps font size, width and height. Side padding isn't read back
// from the old style, so a button made with its own padding needs the same value passed again.
void setActive(StyledButton *button, bool active, double sidePadding)
{
    ButtonStyle style = button->buttonStyle();
    const auto fontSize = style.fontSize;
    const auto width = style.width;
    const auto height = style.height;
    const double pressed = style.pressedScale;
    // A pressed scale of exactly 1.0 is taken to mean that the scale effect was disabled, and it
    // stays disabled.
    style = ActionButtonStyle({.padding = QMarginsF(sidePadding, 7, sidePadding, 7), .cornerRadius = 6,
                               .disableScaleEffect = pressed == 1.0, .isActive = active});
    style.fontSize = fontSize;
    style.width = width;
    style.height = height;
    button->setButtonStyle(style);
}

QLineEdit *textField(const QString &placeholder, double fontSize, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(TextStyles::systemFont(fontSize));
    // The colour is written into the style sheet as text, so the sheet is rebuilt for each
    // appearance; HexArgb keeps the label colour's alpha.
    Palette::styleForAppearance(field, [field] {
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                 .arg(Palette::shared().color(NamedColor::label).name(QColor::HexArgb)));
    });
    return field;
}

QWidget *divider(QWidget *parent)
{
    return new Divider(parent);
}

KeyboardShortcut command(const QString &key)
{
    return {{KeyboardModifier::command()}, key};
}

} // namespace vorn::ModeBarControls
