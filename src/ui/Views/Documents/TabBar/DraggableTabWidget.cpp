/*
 * Turns the mouse input of one tab in a row into either a click or a sideways drag, and reports
 * both through callbacks instead of touching the tab list. A press is remembered, mouseMoveEvent
 * turns it into a drag through beginDrag and then feeds dragTo, and a release, a cancelling event
 * or the application filter leads to endDrag. The widgets of a row share one frame table: each
 * writes its own geometry there when it moves or resizes, and the dragged one reads the table to
 * find its landing place. Callbacks may delete the widget, so state is settled before they run.
 */
#include "Views/Documents/TabBar/DraggableTabWidget.h"

#include "Views/Documents/TabBar/TabButtonView.h"

#include "Shared/Palette.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {

TabDragSnapshot::TabDragSnapshot(QPixmap face, bool selected, QWidget *parent)
    : QWidget(parent), face_(std::move(face)), selected_(selected)
{
    // The snapshot lies under the pointer during the drag, so mouse events pass through it to the
    // widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A face grabbed at a pixel ratio of 2 holds 364 by 76 pixels but counts as 182 by 38 here,
    // which makes the snapshot 202 wide.
    const QSizeF size = face_.isNull() ? QSizeF(182, 38) : face_.deviceIndependentSize();
    resize(int(size.width() + 20), int(size.height()));
}

void TabDragSnapshot::paintEvent(QPaintEvent *)
{
    if (face_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF faceRect(10, 0, width() - 20, height());
    // In the row the raised shape is painted by the tabs' parent, beneath the faces, so the
    // grabbed face lacks it and it has to be drawn here first.
    if (selected_) {
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(dark ? Qt::NoPen : QPen(Palette::black(0.1), 1));
        painter.setBrush(TabButtonView::selectedFill(dark));
        painter.drawPath(TabButtonView::makeTabShapePath(faceRect));
    }
    painter.drawPixmap(faceRect.topLeft(), face_);
}

DraggableTabWidget::DraggableTabWidget(std::shared_ptr<TabFrames> frames, QWidget *parent)
    : QWidget(parent), frames_(std::move(frames))
{
    setAcceptDrops(true);
    // A tick every 16 ms at 8 points each scrolls about 500 points a second.
    autoScrollTimer_.setInterval(16);
    connect(&autoScrollTimer_, &QTimer::timeout, this, &DraggableTabWidget::handleAutoScrollTick);
}

DraggableTabWidget::~DraggableTabWidget()
{
    // The snapshot is a child of the strip, so it would outlive this widget if it were not deleted
    // here.
    closeDragWindow();
}

// With frames at 6, 110 and 214, each 100 wide, the middles are 56, 160 and 264: an x of 100 gives
// 1, and an x of 300 gives 3, the place after the last tab.
std::optional<int> DraggableTabWidget::calculateInsertionIndex(const TabFrames &frames, double x)
{
    if (frames.empty())
        return std::nullopt;
    std::vector<std::pair<int, QRectF>> sorted(frames.begin(), frames.end());
    // The map runs by index, but a collapsed tab keeps its old frame while its neighbours slide,
    // so positions need their own order. Equal left edges stay in index order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second.left() < b.second.left(); });
    for (const auto &[index, frame] : sorted) {
        if (frame.center().x() > x)
            return index;
    }
    return sorted.back().first + 1;
}

// Insertion counts places in the row with the dragged tab still in it. For tab 2, both 2 (before
// itself) and 3 (just after itself) leave it where it is, while 1 and 4 move it.
bool DraggableTabWidget::willReorder(std::optional<int> dragged, std::optional<int> insertion)
{
    return dragged && insertion && *insertion != *dragged && *insertion != *dragged + 1;
}

void DraggableTabWidget::setAlpha(double alpha)
{
    alpha_ = alpha;
    // Only the face is hidden. Hiding this widget would reach hideEvent and cancel the very drag
    // that asked for it.
    if (hostedView)
        hostedView->setVisible(alpha > 0);
    // The parent paints the selected tab's shape and leaves it out at alpha 0, so it must repaint.
    if (parentWidget())
        parentWidget()->update();
}

void DraggableTabWidget::moveTo(const QRect &frame, bool animated)
{
    // Stopping only schedules the deletion, so the animation is deleted here to keep it from
    // competing with the new geometry.
    if (frameAnimation_) {
        frameAnimation_->stop();
        delete frameAnimation_.data();
    }
    if (!animated) {
        setGeometry(frame);
        return;
    }
    // No start value is set, so the move begins at the current geometry, even halfway through an
    // interrupted one.
    frameAnimation_ = new QPropertyAnimation(this, "geometry", this);
    frameAnimation_->setDuration(250);
    frameAnimation_->setEasingCurve(QEasingCurve::OutQuad);
    frameAnimation_->setEndValue(frame);
    frameAnimation_->start(QAbstractAnimation::DeleteWhenStopped);
}

// Uses the current tabIndex as key, so the index must be assigned before the widget is laid out.
// Each step of an animated move gets here through moveEvent, so landing places follow the tabs as
// they slide.
void DraggableTabWidget::updateStoredFrame()
{
    if (frames_ && window())
        (*frames_)[tabIndex] = QRectF(geometry());
}

QWidget *DraggableTabWidget::strip() const
{
    QScrollArea *area = scrollArea();
    return area ? area->parentWidget() : nullptr;
}

// The search climbs because QScrollArea puts its widget inside a viewport, so the scroller is not
// the row's direct parent.
QScrollArea *DraggableTabWidget::scrollArea() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    }
    return nullptr;
}

