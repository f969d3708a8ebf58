/*
 * Turns a left-button drag on a thin strip into a series of vertical steps passed to a callback. A
 * press records the pointer and installs a filter on the application, moves report the difference
 * from the last position, and the several ways a drag can end meet in finishDrag. isDragging_
 * guards the move, release and hide handlers as well as the filter, so whichever ending comes
 * first wins and later ones do nothing.
 */
#include "Views/Notebook/Query/QuerySplitterView.h"

#include "Shared/Palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vorn {

QuerySplitterView::QuerySplitterView(std::function<void(double delta)> onDrag, QWidget *parent)
    : QWidget(parent), onDrag_(std::move(onDrag)), line_(new QWidget(this))
{
    setCursor(Qt::SizeVerCursor);
    line_->setAutoFillBackground(true);
    Palette::setWidgetColor(line_, {QPalette::Window}, NamedColor::separator);
    line_->setFixedHeight(1);
    // Mouse events over the line go to the handle itself, so the whole strip takes the drag.
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(line_);
    layout->addStretch();
}

QuerySplitterView::~QuerySplitterView()
{
    // A drag may still be running; the filter goes while the members it reads are alive.
    removeEventMonitor();
}

void QuerySplitterView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Window coordinates are used because the handle can move as its owner resizes things, which
    // would shift positions measured within it.
    lastY_ = event->scenePosition().y();
    isDragging_ = true;
    installEventMonitor();
}

void QuerySplitterView::mouseMoveEvent(QMouseEvent *event)
{
    if (!isDragging_)
        return;
    const double y = event->scenePosition().y();
    // Window coordinates grow downward here; the owner takes upward movement as positive.
    const double delta = lastY_ - y;
    // Each report covers one step, not the whole drag: y going 300, 290, 285 reports 10 and then
    // 5.
    lastY_ = y;
    onDrag_(delta);
}

void QuerySplitterView::mouseReleaseEvent(QMouseEvent *)
{
    if (isDragging_)
        finishDrag();
}

void QuerySplitterView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden handle may not receive its release, so the drag ends here.
    if (isDragging_)
        finishDrag();
}

bool QuerySplitterView::eventFilter(QObject *watched, QEvent *event)
{
    if (isDragging_) {
        switch (event->type()) {
        // The filter sees a release before its target does, so this also catches one delivered to
        // another widget.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                finishDrag();
            break;
        case QEvent::Wheel:
        case QEvent::Gesture:
        case QEvent::NativeGesture:
            // Steps already reported stand; further moves are ignored until the next press.
            finishDrag();
            break;
        default:
            break;
        }
    }
    // Every event still reaches its own target.
    return QWidget::eventFilter(watched, event);
}

void QuerySplitterView::installEventMonitor()
{
    // A second press during a drag starts again from a removed filter, which keeps
    // monitorInstalled_ true to the facts.
    removeEventMonitor();
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
}

void QuerySplitterView::removeEventMonitor()
{
    if (!monitorInstalled_)
        return;
    qApp->removeEventFilter(this);
    monitorInstalled_ = false;
}

void QuerySplitterView::finishDrag()
{
    isDragging_ = false;
    removeEventMonitor();
}

} // namespace vorn
