#include "Shared/Alert.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace vorn {

namespace {

// Gives every alert the keyboard while it is up and hands it back to the window underneath when
// it goes: a window manager does both, but a desktop without one (or one that keeps the focus
// where it was) would leave Escape, Return and the window's own keys going nowhere.
class AlertKeyboard final : public QObject {
public:
    explicit AlertKeyboard(QMessageBox *alert) : QObject(alert), alert_(alert) { alert->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The alert is this filter's parent: compared as an object, since a dying alert is no
        // longer a message box and is never cast to one here.
        if (watched != parent())
            return false;
        if (event->type() == QEvent::Show) {
            owner_ = alert_->parentWidget() ? alert_->parentWidget()->window() : QApplication::activeWindow();
            QTimer::singleShot(0, alert_, [alert = alert_] {
                if (!alert || !alert->isVisible())
                    return;
                alert->raise();
                alert->activateWindow();
                if (auto *button = alert->defaultButton())
                    button->setFocus(Qt::ActiveWindowFocusReason);
            });
        } else if (event->type() == QEvent::Hide && owner_ && owner_.data() != parent()) {
            QTimer::singleShot(0, owner_, [owner = owner_] {
                if (owner && owner->isVisible() && !QApplication::activeModalWidget())
                    owner->activateWindow();
            });
        }
        return false;
    }

private:
    QPointer<QMessageBox> alert_;
    QPointer<QWidget> owner_;
};

// An alert's text column: wide enough that a sentence or two reads as lines, not a word a line.
constexpr int alertTextWidth = 260;
constexpr int alertImageSize = 56;

// The application's icon, as alerts show it, with a caution sign on it for a warning or an
// error; a question or a note shows the icon alone.
QPixmap alertImage(QMessageBox::Icon kind, qreal ratio)
{
    QPixmap image(QSize(alertImageSize, alertImageSize) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, alertImageSize, alertImageSize);
    if (const QIcon application = QApplication::windowIcon(); !application.isNull())
        application.paint(&painter, whole.toRect());
    if (kind == QMessageBox::Warning || kind == QMessageBox::Critical) {
        const QColor sign = Palette::shared().color(kind == QMessageBox::Critical ? NamedColor::systemRed
                                                                                   : NamedColor::systemOrange);
        const QRectF badge(alertImageSize * 0.45, alertImageSize * 0.45, alertImageSize * 0.55, alertImageSize * 0.55);
        Symbol("exclamationmark.triangle.fill").draw(painter, badge, sign);
    }
    return image;
}

// Gives an alert the look of the rest of the program: its own icon for Qt's stock images, the
// message in bold over the informative text, and a column wide enough to read.
void prepareAlertLook(QMessageBox *alert)
{
    static const char *const prepared = "_vornAlertLook";
    if (alert->property(prepared).toBool())
        return;
    alert->setProperty(prepared, true);
    if (const QMessageBox::Icon kind = alert->icon(); kind != QMessageBox::NoIcon)
        alert->setIconPixmap(alertImage(kind, alert->devicePixelRatioF()));
    if (auto *message = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        // The text's column is kept wide enough to read. A minimum on the label itself would hide
        // its text's own width from the alert, which then neither widens nor wraps a message longer
        // than that minimum, and cuts it.
        auto *grid = qobject_cast<QGridLayout *>(alert->layout());
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        if (const int index = grid ? grid->indexOf(message) : -1; index >= 0) {
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            grid->setColumnMinimumWidth(column, alertTextWidth);
        }
    }
    if (auto *informative = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setMinimumWidth(alertTextWidth);
    // Rounded buttons in the program's colours, the default one filled with its primary colour.
    const Palette &colors = Palette::shared();
    const bool dark = colors.isDarkMode();
    const QPalette standard = Palette::widgetPalette(dark);
    const auto css = [](const QColor &color) { return color.name(QColor::HexArgb); };
    alert->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: 4px 14px; min-width: 56px; }"
                       "QPushButton:pressed { background: %4; }"
                       "QPushButton:default { background: %5; color: %6; border-color: %5; }"
                       "QPushButton:default:pressed { background: %7; }")
            .arg(css(standard.color(QPalette::Button)), css(colors.color(NamedColor::label)),
                 css(colors.color(NamedColor::separator)), css(colors.color(NamedColor::quaternaryLabel)),
                 css(Color::primaryButton(dark)), css(Qt::white), css(Color::primaryButton(dark).darker(115))));
    // A desktop whose theme gives dialog buttons icons (Qt's own for X11 and GNOME's do) has Qt
    // put its stock image in every ready-made button ("OK", "Yes"); the program's buttons are
    // titles alone. The alert lets a button shrink to a minimum of its own, narrower than these
    // padded titles: each keeps room for its whole title.
    for (QAbstractButton *button : alert->buttons()) {
        button->setIcon(QIcon());
        button->setMinimumWidth(std::max(button->minimumWidth(), button->sizeHint().width()));
    }
}

void prepareAlert(QMessageBox *alert)
{
    prepareAlertKeys(alert);
    prepareAlertLook(alert);
}

// Prepares every alert of the application as it first shows, whoever made it.
class AlertWatcher final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *alert = qobject_cast<QMessageBox *>(watched))
                prepareAlert(alert);
        }
        return false;
    }
};

} // namespace

QMessageBox *presentAlert(QWidget *parent, const QString &title, const QString &message, QMessageBox::Icon icon,
                          const QStringList &buttons)
{
    auto *alert = new QMessageBox(icon, title, message, QMessageBox::NoButton, parent);
    const QStringList titles = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QPushButton *> made;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const auto role = titles.size() == 1      ? QMessageBox::RejectRole
                          : i == 0                  ? QMessageBox::AcceptRole
                          : i == titles.size() - 1 ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        made.push_back(alert->addButton(titles[i], role));
    }
    alert->setDefaultButton(made.first());
    alert->setEscapeButton(made.last());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    prepareAlert(alert);
    alert->open();
    return alert;
}

void prepareAlertKeys(QMessageBox *alert)
{
    static const char *const prepared = "_vornAlertKeys";
    if (!alert || alert->property(prepared).toBool())
        return;
    alert->setProperty(prepared, true);
    const auto buttons = alert->buttons();
    if (!alert->escapeButton()) {
        for (auto *button : buttons) {
            const auto role = alert->buttonRole(button);
            if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole) {
                alert->setEscapeButton(button);
                break;
            }
        }
        if (!alert->escapeButton() && buttons.size() == 1)
            alert->setEscapeButton(buttons.first());
    }
    if (!alert->defaultButton()) {
        QPushButton *chosen = nullptr;
        for (auto *button : buttons) {
            const auto role = alert->buttonRole(button);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                chosen = qobject_cast<QPushButton *>(button);
                break;
            }
        }
        // Without an accepting button (a "Delete" beside "Cancel"), Return is the safe answer.
        if (!chosen)
            chosen = qobject_cast<QPushButton *>(alert->escapeButton());
        if (!chosen && buttons.size() == 1)
            chosen = qobject_cast<QPushButton *>(buttons.first());
        if (chosen)
            alert->setDefaultButton(chosen);
    }
    new AlertKeyboard(alert);
}

void watchAlerts()
{
    static AlertWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new AlertWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace vorn
