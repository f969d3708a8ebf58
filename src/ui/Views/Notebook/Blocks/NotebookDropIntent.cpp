/*
 * Turns a pointer position during a block drag into a drop intent, and a drop intent into changes
 * to the notebook. Intents name rows of the grid layout's cached rows, while moves need block
 * indices, so both the preview and the drop translate through those rows. The rows must therefore
 * still describe the order before the move when the drop is performed. Row membership lives in
 * each block's inline flag: a row's head has it off and the cards after it have it on, so a drop
 * adjusts flags as well as order.
 */
#include "Views/Notebook/Blocks/NotebookDropIntent.h"

#include "Models/NotebookBlock.h"
#include "Views/Notebook/NotebookDataController.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace vorn::NotebookDrop {

std::optional<int> rowIndexContaining(int index, const std::vector<NotebookRowInfo> &rows)
{
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows[size_t(r)].startIndex <= index && index <= rows[size_t(r)].endIndex)
            return r;
    }
    return std::nullopt;
}

// An item whose span holds x wins at once; otherwise the one with the nearest edge does. Items
// without a frame are skipped, and if none has one the row's last index is returned.
int findHoveredItemIndex(const NotebookRowInfo &row, double x, const NotebookGridLayout &layout)
{
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = row.startIndex; i <= row.endIndex; ++i) {
        const auto frame = layout.layoutAttributesForItem(i);
        if (!frame)
            continue;
        if (frame->left() <= x && x <= frame->right())
            return i;
        const double distance = std::min(std::abs(x - frame->left()), std::abs(x - frame->right()));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best.value_or(row.endIndex);
}

// A block alone in row 2 stays put when inserted before row 2 or row 3. One that shares its row
// does not, because the drop would split it off into its own row.
bool isNoOp(const NotebookDropIntent &intent, int sourceIndex, const std::vector<NotebookRowInfo> &rows)
{
    if (intent.kind == NotebookDropIntent::Kind::insertInRow)
        return intent.hoveredItemIndex == sourceIndex;
    const auto r = rowIndexContaining(sourceIndex, rows);
    if (!r)
        return false;
    const NotebookRowInfo &row = rows[size_t(*r)];
    return row.startIndex == row.endIndex && (intent.index == *r || intent.index == *r + 1);
}

std::optional<NotebookDropIntent> computeDropIntent(const NotebookGridLayout &layout, const std::vector<NotebookBlockKind> &kinds,
                                                    QPointF p, int sourceIndex)
{
    const auto &rows = layout.cachedRows();
    if (rows.empty())
        return std::nullopt;
    const double half = layout.lineSpacing * 0.5;
    const auto kindAt = [&](int i) { return i >= 0 && i < int(kinds.size()) ? std::optional(kinds[size_t(i)]) : std::nullopt; };
    std::optional<NotebookDropIntent> candidate;
    // An open gap is tested before the rows, so a pointer over it, or within half a line spacing
    // above or below, keeps the intent that opened it.
    if (layout.insertGapFrame() && layout.insertRowGapBeforeIndex) {
        const QRectF grown = layout.insertGapFrame()->adjusted(0, -half, 0, half);
        if (grown.contains(p))
            candidate = NotebookDropIntent::insertRow(*layout.insertRowGapBeforeIndex);
    }
    for (int i = 0; !candidate && i < int(rows.size()); ++i) {
        const QRectF &f = rows[size_t(i)].frame;
        if (f.top() - half <= p.y() && p.y() < f.top()) {
            candidate = NotebookDropIntent::insertRow(i);
        } else if (f.top() <= p.y() && p.y() <= f.bottom()) {
            // Only a single value dragged over a row headed by a single value may join that row.
            const bool cards = kindAt(rows[size_t(i)].startIndex) == NotebookBlockKind::singleValue
                               && kindAt(sourceIndex) == NotebookBlockKind::singleValue;
            // For row 2 spanning y 100 to 200, a pointer at 140 inserts before row 2 and one at
            // 150 before row 3.
            if (cards)
                candidate = NotebookDropIntent::insertInRow(i, findHoveredItemIndex(rows[size_t(i)], p.x(), layout));
            else
                candidate = NotebookDropIntent::insertRow(p.y() < f.center().y() ? i : i + 1);
        } else if (i + 1 < int(rows.size()) && f.bottom() < p.y() && p.y() < rows[size_t(i + 1)].frame.top()) {
            candidate = NotebookDropIntent::insertRow(i + 1);
        }
    }
    if (!candidate) {
        // An index equal to the row count means after the last row.
        if (p.y() > rows.back().frame.bottom())
            candidate = NotebookDropIntent::insertRow(int(rows.size()));
        else if (p.y() < rows.front().frame.top())
            candidate = NotebookDropIntent::insertRow(0);
    }
    if (candidate && isNoOp(*candidate, sourceIndex, rows))
        return std::nullopt;
    return candidate;
}

