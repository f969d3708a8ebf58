#include "Core/Windows/SidebarToggleButtonView.h"

#include "Core/Windows/ShellAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

SidebarToggleButtonView::SidebarToggleButtonView(std::function<void()> action, QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Toggle Sidebar (Ctrl+[)"));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QColor SidebarToggleButtonView::hoverColor(bool dark)
{
    if (dark)
        return QColor(255, 255, 255, qRound(0.12 * 255));
    QColor control = ShellAppearance::controlBackgroundColor(false).darker(108);
    control.setAlphaF(0.8);
    return control;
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

void SidebarToggleButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = ShellAppearance::isDarkMode();
    if (isHovering_) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(background, hoverColor(dark));
    }
    // The sidebar glyph: a rounded frame with a bar at its left.
    const QColor ink = dark ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x4A, 0x4A, 0x4A);
    painter.setPen(QPen(ink, 1.4));
    const QRectF frame(6.5, 8, 15, 12);
    painter.drawRoundedRect(frame, 2.5, 2.5);
    painter.drawLine(QPointF(11.5, 8), QPointF(11.5, 20));
}

} // namespace vorn
