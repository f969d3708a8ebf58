/*
 * Lays a transparent widget over its parent and paints whatever drag state it has been handed. The
 * setters store their part and ask for a repaint; paintEvent then draws the parts that are set.
 * The event filter on the parent keeps the overlay the parent's size and on top of its other
 * children.
 */
#include "Views/Notebook/Shared/NotebookDragOverlay.h"

#include <QEvent>
#include <QPainter>

namespace vorn {

NotebookDragOverlay::NotebookDragOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The parent is read at once, so it must not be null.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    raise();
}

void NotebookDragOverlay::setCard(std::optional<DragCard> card)
{
    card_ = std::move(card);
    update();
}

void NotebookDragOverlay::moveCard(QPointF origin)
{
    // Without a card a move is ignored; with one, only the place changes, not the size.
    if (!card_)
        return;
    card_->frame.moveTopLeft(origin);
    update();
}

void NotebookDragOverlay::setDimRect(std::optional<QRectF> rect)
{
    dimRect_ = rect;
    update();
}

void NotebookDragOverlay::setShapes(std::vector<DashedShape> shapes)
{
    shapes_ = std::move(shapes);
    update();
}

bool NotebookDragOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stays above the items added after it
    }
    return QWidget::eventFilter(watched, event);
}

void NotebookDragOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (dimRect_)
        painter.fillRect(*dimRect_, QColor(0, 0, 0, 0));
    for (const DashedShape &shape : shapes_)
        shape.paint(painter);
    if (card_)
        NotebookDragVisuals::paintDragCard(painter, *card_);
}

} // namespace vorn
