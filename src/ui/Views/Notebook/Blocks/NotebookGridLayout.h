#pragma once

#include "Models/NotebookBlockKind.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class NotebookBlock;

// One row of the notebook's document mode: the inclusive notebook indices of its first and
// last block and its frame (left inset, top, content width, tallest item).
struct NotebookRowInfo {
    int startIndex = 0;
    int endIndex = 0;
    QRectF frame;
    bool operator==(const NotebookRowInfo &) const = default;
};

// The rows of a notebook's block list: one block at the full content width per row, or
// single-value cards of 240 by 169 side by side (a block marked notebookInline joins the row
// before it). Also reserves the drag's insertion gap and the inline add-block bar's room.
// Every frame is computed in one pass by prepare() and read from its caches afterwards.
class NotebookGridLayout {
public:
    // What the layout reads of a block.
    struct Item {
        NotebookBlockKind kind = NotebookBlockKind::text;
        double blockHeight = 0;
        bool notebookInline = false;
    };

    static constexpr double cardWidth = 240;
    static constexpr double cardHeight = 169;
    static constexpr double cardSpacing = 12;
    // Item chrome: the title and action-bar row above the content, the resize handle below.
    static constexpr double chromeTop = 29;
    static constexpr double chromeBottom = 12;

    // left, top, right, bottom
    const QMarginsF sectionInsets{20, 32, 20, 32};
    const double lineSpacing = 48;
    std::optional<int> insertRowGapBeforeIndex;
    const double insertRowGapHeight = 60;
    std::optional<int> insertBarBeforeRowIndex;
    const double insertBarHeight = 46;

    // No items (`hasSource` false) stands for a list without a collection view or data controller.
    void prepare(const std::vector<Item> &items, double width, bool hasSource = true);
    void prepare(const std::vector<std::shared_ptr<NotebookBlock>> &blocks, double width);

    const std::vector<QRectF> &cachedAttributes() const { return cachedAttributes_; }
    QSizeF collectionViewContentSize() const { return cachedContentSize_; }
    const std::vector<NotebookRowInfo> &cachedRows() const { return cachedRows_; }
    const std::optional<QRectF> &insertGapFrame() const { return insertGapFrame_; }
    const std::optional<QRectF> &insertBarFrame() const { return insertBarFrame_; }

    // Item indices whose frames intersect the rectangle, in notebook order.
    std::vector<int> layoutAttributesForElements(QRectF rect) const;
    std::optional<QRectF> layoutAttributesForItem(int index) const;

    static std::vector<Item> itemsOf(const std::vector<std::shared_ptr<NotebookBlock>> &blocks);
    static QSizeF itemSize(const Item &item, double contentWidth);
    static double minimumContentHeight(NotebookBlockKind kind);
    // The chrome above and below a row's content, from the kinds of its blocks.
    static double rowTopInset(const std::vector<NotebookBlockKind> &kinds);
    static double rowBottomInset(const std::vector<NotebookBlockKind> &kinds);

private:
    std::vector<QRectF> cachedAttributes_;
    QSizeF cachedContentSize_;
    std::vector<NotebookRowInfo> cachedRows_;
    std::optional<QRectF> insertGapFrame_;
    std::optional<QRectF> insertBarFrame_;
};

} // namespace vorn
