/*
 * Paints a rounded pill that holds a symbol and a number, or a turning arc while a batch is
 * processed. The setters change the state and ask for a repaint; the looping animation serves only
 * as a clock whose value paintEvent reads as the arc's angle. The mouse handlers swallow presses
 * and releases during processing. Two factory functions build the red and the orange variant
 * through one helper.
 */
#include "Shared/ActionPillButton.h"

#include "Shared/CustomTooltip.h"
#include "Shared/KeyboardModifier.h"
#include "Shared/TextStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

ActionPillButton::ActionPillButton(Look look, QWidget *parent) : QAbstractButton(parent), look_(look)
{
    setCursor(Qt::ArrowCursor);
    // A click leaves the keyboard where it was, for instance in a field being edited.
    setFocusPolicy(Qt::NoFocus);
    spinner_.setStartValue(0.0);
    spinner_.setEndValue(360.0);
    spinner_.setDuration(900);
    // Loops until stopped; each step triggers a repaint, so the animation runs only during
    // processing.
    spinner_.setLoopCount(-1);
    connect(&spinner_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    Palette::repaintOnAppearanceChange(this);
}

void ActionPillButton::setCount(qsizetype count)
{
    if (count_ == count)
        return;
    count_ = count;
    // The width depends on the number of digits, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void ActionPillButton::setProcessingBatch(bool processing)
{
    if (processing_ == processing)
        return;
    processing_ = processing;
    if (processing)
        spinner_.start();
    else
        spinner_.stop();
    update();
}

// Padding, symbol, gap, text, padding: a 14-pixel number gives 10 + 12 + 4 + 14 + 10 = 50. The
// font must match the one in paintEvent. Processing plays no part, so the pill keeps its size when
// the spinner replaces the count.
QSize ActionPillButton::sizeHint() const
{
    const QFontMetrics metrics(TextStyles::systemFont(12, QFont::Light));
    const int text = metrics.horizontalAdvance(QString::number(count_));
    return QSize(10 + 12 + 4 + text + 10, 7 + std::max(12, metrics.height()) + 7);
}

void ActionPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The half-pixel inset keeps the antialiased edge inside the widget. With a shadow, one more
    // pixel is left at the bottom: at height 30 the shape ends at 28.5 and the shadow, one lower,
    // at 29.5.
    QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, look_.shadow ? -1.5 : -0.5);
    if (look_.shadow) {
        QPainterPath shadow;
        shadow.addRoundedRect(shape.translated(0, 1), look_.cornerRadius, look_.cornerRadius);
        painter.fillPath(shadow, Palette::black(0.25));
    }
    QPainterPath path;
    path.addRoundedRect(shape, look_.cornerRadius, look_.cornerRadius);
    // Stays in force for the spinner as well; the shadow is already painted at full strength.
    painter.setOpacity(processing_ ? 0.7 : 1.0);
    painter.fillPath(path, Palette::color(look_.fill, dark));
    if (isDown())
        painter.fillPath(path, Palette::black(0.12));
    const QColor white = Qt::white;
    if (processing_) {
        const double side = 11;
        const QRectF arc(shape.center().x() - side / 2, shape.center().y() - side / 2, side, side);
        painter.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts in sixteenths of a degree, anticlockwise from three o'clock, so the negated
        // angle turns clockwise. The 270-degree span leaves a quarter open.
        painter.drawArc(arc, int(-spinner_.currentValue().toDouble() * 16), 270 * 16);
        return;
    }
    const QFont font = TextStyles::systemFont(12, QFont::Light);
    const QFontMetricsF metrics(font);
    const QString text = QString::number(count_);
    const double width = 12 + 4 + metrics.horizontalAdvance(text);
    // Centres symbol and number as one block: 30 pixels of content in a 50-pixel pill start at 10.
    // The text begins 16 further on, with a spare pixel against clipping by rounding.
    const double left = shape.center().x() - width / 2;
    look_.symbol.draw(painter, QRectF(left, shape.center().y() - 6, 12, 12), white);
    painter.setFont(font);
    painter.setPen(white);
    painter.drawText(QRectF(left + 16, shape.top(), width - 16 + 1, shape.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// Accepting the event keeps it from reaching the parent, and the button never goes down, so no
// click follows.
void ActionPillButton::mousePressEvent(QMouseEvent *event)
{
    if (processing_) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ActionPillButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (processing_) {
        // Processing may have begun between press and release; the pressed look is cleared without
        // emitting a click.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

namespace {

// The parent owns the button; without one, the caller does. Count and state are starting values,
// to be updated later through the setters.
ActionPillButton *pill(ActionPillButton::Look look, const char *tooltip, qsizetype count, bool processing, QWidget *parent)
{
    auto *button = new ActionPillButton(look, parent);
    button->setCount(count);
    button->setProcessingBatch(processing);
    customHelp(button, QString::fromUtf8(tooltip),
               {.delay = 1.5, .position = TooltipPosition::top,
                .shortcut = KeyboardShortcut{{KeyboardModifier::command()}, QStringLiteral("S")}, .spacing = 10});
    return button;
}

} // namespace

ActionPillButton *DeleteActionButton(qsizetype deleteCount, bool isProcessingBatch, QWidget *parent)
{
    // Only symbol and colour are given, so the corner radius stays 6 and there is no shadow.
    return pill({Symbol("trash"), NamedColor::systemRed}, "Delete Documents", deleteCount, isProcessingBatch, parent);
}

ActionPillButton *UpdateActionButton(qsizetype updateCount, bool isProcessingBatch, QWidget *parent)
{
    return pill({Symbol("tray"), NamedColor::systemOrange}, "Save Changes", updateCount, isProcessingBatch, parent);
}

} // namespace vorn
