/*
 * Draws small icon buttons and arranges them into two bars, one for user messages and one for
 * assistant replies. A left press on a button runs its onTap, which the bars set in their
 * constructors to forward to their own public callbacks; an empty callback is skipped. The
 * assistant bar holds the rating, and the selected flags of the two thumbs are derived from it
 * after each change. The copy confirmation is timed inside the button, with an animation for its
 * size and a single-shot timer for its end.
 */
#include "Views/Notebook/Agent/MessageActionBars.h"

#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Views/Notebook/Agent/AgentAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace vorn {

namespace {

// A damped spring (stiffness 300, damping 18, mass 0.8) from 0 to 1, as an easing curve.
double springProgress(double seconds)
{
    // These values give omega near 19.4 and zeta near 0.58. The formula needs zeta below 1,
    // otherwise omegaD is zero or not a number. The curve overshoots to about 1.11 near 0.2 s and
    // is within 0.2 % of 1 by 0.6 s.
    constexpr double stiffness = 300, damping = 18, mass = 0.8;
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * seconds) * (std::cos(omegaD * seconds) + zeta * omega / omegaD * std::sin(omegaD * seconds));
}

// Long enough for the spring to settle, and shorter than checkmarkMs, so the pop ends before the
// normal symbol returns.
constexpr int springMs = 600;
constexpr int checkmarkMs = 1500;

} // namespace

MessageActionBarButton::MessageActionBarButton(Symbol symbol, const QString &tooltip, QWidget *parent)
    : QWidget(parent), symbol_(symbol)
{
    setFixedSize(size, size);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
}

void MessageActionBarButton::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void MessageActionBarButton::flashCheckmark()
{
    showingCheckmark_ = true;
    // Each flash takes a new number so that an older timer can't end a newer flash. With flashes
    // at 0 and 1000 ms, the timer due at 1500 ms finds 2 instead of 1 and returns; the checkmark
    // goes at 2500 ms.
    const int generation = ++flashGeneration_;
    if (!spring_) {
        spring_ = new QVariantAnimation(this);
        spring_->setDuration(springMs);
        spring_->setStartValue(0.0);
        spring_->setEndValue(1.0);
        // Linear, because the value only carries elapsed time: 0.5 becomes 0.3 s, and
        // springProgress does the shaping.
        spring_->setEasingCurve(QEasingCurve::Linear);
        connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // Grows from half size to full size; the overshoot reaches about 1.05 on the way.
            checkmarkScale_ = 0.5 + 0.5 * springProgress(value.toDouble() * springMs / 1000.0);
            update();
        });
    }
    // Starting a running animation does nothing in Qt, so it is stopped first to replay the pop
    // from the beginning.
    spring_->stop();
    spring_->start();
    QTimer::singleShot(checkmarkMs, this, [this, generation] {
        if (generation != flashGeneration_)
            return;
        showingCheckmark_ = false;
        checkmarkScale_ = 1.0;
        update();
    });
    update();
}

void MessageActionBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (hovering_ || selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor(dark));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor tint = Palette::color(selected_ ? NamedColor::label : NamedColor::secondaryLabel, dark);
    // The 13-point icon is scaled by its side length and centred again, so the checkmark grows
    // from the middle, starting at 6.5 points.
    const qreal side = 13 * (showingCheckmark_ ? checkmarkScale_ : 1.0);
    const QRectF iconRect(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    if (showingCheckmark_)
        Symbol("checkmark").draw(painter, iconRect, tint);
    else
        symbol_.draw(painter, iconRect, tint);
}

void MessageActionBarButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (onTap)
        onTap();
}

void MessageActionBarButton::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    update();
}

void MessageActionBarButton::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

UserMessageActionBar::UserMessageActionBar(const QDateTime &timestamp, QWidget *parent)
    : QWidget(parent), copyButton_(new MessageActionBarButton(Symbol("doc.on.doc"), tr("Copy text"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *time = new QLabel(QLocale().toString(timestamp.toLocalTime().time(), QLocale::ShortFormat), this);
    QFont font = time->font();
    font.setPixelSize(11);
    time->setFont(font);
    followLabelColor(time, NamedColor::tertiaryLabel);
    // A stretch before the widgets pushes time and button to the trailing edge; the assistant bar
    // puts its stretch last and so stays at the leading edge.
    layout->addStretch();
    layout->addWidget(time);
    layout->addWidget(copyButton_);
    copyButton_->onTap = [bar = QPointer(this)] {
        if (bar && bar->onCopy)
            bar->onCopy();
        if (bar)
            bar->copyButton_->flashCheckmark();
    };
}

AssistantMessageActionBar::AssistantMessageActionBar(QWidget *parent)
    : QWidget(parent),
      thumbsUp_(new MessageActionBarButton(Symbol("hand.thumbsup"), tr("Good response"), this)),
      thumbsDown_(new MessageActionBarButton(Symbol("hand.thumbsdown"), tr("Bad response"), this)),
      copy_(new MessageActionBarButton(Symbol("doc.on.doc"), tr("Copy as text"), this)),
      retry_(new MessageActionBarButton(Symbol("arrow.counterclockwise"), tr("Retry"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (auto *button : {thumbsUp_, thumbsDown_, copy_, retry_})
        layout->addWidget(button);
    layout->addStretch();
    thumbsUp_->onTap = [this] { press(AgentMessageFeedback::up); };
    thumbsDown_->onTap = [this] { press(AgentMessageFeedback::down); };
    copy_->onTap = [this] {
        if (onCopyText)
            onCopyText();
        copy_->flashCheckmark();
    };
    retry_->onTap = [this] {
        if (onRetry)
            onRetry();
    };
}

std::optional<AgentMessageFeedback> AssistantMessageActionBar::feedbackAfterPress(std::optional<AgentMessageFeedback> current,
                                                                                  AgentMessageFeedback pressed)
{
    // An empty optional never equals a value, so the first press on an unrated reply falls through
    // and sets the rating.
    if (current == pressed)
        return std::nullopt;
    return pressed;
}

void AssistantMessageActionBar::setFeedback(std::optional<AgentMessageFeedback> feedback)
{
    currentFeedback_ = feedback;
    syncButtonStates();
}

void AssistantMessageActionBar::press(AgentMessageFeedback pressed)
{
    // The new rating is stored before the callback runs, so a callback that reads
    // resolvedFeedback() sees the result. Pressing up on a reply already rated up leaves no
    // rating, yet onThumbsUp still runs.
    currentFeedback_ = feedbackAfterPress(currentFeedback_, pressed);
    syncButtonStates();
    const auto &callback = pressed == AgentMessageFeedback::up ? onThumbsUp : onThumbsDown;
    if (callback)
        callback();
}

void AssistantMessageActionBar::syncButtonStates()
{
    // With no rating both comparisons are false, which deselects both thumbs.
    thumbsUp_->setSelected(currentFeedback_ == AgentMessageFeedback::up);
    thumbsDown_->setSelected(currentFeedback_ == AgentMessageFeedback::down);
}

} // namespace vorn
