/*
 * Moves Qt properties, and widget opacity through them, to new values over time, or at once when
 * reduced motion applies. fadeTo gives the widget an opacity effect and hands that effect to
 * animate, which keeps one animation per property and returns null when it set the value directly.
 * fadeTo depends on that null: no finished signal will follow, so it hides the widget itself.
 */
#include "Shared/Motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace vorn::Motion {

namespace {

std::optional<bool> &reducedMotionOverride()
{
    static std::optional<bool> value;
    return value;
}

// Blocks its caller for at most 500 ms. An error, an empty reply or a value that is not a bool
// counts as motion on.
bool readReducedMotion()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant value = reply.arguments().constFirst();
    // The value can arrive wrapped in one or more D-Bus variants, so it is unwrapped until a plain
    // type is left.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return false;
    return !value.toBool();
}

QString animationName(const QByteArray &property) { return QStringLiteral("motion:") + QString::fromLatin1(property); }

} // namespace

bool prefersReducedMotion()
{
    // Checked before the cached reading, so an override set before the first call also avoids the
    // D-Bus wait.
    if (reducedMotionOverride())
        return *reducedMotionOverride();
    static const bool reduced = readReducedMotion();
    return reduced;
}

void overrideReducedMotion(std::optional<bool> reduced) { reducedMotionOverride() = reduced; }

QEasingCurve cubicBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QPropertyAnimation *animationOf(const QObject *target, const QByteArray &property)
{
    return target ? target->findChild<QPropertyAnimation *>(animationName(property), Qt::FindDirectChildrenOnly) : nullptr;
}

QPropertyAnimation *animate(QObject *target, const QByteArray &property, const QVariant &end, int ms, const QEasingCurve &curve)
{
    if (!target)
        return nullptr;
    auto *animation = animationOf(target, property);
    // Repeating a request must not restart its timing. The curve is not compared, so a new curve
    // alone changes nothing here.
    if (animation && animation->state() == QAbstractAnimation::Running && animation->endValue() == end && animation->duration() == ms)
        return animation;
    // Stopped first, or the old run would go on writing over the value set below.
    if (animation)
        animation->stop();
    if (ms <= 0 || prefersReducedMotion() || target->property(property.constData()) == end) {
        target->setProperty(property.constData(), end);
        return nullptr;
    }
    if (!animation) {
        animation = new QPropertyAnimation(target, property, target);
        animation->setObjectName(animationName(property));
    }
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // Starts from the present value so a retargeted run does not jump: a fade to 1 turned back at
    // 0.4 runs from 0.4 to 0, over the full new duration.
    animation->setStartValue(target->property(property.constData()));
    animation->setEndValue(end);
    animation->start();
    return animation;
}

void fadeTo(QWidget *widget, double opacity, int ms, bool hideAtZero)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // A hidden widget starts at 0, so its first fade in does not flash at full opacity.
        effect->setOpacity(widget->isVisibleTo(widget->parentWidget()) ? 1 : 0);
        widget->setGraphicsEffect(effect);
    }
    if (opacity > 0)
        widget->show();
    // A widget nobody sees yet takes its end state at once.
    auto *animation = animate(effect, "opacity", opacity, widget->isVisible() ? ms : 0, QEasingCurve::InOutQuad);
    if (!hideAtZero)
        return;
    if (!animation) {
        if (opacity <= 0)
            widget->hide();
        return;
    }
    // The animation object is reused between fades, so the earlier connection goes before a new
    // one is made. The slot tests the opacity reached, because a later fade may have turned the
    // run around.
    QObject::disconnect(animation, SIGNAL(finished()), widget, nullptr);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, effect] {
        if (effect->opacity() <= 0)
            widget->hide();
    });
}

double opacityOf(const QWidget *widget)
{
    if (!widget || widget->isHidden())
        return 0;
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1;
}

} // namespace vorn::Motion
