/*
 * Measures and paints the rows of the completion list. Painting asks the panel for the item, the
 * selection and the display info each time, so nothing about a row is cached here. nativeLayout
 * divides a cell into badge, label and detail, and paint draws what it returns. fittingWidth adds
 * up the same distances to find the width at which no label is shortened, so a change to one of
 * the two needs the same change in the other.
 */
#include "CodeEditor/CompletionCellView.h"

#include "CodeEditor/BadgeView.h"
#include "CodeEditor/CompletionPanel.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace vorn {

namespace {
constexpr double inset = 12, badgeSize = 14, gap = 8;
}

CompletionCellView::CompletionCellView(const CompletionPanel *panel) : panel_(panel) {}

QFont CompletionCellView::labelFont()
{
    return TextStyles::monospacedFont(12);
}

QFont CompletionCellView::detailFont()
{
    return TextStyles::monospacedFont(10);
}

QColor CompletionCellView::selectionColour(bool dark)
{
    return dark ? Palette::white(0.18) : Palette::black(0.08);
}

// Works inwards from both ends: the badge is fixed on the left, the detail takes its full width on
// the right, and the label gets what remains.
CompletionCellView::NativeLayout CompletionCellView::nativeLayout(const CompletionDisplayInfo &info, const QRectF &cell)
{
    NativeLayout layout;
    const double middle = cell.center().y();
    layout.badge = QRectF(cell.left() + inset, middle - badgeSize / 2, badgeSize, badgeSize);
    const double labelLeft = layout.badge.right() + gap;
    double labelRight = cell.right() - inset;
    layout.detailShown = info.hasDetail();
    if (layout.detailShown) {
        const QFontMetricsF metrics(detailFont());
        const double width = metrics.horizontalAdvance(*info.detail);
        layout.detail = QRectF(cell.right() - inset - width, cell.top(), width, cell.height());
        labelRight = layout.detail.left() - gap;
    }
    // A detail wider than the cell would make this width negative, so it stops at 0.
    layout.label = QRectF(labelLeft, cell.top(), std::max(0.0, labelRight - labelLeft), cell.height());
    layout.shownLabel = QFontMetricsF(labelFont()).elidedText(info.label, Qt::ElideMiddle, layout.label.width());
    return layout;
}

double CompletionCellView::fittingWidth(const CompletionItem &item, const std::optional<CompletionDisplayInfo> &info)
{
    if (!info) {
        if (!item.rowView)
            return 0;
        // The row is built unselected just to be measured, and is deleted on return.
        std::unique_ptr<QWidget> row(item.rowView(false));
        return row ? row->sizeHint().width() : 0;
    }
    // The fixed parts come to 12 + 14 + 8 + 12 = 46. A label of 100 and a detail of 50 need 46 +
    // 100 + 8 + 50 = 204, and nativeLayout then leaves the label exactly 100.
    double width = inset + badgeSize + gap + QFontMetricsF(labelFont()).horizontalAdvance(info->label) + inset;
    if (info->hasDetail())
        width += gap + QFontMetricsF(detailFont()).horizontalAdvance(*info->detail);
    return width;
}

QSize CompletionCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width is simply the one offered; only the height is decided here.
    return QSize(option.rect.width(), int(rowHeight));
}

void CompletionCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompletionItem *item = panel_->itemAt(index.row());
    // Leaves before save(), so the painter's state stack stays balanced.
    if (!item)
        return;
    const bool dark = Palette::shared().isDarkMode();
    const QRectF cell(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Comes before the display info is looked up, so rows shown by their own widget get the band
    // too, and text is drawn over it.
    if (panel_->selectedItemID() == item->id) {
        QPainterPath band;
        band.addRoundedRect(selectionRect(cell), 9, 9);
        painter->fillPath(band, selectionColour(dark));
    }
    const auto info = panel_->displayInfo(item->id);
    if (info) {
        const NativeLayout layout = nativeLayout(*info, cell);
        BadgeView::paint(*painter, layout.badge, info->kind, dark);
        painter->setFont(labelFont());
        painter->setPen(Palette::color(NamedColor::label, dark));
        painter->drawText(layout.label, Qt::AlignLeft | Qt::AlignVCenter, layout.shownLabel);
        if (layout.detailShown) {
            painter->setFont(detailFont());
            painter->setPen(Palette::color(NamedColor::secondaryLabel, dark));
            painter->drawText(layout.detail, Qt::AlignRight | Qt::AlignVCenter, *info->detail);
        }
    }
    painter->restore();
}

} // namespace vorn
