/*
 * Draws a day title as a single elided line, with the appearance passed in by the caller.
 */
#include "Views/Sidebar/QueryHistory/HistoryHeaderCell.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>

namespace vorn {

void HistoryHeaderCell::paint(QPainter &painter, const QRect &rect, bool dark) const
{
    const QFont font = TextStyles::font(TextStyle::subheadline);
    const QFontMetrics metrics(font);
    const QRect text = rect.adjusted(8, 8, -8, 0);
    painter.setFont(font);
    painter.setPen(Palette::color(NamedColor::tertiaryLabel, dark));
    // The box is one line of the font high, whatever the row's height, and a title too long for
    // its width ends in an ellipsis.
    painter.drawText(QRect(text.left(), text.top(), text.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(title_, Qt::ElideRight, text.width()));
}

} // namespace vorn
