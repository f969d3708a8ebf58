#include "Shared/FocusRing.h"

#include "Shared/Palette.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>

#include <utility>

namespace vorn {

namespace {

const char *const ownRingProperty = "paintsOwnFocusRing";
const char *const ringName = "focusRing";

// Painted over the focused widget as its child, so it moves, hides and goes with it.
class RingOverlay final : public QWidget {
public:
    explicit RingOverlay(QWidget *target) : QWidget(target)
    {
        setObjectName(QLatin1String(ringName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A child made later would cover the ring.
        if (watched == parent() && event->type() == QEvent::ChildAdded)
            raise();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = std::min(6.0, area.height() / 2);
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        FocusRing::paint(painter, shape);
    }
};

bool drawsOwnFocus(const QWidget *widget)
{
    // A caret, a current item or the widget's own ring shows where the keys go.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractItemView *>(widget) || widget->property(ownRingProperty).toBool()
           || (qobject_cast<const QComboBox *>(widget) && static_cast<const QComboBox *>(widget)->isEditable());
}

class FocusRingFilter final : public QObject {
public:
    explicit FocusRingFilter(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

    QPointer<QWidget> ring;
    QList<QPointer<QAbstractButton>> tabOnly;
    QList<QPointer<QScrollArea>> unfocused;

    // Buttons are reached with Tab, never focused by a click. A scroll area holding widgets is
    // no stop of its own, as the platform's scroll views are not: its widgets are, and it
    // scrolls to the one focused; otherwise a window would open (or a click land) with the
    // whole area ringed. One given a policy of its own keeps it.
    void makeTabOnly(QObject *object)
    {
        if (auto *button = qobject_cast<QAbstractButton *>(object); button && button->focusPolicy() == Qt::StrongFocus) {
            button->setFocusPolicy(Qt::TabFocus);
            tabOnly.append(button);
        } else if (auto *area = qobject_cast<QScrollArea *>(object); area && area->focusPolicy() == Qt::StrongFocus) {
            area->setFocusPolicy(Qt::NoFocus);
            unfocused.append(area);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            makeTabOnly(watched);
            break;
        case QEvent::FocusIn:
            // Sent just before focusChanged: how the focus came decides whether it is ringed.
            reason = static_cast<QFocusEvent *>(event)->reason();
            break;
        case QEvent::KeyPress:
            // The first Tab in a window shows where the keys already are, rather than moving on
            // from a stop nobody saw.
            if (watched == unringed && !ring && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
                && !(static_cast<QKeyEvent *>(event)->modifiers() & ~Qt::KeypadModifier)) {
                ring = new RingOverlay(unringed);
                unringed = nullptr;
                return true;
            }
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason && ring
                && ring->parent() == watched) {
                ringedWhenLeft.removeAll(nullptr);
                ringedWhenLeft.append(static_cast<QWidget *>(watched));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow(QWidget *now)
    {
        delete ring.data();
        unringed = nullptr;
        const Qt::FocusReason came = std::exchange(reason, Qt::OtherFocusReason);
        if (!now || drawsOwnFocus(now) || now->focusPolicy() == Qt::NoFocus)
            return;
        // A window that opens or comes back hands its first stop the focus: the ring shows only
        // where the keys put it, and comes back with the window that had it.
        if (came == Qt::ActiveWindowFocusReason && !ringedWhenLeft.removeAll(now)) {
            unringed = now;
            return;
        }
        ring = new RingOverlay(now);
    }

    Qt::FocusReason reason = Qt::OtherFocusReason;
    QList<QPointer<QWidget>> ringedWhenLeft;
    // Has the keys from a window's opening, shown by no ring yet.
    QPointer<QWidget> unringed;
};

QPointer<FocusRingFilter> &installed()
{
    static QPointer<FocusRingFilter> filter;
    return filter;
}

} // namespace

void FocusRing::install()
{
    if (installed() || !qApp)
        return;
    auto *filter = new FocusRingFilter(qApp);
    qApp->installEventFilter(filter);
    installed() = filter;
    // Buttons made before the filter.
    for (QWidget *widget : QApplication::allWidgets())
        filter->makeTabOnly(widget);
}

void FocusRing::uninstall()
{
    FocusRingFilter *filter = installed();
    if (!filter)
        return;
    for (const QPointer<QAbstractButton> &button : std::as_const(filter->tabOnly))
        if (button && button->focusPolicy() == Qt::TabFocus)
            button->setFocusPolicy(Qt::StrongFocus);
    for (const QPointer<QScrollArea> &area : std::as_const(filter->unfocused))
        if (area && area->focusPolicy() == Qt::NoFocus)
            area->setFocusPolicy(Qt::StrongFocus);
    delete filter->ring.data();
    delete filter;
}

bool FocusRing::isInstalled()
{
    return installed() != nullptr;
}

void FocusRing::paint(QPainter &painter, const QPainterPath &shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::withOpacity(Palette::shared().color(NamedColor::controlAccent), 0.8), 2));
    painter.drawPath(shape);
    painter.restore();
}

QWidget *FocusRing::ringOver(const QWidget *widget)
{
    return widget ? widget->findChild<QWidget *>(QLatin1String(ringName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace vorn
