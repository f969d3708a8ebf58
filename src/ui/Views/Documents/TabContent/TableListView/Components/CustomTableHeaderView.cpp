/*
 * Paints a horizontal column header and shows a tooltip while the pointer rests on a column's type
 * icon. A repaint starts in paintEvent, which lays the backdrop and lets the base class call
 * paintSection for the visible sections. Each section asks cellSource for its cell and takes its
 * positions from contentRect and titleRect, so icon, title and chevron stay aligned. Mouse moves
 * go through updateTooltip, which uses currentHoveredColumn to ask for a tooltip once per column
 * and not on each move.
 */
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/TooltipCoordinator.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace vorn {

CustomTableHeaderView::CustomTableHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    // Qt's own indicator stays off because paintSection draws the chevron from the cell.
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setMinimumSectionSize(10);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(height);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

QRect CustomTableHeaderView::iconZone(const QRect &sectionRect)
{
    // The zone begins where the icon is drawn: 8 points in equals the 2 of contentRect plus the 6
    // before the icon. A section starting at x 100 gives a zone from 108 to 127.
    return QRect(sectionRect.left() + 8, sectionRect.top(), 20, sectionRect.height());
}

QRectF CustomTableHeaderView::contentRect(const QRect &sectionRect)
{
    // 2 points off each side, and room for the sort chevron at the trailing end.
    const QRectF inner = QRectF(sectionRect).adjusted(2, 0, -2, 0);
    // A section 100 points wide gives a content width of 76, starting 2 points in. Below 24 points
    // the width turns negative, which titleRect clamps.
    return QRectF(inner.left(), inner.top(), inner.width() - 20, inner.height());
}

QRectF CustomTableHeaderView::titleRect(const QRect &sectionRect, const CustomTableHeaderCell *cell)
{
    const QRectF content = contentRect(sectionRect);
    const auto icon = cell ? cell->getDataTypeIcon() : std::nullopt;
    // With an icon of size 12 the offset is 16, so in a 100-point section the title starts at 24
    // and is 60 wide. It ends at 84 with or without an icon, which is where the chevron of a
    // 32-point header begins.
    const double offset = icon ? icon->size + 4 : 0;
    // Only the icon narrows the title: its leading 6 points come out of the chevron's room, so a
    // column measured as its title plus 45 points shows the title whole.
    return QRectF(content.left() + 6 + offset, content.top(), std::max(0.0, content.width() - offset), content.height());
}

void CustomTableHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // The backdrop: a translucent material behind transparent cells.
        QPainter painter(viewport());
        // The block ends this painter before the base class opens its own, since a widget takes
        // only one active painter at a time.
        painter.fillRect(event->rect(), Palette::shared().color(NamedColor::regularMaterial));
    }
    QHeaderView::paintEvent(event);
    // The base paints the strip past the last section with the style's own header chrome, which
    // knows nothing of our appearance: lay the viewport's ground and the backdrop over it again.
    const int end = length() - offset();
    // With 500 points of sections scrolled by 100 in a 600-point viewport, the strip starts at 400
    // and is 200 wide. It is empty when the sections reach the right edge.
    if (const QRect strip = QRect(end, 0, viewport()->width() - end, viewport()->height()) & event->rect(); !strip.isEmpty()) {
        QPainter painter(viewport());
        if (viewport()->autoFillBackground()) {
            // Source mode replaces the pixels instead of blending, so the style's chrome does not
            // show through a translucent brush.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(strip, viewport()->palette().brush(viewport()->backgroundRole()));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.fillRect(strip, Palette::shared().color(NamedColor::regularMaterial));
    }
}

void CustomTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const bool dark = Palette::shared().isDarkMode();
    painter->save();
    const QColor separator = Palette::color(NamedColor::separator, dark);
    painter->setPen(QPen(separator, 1));
    painter->drawLine(QPointF(rect.right() + 0.5, rect.top() + 6), QPointF(rect.right() + 0.5, rect.bottom() - 6));
    painter->setPen(QPen(separator, 2));
    painter->drawLine(QPointF(rect.left(), rect.bottom()), QPointF(rect.right() + 1, rect.bottom()));
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    // A column without a title keeps its separators but gets no icon or chevron.
    if (title.isEmpty()) {
        painter->restore();
        return;
    }
    // The source may be unset or return null; the section then shows its title alone.
    const CustomTableHeaderCell *cell = cellSource ? cellSource(logicalIndex) : nullptr;
    if (const auto icon = cell ? cell->getDataTypeIcon() : std::nullopt) {
        const double s = icon->size;
        const QRectF iconRect(contentRect(rect).left() + 6, rect.center().y() + 0.5 - s / 2, s, s);
        drawSymbol(*painter, iconRect, QString::fromLatin1(icon->symbol), Palette::color(NamedColor::tertiaryLabel, dark));
    }
    const QFont font = TextStyles::systemFont(12);
    painter->setFont(font);
    painter->setPen(Palette::color(NamedColor::secondaryLabel, dark));
    // The local variable hides the function of the same name, hence the class qualifier.
    const QRectF titleRect = CustomTableHeaderView::titleRect(rect, cell);
    const QString elided = QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    if (cell) {
        if (const char *sort = cell->getSortIcon()) {
            const double s = rect.height() * 0.25;
            // At a height of 32 the chevron is 8 points wide and ends 8 points before the
            // section's edge, so a 100-point section has it from 84 to 92.
            const QRectF sortRect(rect.right() + 1 - 8 - s, rect.center().y() + 0.5 - s / 2, s, s);
            drawSymbol(*painter, sortRect, QString::fromLatin1(sort), Palette::color(NamedColor::secondaryLabel, dark));
        }
    }
    painter->restore();
}

QSize CustomTableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QFontMetricsF metrics(TextStyles::systemFont(12, QFont::Medium));
    // The 60 points are added whether or not the column has an icon: a title measuring 80.3 gives
    // 141. The height never falls below the header's own.
    return QSize(int(std::ceil(metrics.horizontalAdvance(title) + 60)), std::max(int(std::ceil(metrics.height() + 8)), height));
}

void CustomTableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
    updateTooltip(event->position().toPoint());
}

void CustomTableHeaderView::leaveEvent(QEvent *event)
{
    QHeaderView::leaveEvent(event);
    currentHoveredColumn = -1;
    // The zero timer defers the call until the current event is done, and having this object as
    // its context drops the call if the header is destroyed first.
    QTimer::singleShot(0, this, [this] { TooltipCoordinator::shared().hideTooltip(this); });
}

void CustomTableHeaderView::updateTooltip(const QPoint &position)
{
    const int logical = logicalIndexAt(position);
    std::optional<QString> text;
    QRect zone;
    if (logical >= 0) {
        // The section is built in viewport coordinates, so the zone follows horizontal scrolling
        // and can be compared with the pointer directly.
        const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
        zone = iconZone(section);
        if (const CustomTableHeaderCell *cell = cellSource ? cellSource(logical) : nullptr; cell && zone.contains(position))
            text = cell->getFieldType();
    }
    if (text) {
        if (logical == currentHoveredColumn)
            return;
        currentHoveredColumn = logical;
        // The tooltip hangs from the header's lower edge, centred on the zone: for a section at x
        // 100 the point is (117, 32).
        const QPoint at(zone.center().x(), height);
        QTimer::singleShot(0, this, [this, value = *text, at] { TooltipCoordinator::shared().showTooltipImmediately(value, at, this); });
        return;
    }
    // Reached over a title, over a column without a type and past the last section. Forgetting the
    // column lets the tooltip show again when the pointer returns to the same icon.
    currentHoveredColumn = -1;
    QTimer::singleShot(0, this, [this] { TooltipCoordinator::shared().hideTooltip(this); });
}

} // namespace vorn