// The new column ends up with 1 / (cardCount + 2) of the width. Two cards and position 1 give 0.5,
// 0.333, 0.5, which normalize to 0.375, 0.25, 0.375. With no cards the result is a single 1.0.
std::vector<double> divisionFractions(int cardCount, int position)
{
    if (cardCount < 0)
        return {};
    std::vector<double> fractions(size_t(cardCount), 1.0 / cardCount);
    fractions.insert(fractions.begin() + std::clamp(position, 0, cardCount), 1.0 / (cardCount + 1));
    const double sum = std::accumulate(fractions.begin(), fractions.end(), 0.0);
    for (double &f : fractions)
        f /= sum;
    return fractions;
}

namespace {

// A row head that leaves hands its row to the next card.
void promoteNextInlineBlock(int index, const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    if (index < 0 || index + 1 >= int(blocks.size()))
        return;
    // Reads the leaving block's own flag, so this has to run before the drop changes it.
    if (!blocks[size_t(index)]->notebookInline() && blocks[size_t(index + 1)]->notebookInline())
        blocks[size_t(index + 1)]->setNotebookInline(false);
}

} // namespace

bool performDrop(NotebookDataController &dataController, const NotebookGridLayout &layout, const NotebookDropIntent &intent,
                 int s, double pointerX)
{
    // A copy, so indices taken before the move keep naming the same blocks.
    const std::vector<std::shared_ptr<NotebookBlock>> blocks = dataController.blocks();
    if (s < 0 || s >= int(blocks.size()))
        return false;
    const auto &rows = layout.cachedRows();
    const std::shared_ptr<NotebookBlock> dragged = blocks[size_t(s)];
    const auto sr = rowIndexContaining(s, rows);
    if (intent.kind == NotebookDropIntent::Kind::insertRow) {
        promoteNextInlineBlock(s, blocks);
        dragged->setNotebookInline(false);
        const int b = intent.index;
        // Converts a row number to a block index: with rows 0..0, 1..3 and 4..4, row 2 becomes
        // block 4. A row number out of range means the end of the list.
        const int target = b >= 0 && b < int(rows.size()) ? rows[size_t(b)].startIndex : int(blocks.size());
        dataController.moveBlock(s, target);
    } else {
        const int r = intent.index;
        if (r < 0 || r >= int(rows.size()))
            return false;
        const int c = rows[size_t(r)].startIndex;
        const int e = rows[size_t(r)].endIndex;
        const int h = intent.hoveredItemIndex;
        // A source found in no row is treated like one coming from another row.
        if (!sr || *sr != r) {
            promoteNextInlineBlock(s, blocks);
            int target = h + 1;
            // The pointer's side of the hovered card's middle decides between before and after it.
            if (const auto frame = layout.layoutAttributesForItem(h))
                target = pointerX < frame->center().x() ? h : h + 1;
            else if (pointerX < 0)
                target = h;
            // Landing ahead of the head makes the dragged block the new head, so the old head must
            // turn inline or it would start a row of its own.
            if (target == c) {
                dragged->setNotebookInline(false);
                if (c >= 0 && c < int(blocks.size()))
                    blocks[size_t(c)]->setNotebookInline(true);
            } else {
                dragged->setNotebookInline(true);
            }
            dataController.moveBlock(s, target);
        } else {
            // Within its own row the block takes the hovered card's place, whichever half the
            // pointer is over. In row 4..6, dragging 4 onto 6 targets 7, and dragging 6 onto 4
            // targets 4.
            dataController.moveBlock(s, s < h ? h + 1 : h);
            // The blocks are read again because the flags follow the new order. The row still
            // covers the same indices, so its first block becomes the head and the others turn
            // inline.
            const auto &moved = dataController.blocks();
            for (int i = c; i <= e && i < int(moved.size()); ++i)
                moved[size_t(i)]->setNotebookInline(i != c);
        }
    }
    // moveBlock saves only when the order changes; the flags set around it are saved here too.
    dataController.saveContext();
    return true;
}

} // namespace vorn::NotebookDrop
