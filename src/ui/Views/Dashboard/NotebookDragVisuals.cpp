/*
 * Makes and paints the card that floats along with a block drag, names its icon, and works out how
 * far a list scrolls when the pointer is near its edge. dragCard resolves the icon and the colours
 * once and paintDragCard only reads them. Icon and title positions are derived from the card's
 * frame at each call, so whoever moves the frame moves them too.
 */
#include "Views/Dashboard/NotebookDragVisuals.h"

#include "Shared/Palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

QRectF DragCard::iconRect() const
{
    return {frame.x() + iconX, frame.y() + (frame.height() - iconSize) / 2, iconSize, iconSize};
}

QRectF DragCard::titleRect() const
{
    // The clamp matters for narrow cards: a width of 180 leaves 180 - 32 - 12 = 136 for the title,
    // while one below 44 gives 0 instead of a negative width.
    return {frame.x() + titleX, frame.y() + (frame.height() - 16) / 2, std::max(0.0, frame.width() - titleX - titleTrailing), 16};
}

QFont DragCard::titleFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QString DragCard::displayedTitle() const
{
    // Measured with the same font that paintDragCard sets; with another one the cut text could
    // miss the width of titleRect.
    return QFontMetricsF(titleFont()).elidedText(title, Qt::ElideRight, titleRect().width());
}

namespace NotebookDragVisuals {

DragCard dragCard(const QString &title, QStringView iconName, std::optional<QSizeF> size, double zPosition)
{
    const QSizeF cardSize = size.value_or(QSizeF(180, 36));
    // Read once per card: a card already made keeps its colours if the appearance changes during
    // the drag.
    const bool dark = Palette::shared().isDarkMode();
    return DragCard{
        .frame = QRectF(QPointF(0, 0), cardSize),
        .title = title,
        .icon = Symbol::named(iconName),
        .zPosition = zPosition,
        .background = dark ? Palette::withOpacity(Palette::color(NamedColor::windowBackground, true), 0.95) : Palette::white(0.95),
        .titleColor = Palette::color(NamedColor::label, dark),
    };
}

QString dragIconName(NotebookBlockKind kind, bool filled)
{
    // Only chart and text have a filled variant; for the other two kinds `filled` makes no
    // difference.
    switch (kind) {
    case NotebookBlockKind::chart: return filled ? QStringLiteral("chart.bar.fill") : QStringLiteral("chart.bar");
    case NotebookBlockKind::text: return filled ? QStringLiteral("doc.text.fill") : QStringLiteral("doc.text");
    case NotebookBlockKind::singleValue: return QStringLiteral("numbers.rectangle");
    case NotebookBlockKind::query: return QStringLiteral("terminal");
    }
    return QStringLiteral("terminal");
}

double autoScrollDelta(QPointF point, double visibleHeight, double edgeZone, double speed)
{
    // With a height of 400, a zone of 40 and a speed of 10, y = 10 gives -7.5, y = 390 gives 7.5
    // and y = 200 gives 0. The top zone is tested first, so it wins where both overlap in a short
    // area. The zone must be larger than 0, being the divisor.
    const double y = point.y();
    if (y < edgeZone)
        return -speed * (edgeZone - y) / edgeZone;
    if (y > visibleHeight - edgeZone)
        return speed * (y - (visibleHeight - edgeZone)) / edgeZone;
    return 0;
}

void paintDragCard(QPainter &painter, const DragCard &card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow: rings of falling opacity out to the blur radius, one point lower.
    const QRectF shadowBase = card.frame.translated(0, DragCard::shadowOffsetY);
    // Runs from the widest ring inwards, so the fills overlap and the shadow darkens towards the
    // card: ring 6 adds an opacity of about 0.01, ring 1 about 0.057.
    for (int ring = int(DragCard::shadowBlur); ring >= 1; --ring) {
        const double alpha = DragCard::shadowOpacity * (1.0 - double(ring) / (DragCard::shadowBlur + 1)) / 3;
        painter.setBrush(Palette::black(alpha));
        painter.drawRoundedRect(shadowBase.adjusted(-ring, -ring, ring, ring), DragCard::cornerRadius + ring,
                                DragCard::cornerRadius + ring);
    }
    painter.setBrush(card.background);
    painter.drawRoundedRect(card.frame, DragCard::cornerRadius, DragCard::cornerRadius);
    if (card.icon)
        card.icon->draw(painter, card.iconRect(), card.titleColor);
    // Text is drawn with the pen, which was off until here to keep outlines from the rings and the
    // card.
    painter.setPen(card.titleColor);
    painter.setFont(DragCard::titleFont());
    painter.drawText(card.titleRect(), Qt::AlignLeft | Qt::AlignVCenter, card.displayedTitle());
    painter.restore();
}

} // namespace NotebookDragVisuals

} // namespace vorn
