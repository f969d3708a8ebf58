/*
 * Keeps the state of one block drag and draws its visible parts. beginDrag creates an overlay with
 * the card and records where the pointer holds it; updateSnapshotPosition then moves the card and
 * stores the pointer, which updateAutoScroll reads to decide whether a timer should scroll. The
 * timer's ticks move the scroll bar and call back to the list until the pointer leaves the edge
 * zone or cleanup resets everything. The division and dashed-shape functions are static and use
 * none of this state.
 */
#include "Views/Notebook/Shared/BlockDragController.h"

#include "Models/NotebookBlock.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Views/Dashboard/NotebookDragVisuals.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vorn {

BlockDragController::BlockDragController(QObject *parent) : QObject(parent)
{
    autoScrollTimer_.setInterval(tickIntervalMs);
    autoScrollTimer_.setTimerType(Qt::PreciseTimer);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &BlockDragController::handleAutoScrollTick);
}

BlockDragController::~BlockDragController()
{
    autoScrollTimer_.stop();
    // The pointer is null if the overlay has already been destroyed, and deleting null does
    // nothing.
    delete overlay_.data();
}

void BlockDragController::settleFadesWithin(QWidget *item)
{
    if (!item)
        return;
    // The search goes through all depths below the item but leaves out the item's own effect.
    for (QWidget *child : item->findChildren<QWidget *>()) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(child->graphicsEffect());
        if (!effect)
            continue;
        const QPropertyAnimation *fade = Motion::animationOf(effect, "opacity");
        // A running fade counts by its target, not its current value: one at 0.6 on its way to 0
        // ends hidden.
        const double end = fade && fade->state() == QAbstractAnimation::Running ? fade->endValue().toDouble() : effect->opacity();
        child->setGraphicsEffect(nullptr); // its fade goes with it
        // Without its effect the child would be painted fully opaque, so one that was to end
        // invisible must be hidden.
        if (end <= 0)
            child->hide();
    }
}

const std::optional<DragCard> &BlockDragController::dragSnapshot() const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::optional<DragCard> none;
    return overlay_ ? overlay_->card() : none;
}

void BlockDragController::beginDrag(int sourceIndex, const NotebookBlock &block, QPointF globalPosition,
                                    QWidget *snapshotContainer, QWidget *dimContainer, std::optional<QRectF> previewFrame)
{
    isDragging_ = true;
    dragSourceIndex_ = sourceIndex;
    const NotebookBlockKind kind = block.blockType();
    const QString icon = NotebookDragVisuals::dragIconName(kind, true);
    const QString title = block.title().isEmpty() ? displayName(kind) : block.title();
    DragCard card = NotebookDragVisuals::dragCard(title, icon, previewFrame ? std::optional(previewFrame->size()) : std::nullopt,
                                                  cardZPosition);
    const QPointF p = snapshotContainer->mapFromGlobal(globalPosition);
    if (previewFrame) {
        card.frame.moveTopLeft(previewFrame->topLeft());
        // The offset is the grip point within the card. With the frame at (20, 100) and the
        // pointer at (50, 130) it is (30, 30), so the card does not jump at the first move.
        dragOffset_ = p - previewFrame->topLeft();
    } else {
        const double h = card.frame.height();
        // Without a frame the card sits 4 to the right of the pointer and is centred on it
        // vertically. The offset is negative in x to match: for height 40 and pointer (100, 200)
        // the card is at (104, 180), which equals the pointer minus (-4, 20).
        card.frame.moveTopLeft(QPointF(p.x() + 4, p.y() - h / 2));
        dragOffset_ = QPointF(-4, h / 2);
    }
    // An earlier drag's layer is not cleared here; each drag brings its own.
    auto *overlay = new NotebookDragOverlay(snapshotContainer);
    overlay->setCard(std::move(card));
    // Going through global coordinates works even when neither container is an ancestor of the
    // other.
    if (dimContainer)
        overlay->setDimRect(QRectF(snapshotContainer->mapFromGlobal(dimContainer->mapToGlobal(QPointF(0, 0))),
                                   QSizeF(dimContainer->size())));
    overlay->show();
    overlay_ = overlay;
}

void BlockDragController::updateSnapshotPosition(QPointF globalPosition, QWidget *containerView)
{
    if (!overlay_ || !overlay_->card())
        return;
    const QPointF p = containerView->mapFromGlobal(globalPosition);
    // Stored in containerView's coordinates, so updateAutoScroll must be given the same widget as
    // its sourceView. It is not updated when there is no card.
    lastDragPoint_ = p;
    overlay_->moveCard(p - dragOffset_);
}

