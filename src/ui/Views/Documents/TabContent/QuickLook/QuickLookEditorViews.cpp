/*
 * Tracks pointer hover, paints the rounded editor box and lets a text view hand presses in one
 * corner of its viewport to a separate grip view. Enter events, leave events and explicit
 * refreshes all pass through one setter, so the hover callback runs only on a change. In the text
 * view a left press in the corner starts a forwarded drag, which takes the mouse moves until a
 * button is released; other events reach QPlainTextEdit.
 */
#include "Views/Documents/TabContent/QuickLook/QuickLookEditorViews.h"

#include "Views/Documents/TabContent/QuickLook/QuickLookResizeHandleView.h"

#include "Shared/Palette.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

void QuickLookHoverTrackingView::setHovered(bool hovered)
{
    if (hovered == isHovered_)
        return;
    // Stored before the callback runs, so a callback that reads isHovered() or calls back in here
    // sees the new state.
    isHovered_ = hovered;
    if (onHoverChange)
        onHoverChange(hovered);
}

void QuickLookHoverTrackingView::refreshHoverState()
{
    // Compares the cursor's global position with the view's rectangle, so it needs no enter or
    // leave event; a hidden view counts as not hovered.
    setHovered(window() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void QuickLookHoverTrackingView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void QuickLookHoverTrackingView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

QuickLookEditorContainerView::QuickLookEditorContainerView(QWidget *parent) : QuickLookHoverTrackingView(parent)
{
    Palette::repaintOnAppearanceChange(this);
}

QColor QuickLookEditorContainerView::editorBackgroundColor(bool dark)
{
    return dark ? Palette::black(0.6) : Palette::withOpacity(Palette::color(NamedColor::controlBackground, false), 0.86);
}

void QuickLookEditorContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-wide outline on pixel centres, so its outer half is not
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, editorBackgroundColor(Palette::shared().isDarkMode()));
    // The platform's one-point shadow at 10 % black, as a hairline.
    painter.setPen(QPen(Palette::black(0.1), 1));
    painter.drawPath(path);
}

QuickLookGripAwareTextView::QuickLookGripAwareTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    // Without tracking, moves with no button held would not arrive and the cursor could not change
    // over the grip.
    viewport()->setMouseTracking(true);
}

QRect QuickLookGripAwareTextView::gripExclusionRect() const
{
    // An empty rectangle contains no point, so with no size set every press goes to the text.
    if (gripExclusionSize.width() <= 0 || gripExclusionSize.height() <= 0)
        return {};
    const QRect visible = viewport()->rect();
    const QSize size = gripExclusionSize.toSize();
    // QRect::right() is the last pixel inside, hence the + 1: a 200 wide viewport and a 16 wide
    // grip give 199 - 16 + 1 = 184, covering 184 to 199. The intersection trims a grip larger than
    // the viewport.
    return QRect(visible.right() - size.width() + 1, visible.bottom() - size.height() + 1, size.width(), size.height())
        .intersected(visible);
}

bool QuickLookGripAwareTextView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click; left to the text view it would
    // select a word under the grip.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && gripView && isPointInGripExclusion(mouse->position().toPoint())) {
            isForwardingGripDrag_ = true;
            gripView->beginDrag(mouse->globalPosition());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Tests the flag and not the position, so the drag goes on after the pointer leaves the
        // corner.
        if (isForwardingGripDrag_ && gripView) {
            gripView->dragTo(mouse->globalPosition());
            return true;
        }
        viewport()->setCursor(isPointInGripExclusion(mouse->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::IBeamCursor);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (isForwardingGripDrag_) {
            // The flag is cleared even if the grip was destroyed during the drag, and the release
            // is still consumed because the text view never saw the press.
            isForwardingGripDrag_ = false;
            if (gripView)
                gripView->endDrag();
            return true;
        }
        break;
    default:
        break;
    }
    return QPlainTextEdit::viewportEvent(event);
}

} // namespace vorn
