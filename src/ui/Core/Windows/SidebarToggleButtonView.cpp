/*
 * Paints a sidebar glyph and runs the given callback on a click. Enter and leave events set the
 * hover flag and request a repaint, and painting reads that flag together with the current
 * appearance.
 */
#include "Core/Windows/SidebarToggleButtonView.h"

#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

SidebarToggleButtonView::SidebarToggleButtonView(std::function<void()> action, QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    customHelp(this, QStringLiteral("Toggle Sidebar"),
               {.delay = 1.5,
                .position = TooltipPosition::bottom,
                .shortcut = KeyboardShortcut{{KeyboardModifier::command()}, QStringLiteral("[")},
                .spacing = 8});
    // The callback moves into the connection and lives as long as the button. It may be empty, in
    // which case a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QColor SidebarToggleButtonView::hoverColor(bool dark)
{
    // The light control colour is asked for explicitly, so the result follows the argument and not
    // the current appearance.
    return dark ? Palette::white(0.12) : Palette::withOpacity(Palette::color(NamedColor::control, false), 0.8);
}

void SidebarToggleButtonView::enterEvent(QEnterEvent *event)
{
    isHovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarToggleButtonView::leaveEvent(QEvent *event)
{
    isHovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Draws everything itself, as QAbstractButton has no painting of its own. The fill goes first so
// the glyph lies on top; a margin of 6 on both sides of 16 makes up the 28.
void SidebarToggleButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (isHovering_) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(background, hoverColor(dark));
    }
    // The symbol at 16 points, centred.
    Symbol("sidebar.left").draw(painter, QRectF(6, 6, 16, 16), Palette::shared().color(NamedColor::label));
}

} // namespace vorn
