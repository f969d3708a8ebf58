#pragma once

#include "Views/Dashboard/NotebookDragVisuals.h"
#include "Views/Notebook/Shared/DashedShape.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace vorn {

// The one layer of a block drag over its list: a mouse-transparent widget covering its parent
// that paints the dim rectangle, the division preview outlines and the drag card, in that order.
class NotebookDragOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookDragOverlay(QWidget *parent);

    const std::optional<DragCard> &card() const { return card_; }
    void setCard(std::optional<DragCard> card);
    void moveCard(QPointF origin);

    // In this overlay's coordinates; black at alpha 0 (the list stays as it is).
    const std::optional<QRectF> &dimRect() const { return dimRect_; }
    void setDimRect(std::optional<QRectF> rect);

    const std::vector<DashedShape> &shapes() const { return shapes_; }
    void setShapes(std::vector<DashedShape> shapes);

    bool isEmpty() const { return !card_ && !dimRect_ && shapes_.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<DragCard> card_;
    std::optional<QRectF> dimRect_;
    std::vector<DashedShape> shapes_;
};

} // namespace vorn
