/*
 * Turns a notebook's blocks into frames. prepare() groups them into rows, walks the rows from the
 * top with a running y and stores the item and row frames, the drag gap, the add bar and the total
 * size. The lookups at the end read those caches, so a changed block, width,
 * insertRowGapBeforeIndex or insertBarBeforeRowIndex shows only after another prepare().
 */
#include "Views/Notebook/Blocks/NotebookGridLayout.h"

#include "Models/NotebookBlock.h"

#include <algorithm>

namespace vorn {

std::vector<NotebookGridLayout::Item> NotebookGridLayout::itemsOf(const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    std::vector<Item> items;
    items.reserve(blocks.size());
    for (const auto &block : blocks)
        items.push_back({block->blockType(), block->blockHeight(), block->notebookInline()});
    return items;
}

double NotebookGridLayout::minimumContentHeight(NotebookBlockKind kind)
{
    switch (kind) {
    case NotebookBlockKind::chart: return 280;
    case NotebookBlockKind::text: return 80;
    case NotebookBlockKind::query: return 200;
    case NotebookBlockKind::singleValue: return cardHeight;
    }
    return 0;
}

QSizeF NotebookGridLayout::itemSize(const Item &item, double contentWidth)
{
    if (item.kind == NotebookBlockKind::singleValue)
        return {cardWidth, cardHeight};
    // A chart with a stored height of 100 is raised to 280 and gets 29 + 12 of chrome, 321 in all.
    // A card ignores both its stored height and the content width.
    return {contentWidth, std::max(minimumContentHeight(item.kind), item.blockHeight) + chromeTop + chromeBottom};
}

double NotebookGridLayout::rowTopInset(const std::vector<NotebookBlockKind> &kinds)
{
    if (kinds.empty())
        return 0;
    const bool anyFull = std::any_of(kinds.begin(), kinds.end(), [](auto k) { return k != NotebookBlockKind::singleValue; });
    return anyFull ? chromeTop : 16;
}

double NotebookGridLayout::rowBottomInset(const std::vector<NotebookBlockKind> &kinds)
{
    const bool anyFull = std::any_of(kinds.begin(), kinds.end(), [](auto k) { return k != NotebookBlockKind::singleValue; });
    return anyFull ? chromeBottom : 0;
}

void NotebookGridLayout::prepare(const std::vector<std::shared_ptr<NotebookBlock>> &blocks, double width)
{
    prepare(itemsOf(blocks), width);
}

void NotebookGridLayout::prepare(const std::vector<Item> &items, double width, bool hasSource)
{
    // Cleared ahead of the early returns, so that an empty or sourceless list keeps no frames from
    // the previous pass.
    cachedAttributes_.clear();
    cachedRows_.clear();
    insertGapFrame_.reset();
    insertBarFrame_.reset();
    if (!hasSource) {
        cachedContentSize_ = {0, 0};
        return;
    }
    if (items.empty()) {
        cachedContentSize_ = {width, sectionInsets.top() + sectionInsets.bottom()};
        return;
    }
    const double left = sectionInsets.left();
    const double contentWidth = width - left - sectionInsets.right();

    // Rows as index ranges: an inline block joins the row before it; the first always starts one.
    std::vector<std::pair<int, int>> rows;
    // Only the flag decides, not the kind: flags false, true, true, false give the rows 0-2 and
    // 3-3. The i > 0 test keeps rows.back() off an empty vector when the first block is flagged
    // inline.
    for (int i = 0; i < int(items.size()); ++i) {
        if (i > 0 && items[size_t(i)].notebookInline)
            rows.back().second = i;
        else
            rows.push_back({i, i});
    }
    const auto kindsOf = [&](const std::pair<int, int> &row) {
        std::vector<NotebookBlockKind> kinds;
        for (int i = row.first; i <= row.second; ++i)
            kinds.push_back(items[size_t(i)].kind);
        return kinds;
    };

    double y = sectionInsets.top();
    cachedAttributes_.reserve(items.size());
    for (int r = 0; r < int(rows.size()); ++r) {
        // An unset optional never equals r, so no room is taken without a drag. A gap pushes this
        // row and the later ones down by 60 + 48.
        if (insertRowGapBeforeIndex == r) {
            insertGapFrame_ = QRectF(left, y, contentWidth, insertRowGapHeight);
            y += insertRowGapHeight + lineSpacing;
        }
        if (insertBarBeforeRowIndex == r) {
            if (r == 0) {
                // Above the first row the bar starts at the very top, over the section inset. At
                // 60 high it reaches 28 past the inset of 32, so the row moves from 32 to 60.
                const double h = std::max(insertBarHeight, 60.0);
                insertBarFrame_ = QRectF(left, 0, contentWidth, h);
                y += h - sectionInsets.top();
            } else {
                const double previousBottom = rowBottomInset(kindsOf(rows[size_t(r - 1)]));
                // The room already free between the two rows' contents: 29 + 12 + 48 = 89 for
                // full-width rows, 16 + 0 + 48 = 64 for card rows. Even the smaller exceeds the
                // bar's 46, so the bar fills that room and no row moves; a bar taller than it
                // would push the rows down by the difference.
                const double natural = rowTopInset(kindsOf(rows[size_t(r)])) + previousBottom + lineSpacing;
                const double h = std::max(insertBarHeight, natural);
                insertBarFrame_ = QRectF(left, y - lineSpacing - previousBottom, contentWidth, h);
                y += h - natural;
            }
        }
        double x = left;
        double rowHeight = 0;
        for (int i = rows[size_t(r)].first; i <= rows[size_t(r)].second; ++i) {
            const Item &item = items[size_t(i)];
            const QSizeF size = itemSize(item, contentWidth);
            cachedAttributes_.emplace_back(x, y, size.width(), size.height());
            x += size.width() + (item.kind == NotebookBlockKind::singleValue ? cardSpacing : 0);
            rowHeight = std::max(rowHeight, size.height());
        }
        cachedRows_.push_back({rows[size_t(r)].first, rows[size_t(r)].second, QRectF(left, y, contentWidth, rowHeight)});
        y += rowHeight + lineSpacing;
    }
    // An index equal to the row count means after the last row, which the loop does not reach.
    if (insertRowGapBeforeIndex == int(rows.size())) {
        insertGapFrame_ = QRectF(left, y, contentWidth, insertRowGapHeight);
        y += insertRowGapHeight + lineSpacing;
    }
    // y has run one lineSpacing past the last row or gap, so that is taken back. A single chart
    // row of 321 leaves y at 32 + 321 + 48 = 401 and gives a height of 385.
    cachedContentSize_ = {width, y - lineSpacing + sectionInsets.bottom()};
}

std::vector<int> NotebookGridLayout::layoutAttributesForElements(QRectF rect) const
{
    std::vector<int> found;
    for (int i = 0; i < int(cachedAttributes_.size()); ++i) {
        // QRectF::intersects needs a shared area, so an item that merely touches the rectangle's
        // edge is left out.
        if (cachedAttributes_[size_t(i)].intersects(rect))
            found.push_back(i);
    }
    return found;
}

std::optional<QRectF> NotebookGridLayout::layoutAttributesForItem(int index) const
{
    if (index < 0 || index >= int(cachedAttributes_.size()))
        return std::nullopt;
    return cachedAttributes_[size_t(index)];
}

} // namespace vorn
