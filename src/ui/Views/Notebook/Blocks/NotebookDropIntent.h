#pragma once

#include "Models/NotebookBlockKind.h"
#include "Views/Notebook/Blocks/NotebookGridLayout.h"

#include <QPointF>

#include <optional>
#include <vector>

namespace vorn {

class NotebookDataController;

// Where a dragged block would land: as a row of its own before row `index` (the row count
// means after the last row), or, for a card, into card row `index` beside the card at notebook
// index `hoveredItemIndex`. Row indices are the layout's rows when the intent was computed.
struct NotebookDropIntent {
    enum class Kind { insertRow, insertInRow };
    Kind kind = Kind::insertRow;
    int index = 0;
    int hoveredItemIndex = -1;

    static NotebookDropIntent insertRow(int beforeIndex) { return {Kind::insertRow, beforeIndex, -1}; }
    static NotebookDropIntent insertInRow(int rowIndex, int hoveredItemIndex) { return {Kind::insertInRow, rowIndex, hoveredItemIndex}; }
    bool operator==(const NotebookDropIntent &) const = default;
};

// The geometry and the model changes of dropping a block in the document list; the list
// draws and animates around them.
namespace NotebookDrop {

std::optional<int> rowIndexContaining(int index, const std::vector<NotebookRowInfo> &rows);
// The card of the row under x, else the one whose nearer side is closest (the leftmost on a
// tie); the row's last index when no card has a frame.
int findHoveredItemIndex(const NotebookRowInfo &row, double x, const NotebookGridLayout &layout);
bool isNoOp(const NotebookDropIntent &intent, int sourceIndex, const std::vector<NotebookRowInfo> &rows);
// `point` in the list's coordinates (y downwards); `kinds` the blocks' kinds in notebook order.
std::optional<NotebookDropIntent> computeDropIntent(const NotebookGridLayout &layout, const std::vector<NotebookBlockKind> &kinds,
                                                    QPointF point, int sourceIndex);
// The columns' fractions of a card row of k cards with a new card at `position`, summing to 1.
std::vector<double> divisionFractions(int cardCount, int position);
// Reorders the notebook for a drop at pointer x and keeps the rows well formed: a row never
// starts with an inline block and only cards are inline. The order and the flags are saved.
// Returns whether the drop applied (a row past the last moves nothing).
bool performDrop(NotebookDataController &dataController, const NotebookGridLayout &layout, const NotebookDropIntent &intent,
                 int sourceIndex, double pointerX);

} // namespace NotebookDrop

} // namespace vorn
