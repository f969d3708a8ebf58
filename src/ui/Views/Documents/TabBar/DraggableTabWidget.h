#pragma once

#include <QPixmap>
#include <QPropertyAnimation>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QScrollArea;

namespace vorn {

// The last known frame of each tab of one strip, by tab index, in the row's own coordinates
// (which scrolling does not move). The strip rebuilds it at every synchronisation and clears
// it when a drag ends.
using TabFrames = std::map<int, QRectF>;

// The snapshot of a pulled-out tab: a child of the strip that follows the pointer along the row
// (a floating window could not be placed everywhere), showing the tab with 10 points of margin
// on either side so that the selected tab's flares show.
class TabDragSnapshot final : public QWidget {
    Q_OBJECT
public:
    TabDragSnapshot(QPixmap face, bool selected, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap face_;
    bool selected_;
};

// The host of one tab face in the strip: a click selects, a press moved more than 3 points
// starts a drag, and 12 points sideways lifts the tab out of the row; the snapshot then
// follows the pointer, the row scrolls near its ends, and release reports the landing place.
// Knows nothing of tabs: it reports through the strip's callbacks.
class DraggableTabWidget final : public QWidget {
    Q_OBJECT
public:
    explicit DraggableTabWidget(std::shared_ptr<TabFrames> frames, QWidget *parent = nullptr);
    ~DraggableTabWidget() override;

    int tabIndex = 0;
    std::function<void(int from, int to)> onReorder;
    QPointer<QWidget> hostedView;
    QString snapshotTitle;
    QString snapshotIcon = QStringLiteral("doc");
    std::function<void()> onDragBegin;
    std::function<void(int index, std::optional<int> insertion)> onDragPulledOut;
    std::function<void(std::optional<int> insertion)> onInsertionIndexChanged;
    std::function<void(bool willReorder)> onDragEnded;
    std::function<void()> onSelect;

    static constexpr double dragThreshold = 3;
    static constexpr double pullOutThreshold = 12;
    static constexpr double autoScrollZone = 40;
    static constexpr double autoScrollStep = 8;

    // The key of the first frame, by left edge, whose middle lies right of `x`; else the last
    // key + 1; none for an empty table.
    static std::optional<int> calculateInsertionIndex(const TabFrames &frames, double x);

    // Whether a drop at `insertion` moves the tab at `dragged` at all.
    static bool willReorder(std::optional<int> dragged, std::optional<int> insertion);

    // 0 hides the face (the tab's slot is being dragged or collapsed), 1 shows it.
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    void updateStoredFrame();
    // Moves the view to `frame`, over 0.25 s or at once; a move at once ends a running one.
    void moveTo(const QRect &frame, bool animated);

    bool isDragging() const { return isDragging_; }
    bool hasBeenPulledOut() const { return hasBeenPulledOut_; }
    TabDragSnapshot *dragWindow() const { return dragWindow_; }
    int autoScrollDirection() const { return autoScrollDirection_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // While a drag runs: a release or another click anywhere, or the window losing focus, ends it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginDrag(const QPointF &global);
    void dragTo(const QPointF &global);
    // Lands the tab where the pointer is, or (not `landing`) puts it back where it was.
    void endDrag(const QPointF &global, bool landing = true);
    // Ends the press and any drag without moving the tab.
    void cancelDrag();
    void createDragWindow();
    void closeDragWindow();
    void moveDragWindow(double rowX);
    void updateAutoScroll(double stripX);
    void startAutoScroll(int direction);
    void stopAutoScroll();
    void handleAutoScrollTick();
    // The strip the row lies in, the row's scroller, and the pointer in row and strip coordinates.
    QWidget *strip() const;
    QScrollArea *scrollArea() const;
    double rowX(const QPointF &global) const;
    double stripX(const QPointF &global) const;

    std::shared_ptr<TabFrames> frames_;
    double alpha_ = 1;
    std::optional<QPointF> mouseDownLocation_;
    bool isDragging_ = false;
    bool hasBeenPulledOut_ = false;
    double initialDragX_ = 0;
    double dragOffsetX_ = 0;
    std::optional<int> currentDraggedIndex_;
    std::optional<int> currentInsertionIndex_;
    QPointer<TabDragSnapshot> dragWindow_;
    QPointer<QPropertyAnimation> frameAnimation_;
    QTimer autoScrollTimer_;
    int autoScrollDirection_ = 0;
    double lastStripX_ = 0;
};

} // namespace vorn
