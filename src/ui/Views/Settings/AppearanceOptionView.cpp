/*
 * Paints one selectable appearance choice: a small drawn window in light, dark or half of each,
 * with its title below and a ring when selected. A click or key press only emits clicked(); the
 * ring changes when the owner calls setSelected(). Sizes come from the title's font and the
 * picture constants, shared by sizeHint() and paintEvent().
 */
#include "Views/Settings/AppearanceOptionView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

constexpr int titleSpacing = 6;

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white));
}

QFont titleFont()
{
    return TextStyles::systemFont(10);
}

} // namespace

AppearanceOptionView::AppearanceOptionView(const QString &title, AppearanceMode mode, bool isSelected, QWidget *parent)
    : QWidget(parent), title_(title), mode_(mode), isSelected_(isSelected)
{
    setObjectName(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and chosen with Space or Return, never focused by a click, as the
    // platform's buttons: the appearance is otherwise out of reach of the keyboard.
    setFocusPolicy(Qt::TabFocus);
    // Measured once, which is enough because the title is set only in this constructor.
    setFixedSize(sizeHint());
    Palette::repaintOnAppearanceChange(this);
}

void AppearanceOptionView::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    update();
}

QSize AppearanceOptionView::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    return {std::max(pictureWidth, metrics.horizontalAdvance(title_)), pictureHeight + titleSpacing + metrics.height()};
}

// Draws from the painter's origin, so the caller translates first and clips to shape. With a width
// of 40 the panel runs from 22 to 37; the bars start at 12, 18, 24 and 30. The painter's state is
// restored at the end.
void AppearanceOptionView::drawAppearanceThumbnail(QPainter &painter, bool isDark, double width)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const double height = pictureHeight;
    painter.fillRect(QRectF(0, 0, width, height), grey(isDark ? 0.15 : 0.92));
    // The sidebar column: four bars from 6 to 20 points, the first 12 points below the top.
    painter.setBrush(grey(isDark ? 0.28 : 0.75));
    for (int bar = 0; bar < 4; ++bar)
        painter.drawRoundedRect(QRectF(6, 12 + bar * 6, 14, 3), 1, 1);
    // The content panel beside it.
    painter.setBrush(isDark ? grey(0.1) : QColor(Qt::white));
    painter.drawRoundedRect(QRectF(22, 10, width - 22 - 3, height - 10 - 3), 4, 4);
    painter.restore();
}

void AppearanceOptionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A title wider than the picture widens the widget, and the picture is then centred: 20 extra
    // points put it at 10.
    const double left = (width() - pictureWidth) / 2.0;
    const QRectF box(left, 0, pictureWidth, pictureHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, 5, 5);
    painter.save();
    painter.setClipPath(shape);
    painter.translate(box.topLeft());
    switch (mode_) {
    case AppearanceMode::system:
        painter.save();
        // Intersecting keeps the rounded clip set above; replacing it would square the outer
        // corners. The light half fills 0 to 40, and the dark one is moved to 40 to 80.
        painter.setClipRect(QRectF(0, 0, 40, pictureHeight), Qt::IntersectClip);
        drawAppearanceThumbnail(painter, false, 40);
        painter.restore();
        painter.save();
        painter.translate(40, 0);
        painter.setClipRect(QRectF(0, 0, 40, pictureHeight), Qt::IntersectClip);
        drawAppearanceThumbnail(painter, true, 40);
        painter.restore();
        break;
    case AppearanceMode::light:
        drawAppearanceThumbnail(painter, false, pictureWidth);
        break;
    case AppearanceMode::dark:
        drawAppearanceThumbnail(painter, true, pictureWidth);
        break;
    }
    // Ends the picture's clip and offset; the title lies below the box and would otherwise be
    // clipped away.
    painter.restore();
    if (isSelected_) {
        // Inside the edge, so the ring never changes the layout.
        const double line = 2.5;
        QPainterPath ring;
        // Half the line is 1.25, so the stroke's outer edge meets the box, and the radius of 3.75
        // keeps it parallel to the picture's corner of 5.
        ring.addRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 5 - line / 2, 5 - line / 2);
        painter.setPen(QPen(Palette::shared().color(NamedColor::controlAccent), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
    painter.setFont(titleFont());
    painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
    painter.drawText(QRectF(0, pictureHeight + titleSpacing, width(), height() - pictureHeight - titleSpacing),
                     Qt::AlignHCenter | Qt::AlignTop, title_);
}

void AppearanceOptionView::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries the keypad modifier, so that one is ignored. With Ctrl, Shift or
    // the like held, the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Acts on release inside the widget, so dragging off before letting go chooses nothing.
void AppearanceOptionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace vorn
