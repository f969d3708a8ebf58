#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace vorn {

// Presents the platform's alert as a window-modal sheet of `parent`'s window and returns at
// once; the alert deletes itself when closed. Of the buttons given, the first is the default
// one (Return) and the last the cancel one (Escape); a single button, "OK" unless told, is both
// and has the cancel role.
QMessageBox *presentAlert(QWidget *parent, const QString &title, const QString &message,
                          QMessageBox::Icon icon = QMessageBox::NoIcon,
                          const QStringList &buttons = {QStringLiteral("OK")});

// Gives an alert the keys every alert has: Escape presses its cancel button (its rejecting one,
// or its only button) and Return its default one (its accepting one, else the cancel one); the
// keyboard is the alert's while it is shown and its window's again after.
void prepareAlertKeys(QMessageBox *alert);

// Prepares every alert the application shows from now on, the platform's ready-made ones too.
void watchAlerts();

} // namespace vorn
