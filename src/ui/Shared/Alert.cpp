#include "Shared/Alert.h"

namespace vorn {

QMessageBox *presentAlert(QWidget *parent, const QString &title, const QString &message, QMessageBox::Icon icon)
{
    auto *alert = new QMessageBox(icon, title, message, QMessageBox::NoButton, parent);
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

} // namespace vorn
