/*
 * Keeps one hovered row up to date from pointer moves, scrolling and the pointer leaving, and
 * repaints only the rows whose state changes. All of these meet in setHoveredRow, with -1 standing
 * for no row. The highlight is not drawn here: whoever paints the rows asks isRowHovered.
 */
#include "Views/Sidebar/QueryHistory/HoverTrackingHistoryTableView.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace vorn {

HoverTrackingHistoryTableView::HoverTrackingHistoryTableView(QWidget *parent) : QListView(parent)
{
    // Without tracking, move events would arrive only while a button is held down.
    setMouseTracking(true);
    // The rows move under a still pointer: the hovered row is the one under it now.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshHoverFromMouse(); });
}

bool HoverTrackingHistoryTableView::isRowHovered(int row) const
{
    if (row < 0 || row != hoveredRow_ || !model())
        return false;
    // hoveredRow_ may well name a row that cannot be selected; it is filtered out here and not
    // when it is stored.
    return model()->flags(model()->index(row, 0)).testFlag(Qt::ItemIsSelectable);
}

int HoverTrackingHistoryTableView::rowIndex(const QPoint &viewportPoint) const
{
    // refreshHoverFromMouse passes the pointer's position wherever it is on the screen, so points
    // beyond the visible area have to be turned away first.
    if (!viewport()->rect().contains(viewportPoint))
        return -1;
    const QModelIndex index = indexAt(viewportPoint);
    return index.isValid() ? index.row() : -1;
}

QMenu *HoverTrackingHistoryTableView::menuAt(const QPoint &viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid() || !contextMenuProvider)
        return nullptr;
    return contextMenuProvider(index.row());
}

void HoverTrackingHistoryTableView::refreshHoverFromMouse()
{
    if (!window() || !isVisible()) {
        setHoveredRow(-1);
        return;
    }
    setHoveredRow(rowIndex(viewport()->mapFromGlobal(QCursor::pos())));
}

void HoverTrackingHistoryTableView::mouseMoveEvent(QMouseEvent *event)
{
    setHoveredRow(rowIndex(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void HoverTrackingHistoryTableView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (QMenu *menu = menuAt(event->pos())) {
        // popup returns at once, so the menu has to outlive this call; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

bool HoverTrackingHistoryTableView::viewportEvent(QEvent *event)
{
    // No further move event comes once the pointer has left, so the highlight would otherwise stay
    // behind.
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return QListView::viewportEvent(event);
}

void HoverTrackingHistoryTableView::setHoveredRow(int row)
{
    if (row == hoveredRow_)
        return;
    // The new row is stored before either repaint is asked for; the old row needs one to lose its
    // highlight, the new one to gain it.
    const int old = std::exchange(hoveredRow_, row);
    updateRow(old);
    updateRow(row);
}

void HoverTrackingHistoryTableView::updateRow(int row)
{
    if (row >= 0 && model())
        viewport()->update(visualRect(model()->index(row, 0)));
}

} // namespace vorn
