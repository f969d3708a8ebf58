/*
 * Turns a left press on a grip icon into a drag reported through callbacks. The press installs the
 * handle as an event filter on the whole application, so the drag is followed wherever the pointer
 * goes. It ends through finishDrag on release or cancelDrag on an interruption, and both undo the
 * filter and the cursor before they call out. The handle moves nothing itself; that is up to the
 * callbacks.
 */
#include "Views/Dashboard/DashboardDragHandle.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

namespace {

class GripView final : public QWidget {
public:
    explicit GripView(QWidget *parent) : QWidget(parent)
    {
        // Lets presses fall through to the handle, which owns the gesture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleDescription(QStringLiteral("Drag to reorder"));
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double side = std::min(width(), height());
        const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
        Symbol("line.3.horizontal").draw(painter, square, Palette::shared().color(NamedColor::tertiaryLabel));
    }
};

} // namespace

DashboardDragHandle::DashboardDragHandle(QWidget *parent) : QWidget(parent), imageView_(new GripView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imageView_);
    setCursor(Qt::OpenHandCursor);
}

DashboardDragHandle::~DashboardDragHandle()
{
    // Override cursors form an application-wide stack, so the one pushed by the press must be
    // popped exactly once. No callback runs here.
    if (isDragging_)
        QGuiApplication::restoreOverrideCursor();
    removeEventMonitor();
}

void DashboardDragHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (isDragging_ || event->button() != Qt::LeftButton)
        return;
    // The drag is fully set up before the callback runs, so a callback that hides the handle can
    // already cancel it properly.
    isDragging_ = true;
    installEventMonitor();
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    if (onDragBegan)
        onDragBegan(*event);
}

// Taken here so that the gesture's events do not travel on to the item.
void DashboardDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void DashboardDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The monitor normally saw this release first and already ended the drag.
    if (isDragging_ && event->button() == Qt::LeftButton)
        finishDrag(*event);
}

void DashboardDragHandle::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (isDragging_)
        cancelDrag();
}

bool DashboardDragHandle::event(QEvent *event)
{
    // This arrives before the parent changes, so onDragCancelled still finds the handle in its old
    // place.
    if (event->type() == QEvent::ParentAboutToChange && isDragging_)
        cancelDrag();
    return QWidget::event(event);
}

void DashboardDragHandle::installEventMonitor()
{
    removeEventMonitor();
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
}

void DashboardDragHandle::removeEventMonitor()
{
    if (!monitorInstalled_)
        return;
    qApp->removeEventFilter(this);
    monitorInstalled_ = false;
}

bool DashboardDragHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (!isDragging_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The receiver is not checked, so moves over other widgets count too. Local positions are
        // relative to that receiver; only global ones compare between calls.
        if ((mouse->buttons() & Qt::LeftButton) && onDragMoved)
            onDragMoved(*mouse);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            finishDrag(*mouse);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Pressing another button during the drag cancels it, as do scrolling and gestures below.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            cancelDrag();
        break;
    case QEvent::Wheel:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        cancelDrag();
        break;
    default:
        break;
    }
    return false; // every event goes on unchanged
}

void DashboardDragHandle::finishDrag(const QMouseEvent &event)
{
    // Cleared before the callback: if onDragEnded hides the handle, hideEvent finds no drag and
    // does not report a cancel as well.
    isDragging_ = false;
    removeEventMonitor();
    QGuiApplication::restoreOverrideCursor();
    if (onDragEnded)
        onDragEnded(event);
}

void DashboardDragHandle::cancelDrag()
{
    isDragging_ = false;
    removeEventMonitor();
    QGuiApplication::restoreOverrideCursor();
    if (onDragCancelled)
        onDragCancelled();
}

} // namespace vorn
