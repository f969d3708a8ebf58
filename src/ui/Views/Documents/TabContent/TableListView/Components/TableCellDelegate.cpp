#include "Views/Documents/TabContent/TableListView/Components/TableCellDelegate.h"

#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/AppearanceColors.h"
#include "Utilities/TableAppearanceSettings.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vorn {

TableCellDelegate::TableCellDelegate(const TableCoordinator *coordinator, QObject *parent)
    : QStyledItemDelegate(parent), coordinator_(coordinator)
{
}

QSize TableCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(100, 28);
}

void TableCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto state = coordinator_->cellState(index.row(), index.column());
    if (state.kind == TableCoordinator::CellState::Kind::padding || state.kind == TableCoordinator::CellState::Kind::none)
        return;
    const bool dark = Palette::shared().isDarkMode();
    const QRect rect = option.rect;
    painter->save();
    if (state.isModified)
        painter->fillRect(rect, Palette::resolved(AppearanceColors::cellModificationColor, dark));
    if (state.isHighlighted)
        painter->fillRect(rect, QColor(255, 149, 0, 115));
    if (!TableAppearanceSettings::alternatingRowColors()) {
        const QColor separator = Palette::color(NamedColor::separator, dark);
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), separator);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), separator);
    }
    const QFont font = TextStyles::systemFont(12);
    painter->setFont(font);
    QRectF textRect = QRectF(rect).adjusted(8, 6, -8, -6);
    if (state.isForeignKey) {
        textRect.setRight(rect.right() + 1 - 24);
        const QRectF icon(rect.right() + 1 - 8 - 16, rect.center().y() + 0.5 - 8, 16, 16);
        drawSymbol(*painter, icon, u"arrow.right.circle", Palette::color(NamedColor::secondaryLabel, dark));
    }
    if (state.kind == TableCoordinator::CellState::Kind::enumeration) {
        textRect.setRight(textRect.right() - 14);
        const QRectF chevron(rect.right() + 1 - 8 - 10, rect.center().y() + 0.5 - 5, 10, 10);
        drawSymbol(*painter, chevron, u"chevron.up.chevron.down", Palette::color(NamedColor::secondaryLabel, dark));
    }
    const bool showsPlaceholder = state.text.isEmpty();
    const QString shown = showsPlaceholder ? state.placeholder : state.text;
    // One line: line breaks show as spaces, as a single-line field shows them. A glyph is at
    // least a pixel wide, so no more characters than the cell has pixels can show: the rest is
    // never shaped, which for a value of megabytes took seconds at every paint and overflowed
    // the text layout's coordinates.
    const qsizetype shownLimit = qsizetype(textRect.width()) + 2;
    QString line = shown.size() > shownLimit ? shown.left(shownLimit) : shown;
    if (line.size() < shown.size() && line.back().isHighSurrogate())
        line.chop(1);
    const bool cut = line.size() < shown.size();
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QColor color = showsPlaceholder ? Palette::color(NamedColor::tertiaryLabel, dark)
                                          : Palette::color(NamedColor::label, dark);
    painter->setPen(color);
    const QFontMetricsF metrics(font);
    QString elided = metrics.elidedText(line, Qt::ElideRight, textRect.width());
    // Characters narrower than a pixel (combining marks) can leave the cut text whole: it still
    // ends in an ellipsis, since more follows.
    if (cut && elided == line) {
        const QChar ellipsis(0x2026);
        elided = metrics.elidedText(line, Qt::ElideRight, textRect.width() - metrics.horizontalAdvance(ellipsis));
        if (!elided.endsWith(ellipsis))
            elided += ellipsis;
    }
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    if (state.isMarkedForDeletion)
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1), QColor(255, 0, 0, 77));
    painter->restore();
}

} // namespace vorn
