/*
 * Computes the frames of dashboard blocks: it groups them into rows, shares out each row's width
 * and stacks the rows downwards. One prepare call fills the caches that the query methods read, so
 * a change to blocks, width or row gap shows only after the next call.
 */
#include "Views/Notebook/Dashboard/DashboardGridLayout.h"

#include "Models/NotebookBlock.h"

#include <algorithm>

namespace vorn {

double DashboardGridLayout::minimumContentHeight(NotebookBlockKind kind)
{
    switch (kind) {
    case NotebookBlockKind::chart:
        return 280;
    case NotebookBlockKind::text:
        return 80;
    case NotebookBlockKind::singleValue:
        return 120;
    case NotebookBlockKind::query:
        return 200;
    }
    return 80;
}

std::vector<DashboardGridLayout::Item> DashboardGridLayout::itemsOf(const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    std::vector<Item> items;
    items.reserve(blocks.size());
    for (const auto &block : blocks)
        items.push_back({block->blockType(), block->blockHeight(), block->blockWidthFraction(), block->dashboardInline()});
    return items;
}

std::vector<std::pair<int, int>> DashboardGridLayout::buildRows(const std::vector<Item> &items)
{
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < int(items.size()); ++i) {
        // An inline block joins the row before it, but the first block opens a row whatever its
        // flag: inline yes, no, yes, yes gives rows 0-0 and 1-3.
        if (items[size_t(i)].isInline && !rows.empty())
            rows.back().second = i;
        else
            rows.emplace_back(i, i);
    }
    return rows;
}

void DashboardGridLayout::prepare(const std::vector<std::shared_ptr<NotebookBlock>> &blocks, double width, bool isPublished)
{
    prepare(itemsOf(blocks), width, isPublished);
}

void DashboardGridLayout::prepare(const std::vector<Item> &items, double width, bool isPublished, bool hasSource)
{
    cachedAttributes_.clear();
    cachedRows_.clear();
    insertGapFrame_.reset();
    if (!hasSource) {
        cachedContentSize_ = {};
        return;
    }
    if (items.empty()) {
        cachedContentSize_ = {width, sectionInsets.top() + sectionInsets.bottom()};
        return;
    }
    const double contentWidth = width - sectionInsets.left() - sectionInsets.right();
    const auto rows = buildRows(items);
    cachedAttributes_.reserve(items.size());
    double y = sectionInsets.top();
    for (int r = 0; r < int(rows.size()); ++r) {
        // An empty optional equals no row number, so without a gap this never holds.
        if (insertRowGapBeforeIndex == r) {
            insertGapFrame_ = QRectF(sectionInsets.left(), y, contentWidth, insertRowGapHeight);
            y += insertRowGapHeight + lineSpacing;
        }
        const auto [start, end] = rows[size_t(r)];
        const int n = end - start + 1;
        double sum = 0;
        for (int i = start; i <= end; ++i)
            sum += items[size_t(i)].widthFraction;
        // Published rows lose only the gaps between blocks, others one handle per block. If
        // handleWidth were 10, two halves in 820 points would share 800 and take 410 each.
        const double taken = isPublished ? interitemSpacing * (n - 1) : handleWidth * n;
        const double available = contentWidth - taken;
        double x = sectionInsets.left();
        double rowHeight = 0;
        for (int i = start; i <= end; ++i) {
            const Item &item = items[size_t(i)];
            // Shares are scaled down only when a row of several exceeds 1: 0.8 and 0.4 become 0.67
            // and 0.33. A smaller sum leaves the rest of the row free.
            const double fraction = (n == 1 || sum <= 1) ? item.widthFraction : item.widthFraction / sum;
            const double itemWidth = isPublished ? available * fraction : handleWidth + available * fraction;
            // A text block of height 50 is raised to 80 and gets 109 published, 121 otherwise.
            const double itemHeight = std::max(minimumContentHeight(item.kind), item.height) + 29 + (isPublished ? 0 : 12);
            // Rows cover the items in order, so a frame's position here is its item index.
            cachedAttributes_.emplace_back(x, y, itemWidth, itemHeight);
            rowHeight = std::max(rowHeight, itemHeight);
            x += itemWidth + (isPublished && n > 1 ? interitemSpacing : 0);
        }
        cachedRows_.push_back({start, end, QRectF(sectionInsets.left(), y, contentWidth, rowHeight)});
        y += rowHeight + lineSpacing;
    }
    // The loop stops before this index, so a gap after the last row is added here.
    if (insertRowGapBeforeIndex == int(rows.size())) {
        insertGapFrame_ = QRectF(sectionInsets.left(), y, contentWidth, insertRowGapHeight);
        y += insertRowGapHeight + lineSpacing;
    }
    // Takes back the spacing added after the last row or gap.
    cachedContentSize_ = {width, y - lineSpacing + sectionInsets.bottom()};
}

std::optional<QRectF> DashboardGridLayout::layoutAttributesForItem(int index) const
{
    if (index < 0 || index >= int(cachedAttributes_.size()))
        return std::nullopt;
    return cachedAttributes_[size_t(index)];
}

std::vector<int> DashboardGridLayout::layoutAttributesForElements(QRectF rect) const
{
    std::vector<int> result;
    // Frames that merely touch the rectangle's edge do not count as intersecting.
    for (int i = 0; i < int(cachedAttributes_.size()); ++i)
        if (cachedAttributes_[size_t(i)].intersects(rect))
            result.push_back(i);
    return result;
}

} // namespace vorn
