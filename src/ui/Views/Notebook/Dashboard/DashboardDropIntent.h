#pragma once

#include "Views/Notebook/Dashboard/DashboardGridLayout.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace vorn {

class NotebookDataController;

// What dropping a dragged dashboard block would do: make it a row of its own before row
// `beforeIndex` (the number of rows: after the last), or put it into row `rowIndex` beside the
// hovered item (reordering it when that is its own row).
struct DashboardDropIntent {
    enum class Kind { insertRow, insertInRow };
    Kind kind = Kind::insertRow;
    int beforeIndex = 0;
    int rowIndex = 0;
    int hoveredItemIndex = 0;

    static DashboardDropIntent insertRow(int beforeIndex) { return {Kind::insertRow, beforeIndex, 0, 0}; }
    static DashboardDropIntent insertInRow(int rowIndex, int hoveredItemIndex) { return {Kind::insertInRow, 0, rowIndex, hoveredItemIndex}; }
    bool operator==(const DashboardDropIntent &other) const
    {
        return kind == other.kind
            && (kind == Kind::insertRow ? beforeIndex == other.beforeIndex
                                        : rowIndex == other.rowIndex && hoveredItemIndex == other.hoveredItemIndex);
    }
};

namespace DashboardDrop {

// Only y picks the row; x picks the hovered item. Intents that would leave the block where it
// stands come back as none.
std::optional<DashboardDropIntent> computeDropIntent(const DashboardGridLayout &layout, QPointF point, int sourceIndex);
int findHoveredItemIndex(const DashboardRowInfo &row, double x, const DashboardGridLayout &layout, int sourceIndex);
bool isNoOp(const DashboardDropIntent &intent, int sourceIndex, const std::vector<DashboardRowInfo> &rows);
std::optional<int> rowIndexContaining(int itemIndex, const std::vector<DashboardRowInfo> &rows);

// Applies a drop to the notebook's dashboard blocks (flags, fraction, order; the data
// controller saves the move). `pointerX` is in the layout's coordinates.
void applyDrop(NotebookDataController &dataController, const DashboardGridLayout &layout, int sourceIndex,
               const DashboardDropIntent &intent, double pointerX);

// The smallest share a block can be given at content width `width`: a fifth of the row and at
// least 200 points.
double minimumFraction(double width);
// The row's fractions after the block at `index` is widened by `delta` points: neighbours give
// way in proportion to their slack above the minimum, never below it, and the block is capped
// at what they leave, yet never below the minimum itself (the layout scales such a row).
std::vector<double> resizedFractions(std::vector<double> fractions, int index, double delta, double width);

} // namespace DashboardDrop

} // namespace vorn