void BlockDragController::updateAutoScroll(QScrollArea *scrollView, QWidget *sourceView, std::function<void()> onTick)
{
    QWidget *from = sourceView ? sourceView : scrollView->parentWidget();
    const QPointF point = from ? scrollView->mapFromGlobal(from->mapToGlobal(lastDragPoint_)) : lastDragPoint_;
    const double step = NotebookDragVisuals::autoScrollDelta(point, scrollView->height(), edgeZone, speed);
    // Steps of half a unit or less count as being outside the edge zone and end the scrolling.
    if (std::abs(step) > 0.5) {
        // Another scroll view has its own position, so the remembered exact origin must not be
        // applied to it.
        if (autoScrollScrollView_ != scrollView)
            lastSetValue_ = -1;
        autoScrollScrollView_ = scrollView;
        autoScrollDelta_ = step;
        autoScrollOnTick_ = std::move(onTick);
        // Starting a running timer would restart its interval, and a steady stream of pointer
        // moves could then hold back the ticks.
        if (!autoScrollTimer_.isActive())
            autoScrollTimer_.start();
        return;
    }
    stopAutoScroll();
}

void BlockDragController::handleAutoScrollTick()
{
    QScrollArea *scrollView = autoScrollScrollView_;
    if (!scrollView) {
        stopAutoScroll();
        return;
    }
    QScrollBar *bar = scrollView->verticalScrollBar();
    // The exact origin carries fractions over between ticks: from 100 with a step of 0.6 it goes
    // to 100.6 and 101.2 while the bar shows 101 both times. If something else moved the bar, its
    // own value is taken instead.
    const double y = bar->value() == lastSetValue_ ? exactOrigin_ : bar->value();
    const double documentHeight = scrollView->widget() ? scrollView->widget()->height() : 0;
    const double clipHeight = scrollView->viewport()->height();
    // The inner maximum keeps the upper limit at 0 when the document is shorter than the viewport,
    // since clamp needs its limits in order.
    const double newY = std::clamp(y + autoScrollDelta_, 0.0, std::max(documentHeight - clipHeight, 0.0));
    bar->setValue(int(std::lround(newY)));
    exactOrigin_ = newY;
    // Read back rather than taken from newY, because the bar may limit the value to its own range.
    lastSetValue_ = bar->value();
    // Called after the bar has moved, so the list can work out its drop position from the new
    // scroll offset.
    if (autoScrollOnTick_)
        autoScrollOnTick_();
}

void BlockDragController::stopAutoScroll()
{
    autoScrollTimer_.stop();
    autoScrollScrollView_.clear();
    autoScrollOnTick_ = nullptr;
    autoScrollDelta_ = 0;
    // The bar's values start at 0, so -1 matches none and the next scroll begins from the bar's
    // own value.
    lastSetValue_ = -1;
}

void BlockDragController::cleanup()
{
    stopAutoScroll();
    delete overlay_.data();
    overlay_.clear();
    isDragging_ = false;
    dragSourceIndex_.reset();
    lastDragPoint_ = QPointF(0, 0);
}

std::vector<DashedShape> BlockDragController::divisionPreviewShapes(const std::vector<DivisionColumn> &columns,
                                                                    QRectF containerRect, double insetDx, double insetDy)
{
    std::vector<DashedShape> shapes;
    if (columns.empty())
        return shapes;
    double sum = 0;
    for (const DivisionColumn &column : columns)
        sum += column.fraction;
    // Fractions that add up to more than 1 are scaled down to fit; a smaller sum is left alone and
    // leaves empty space on the right.
    const double scale = sum > 1 ? 1 / sum : 1;
    const double n = double(columns.size());
    // Each column gives up 12 here and gets it back in its width. At width 400, two halves share
    // 376 and come to 188 + 12 = 200 each, filling the container exactly.
    const double available = containerRect.width() - 12 * n;
    const QColor accent = Palette::shared().color(NamedColor::controlAccent);
    double x = containerRect.left();
    shapes.reserve(columns.size());
    for (const DivisionColumn &column : columns) {
        const double width = available * column.fraction * scale + 12;
        // The inset shrinks only the drawn outline; x advances by the full width, so the columns
        // stay in place.
        const QRectF rect = QRectF(x, containerRect.top(), width, containerRect.height()).adjusted(insetDx, insetDy, -insetDx, -insetDy);
        shapes.push_back(column.isInsertionTarget ? makeDashedShape(rect, 0.04, 0.3, accent)
                                                  : makeDashedShape(rect, std::nullopt, 0.15, accent));
        x += width;
    }
    return shapes;
}

DashedShape BlockDragController::makeDashedShape(QRectF rect, std::optional<double> fillAlpha, double strokeAlpha, QColor color)
{
    DashedShape shape;
    applyDashedStyle(shape, rect, fillAlpha, strokeAlpha, color);
    return shape;
}

void BlockDragController::applyDashedStyle(DashedShape &shape, QRectF rect, std::optional<double> fillAlpha, double strokeAlpha,
                                           QColor color)
{
    shape.rect = rect;
    // No alpha means no fill at all, so a reused shape loses the fill it had.
    shape.fill = fillAlpha ? std::optional(Palette::withOpacity(color, *fillAlpha)) : std::nullopt;
    shape.stroke = Palette::withOpacity(color, strokeAlpha);
}

} // namespace vorn
