#pragma once

#include "Views/Notebook/Shared/DashedShape.h"
#include "Views/Notebook/Shared/NotebookDragOverlay.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QWidget;

namespace vorn {

class NotebookBlock;

// The mechanics of dragging a block in a list: a card that follows the pointer, a transparent
// overlay over the list, auto-scrolling near the scroll view's top and bottom edges, and the
// dashed outlines that preview a row's division. Where the block lands is the list's
// business; this never changes the notebook. Each list owns one for its whole life. Main
// thread only; the scroll view is held weakly.
class BlockDragController final : public QObject {
    Q_OBJECT
public:
    struct DivisionColumn {
        double fraction = 0;
        bool isInsertionTarget = false;
    };

    static constexpr double edgeZone = 90;
    static constexpr double speed = 36;
    static constexpr int tickIntervalMs = 16; // 1/60 s, at the timer's resolution
    static constexpr double cardZPosition = 1000;

    explicit BlockDragController(QObject *parent = nullptr);
    ~BlockDragController() override;

    bool isDragging() const { return isDragging_; }
    std::optional<int> dragSourceIndex() const { return dragSourceIndex_; }
    QPointF lastDragPoint() const { return lastDragPoint_; }
    // The card and the overlay while a drag runs; the card lies in the snapshot container's
    // coordinates and the overlay paints it there.
    NotebookDragOverlay *overlay() const { return overlay_; }
    const std::optional<DragCard> &dragSnapshot() const;
    bool isAutoScrolling() const { return autoScrollTimer_.isActive(); }
    double autoScrollStep() const { return autoScrollDelta_; }

    // `globalPosition` is the pointer of the event that starts the drag; `previewFrame`, in
    // the snapshot container's coordinates, gives the card its size and place.
    void beginDrag(int sourceIndex, const NotebookBlock &block, QPointF globalPosition, QWidget *snapshotContainer,
                   QWidget *dimContainer, std::optional<QRectF> previewFrame = std::nullopt);
    void updateSnapshotPosition(QPointF globalPosition, QWidget *containerView);
    // `sourceView` holds lastDragPoint's coordinates (the scroll view's parent when none).
    void updateAutoScroll(QScrollArea *scrollView, QWidget *sourceView, std::function<void()> onTick);
    void handleAutoScrollTick();
    void cleanup();
    // Ends the fades of the chrome inside the dragged `item` where they were heading and drops
    // their effects, so the item itself can fade: Qt paints an opacity effect nested in a fading
    // one with painter warnings on every frame.
    static void settleFadesWithin(QWidget *item);

    static std::vector<DashedShape> divisionPreviewShapes(const std::vector<DivisionColumn> &columns, QRectF containerRect,
                                                          double insetDx, double insetDy);
    static DashedShape makeDashedShape(QRectF rect, std::optional<double> fillAlpha, double strokeAlpha, QColor color);
    static void applyDashedStyle(DashedShape &shape, QRectF rect, std::optional<double> fillAlpha, double strokeAlpha,
                                 QColor color);

private:
    void stopAutoScroll();

    bool isDragging_ = false;
    std::optional<int> dragSourceIndex_;
    QPointF lastDragPoint_;
    QPointF dragOffset_;
    QPointer<NotebookDragOverlay> overlay_;
    QTimer autoScrollTimer_;
    QPointer<QScrollArea> autoScrollScrollView_;
    double autoScrollDelta_ = 0;
    std::function<void()> autoScrollOnTick_;
    // The exact scroll origin, which the integer scroll bar rounds; valid while the bar still
    // shows the value set from it.
    double exactOrigin_ = 0;
    int lastSetValue_ = -1;
};

} // namespace vorn
