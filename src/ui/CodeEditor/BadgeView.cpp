/*
 * Draws a completion kind as a letter on a rounded tint, either straight onto a given painter or
 * through the widget, which repaints with the kind last applied.
 */
#include "CodeEditor/BadgeView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

BadgeView::BadgeView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TranslucentBackground);
    Palette::repaintOnAppearanceChange(this);
}

void BadgeView::apply(CompletionDisplayInfo::Kind kind)
{
    kind_ = kind;
    update();
}

void BadgeView::paint(QPainter &painter, const QRectF &rect, CompletionDisplayInfo::Kind kind, bool dark)
{
    // The painter belongs to the caller, so the pen, font and antialiasing changed here are put
    // back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 3, 3);
    painter.fillPath(path, CompletionDisplayInfo::badgeTint(kind, dark));
    painter.setPen(Qt::white);
    painter.setFont(TextStyles::monospacedFont(9, QFont::Bold));
    painter.drawText(rect, Qt::AlignCenter, CompletionDisplayInfo::badgeLetter(kind));
    painter.restore();
}

void BadgeView::paintEvent(QPaintEvent *)
{
    // Until apply is called there is no kind, and the widget stays blank.
    if (!kind_)
        return;
    QPainter painter(this);
    paint(painter, QRectF(rect()), *kind_, Palette::shared().isDarkMode());
}

} // namespace vorn
