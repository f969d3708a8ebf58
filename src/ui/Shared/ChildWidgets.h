#pragma once

#include <QString>

class QWidget;

namespace vorn {

// Deletes `parent`'s direct child widgets (only those named `objectName`, when given) one at a
// time, each looked up afresh: a child may take a sibling with it as it goes (a view ending the
// overlay it hung on its page), which a list taken beforehand would then delete a second time.
void deleteChildWidgets(QWidget *parent, const QString &objectName = QString());

} // namespace vorn
