/*
 * Provides the sideways-only scroller of the tab row and the row widget inside it, which paints
 * the selected tab's shape. The row holds no tab state: at each paint it asks the selectedFrame
 * callback where the shape goes, so whoever moves or hides the selected tab must also update the
 * row.
 */
#include "Views/Documents/TabBar/NonDraggingScrollView.h"

#include "Views/Documents/TabBar/TabButtonView.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QWheelEvent>

namespace vorn {

NonDraggingScrollView::NonDraggingScrollView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row's size is set by TabBarView::layoutTabs, so the scroller must not stretch it to the
    // viewport.
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
}

void NonDraggingScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels(event->pixelDelta().x(), 0);
    const QPoint angle(event->angleDelta().x(), 0);
    // A purely vertical wheel event is accepted and dropped, so it does not travel on to a parent
    // widget.
    if (pixels.isNull() && angle.isNull()) {
        event->accept();
        return;
    }
    QWheelEvent horizontal(event->position(), event->globalPosition(), pixels, angle, event->buttons(),
                           event->modifiers(), event->phase(), event->inverted(), event->source());
    QScrollArea::wheelEvent(&horizontal);
    event->setAccepted(horizontal.isAccepted());
}

NonDraggingView::NonDraggingView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void NonDraggingView::paintEvent(QPaintEvent *)
{
    if (!selectedFrame)
        return;
    const auto frame = selectedFrame();
    if (!frame)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The light shape casts a faint shadow; the dark one none.
    painter.setPen(dark ? Qt::NoPen : QPen(Palette::black(0.1), 1));
    painter.setBrush(TabButtonView::selectedFill(dark));
    painter.drawPath(TabButtonView::makeTabShapePath(*frame));
}

} // namespace vorn
