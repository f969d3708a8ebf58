/*
 * Settles a row's strings once, when the cell is built, so that painting only has to elide and
 * place them. The date text is relative to the given moment and does not advance until a new cell
 * is made.
 */
#include "Views/Sidebar/QueryHistory/HistoryRowCell.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>

namespace vorn {

HistoryRowCell::HistoryRowCell(const QueryHistoryEntryViewModel &entry, const QDateTime &now)
    : title_(entry.queryPreview()), subtitle_(entry.formattedDate(now)), toolTip_(entry.query),
      isFailure_(!entry.wasSuccessful)
{
    // The dot belongs to the duration, so an entry without one shows the date alone.
    if (entry.formattedDuration)
        subtitle_ += QStringLiteral(" \u00B7 ") + *entry.formattedDuration;
    if (isFailure_ && entry.errorMessage)
        toolTip_ += QStringLiteral("\n\n") + *entry.errorMessage;
}

void HistoryRowCell::paint(QPainter &painter, const QRect &rect, bool dark) const
{
    const QRect text = rect.adjusted(8, 6, -8, 0);
    const QFont titleFont = TextStyles::font(TextStyle::callout);
    const QFontMetrics titleMetrics(titleFont);
    const QRect titleRect(text.left(), text.top(), text.width(), titleMetrics.height());
    painter.setFont(titleFont);
    // Failure colours the title only; the line below keeps its tertiary colour.
    painter.setPen(Palette::color(isFailure_ ? NamedColor::systemRed : NamedColor::label, dark));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop, titleMetrics.elidedText(title_, Qt::ElideRight, text.width()));

    const QFont subtitleFont = TextStyles::font(TextStyle::subheadline);
    const QFontMetrics subtitleMetrics(subtitleFont);
    painter.setFont(subtitleFont);
    painter.setPen(Palette::color(NamedColor::tertiaryLabel, dark));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added before the gap of 3: a
    // title at 6 and 16 high has its bottom at 21, and the subtitle starts at 25.
    painter.drawText(QRect(text.left(), titleRect.bottom() + 1 + 3, text.width(), subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, text.width()));
}

} // namespace vorn
