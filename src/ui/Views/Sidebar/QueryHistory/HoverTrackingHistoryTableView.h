#pragma once

#include <QListView>

#include <functional>

class QMenu;

namespace vorn {

// The history's list: knows which row the pointer is over, also while the wheel scrolls the
// rows under a still pointer, and asks its owner for a right-clicked row's menu. Rows that
// cannot be selected (the day headers) never look hovered.
class HoverTrackingHistoryTableView final : public QListView {
    Q_OBJECT
public:
    explicit HoverTrackingHistoryTableView(QWidget *parent = nullptr);

    // The owner's content insets.
    using QListView::setViewportMargins;
    using QListView::viewportMargins;

    // A row's menu, or none; made anew for every right click.
    std::function<QMenu *(int row)> contextMenuProvider;

    int hoveredRow() const { return hoveredRow_; }
    // Whether `row` shows the hover highlight.
    bool isRowHovered(int row) const;
    // The row at a point of the viewport, -1 outside the rows or the visible area.
    int rowIndex(const QPoint &viewportPoint) const;
    // The menu a right click at a point of the viewport shows, or none.
    QMenu *menuAt(const QPoint &viewportPoint) const;
    void refreshHoverFromMouse();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHoveredRow(int row);
    void updateRow(int row);

    int hoveredRow_ = -1;
};

} // namespace vorn
