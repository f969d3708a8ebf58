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

// Gives an alert built elsewhere the keys every alert has: Return presses its default button
// (its first accepting one unless it has one), Escape its cancel button (its rejecting one, or
// its only button), and the keyboard is the alert's as soon as it is shown.
void prepareAlertKeys(QMessageBox *alert);

} // namespace vorn
