/*
 * Shows the list and turns pointer, wheel and key events into row numbers. These come from
 * geometry: rows share one fixed height, so a row is its distance from the top of the content
 * divided by that height. The events keep pointer_ up to date and the hovered row is derived from
 * it, also after a scroll. A click and Return both store clickedRow_ before emitting action(),
 * because the receiver reads it back. For painting, drawRow() hands the full-width rectangle to
 * SidebarRowView, which reads hover, selection and cell content from the outline.
 */
#include "Views/Sidebar/HoverTrackingOutlineView.h"

#include "Shared/FocusRing.h"
#include "Shared/Palette.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <utility>

namespace vorn {

HoverTrackingOutlineView::HoverTrackingOutlineView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("HoverTrackingOutlineView"));
    // A view does not own its delegate; the parent passed to the constructor does.
    setItemDelegate(new SidebarRowView(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Groups can still be expanded by code and by the arrow keys. Double click is left out, since
    // each of its clicks already emits action().
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    // The row arithmetic below divides by one height, so the rows must share it; sizeHint()
    // supplies it.
    setUniformRowHeights(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held and the hover would not follow
    // the pointer.
    viewport()->setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The list moves under a still pointer: the row under it changes all the same.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshHoveredRowFromCurrentMouse(); });
    Palette::repaintOnAppearanceChange(viewport());
}

// During a drag, moves keep coming from beyond the viewport's edge; the bounds check turns them
// into -1.
int HoverTrackingOutlineView::rowIndex(const QPoint &viewportPoint) const
{
    if (!viewport()->rect().contains(viewportPoint))
        return -1;
    return rowForIndex(indexAt(viewportPoint));
}

// Adds the scroll offset back to get the position in the content: scrolled by 50, an item drawn at
// 18 gives 68 / 34 = row 2.
int HoverTrackingOutlineView::rowForIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const QRect rect = visualRect(index);
    // A child of a collapsed item is not shown.
    if (!rect.isValid())
        return -1;
    return (rect.top() + verticalOffset()) / rowHeightPoints;
}

// The reverse of rowForIndex(), probing the middle of the row: row 2 scrolled by 50 is looked up
// at 68 - 50 + 17 = 35. Past the last row the index is invalid.
QModelIndex HoverTrackingOutlineView::indexForRow(int row) const
{
    if (row < 0)
        return {};
    return indexAt(QPoint(0, row * rowHeightPoints - verticalOffset() + rowHeightPoints / 2));
}

// Descends into expanded items only: five top-level items, one of them expanded with three
// children, give 8.
int HoverTrackingOutlineView::numberOfRows() const
{
    if (!model())
        return 0;
    std::function<int(const QModelIndex &)> count = [&](const QModelIndex &parent) {
        const int children = model()->rowCount(parent);
        int shown = children;
        for (int i = 0; i < children; ++i) {
            const QModelIndex child = model()->index(i, 0, parent);
            if (isExpanded(child))
                shown += count(child);
        }
        return shown;
    };
    return count(rootIndex());
}

// Pure arithmetic: the row need not exist, and the rectangle may lie outside the viewport.
QRect HoverTrackingOutlineView::rectOfRow(int row) const
{
    return QRect(0, row * rowHeightPoints - verticalOffset(), viewport()->width(), rowHeightPoints);
}

// Follows the same rule as SidebarRowView::paint(); change both together.
double HoverTrackingOutlineView::highlightOpacity(int row) const
{
    const QModelIndex index = indexForRow(row);
    if (!index.isValid())
        return 0;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    return selected || row == hoveredRow_ ? 0.5 : 0;
}

QMenu *HoverTrackingOutlineView::menuForPoint(const QPoint &viewportPoint)
{
    const int row = rowForIndex(indexAt(viewportPoint));
    if (row < 0 || !contextMenuProvider)
        return nullptr;
    return contextMenuProvider(row);
}

void HoverTrackingOutlineView::setContentInsets(const QMargins &insets)
{
    contentInsets_ = insets;
    setViewportMargins(insets);
}

void HoverTrackingOutlineView::updateGeometries()
{
    // The base call comes first because it overwrites the margins; insets set before it would be
    // lost.
    QTreeView::updateGeometries();
    if (viewportMargins() != contentInsets_)
        setViewportMargins(contentInsets_);
}

void HoverTrackingOutlineView::mousePressEvent(QMouseEvent *event)
{
    // A click takes the focus ring away; the repaint is needed only if it was showing.
    if (std::exchange(keyboardFocus_, false))
        viewport()->update();
    // The menu acts on the clicked row without selecting it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void HoverTrackingOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool left = event->button() == Qt::LeftButton;
    // The row under the release counts, not the one pressed. It is stored before the base class
    // runs, and action() follows once that is done. Below the last row the signal still goes out,
    // with -1, so the receiver has to check.
    if (left)
        clickedRow_ = rowIndex(event->position().toPoint());
    QTreeView::mouseReleaseEvent(event);
    if (left)
        Q_EMIT action();
}

