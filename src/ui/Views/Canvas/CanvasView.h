#pragma once

#include "Models/Canvas/CanvasDocument.h"
#include "Views/Canvas/ERDEdgeRenderer.h"

#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace vorn {

class CanvasViewDelegate {
public:
    virtual ~CanvasViewDelegate() = default;
    virtual void canvasDidChangeSelection(const QSet<QUuid> &selection) = 0;
    virtual void canvasDidChangeZoom() = 0;
    // At the release that ends a press on a card, moved or not.
    virtual void canvasDidFinishDraggingNode() = 0;
    virtual void canvasDidDoubleClickNode(const CanvasNode &node) = 0;
};

// The ER canvas: a dotted grid, the links and the table cards of one document, zoomed and
// panned by its viewport. Canvas coordinates point y up: a widget point p is the view point
// (p.x, height − p.y), and canvas = (view − offset) / zoom. Every hit test happens in canvas
// coordinates. Ctrl stands for the platform's Command key, Alt for Option.
class CanvasView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double gridSpacing = 30;
    static constexpr double gridDotRadius = 1;
    static constexpr int dashIntervalMs = 66;

    explicit CanvasView(QWidget *parent = nullptr);

    CanvasViewDelegate *delegate = nullptr;

    const CanvasDocument &document() const { return document_; }
    void setDocument(CanvasDocument document);

    const QSet<QUuid> &selectedNodeIds() const { return selectedNodeIds_; }
    void setSelectedNodeIds(QSet<QUuid> ids);
    const QSet<QUuid> &selectedEdgeIds() const { return selectedEdgeIds_; }
    void setSelectedEdgeIds(QSet<QUuid> ids);

    std::optional<QUuid> hoveredNodeId() const { return hoveredNodeId_; }
    std::optional<int> hoveredColumnIndex() const { return hoveredColumnIndex_; }
    double dashPhase() const { return dashPhase_; }
    bool isDashTimerRunning() const { return animationTimer_.isActive(); }

    void zoomIn();
    void zoomOut();
    void resetZoom();

    // The y-up view point of a widget point, and back.
    QPointF viewPoint(QPointF widgetPoint) const { return QPointF(widgetPoint.x(), height() - widgetPoint.y()); }
    QPointF widgetPoint(QPointF viewPoint) const { return QPointF(viewPoint.x(), height() - viewPoint.y()); }
    // The widget point of a canvas point under the current viewport.
    QPointF widgetPointOfCanvas(QPointF canvasPoint) const;

    // The row of `node` under the canvas point: none over the header, the gaps or outside rows.
    static std::optional<int> hoveredRow(const CanvasNode &node, QPointF canvasPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void press(QMouseEvent *event, int clickCount);
    void hover(QPointF widgetPoint);
    void documentChanged();
    void selectionChanged();
    void notifySelection();
    void updateAnimationTimer();
    void drawGrid(QPainter &painter, bool isDark) const;
    void drawRubberBand(QPainter &painter) const;
    QRectF rubberBandRect() const;
    const CanvasNode *hitTestNode(QPointF viewPoint) const;
    const CanvasEdge *hitTestEdge(QPointF viewPoint) const;
    void updateRubberBandSelection();
    void deleteSelected();
    void zoomAt(double delta, QPointF viewPoint);

    const QList<CanvasNode> &sortedNodes() const;
    const ERDEdgeRenderer::NodeLookup &nodeLookup() const;

    CanvasDocument document_;
    mutable std::optional<QList<CanvasNode>> cachedSortedNodes_;
    mutable std::optional<ERDEdgeRenderer::NodeLookup> cachedNodeLookup_;
    QSet<QUuid> selectedNodeIds_;
    QSet<QUuid> selectedEdgeIds_;

    bool isDraggingNode_ = false;
    std::optional<QUuid> draggedNodeId_;
    QPointF dragStartPoint_;
    QPointF dragNodeStartPosition_;
    bool isDraggingEdge_ = false;
    std::optional<QUuid> draggedEdgeId_;
    double dragEdgeStartMidXOffset_ = 0;
    bool isPanning_ = false;
    QPointF panStartPoint_;
    QPointF panStartOffset_;
    bool isRubberBanding_ = false;
    QPointF rubberBandOrigin_;
    QPointF rubberBandCurrent_;

    std::optional<QUuid> hoveredNodeId_;
    std::optional<int> hoveredColumnIndex_;
    double dashPhase_ = 0;
    QTimer animationTimer_;
};

} // namespace vorn
