/*
 * Draws a diagram of table cards and the links between them, and turns mouse, wheel, pinch and key
 * input into changes of the document, the selection or the viewport. Points pass through three
 * spaces: widget (y down), view (y up, in pixels) and canvas (view without offset and zoom). Input
 * goes from widget to canvas and is hit-tested there; painting goes the other way. Sorted nodes
 * and the node lookup are cached, so a change to the nodes has to be followed by documentChanged.
 * The selection setters just store and repaint; the delegate hears of node selections through
 * notifySelection.
 */
#include "Views/Canvas/CanvasView.h"

#include "Views/Canvas/ERDNodeRenderer.h"

#include "Shared/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// One wheel notch: 120 eighths are 15 degrees, times 0.008 makes a zoom delta of 0.12.
constexpr double wheelZoomFactor = 0.008;
constexpr double pinchZoomFactor = 0.5;

} // namespace

CanvasView::CanvasView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events just while a button is down, and hover would not run.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    animationTimer_.setInterval(dashIntervalMs);
    connect(&animationTimer_, &QTimer::timeout, this, [this] {
        dashPhase_ += 0.5;
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

void CanvasView::setDocument(CanvasDocument document)
{
    document_ = std::move(document);
    documentChanged();
}

// Drops what is derived from the nodes; both are rebuilt at the next use. Changes to the viewport
// skip this, since the caches hold canvas coordinates. References from sortedNodes() and pointers
// from hitTestNode() end here.
void CanvasView::documentChanged()
{
    cachedSortedNodes_.reset();
    cachedNodeLookup_.reset();
    update();
}

void CanvasView::setSelectedNodeIds(QSet<QUuid> ids)
{
    selectedNodeIds_ = std::move(ids);
    selectionChanged();
}

void CanvasView::setSelectedEdgeIds(QSet<QUuid> ids)
{
    selectedEdgeIds_ = std::move(ids);
    update();
}

void CanvasView::selectionChanged()
{
    update();
    updateAnimationTimer();
}

void CanvasView::notifySelection()
{
    if (delegate)
        delegate->canvasDidChangeSelection(selectedNodeIds_);
}

void CanvasView::updateAnimationTimer()
{
    if (!selectedNodeIds_.isEmpty()) {
        // start() on a running timer begins the interval anew, so a rubber band that sets the
        // selection at each move would keep putting off the next tick.
        if (!animationTimer_.isActive())
            animationTimer_.start();
        return;
    }
    animationTimer_.stop();
    dashPhase_ = 0;
}

const QList<CanvasNode> &CanvasView::sortedNodes() const
{
    if (!cachedSortedNodes_) {
        QList<CanvasNode> nodes = document_.nodes;
        // Stable, so cards of equal zIndex keep their document order and do not change places
        // between rebuilds.
        std::stable_sort(nodes.begin(), nodes.end(), [](const CanvasNode &a, const CanvasNode &b) { return a.zIndex < b.zIndex; });
        cachedSortedNodes_ = std::move(nodes);
    }
    return *cachedSortedNodes_;
}

const ERDEdgeRenderer::NodeLookup &CanvasView::nodeLookup() const
{
    if (!cachedNodeLookup_) {
        ERDEdgeRenderer::NodeLookup lookup;
        lookup.reserve(document_.nodes.size());
        for (const CanvasNode &node : document_.nodes)
            lookup.insert(node.id, node);
        cachedNodeLookup_ = std::move(lookup);
    }
    return *cachedNodeLookup_;
}

QPointF CanvasView::widgetPointOfCanvas(QPointF canvasPoint) const
{
    const CanvasViewport &viewport = document_.viewport;
    return widgetPoint(canvasPoint * viewport.zoomLevel + viewport.offset);
}

// Does not tell the delegate: the wheel and pinch handlers do that themselves, while zoomIn,
// zoomOut and resetZoom send no such call.
void CanvasView::zoomAt(double delta, QPointF viewPoint)
{
    document_.viewport.zoom(delta, viewPoint);
    update();
}

void CanvasView::zoomIn()
{
    zoomAt(0.2, viewPoint(QRectF(rect()).center()));
}

void CanvasView::zoomOut()
{
    zoomAt(-0.2, viewPoint(QRectF(rect()).center()));
}

void CanvasView::resetZoom()
{
    // The delta is the way from the current level to 1: at 1.5 it is -0.5.
    zoomAt(1 - document_.viewport.zoomLevel, viewPoint(QRectF(rect()).center()));
}

// Drawing -----------------------------------------------------------------------------------

void CanvasView::paintEvent(QPaintEvent *)
{
    const bool isDark = Palette::shared().isDarkMode();
    QPainter painter(this);
    // Source mode replaces the old pixels with transparent ones. The dark background is
    // translucent, so it must not blend with pixels that are already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect(), isDark ? Palette::black(0.3) : QColor(Qt::white));

    const CanvasViewport &viewport = document_.viewport;
    // Example for the transform below: at zoom 2, offset (10, 20) and height 400, canvas point (5,
    // 30) lands at x = 2 * 5 + 10 = 20 and y = 400 - 20 - 2 * 30 = 320.
    painter.save();
    // Flip to y up, then offset and zoom: one transform from canvas to widget.
    painter.setTransform(QTransform(viewport.zoomLevel, 0, 0, -viewport.zoomLevel, viewport.offset.x(), height() - viewport.offset.y()));
    drawGrid(painter, isDark);
    // Only what reaches the widget is drawn: the canvas rectangle it shows, in y-up coordinates.
    const double zoom = viewport.zoomLevel;
    // Undoes offset and zoom for the widget's area: with offset x -100, zoom 2 and width 800, the
    // strip shown runs from 100 / 2 = 50 to 50 + 400 = 450.
    const QRectF shown(-viewport.offset.x() / zoom, -viewport.offset.y() / zoom, width() / zoom, height() / zoom);
    // A card's shadow reaches past its frame.
    const double reach = ERDNodeRenderer::shadowReach();
    const QRectF shownCards = shown.adjusted(-reach, -reach, reach, reach);
    const auto &lookup = nodeLookup();
    // Links come before cards so that cards cover them. A link that does not resolve against the
    // lookup is skipped.
    for (const CanvasEdge &edge : document_.edges) {
        const auto resolved = ERDEdgeRenderer::resolveEdge(edge, lookup);
        if (!resolved || !resolved->bounds().intersects(shown))
            continue;
        const bool animated = selectedNodeIds_.contains(edge.sourceNodeId) || selectedNodeIds_.contains(edge.targetNodeId);
        ERDEdgeRenderer::draw(painter, *resolved, selectedEdgeIds_.contains(edge.id), animated, dashPhase_, isDark);
    }
    for (const CanvasNode &node : sortedNodes()) {
        const ERDTableData *table = node.tableData();
        if (!table || !node.frame().intersects(shownCards))
            continue;
        const auto hovered = hoveredNodeId_ == node.id ? hoveredColumnIndex_ : std::nullopt;
        ERDNodeRenderer::draw(painter, node, *table, selectedNodeIds_.contains(node.id), hovered, isDark);
    }
    painter.restore();
    if (isRubberBanding_)
        drawRubberBand(painter);
}

void CanvasView::drawGrid(QPainter &painter, bool isDark) const
{
    const CanvasViewport &viewport = document_.viewport;
    const double zoom = viewport.zoomLevel;
    const double minX = -viewport.offset.x() / zoom, minY = -viewport.offset.y() / zoom;
    const double maxX = minX + width() / zoom, maxY = minY + height() / zoom;
    QList<QRectF> dots;
    // Starts at the multiple of the spacing at or before the edge, so dots stay fixed to the
    // canvas while it pans. With a spacing of 20, say, an edge at 50 starts at 40, and one at -50
    // starts at -60.
    for (double x = std::floor(minX / gridSpacing) * gridSpacing; x <= maxX; x += gridSpacing)
        for (double y = std::floor(minY / gridSpacing) * gridSpacing; y <= maxY; y += gridSpacing)
            dots.append(QRectF(x - gridDotRadius, y - gridDotRadius, 2 * gridDotRadius, 2 * gridDotRadius));
    const double white = isDark ? 0.18 : 0.88;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(float(white), float(white), float(white), 1));
    painter.drawRects(dots.constData(), int(dots.size()));
}

QRectF CanvasView::rubberBandRect() const
{
    // Holds for a drag in any direction: from (50, 80) to (20, 100) gives x 20, y 80, width 30,
    // height 20.
    return QRectF(std::min(rubberBandOrigin_.x(), rubberBandCurrent_.x()), std::min(rubberBandOrigin_.y(), rubberBandCurrent_.y()),
                  std::abs(rubberBandOrigin_.x() - rubberBandCurrent_.x()), std::abs(rubberBandOrigin_.y() - rubberBandCurrent_.y()));
}

void CanvasView::drawRubberBand(QPainter &painter) const
{
    const QRectF band = rubberBandRect();
    // Going from y up to y down swaps top and bottom, which leaves a negative height; normalized()
    // turns it right.
    const QRectF onWidget = QRectF(widgetPoint(band.topLeft()), widgetPoint(band.bottomRight())).normalized();
    const QColor accent = Palette::shared().color(NamedColor::controlAccent);
    painter.setPen(QPen(Palette::withOpacity(accent, 0.5), 1));
    painter.setBrush(Palette::withOpacity(accent, 0.1));
    painter.drawRect(onWidget);
}

// Hit tests ---------------------------------------------------------------------------------

const CanvasNode *CanvasView::hitTestNode(QPointF viewPoint) const
{
    const QPointF point = document_.viewport.canvasPoint(viewPoint);
    const auto &nodes = sortedNodes();
    // Drawing order reversed: the card on top is tested first. The pointer leads into the cached
    // list, so a caller that changes the document must copy the node before.
    for (auto node = nodes.crbegin(); node != nodes.crend(); ++node)
        if (node->contains(point))
            return &*node;
    return nullptr;
}

const CanvasEdge *CanvasView::hitTestEdge(QPointF viewPoint) const
{
    const QPointF point = document_.viewport.canvasPoint(viewPoint);
    const auto &lookup = nodeLookup();
    for (const CanvasEdge &edge : document_.edges)
        if (ERDEdgeRenderer::hitTest(point, edge, lookup))
            return &edge;
    return nullptr;
}

// With y up, the frame's bottom() is the upper edge on screen, and rows count downwards from 48
// below it. For a bottom() of 300 the rows start at 252, and y = 200 gives int(52 / 28) = 1, the
// second column. A point above the rows or past the last column gives none.
std::optional<int> CanvasView::hoveredRow(const CanvasNode &node, QPointF canvasPoint)
{
    const ERDTableData *table = node.tableData();
    const double rowsTop = node.frame().bottom() - 48;
    if (!table || canvasPoint.y() >= rowsTop)
        return std::nullopt;
    const int index = int((rowsTop - canvasPoint.y()) / 28);
    if (index >= table->columns.size())
        return std::nullopt;
    return index;
}

// Mouse -------------------------------------------------------------------------------------

void CanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    press(event, 1);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    press(event, 2);
}