// Qt sends a double-click event in place of the second press. Passing it on as a press keeps the
// selection right, and the release that follows emits action() a second time.
void HoverTrackingOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click is a click.
    if (event->button() == Qt::LeftButton)
        QTreeView::mousePressEvent(event);
    else
        event->accept();
}

void HoverTrackingOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (!std::exchange(keyboardFocus_, true))
        viewport()->update();
    // Enter on the number pad carries the keypad modifier, which is masked out here. Return with
    // Ctrl or Shift goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Gives -1 without a current item or when it sits in a collapsed group; the key is then
        // swallowed without an action.
        const int row = rowForIndex(currentIndex());
        if (row >= 0) {
            clickedRow_ = row;
            Q_EMIT action();
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void HoverTrackingOutlineView::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Other reasons, such as a click or the window becoming active again, hide the ring until the
    // next key press.
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QTreeView::focusInEvent(event);
    viewport()->update();
}

// keyboardFocus_ can stay as it is, since ringsCurrentRow() also asks for focus; the repaint
// removes the ring.
void HoverTrackingOutlineView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void HoverTrackingOutlineView::mouseMoveEvent(QMouseEvent *event)
{
    pointer_ = event->position().toPoint();
    setHoveredRow(rowIndex(*pointer_));
    QTreeView::mouseMoveEvent(event);
}

void HoverTrackingOutlineView::wheelEvent(QWheelEvent *event)
{
    // Stored before the base class scrolls, because the scroll bar's signal recomputes the hovered
    // row from it.
    pointer_ = event->position().toPoint();
    QTreeView::wheelEvent(event);
}

bool HoverTrackingOutlineView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        pointer_ = static_cast<QEnterEvent *>(event)->position().toPoint();
        setHoveredRow(rowIndex(*pointer_));
        break;
    case QEvent::Leave:
        // Forgetting the position keeps a later scroll from highlighting a row the pointer is no
        // longer over.
        pointer_.reset();
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void HoverTrackingOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even without a menu, so the click does not go on to the parent widget.
    event->accept();
    QMenu *menu = menuForPoint(event->pos());
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself on closing; shownMenu_ then
    // becomes null on its own.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shownMenu_ = menu;
    menu->popup(event->globalPos());
}

void HoverTrackingOutlineView::refreshHoveredRowFromCurrentMouse()
{
    setHoveredRow(pointer_ ? rowIndex(*pointer_) : -1);
}

// Repaints just the row left and the row entered, both at their place under the current scroll
// offset.
void HoverTrackingOutlineView::setHoveredRow(int row)
{
    if (row == hoveredRow_)
        return;
    const int previous = hoveredRow_;
    hoveredRow_ = row;
    if (previous >= 0)
        viewport()->update(rectOfRow(previous));
    if (row >= 0)
        viewport()->update(rectOfRow(row));
}

void HoverTrackingOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // No style background or selection fill: the row view draws the one highlight.
    QStyleOptionViewItem row = option;
    // Spans the viewport whatever the column's width, so the highlight reaches both sides.
    row.rect = QRect(0, option.rect.y(), viewport()->width(), option.rect.height());
    // The base drawRow(), which is not called, would set this state; the delegate relies on it.
    if (selectionModel() && selectionModel()->isSelected(index))
        row.state |= QStyle::State_Selected;
    else
        row.state &= ~QStyle::State_Selected;
    itemDelegateForIndex(index)->paint(painter, row, index);
}

SidebarRowView::SidebarRowView(HoverTrackingOutlineView *outline) : QStyledItemDelegate(outline), outline_(outline) {}

void SidebarRowView::paintHighlight(QPainter &painter, const QRect &rowRect, double opacity, bool dark)
{
    if (opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // In a 34 high row the shape is 32 high, leaving 2 between the highlights of neighbouring
    // rows.
    path.addRoundedRect(QRectF(rowRect).adjusted(2, 1, -2, -1), 10, 10);
    painter.fillPath(path, Palette::withOpacity(Palette::color(NamedColor::separator, dark), opacity));
    painter.restore();
}

void SidebarRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool dark = Palette::shared().isDarkMode();
    const bool selected = option.state & QStyle::State_Selected;
    // The second test matters when nothing is hovered: an item that is not shown also gives -1 and
    // would match.
    const bool hovered = outline_->rowForIndex(index) == outline_->hoveredRow() && outline_->hoveredRow() >= 0;
    paintHighlight(*painter, option.rect, selected || hovered ? 0.5 : 0, dark);
    if (outline_->cellProvider) {
        if (const auto cell = outline_->cellProvider(index))
            cell->paint(*painter, option.rect, dark);
    }
    // Drawn last, over the cell, in the same shape as the highlight.
    if (outline_->ringsCurrentRow() && index == outline_->currentIndex()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 10, 10);
        FocusRing::paint(*painter, shape);
    }
}

QSize SidebarRowView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), HoverTrackingOutlineView::rowHeightPoints);
}

} // namespace vorn
