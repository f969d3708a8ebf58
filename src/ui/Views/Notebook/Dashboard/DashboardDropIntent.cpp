#include "Views/Notebook/Dashboard/DashboardDropIntent.h"

#include "Models/NotebookBlock.h"
#include "Views/Notebook/NotebookDataController.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn::DashboardDrop {

namespace {

constexpr double halfLineSpacing = 24;

// The head of a row leaving it keeps the rest of the row together.
void promoteNextInlineBlock(int index, const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
{
    if (index < 0 || index + 1 >= int(blocks.size()))
        return;
    if (blocks[size_t(index)]->dashboardInline() && index != 0)
        return;
    if (blocks[size_t(index) + 1]->dashboardInline())
        blocks[size_t(index) + 1]->setDashboardInline(false);
}

} // namespace

std::optional<int> rowIndexContaining(int itemIndex, const std::vector<DashboardRowInfo> &rows)
{
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[size_t(r)].startIndex <= itemIndex && itemIndex <= rows[size_t(r)].endIndex)
            return r;
    return std::nullopt;
}

int findHoveredItemIndex(const DashboardRowInfo &row, double x, const DashboardGridLayout &layout, int sourceIndex)
{
    std::optional<int> nearest;
    double nearestDistance = 0;
    for (int i = row.startIndex; i <= row.endIndex; ++i) {
        if (i == sourceIndex)
            continue;
        const auto frame = layout.layoutAttributesForItem(i);
        if (!frame)
            continue;
        if (x >= frame->left() && x <= frame->right())
            return i;
        const double distance = std::min(std::abs(x - frame->left()), std::abs(x - frame->right()));
        if (!nearest || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest.value_or(row.endIndex);
}

bool isNoOp(const DashboardDropIntent &intent, int sourceIndex, const std::vector<DashboardRowInfo> &rows)
{
    if (intent.kind == DashboardDropIntent::Kind::insertInRow)
        return intent.hoveredItemIndex == sourceIndex;
    const auto own = rowIndexContaining(sourceIndex, rows);
    if (!own)
        return false;
    const DashboardRowInfo &row = rows[size_t(*own)];
    const bool alone = row.startIndex == row.endIndex;
    return alone && (intent.beforeIndex == *own || intent.beforeIndex == *own + 1);
}

std::optional<DashboardDropIntent> computeDropIntent(const DashboardGridLayout &layout, QPointF point, int sourceIndex)
{
    const auto &rows = layout.cachedRows();
    if (rows.empty())
        return std::nullopt;
    const auto validated = [&](DashboardDropIntent intent) -> std::optional<DashboardDropIntent> {
        if (isNoOp(intent, sourceIndex, rows))
            return std::nullopt;
        return intent;
    };
    const double y = point.y();
    if (layout.insertRowGapBeforeIndex && layout.insertGapFrame()) {
        const QRectF grown = layout.insertGapFrame()->adjusted(0, -halfLineSpacing, 0, halfLineSpacing);
        if (grown.contains(point))
            return validated(DashboardDropIntent::insertRow(*layout.insertRowGapBeforeIndex));
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        const QRectF &frame = rows[size_t(r)].frame;
        if (y < frame.top() && frame.top() - y < halfLineSpacing)
            return validated(DashboardDropIntent::insertRow(r));
        if (y >= frame.top() && y <= frame.bottom())
            return validated(DashboardDropIntent::insertInRow(r, findHoveredItemIndex(rows[size_t(r)], point.x(), layout, sourceIndex)));
        if (r + 1 < int(rows.size()) && y > frame.bottom() && y < rows[size_t(r) + 1].frame.top())
            return validated(DashboardDropIntent::insertRow(r + 1));
    }
    if (y > rows.back().frame.bottom())
        return validated(DashboardDropIntent::insertRow(int(rows.size())));
    if (y < rows.front().frame.top())
        return validated(DashboardDropIntent::insertRow(0));
    return std::nullopt;
}

namespace {

void applyDropChanges(NotebookDataController &dataController, const DashboardGridLayout &layout, int sourceIndex,
                      const DashboardDropIntent &intent, double pointerX)
{
    const auto blocks = dataController.cachedDashboardBlocks();
    const auto &rows = layout.cachedRows();
    if (sourceIndex < 0 || sourceIndex >= int(blocks.size()))
        return;
    const auto source = rowIndexContaining(sourceIndex, rows);
    const auto &dragged = blocks[size_t(sourceIndex)];
    if (intent.kind == DashboardDropIntent::Kind::insertRow) {
        promoteNextInlineBlock(sourceIndex, blocks);
        dragged->setDashboardInline(false);
        const int destination = intent.beforeIndex >= int(rows.size()) ? int(blocks.size())
                                                                       : rows[size_t(intent.beforeIndex)].startIndex;
        dataController.moveDashboardBlock(sourceIndex, destination);
        return;
    }
    if (intent.rowIndex < 0 || intent.rowIndex >= int(rows.size()))
        return;
    const DashboardRowInfo &row = rows[size_t(intent.rowIndex)];
    const int h = intent.hoveredItemIndex;
    if (!source || *source != intent.rowIndex) {
        promoteNextInlineBlock(sourceIndex, blocks);
        double sum = 0;
        for (int i = row.startIndex; i <= row.endIndex && i < int(blocks.size()); ++i)
            sum += blocks[size_t(i)]->blockWidthFraction();
        dragged->setBlockWidthFraction(std::max(1 - sum, 0.2));
        const auto hoveredFrame = layout.layoutAttributesForItem(h);
        const double middle = hoveredFrame ? hoveredFrame->center().x() : 0;
        const int position = pointerX < middle ? h : std::min(row.endIndex + 1, h + 1);
        if (position == row.startIndex) {
            dragged->setDashboardInline(false);
            blocks[size_t(row.startIndex)]->setDashboardInline(true);
        } else {
            dragged->setDashboardInline(true);
        }
        dataController.moveDashboardBlock(sourceIndex, position);
        return;
    }
    dataController.moveDashboardBlock(sourceIndex, sourceIndex < h ? h + 1 : h);
    const auto &updated = dataController.cachedDashboardBlocks();
    for (int i = row.startIndex; i <= row.endIndex && i < int(updated.size()); ++i)
        updated[size_t(i)]->setDashboardInline(i != row.startIndex);
}

} // namespace

void applyDrop(NotebookDataController &dataController, const DashboardGridLayout &layout, int sourceIndex,
               const DashboardDropIntent &intent, double pointerX)
{
    applyDropChanges(dataController, layout, sourceIndex, intent, pointerX);
    // moveDashboardBlock saves only when the order changes; the flags and widths set around it
    // are saved here too, before the drop ends.
    dataController.saveContext();
}

double minimumFraction(double width)
{
    return std::max(0.2, 200 / width);
}

std::vector<double> resizedFractions(std::vector<double> fractions, int index, double delta, double width)
{
    if (width <= 0 || index < 0 || index >= int(fractions.size()))
        return fractions;
    const double m = minimumFraction(width);
    double &resized = fractions[size_t(index)];
    resized = std::min(std::max(resized + delta / width, m), 1.0);
    if (fractions.size() < 2)
        return fractions;
    const double sum = std::accumulate(fractions.begin(), fractions.end(), 0.0);
    if (sum <= 1)
        return fractions;
    double slack = 0;
    for (int i = 0; i < int(fractions.size()); ++i)
        if (i != index)
            slack += fractions[size_t(i)] - m;
    if (slack > 0) {
        const double excess = std::min(slack, sum - 1);
        for (int i = 0; i < int(fractions.size()); ++i)
            if (i != index) {
                const double f = fractions[size_t(i)];
                fractions[size_t(i)] = std::max(m, f - excess * (f - m) / slack);
            }
    }
    double others = 0;
    for (int i = 0; i < int(fractions.size()); ++i)
        if (i != index)
            others += fractions[size_t(i)];
    // Where the others cannot leave the minimum, the block keeps it and the row is scaled.
    resized = std::max(m, std::min(resized, 1 - others));
    return fractions;
}

} // namespace vorn::DashboardDrop
