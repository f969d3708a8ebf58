#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace vorn {

// Presents the platform's alert with one "OK" button (the cancel role) as a window-modal sheet
// of `parent`'s window and returns at once; the alert deletes itself when closed.
QMessageBox *presentAlert(QWidget *parent, const QString &title, const QString &message,
                          QMessageBox::Icon icon = QMessageBox::NoIcon);

} // namespace vorn