// Row coordinates include the scroll offset: 50 points into the viewport of a row scrolled by 100
// is 150. Landing places need this value, while the snapshot, which does not scroll, needs stripX.
double DraggableTabWidget::rowX(const QPointF &global) const
{
    return parentWidget() ? parentWidget()->mapFromGlobal(global).x() : mapFromGlobal(global).x();
}

double DraggableTabWidget::stripX(const QPointF &global) const
{
    QWidget *host = strip();
    return host ? host->mapFromGlobal(global).x() : rowX(global);
}

void DraggableTabWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Kept in global coordinates, so that the distance stays right if the widget moves under the
    // pointer.
    mouseDownLocation_ = event->globalPosition();
    event->accept();
}

void DraggableTabWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!mouseDownLocation_)
        return;
    if (isDragging_) {
        dragTo(event->globalPosition());
        return;
    }
    const QPointF delta = event->globalPosition() - *mouseDownLocation_;
    // Distance counts in every direction: (2, 2) is about 2.8 and still a click, (3, 2) is about
    // 3.6 and starts a drag. The same event then goes to dragTo, so one fast jump can also lift
    // the tab.
    if (std::hypot(delta.x(), delta.y()) > dragThreshold) {
        beginDrag(event->globalPosition());
        dragTo(event->globalPosition());
    }
}

void DraggableTabWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Whichever button is let go, the press ends once the left button is up.
    if (event->buttons() & Qt::LeftButton)
        return;
    // What the callbacks do may remove this tab's view.
    QPointer<DraggableTabWidget> self(this);
    // During a drag the application filter normally sees this release first and ends the drag,
    // clearing the press, so neither branch runs and the drag is not also taken for a click.
    if (isDragging_)
        endDrag(event->globalPosition());
    else if (mouseDownLocation_ && event->button() == Qt::LeftButton && onSelect)
        onSelect();
    if (self)
        mouseDownLocation_.reset();
}

void DraggableTabWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The filter acts only on a running drag; this also drops a press that has not become one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        cancelDrag();
}

void DraggableTabWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    cancelDrag();
}