void CanvasView::press(QMouseEvent *event, int clickCount)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF point = viewPoint(event->position());
    const bool command = event->modifiers() & Qt::ControlModifier;

    if (const CanvasNode *hit = hitTestNode(point)) {
        // Copied, since documentChanged below discards the list that hit points into.
        const CanvasNode card = *hit;
        if (clickCount == 2) {
            // The second press of a double click opens the table; it neither drags nor selects.
            setSelectedEdgeIds({});
            if (delegate)
                delegate->canvasDidDoubleClickNode(card);
            return;
        }
        setSelectedEdgeIds({});
        if (command) {
            QSet<QUuid> selection = selectedNodeIds_;
            if (!selection.remove(card.id))
                selection.insert(card.id);
            setSelectedNodeIds(std::move(selection));
        } else if (!selectedNodeIds_.contains(card.id)) {
            // Reached just for a card outside the selection; a plain press on a selected one keeps
            // the whole selection.
            setSelectedNodeIds({card.id});
        }
        document_.bringToFront(card.id);
        documentChanged();
        notifySelection();
        isDraggingNode_ = true;
        draggedNodeId_ = card.id;
        dragStartPoint_ = point;
        dragNodeStartPosition_ = card.position;
        return;
    }
    if (const CanvasEdge *hit = hitTestEdge(point)) {
        const CanvasEdge link = *hit;
        setSelectedNodeIds({});
        notifySelection();
        if (command) {
            QSet<QUuid> selection = selectedEdgeIds_;
            if (!selection.remove(link.id))
                selection.insert(link.id);
            setSelectedEdgeIds(std::move(selection));
        } else {
            setSelectedEdgeIds({link.id});
        }
        isDraggingEdge_ = true;
        draggedEdgeId_ = link.id;
        dragStartPoint_ = point;
        dragEdgeStartMidXOffset_ = link.midXOffset;
        return;
    }
    if (!command) {
        setSelectedNodeIds({});
        setSelectedEdgeIds({});
        notifySelection();
    }
    // On empty canvas, Alt or Shift makes the drag move the view; otherwise it spans a rubber
    // band.
    if (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) {
        isPanning_ = true;
        panStartPoint_ = point;
        panStartOffset_ = document_.viewport.offset;
    } else {
        isRubberBanding_ = true;
        rubberBandOrigin_ = rubberBandCurrent_ = point;
    }
}

void CanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        hover(event->position());
        return;
    }
    const QPointF point = viewPoint(event->position());
    // Measured from the press, not from the last move, so rounding does not add up. Dividing by
    // the zoom keeps the card under the pointer: 30 pixels at zoom 1.5 are 20 canvas units.
    const QPointF delta = (point - dragStartPoint_) / document_.viewport.zoomLevel;
    if (isDraggingNode_ && draggedNodeId_) {
        // Only the card under the pointer moves, and only while it is selected.
        if (selectedNodeIds_.contains(*draggedNodeId_)) {
            document_.updateNodePosition(*draggedNodeId_, dragNodeStartPosition_ + delta);
            documentChanged();
        }
        update();
        return;
    }
    if (isDraggingEdge_ && draggedEdgeId_) {
        document_.updateEdgeMidXOffset(*draggedEdgeId_, dragEdgeStartMidXOffset_ + delta.x());
        documentChanged();
        return;
    }
    if (isPanning_) {
        // The offset is in view pixels, so the way moved is not divided by the zoom.
        document_.viewport.offset = panStartOffset_ + (point - panStartPoint_);
        update();
        return;
    }
    if (isRubberBanding_) {
        rubberBandCurrent_ = point;
        updateRubberBandSelection();
        update();
    }
}

void CanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Kept before the reset because the delegate is told last, with the drag state cleared. A
    // press and release on a card without a move counts as a finished drag too.
    const bool wasDraggingNode = isDraggingNode_;
    isDraggingNode_ = false;
    draggedNodeId_.reset();
    isDraggingEdge_ = false;
    draggedEdgeId_.reset();
    isPanning_ = false;
    if (isRubberBanding_) {
        updateRubberBandSelection();
        isRubberBanding_ = false;
        update();
    }
    if (wasDraggingNode && delegate)
        delegate->canvasDidFinishDraggingNode();
}

