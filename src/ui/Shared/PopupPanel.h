#pragma once

#include <QString>

class QWidget;

namespace vorn {

// A transient pop-up over `owner`'s window holding `content`: the window background with a
// hairline in the separator colour; it closes on a click outside and deletes itself when
// closed. Sized to its content; the caller places and shows it.
QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName);

} // namespace vorn
