/*
 * Paints one sidebar row into the rectangle it is given, in one of two layouts. A group header has
 * its title on the left and a chevron at the right edge; other rows have an icon frame followed by
 * the title. The chevron is stored, not worked out while painting, so updateDisclosureRotation()
 * has to run after isExpanded changes.
 */
#include "Views/Sidebar/SidebarRowCell.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>

namespace vorn {

SidebarRowCell::SidebarRowCell(std::optional<Symbol> symbolName, QString title, bool isMuted, bool isGroupHeader)
    : symbol_(symbolName), title_(std::move(title)), isMuted_(isMuted), isGroupHeader_(isGroupHeader)
{
    // isExpanded stays false here, which agrees with the stored chevron's initial direction.
    if (isGroupHeader_) {
        showDisclosure = true;
        isDisclosureHidden = false;
    }
}

void SidebarRowCell::updateDisclosureRotation()
{
    // Swapped, not rotated.
    disclosureSymbol_ = isExpanded ? Symbol("chevron.down") : Symbol("chevron.right");
}

void SidebarRowCell::paint(QPainter &painter, const QRect &bounds, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor titleColor = Palette::color(isMuted_ ? NamedColor::secondaryLabel : NamedColor::label, dark);
    const QFont font = isGroupHeader_ ? TextStyles::systemFont(11, QFont::Medium) : TextStyles::font(TextStyle::body);
    const QFontMetrics metrics(font);
    QRect titleRect;
    if (isGroupHeader_) {
        // QRect::right() is left + width - 1, hence the + 1. For bounds from x = 0 and 200 wide,
        // the chevron starts at 199 + 1 - 10 - 12 = 178 and the title gets 178 - 4 - 10 = 164.
        const QRectF chevron(bounds.right() + 1 - 10 - 12, bounds.center().y() + 0.5 - 6, 12, 12);
        if (!isDisclosureHidden) {
            // A 9-point glyph centred in its 12-point frame.
            disclosureSymbol_.draw(painter, chevron.adjusted(1.5, 1.5, -1.5, -1.5),
                                   Palette::color(NamedColor::tertiaryLabel, dark));
        }
        titleRect = QRect(bounds.left() + 10, bounds.top(), int(chevron.left()) - 4 - (bounds.left() + 10), bounds.height());
    } else {
        const QRectF icon(bounds.left() + 10, bounds.center().y() + 0.5 - 9, 18, 18);
        if (symbol_) {
            const QColor tint = Palette::color(isMuted_ ? NamedColor::tertiaryLabel : NamedColor::secondaryLabel, dark);
            // A 12-point symbol in its 18-point frame.
            symbol_->draw(painter, icon.adjusted(2.5, 2.5, -2.5, -2.5), tint);
        }
        // The frame's width is reserved even without a symbol, so titles line up. QRectF::right()
        // is the true edge: from x = 0, the frame ends at 28 and the title starts at 36.
        const int left = int(icon.right()) + 8;
        titleRect = QRect(left, bounds.top(), bounds.right() + 1 - 8 - left, bounds.height());
    }
    painter.setFont(font);
    painter.setPen(titleColor);
    // In a very narrow row the title's width can come out negative, so it is clamped to 0 before
    // eliding.
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(title_, Qt::ElideRight, qMax(0, titleRect.width())));
    painter.restore();
}

} // namespace vorn