bool DraggableTabWidget::eventFilter(QObject *, QEvent *event)
{
    // Ending the drag may rebuild the strip, this view included: nothing of it is used after.
    if (!isDragging_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A release another widget or a popup received still ends this drag.
        if (!(static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            endDrag(static_cast<QMouseEvent *>(event)->globalPosition());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            cancelDrag();
        break;
    // The filter sits on the application, so losing focus in any of its windows cancels the drag,
    // not just in the one with the strip.
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        cancelDrag();
        break;
    default:
        break;
    }
    return false;
}

void DraggableTabWidget::cancelDrag()
{
    // Cleared first and without condition, so later moves cannot turn the abandoned press into a
    // new drag.
    mouseDownLocation_.reset();
    if (isDragging_)
        endDrag(QCursor::pos(), false);
}

void DraggableTabWidget::beginDrag(const QPointF &global)
{
    qApp->installEventFilter(this);
    isDragging_ = true;
    hasBeenPulledOut_ = false;
    // The strip may re-lay the row at once; the start is where the press was.
    initialDragX_ = rowX(*mouseDownLocation_);
    // Distance from the snapshot's left edge to the pointer. A tab at 100 pressed at 130 gives 30
    // + 10 = 40, so the snapshot starts at 90 and its face lines up with the tab at 100.
    dragOffsetX_ = stripX(*mouseDownLocation_) - (strip() ? mapTo(strip(), QPoint(0, 0)).x() : x()) + 10;
    currentDraggedIndex_ = tabIndex;
    currentInsertionIndex_.reset();
    if (onDragBegin)
        onDragBegin();
    Q_UNUSED(global);
}

void DraggableTabWidget::dragTo(const QPointF &global)
{
    const double x = rowX(global);
    // Set before createDragWindow, which places the snapshot from it.
    lastStripX_ = stripX(global);
    if (!hasBeenPulledOut_) {
        if (std::abs(x - initialDragX_) <= pullOutThreshold)
            return;
        hasBeenPulledOut_ = true;
        createDragWindow();
        currentInsertionIndex_ = frames_ ? calculateInsertionIndex(*frames_, x) : std::nullopt;
        setAlpha(0);
        if (onDragPulledOut)
            onDragPulledOut(tabIndex, currentInsertionIndex_);
    }
    moveDragWindow(lastStripX_);
    updateAutoScroll(lastStripX_);
    const auto landing = frames_ ? calculateInsertionIndex(*frames_, x) : std::nullopt;
    // Reports changes only, so the strip is not laid out again at every pointer move. An empty
    // result keeps the last place.
    if (landing && landing != currentInsertionIndex_) {
        currentInsertionIndex_ = landing;
        if (onInsertionIndexChanged)
            onInsertionIndexChanged(landing);
    }
}

void DraggableTabWidget::endDrag(const QPointF &global, bool landing)
{
    qApp->removeEventFilter(this);
    stopAutoScroll();
    const std::optional<int> dragged = currentDraggedIndex_;
    const bool pulledOut = hasBeenPulledOut_;
    // Worked out afresh, because the row may have scrolled under a resting pointer since the last
    // dragTo. A cancelled drag leaves it empty, which makes reorder false.
    const auto place = landing && pulledOut && frames_ ? calculateInsertionIndex(*frames_, rowX(global)) : std::nullopt;
    const bool reorder = pulledOut && willReorder(dragged, place);
    closeDragWindow();
    currentDraggedIndex_.reset();
    currentInsertionIndex_.reset();
    isDragging_ = false;
    hasBeenPulledOut_ = false;
    mouseDownLocation_.reset();
    // The callbacks may rebuild the strip, this view included: nothing of it is used after them.
    const auto ended = onDragEnded;
    // Local copies keep both functions alive if the first call deletes this widget and its
    // members.
    const auto reordered = onReorder;
    // The end is reported before the move. TabBarView relies on this order: told that a reorder
    // follows, it holds back its synchronisation until the second call.
    if (ended)
        ended(reorder);
    if (reorder && reordered)
        reordered(*dragged, *place);
}

void DraggableTabWidget::createDragWindow()
{
    QWidget *host = strip();
    if (!host)
        return;
    QPixmap face;
    bool selected = false;
    if (hostedView) {
        face = hostedView->grab();
        // Read after onDragBegin, in which TabBarView marks the dragged face as selected.
        if (auto *button = qobject_cast<TabButtonView *>(hostedView.data()))
            selected = button->isSelected();
    }
    dragWindow_ = new TabDragSnapshot(face, selected, host);
    dragWindow_->move(int(lastStripX_ - dragOffsetX_), mapTo(host, QPoint(0, 0)).y());
    dragWindow_->show();
    dragWindow_->raise();
}

void DraggableTabWidget::closeDragWindow()
{
    // Deleting clears the QPointer, so a second call, such as the destructor's, does nothing.
    if (dragWindow_)
        delete dragWindow_.data();
}

// Keeps the pressed point under the pointer until an end of the scroller is reached; the height
// set at creation stays.
void DraggableTabWidget::moveDragWindow(double x)
{
    QScrollArea *area = scrollArea();
    if (!dragWindow_ || !area)
        return;
    const double minX = area->geometry().left();
    const double maxX = area->geometry().right() + 1;
    // The snapshot carries 10 of flare on either side of the face.
    const double left = std::max(minX, std::min(maxX - (dragWindow_->width() - 20), x - dragOffsetX_));
    dragWindow_->move(int(std::lround(left)), dragWindow_->y());
}

// For a scroller from 64 to 564, an x below 104 scrolls left and one above 524 scrolls right,
// including positions outside it.
void DraggableTabWidget::updateAutoScroll(double x)
{
    QScrollArea *area = scrollArea();
    if (!area)
        return;
    const double minX = area->geometry().left();
    const double maxX = area->geometry().right() + 1;
    if (x < minX + autoScrollZone)
        startAutoScroll(-1);
    else if (x > maxX - autoScrollZone)
        startAutoScroll(1);
    else
        stopAutoScroll();
}

void DraggableTabWidget::startAutoScroll(int direction)
{
    // Restarting the timer would begin its interval again, so steady pointer moves could keep
    // putting off the next tick.
    if (direction == 0 || direction == autoScrollDirection_)
        return;
    autoScrollDirection_ = direction;
    autoScrollTimer_.start();
}

void DraggableTabWidget::stopAutoScroll()
{
    autoScrollTimer_.stop();
    autoScrollDirection_ = 0;
}

void DraggableTabWidget::handleAutoScrollTick()
{
    QScrollArea *area = scrollArea();
    if (!area)
        return;
    QScrollBar *bar = area->horizontalScrollBar();
    // At either end the value stays put while the timer runs on, until the pointer leaves the zone
    // or the drag ends.
    const int next = std::clamp(bar->value() + autoScrollDirection_ * int(autoScrollStep), bar->minimum(), bar->maximum());
    if (next != bar->value())
        bar->setValue(next);
}

void DraggableTabWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateStoredFrame();
    // The selected tab's shape is painted by the parent from this geometry, so it must follow each
    // move.
    if (parentWidget())
        parentWidget()->update();
}

void DraggableTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The face fills the tab, which narrows and widens with the row.
    if (hostedView)
        hostedView->resize(size());
    updateStoredFrame();
}

void DraggableTabWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void DraggableTabWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }
}

void DraggableTabWidget::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace vorn
