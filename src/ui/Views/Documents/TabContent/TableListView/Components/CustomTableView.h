#pragma once

#include "Views/Documents/TabContent/TableListView/Components/GridCellProvider.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

namespace vorn {

// The table view of every grid: row selection plus one active column, keyboard navigation, the
// grid's keys turned into notifications, the foreign-key icon click, and the stripes and vertical
// lines. Column indexes are the model's (logical) ones; left and right follow the display order.
class CustomTableView final : public QTableView {
    Q_OBJECT
public:
    struct CellLocation {
        int row = -1;
        int column = -1;
        friend bool operator==(const CellLocation &, const CellLocation &) = default;
    };

    explicit CustomTableView(QWidget *parent = nullptr);

    // Run on Ctrl+Z; true when something was undone.
    std::function<bool()> undoHandler;
    // Run on a double click in a data cell.
    std::function<void()> doubleAction;
    // Run before the context menu shows, at the pointer's global position.
    std::function<void(const QPoint &)> contextMenuHandler;

    int storedClickedColumn = -1;
    int rightClickedRow = -1;
    int rightClickedColumn = -1;

    void setCellProvider(GridCellProvider *provider) { cellProvider_ = provider; }
    GridCellProvider *cellProvider() const { return cellProvider_; }

    int numberOfRows() const;
    int numberOfColumns() const;
    // The last row selected, or -1.
    int selectedRow() const;
    QList<int> selectedRowIndexes() const;
    int effectiveColumn() const { return storedClickedColumn >= 0 ? storedClickedColumn : 0; }
    int clickedColumn() const { return storedClickedColumn; }
    std::optional<CellLocation> currentCellLocation() const;
    std::optional<CellLocation> getCurrentSelectedCell() const { return currentCellLocation(); }
    CellLocation getRightClickedCell() const { return {rightClickedRow, rightClickedColumn}; }

    void selectCell(int row, int column);
    void enterEditModeForCell(int row, int column);
    void clearAllSelection();
    void refreshSelectedRowByReselection();
    bool handleKeyboardNavigation(QKeyEvent *event);
    bool moveSelectionHorizontally(int offset);
    // Selects one data row alone; rows that may not be selected are refused.
    void selectRowAlone(int row);

    // Lays an in-place control over a cell and keeps it there while the table scrolls.
    void placeCellControl(QWidget *control, int row, int column);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void updateGeometries() override;

private:
    void updateActiveColumn(int column);
    void refreshActiveCellDisplay();
    void handleForeignKeyClick(int row, int column);
    void post(QStringView name, QVariantMap userInfo);
    void placeControl();
    bool isSelectableRow(int row) const;

    GridCellProvider *cellProvider_ = nullptr;
    QPointer<QWidget> cellControl_;
    CellLocation cellControlLocation_;
};

} // namespace vorn