void CanvasView::updateRubberBandSelection()
{
    const QRectF band = rubberBandRect();
    const CanvasViewport &viewport = document_.viewport;
    const QRectF canvasBand(viewport.canvasPoint(band.topLeft()), viewport.canvasPoint(band.bottomRight()));
    QSet<QUuid> selection;
    // Touching the band is enough; the result replaces the selection at each move, so cards the
    // band leaves again are deselected.
    for (const CanvasNode &node : document_.nodes)
        if (node.frame().intersects(canvasBand))
            selection.insert(node.id);
    setSelectedNodeIds(std::move(selection));
    notifySelection();
}

void CanvasView::hover(QPointF widgetPoint)
{
    const QPointF point = document_.viewport.canvasPoint(viewPoint(widgetPoint));
    std::optional<QUuid> nodeId;
    std::optional<int> column;
    // Document order, not drawing order: the later card of an overlap takes the hover.
    for (auto node = document_.nodes.crbegin(); node != document_.nodes.crend(); ++node) {
        if (node->contains(point)) {
            nodeId = node->id;
            column = hoveredRow(*node, point);
            break;
        }
    }
    if (nodeId == hoveredNodeId_ && column == hoveredColumnIndex_)
        return;
    hoveredNodeId_ = nodeId;
    hoveredColumnIndex_ = column;
    update();
}

void CanvasView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!hoveredNodeId_ && !hoveredColumnIndex_)
        return;
    hoveredNodeId_.reset();
    hoveredColumnIndex_.reset();
    update();
}

// Wheel, pinch and keys ---------------------------------------------------------------------

void CanvasView::wheelEvent(QWheelEvent *event)
{
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool hasPixels = !event->pixelDelta().isNull();
    // A trackpad reports a scroll phase or pixel deltas; a mouse wheel reports only steps.
    const bool fromTrackpad = event->phase() != Qt::NoScrollPhase || hasPixels;
    // Steps are eighths of a degree: one notch (15 degrees) is 120.
    const QPointF delta = hasPixels ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 8.0;
    event->accept();
    if (!command && fromTrackpad) {
        // A positive y delta moves the content down the screen, which is a smaller offset in y-up
        // coordinates: (0, 10) pans by (0, -10).
        document_.viewport.pan(QPointF(delta.x(), -delta.y()));
        update();
        return;
    }
    zoomAt(delta.y() * wheelZoomFactor, viewPoint(event->position()));
    if (delegate)
        delegate->canvasDidChangeZoom();
}

bool CanvasView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAt(gesture->value() * pinchZoomFactor, viewPoint(gesture->position()));
            if (delegate)
                delegate->canvasDidChangeZoom();
            return true;
        }
    }
    return QWidget::event(event);
}

void CanvasView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CanvasView::deleteSelected()
{
    if (!selectedNodeIds_.isEmpty()) {
        for (const QUuid &id : std::as_const(selectedNodeIds_))
            document_.removeNode(id);
        documentChanged();
        // Comes after the loop, which runs over this very set. Emptying it also stops the dash
        // timer, and no removed id stays selected.
        setSelectedNodeIds({});
        notifySelection();
    }
    // Selected links are only deselected: a link stands for a foreign key, not a drawing.
    setSelectedEdgeIds({});
}

} // namespace vorn
