#pragma once

#include "Views/Sidebar/SidebarRowCell.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <optional>

class QMenu;

namespace vorn {

// The sidebar's outline: a tree without disclosure triangles or indentation whose rows are
// painted by SidebarRowView. It knows the row under the pointer, also while the list scrolls
// under a still pointer, and asks its owner for the menu of a right-clicked row. A right click
// never changes the selection. Rows are numbered top to bottom as shown, -1 meaning none.
// From the keyboard, the arrows move the current row, which wears the focus ring while the keys
// are the outline's, and Return acts on it as a click would.
class HoverTrackingOutlineView final : public QTreeView {
    Q_OBJECT
public:
    static constexpr int rowHeightPoints = 34;

    explicit HoverTrackingOutlineView(QWidget *parent = nullptr);

    // The menu of a row; none for no menu. The outline pops it up and deletes it when it closes.
    std::function<QMenu *(int row)> contextMenuProvider;
    // The cell content of an item, which SidebarRowView paints.
    std::function<std::optional<SidebarRowCell>(const QModelIndex &)> cellProvider;

    int hoveredRow() const { return hoveredRow_; }
    // The row of the last left click, -1 below the last row; read by the owner on `action`.
    int clickedRow() const { return clickedRow_; }
    // The menu the last right click shows while it is open.
    QMenu *shownMenu() const { return shownMenu_; }
    // True while the current row shows the focus ring: the outline has the keys and was reached
    // or moved in by them, not by a click.
    bool ringsCurrentRow() const { return hasFocus() && keyboardFocus_; }

    // The shown row at a point of the viewport; -1 outside the visible area and below the last row.
    int rowIndex(const QPoint &viewportPoint) const;
    int rowForIndex(const QModelIndex &index) const;
    QModelIndex indexForRow(int row) const;
    int numberOfRows() const;
    // The row's rectangle in viewport coordinates.
    QRect rectOfRow(int row) const;

    // 0.5 while the row is selected or hovered (one highlight, never darker for both), else 0.
    double highlightOpacity(int row) const;

    // The menu for a right click at a viewport point: the provider's for a row, none below the last.
    QMenu *menuForPoint(const QPoint &viewportPoint);

    void setContentInsets(const QMargins &insets);
    QMargins contentInsets() const { return viewportMargins(); }

Q_SIGNALS:
    // A single left click on the list; `clickedRow()` tells where.
    void action();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void updateGeometries() override;

private:
    void setHoveredRow(int row);
    void refreshHoveredRowFromCurrentMouse();

    int hoveredRow_ = -1;
    int clickedRow_ = -1;
    bool keyboardFocus_ = false;
    // Where the pointer is over the viewport, while it is.
    std::optional<QPoint> pointer_;
    QPointer<QMenu> shownMenu_;
    // The tree resets its viewport margins for its header; these stand instead.
    QMargins contentInsets_;
};

// Paints one row: the highlight of selection and hover as one pale rounded layer (the
// separator colour at half opacity, radius 10, inset 2 by 1, no animation), then its cell.
class SidebarRowView final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SidebarRowView(HoverTrackingOutlineView *outline);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The one highlight of the sidebar's lists, also the history's: drawn only when opacity is above 0.
    static void paintHighlight(QPainter &painter, const QRect &rowRect, double opacity, bool dark);

private:
    HoverTrackingOutlineView *outline_;
};

} // namespace vorn
