/*
 * Draws an "Add new" pill between two fading hairlines and reports a click on it through a
 * callback. Enter and leave events go to setHovered(), which animates the revealProgress property;
 * each step of the animation lands in setRevealProgress(), which requests a repaint, and
 * paintEvent() uses the value as its opacity. The hover flag changes at once while the painted
 * state lags behind it, and mouse handling looks at the flag, not at the progress.
 */
#include "Views/Notebook/Blocks/BlockInsertionIndicatorView.h"

#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace vorn {

namespace {

QFont labelFont()
{
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    return font;
}

const QString label = QStringLiteral("Add new");

} // namespace

BlockInsertionIndicatorView::BlockInsertionIndicatorView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BlockInsertionIndicator"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
}

QRectF BlockInsertionIndicatorView::pillRect() const
{
    // Left padding, icon, gap, text and right padding. paintEvent() relies on the same sums: the
    // text starts 10 + 12 + 3 = 25 in and gets the pill's width less 35, so a label 45 wide makes
    // a pill of 80 and gets exactly 45 back.
    const double width = 10 + 12 + 3 + QFontMetricsF(labelFont()).horizontalAdvance(label) + 10;
    return {(this->width() - width) / 2, (height() - 26) / 2.0, width, 26};
}

void BlockInsertionIndicatorView::setHovered(bool hovered)
{
    // Repeating the current state must not start the fade again.
    if (isHovering_ == hovered)
        return;
    isHovering_ = hovered;
    Motion::animate(this, "revealProgress", hovered ? 1.0 : 0.0, hovered ? fadeInMs : fadeOutMs, QEasingCurve::InOutQuad);
}

void BlockInsertionIndicatorView::setRevealProgress(double progress)
{
    revealProgress_ = progress;
    update();
}

void BlockInsertionIndicatorView::paintEvent(QPaintEvent *)
{
    if (revealProgress_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(revealProgress_);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF pill = pillRect();
    // Rounded down so the line of height 1 starts on a whole coordinate: a height of 27 gives 13,
    // not 13.5, which antialiasing would smear over two rows.
    const double y = std::floor(height() / 2.0);
    const QColor line = dark ? Palette::white(0.08) : Palette::black(0.06);
    const auto fade = [&](double from, double to, bool fadeAtStart) {
        // In a narrow band the pill leaves no room for a line, and the span would be empty or
        // reversed.
        if (to <= from)
            return;
        QLinearGradient gradient(from, 0, to, 0);
        QColor clear = line;
        clear.setAlpha(0);
        gradient.setColorAt(0, fadeAtStart ? clear : line);
        gradient.setColorAt(1, fadeAtStart ? line : clear);
        painter.fillRect(QRectF(from, y, to - from, 1), gradient);
    };
    fade(20, pill.left() - 6, true);
    fade(pill.right() + 6, width() - 20, false);
    const double border = dark ? 1 : 0.5;
    painter.setPen(QPen(Palette::shared().color(NamedColor::separator), border));
    painter.setBrush(dark ? Palette::white(0.06) : Palette::white());
    // The pen straddles the outline, so insetting by half its width keeps the whole border inside
    // the pill.
    painter.drawRoundedRect(pill.adjusted(border / 2, border / 2, -border / 2, -border / 2), 7, 7);
    const QColor tint = Palette::shared().color(NamedColor::secondaryLabel);
    Symbol("plus").draw(painter, QRectF(pill.left() + 10, pill.center().y() - 6, 12, 12), tint);
    painter.setPen(tint);
    painter.setFont(labelFont());
    painter.drawText(QRectF(pill.left() + 25, pill.top(), pill.width() - 35, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

void BlockInsertionIndicatorView::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void BlockInsertionIndicatorView::leaveEvent(QEvent *)
{
    setHovered(false);
}

void BlockInsertionIndicatorView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from passing on to the parent and makes this widget receive the
    // matching release.
    event->accept();
}

// The release, not the press, opens the gap.
void BlockInsertionIndicatorView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isHovering_ && rect().contains(event->position().toPoint()) && onPlusTapped)
        onPlusTapped();
}

} // namespace vorn
