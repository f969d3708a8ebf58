/*
 * Provides the painted text field, the main button with its busy spinner, and the caption used in
 * the sheets. The field paints its own rounded body behind a transparent line edit. The button
 * leaves its normal look to StyledButton, fed by the rules in style(), and paints itself only
 * while busy. setBusy runs the timer that advances the spinner step, and each step repaints the
 * button.
 */
#include "Views/CreateDatabase/SheetControls.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <cmath>

namespace vorn {

SheetTextField::SheetTextField(const QString &placeholder, QWidget *parent) : QWidget(parent), edit_(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    // One point more on every side keeps the shadow inside the widget.
    layout->setContentsMargins(13, 10, 13, 10);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setFont(TextStyles::systemFont(13));
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    layout->addWidget(edit_);
    // Focus given to the wrapper goes on to the line edit, so callers can treat the two as one
    // field.
    setFocusProxy(edit_);
    Palette::repaintOnAppearanceChange(this);
}

void SheetTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shadow;
    shadow.addRoundedRect(body.adjusted(-1, -1, 1, 1), 11, 11);
    painter.fillPath(shadow, Palette::black(0.1));
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    painter.fillPath(path, Palette::color(NamedColor::textBackground, dark));
}

void SheetTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

// Static because the constructor passes the result to the base class before this object exists.
// The colour rules are functions of the button's state, so the busy painting can ask them too.
ButtonStyle SheetPrimaryButton::style()
{
    ButtonStyle style;
    style.name = QStringLiteral("SheetPrimaryButton");
    style.stack = false;
    style.fontSize = 14;
    style.fontWeight = QFont::Medium;
    style.fullWidth = true;
    style.padding = {20, 11, 20, 11};
    style.shape = ButtonShape::roundedRectangle(1000);
    style.labelColor = [](const ButtonState &s) -> std::optional<QColor> {
        return s.enabled ? QColor(Qt::white) : Palette::color(NamedColor::tertiaryLabel, s.dark);
    };
    style.fill = [](const ButtonState &s) {
        if (!s.enabled)
            return s.dark ? Palette::white(0.1) : Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.5);
        return s.hovered ? Palette::withOpacity(Color::primaryButton(s.dark), 0.9) : Color::primaryButton(s.dark);
    };
    style.pressedOpacity = 0.85;
    return style;
}

SheetPrimaryButton::SheetPrimaryButton(const QString &text, QWidget *parent) : StyledButton(text, style(), parent)
{
    setMinimumHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetPrimaryButton::setBusy(bool busy)
{
    // Keeps one timer at most: a second start would overwrite the first one's id, and that timer
    // could no longer be stopped here.
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy_)
        spinTimer_ = startTimer(80);
    else if (spinTimer_)
        killTimer(std::exchange(spinTimer_, 0));
    update();
}

void SheetPrimaryButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != spinTimer_)
        return StyledButton::timerEvent(event);
    // Twelve steps of 80 ms make one turn in just under a second. The step is not reset, so a
    // later spin resumes where this one stopped.
    spinStep_ = (spinStep_ + 1) % 12;
    update();
}

void SheetPrimaryButton::paintEvent(QPaintEvent *event)
{
    if (!busy_)
        return StyledButton::paintEvent(event);
    // The label is drawn at opacity 0 while busy: only the capsule and the spinner show.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const ButtonState state{dark, isEnabled(), false};
    painter.fillPath(buttonStyle().shape.path(QRectF(rect())), buttonStyle().fill(state));
    const QPointF centre = QRectF(rect()).center();
    const double radius = 0.7 * 8;
    const QColor tint = buttonStyle().labelColor(state).value_or(Qt::white);
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points straight up; as y grows downwards, higher numbers follow clockwise, with
        // spoke 3 pointing right.
        const double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        QColor stroke = tint;
        // Spoke spinStep_ is the faintest at 0.25 and the one just before it is opaque, so the
        // bright end moves clockwise. Adding 12 keeps the remainder from going negative: spoke 0
        // at step 5 gives 7, an opacity of about 0.73.
        stroke.setAlphaF(0.25 + 0.75 * ((i - spinStep_ + 12) % 12) / 11.0);
        painter.setPen(QPen(stroke, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * radius * 0.45, centre + direction * radius);
    }
}

QWidget *sheetCaption(const QString &text, QWidget *parent)
{
    // The parent owns the label; without one it belongs to the caller until a layout or parent
    // takes it.
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::systemFont(11));
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::secondaryLabel);
    return label;
}

} // namespace vorn
