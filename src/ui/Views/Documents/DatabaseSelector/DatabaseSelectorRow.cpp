/*
 * Paints one database as a row-wide button and keeps the small state that painting needs. Mouse
 * entry and exit set a hover flag and ask for a repaint, and the paint handler reads that flag
 * together with the button's pressed state. The details line is built as a list of texts in one
 * method and matched with its icons in the paint handler by position, so both must test the size
 * before the table count.
 */
#include "Views/Documents/DatabaseSelector/DatabaseSelectorRow.h"

#include "Views/Documents/DatabaseSelector/DatabaseSelectorModal.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace vorn {

// The handle is dereferenced at once for the accessible name, so it must not be null. The body
// reads the member because the parameter has already been moved from.
DatabaseSelectorRow::DatabaseSelectorRow(DatabaseHandle database, QWidget *parent)
    : QAbstractButton(parent), database_(std::move(database))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(database_->name());
    setMinimumHeight(46);
}

// Size goes first, then the count, and an absent value leaves no gap in the list. A reported count
// of 1 gives "1 table", while 0 gives "0 tables".
QStringList DatabaseSelectorRow::detailTexts() const
{
    QStringList texts;
    if (const auto size = database_->size())
        texts << *size;
    if (const auto count = database_->tableCount())
        texts << (*count == 1 ? QStringLiteral("1 table") : QStringLiteral("%1 tables").arg(*count));
    return texts;
}

void DatabaseSelectorRow::enterEvent(QEnterEvent *event)
{
    hovering_ = true;
    QAbstractButton::enterEvent(event);
    update();
}

void DatabaseSelectorRow::leaveEvent(QEvent *event)
{
    hovering_ = false;
    QAbstractButton::leaveEvent(event);
    update();
}

void DatabaseSelectorRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &palette = Palette::shared();
    if (hovering_ || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(palette.color(NamedColor::separator), 0.5));
        // The fill stops 1 px short at top and bottom, so the fills of touching rows do not merge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 8, 8);
    }
    // The icon tile: the name's colour fading from 85 % at the top to full at the bottom.
    const QRectF tile(4, (height() - 28) / 2.0, 28, 28);
    const QColor colour = DatabaseSelectorModal::iconColor(database_->name());
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, Palette::withOpacity(colour, 0.85));
    gradient.setColorAt(1, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::black(0.08));
    painter.drawRoundedRect(tile.translated(0, 0.5), 10, 10);
    painter.setBrush(gradient);
    painter.setPen(QPen(Palette::white(0.18), 0.5));
    // The inset is half of the 0.5 px pen, which keeps the whole outline inside the tile.
    painter.drawRoundedRect(tile.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    Symbol("cylinder.fill").draw(painter, QRectF(tile.center() - QPointF(7, 7), QSizeF(14, 14)), Qt::white);

    const double textX = tile.right() + 12;
    // The chevron is 11 px wide and ends 4 px from the edge. In a row 400 px wide it starts at 385
    // and the text at 44, leaving the name 385 - 8 - 44 = 333 px.
    const double chevronX = width() - 4 - 11;
    const QFont nameFont = TextStyles::font(TextStyle::body);
    const QFont detailFont = TextStyles::systemFont(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const QStringList details = detailTexts();
    const double blockHeight = nameMetrics.height() + (details.isEmpty() ? 0 : 4 + detailMetrics.height());
    double y = (height() - blockHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(palette.color(NamedColor::label));
    painter.drawText(QRectF(textX, y, chevronX - 8 - textX, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(database_->name(), Qt::ElideRight, chevronX - 8 - textX));
    y += nameMetrics.height() + 4;
    if (!details.isEmpty()) {
        const QColor tertiary = palette.color(NamedColor::tertiaryLabel);
        double x = textX;
        painter.setFont(detailFont);
        painter.setPen(tertiary);
        // Counts the texts used so far: the table count is at index 1 after a size, but at index 0
        // without one.
        int item = 0;
        if (database_->size()) {
            Symbol("internaldrive").draw(painter, QRectF(x, y + (detailMetrics.height() - 10) / 2, 10, 10), tertiary);
            x += 13;
            painter.drawText(QRectF(x, y, 200, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, details.at(item));
            x += detailMetrics.horizontalAdvance(details.at(item++)) + 10;
        }
        if (database_->tableCount()) {
            Symbol("tablecells").draw(painter, QRectF(x, y + (detailMetrics.height() - 10) / 2, 10, 10), tertiary);
            x += 13;
            painter.drawText(QRectF(x, y, 200, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, details.at(item));
        }
    }
    Symbol("chevron.right").draw(painter, QRectF(chevronX, (height() - 11) / 2.0, 11, 11), palette.color(NamedColor::tertiaryLabel));
}

} // namespace vorn
