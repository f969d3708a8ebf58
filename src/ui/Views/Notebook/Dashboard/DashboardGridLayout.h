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

// One dashboard row: its first and last item index (inclusive) and its frame (left inset, top,
// content width, tallest item).
struct DashboardRowInfo {
    int startIndex = 0;
    int endIndex = 0;
    QRectF frame;
    bool operator==(const DashboardRowInfo &) const = default;
};

// The dashboard's rows of blocks: a block joins the previous block's row when dashboardInline
// is set and takes its blockWidthFraction of the row (scaled down when a row's fractions add up
// to more than 1; a lone block is never scaled). Editing items carry a 12-point handle and
// abut; published items stand 12 points apart. Frames are not rounded; y grows downwards.
class DashboardGridLayout {
public:
    struct Item {
        NotebookBlockKind kind = NotebookBlockKind::chart;
        double height = 0;
        double widthFraction = 1;
        bool isInline = false;
    };

    QMarginsF sectionInsets{20, 8, 20, 32}; // left, top, right, bottom
    double lineSpacing = 48;
    double interitemSpacing = 12;
    double handleWidth = 12;
    std::optional<int> insertRowGapBeforeIndex;
    double insertRowGapHeight = 60;

    // `hasSource` false stands for a grid without a collection view or data controller.
    void prepare(const std::vector<Item> &items, double width, bool isPublished, bool hasSource = true);
    void prepare(const std::vector<std::shared_ptr<NotebookBlock>> &blocks, double width, bool isPublished);

    const std::vector<QRectF> &cachedAttributes() const { return cachedAttributes_; }
    QSizeF collectionViewContentSize() const { return cachedContentSize_; }
    const std::vector<DashboardRowInfo> &cachedRows() const { return cachedRows_; }
    const std::optional<QRectF> &insertGapFrame() const { return insertGapFrame_; }
    std::optional<QRectF> layoutAttributesForItem(int index) const;
    // Item indices whose frames meet the rectangle, in item order.
    std::vector<int> layoutAttributesForElements(QRectF rect) const;
    // Only a change of width calls for a new preparation.
    static bool shouldInvalidateLayout(double currentWidth, double newWidth) { return currentWidth != newWidth; }

    static std::vector<Item> itemsOf(const std::vector<std::shared_ptr<NotebookBlock>> &blocks);
    static double minimumContentHeight(NotebookBlockKind kind);
    // Groups items into rows of item index ranges.
    static std::vector<std::pair<int, int>> buildRows(const std::vector<Item> &items);

private:
    std::vector<QRectF> cachedAttributes_;
    QSizeF cachedContentSize_;
    std::vector<DashboardRowInfo> cachedRows_;
    std::optional<QRectF> insertGapFrame_;
};

} // namespace vorn
