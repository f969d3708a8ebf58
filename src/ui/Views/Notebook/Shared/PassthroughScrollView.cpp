/*
 * Decides for each wheel event whether the view scrolls or its parent gets the event.
 */
#include "Views/Notebook/Shared/PassthroughScrollView.h"

#include <QWheelEvent>

namespace vorn {

PassthroughScrollView::PassthroughScrollView(QWidget *parent) : QScrollArea(parent) {}

bool PassthroughScrollView::scrollsItself() const
{
    // The margin is strict: in a viewport 200 high, content of 201 passes the wheel on and 202
    // scrolls.
    return isScrollingEnabled_ && widget() && widget()->height() > viewport()->height() + 1;
}

void PassthroughScrollView::wheelEvent(QWheelEvent *event)
{
    if (scrollsItself()) {
        QScrollArea::wheelEvent(event);
        return;
    }
    event->ignore(); // unchanged, to the parent
}

} // namespace vorn
