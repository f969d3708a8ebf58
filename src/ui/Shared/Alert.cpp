#include "Shared/Alert.h"

#include <QPushButton>

namespace vorn {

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
    prepareAlertKeys(alert);
    alert->open();
    return alert;
}

void prepareAlertKeys(QMessageBox *alert)
{
    if (!alert)
        return;
    const auto buttons = alert->buttons();
    if (!alert->defaultButton()) {
        for (auto *button : buttons) {
            const auto role = alert->buttonRole(button);
            if (auto *push = qobject_cast<QPushButton *>(button);
                push && (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole)) {
                alert->setDefaultButton(push);
                break;
            }
        }
    }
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
}

} // namespace vorn
