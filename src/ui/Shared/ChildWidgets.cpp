/*
 * Loops until findChild comes back empty, since a deleted QWidget leaves its parent.
 */
#include "Shared/ChildWidgets.h"

#include <QWidget>

namespace vorn {

void deleteChildWidgets(QWidget *parent, const QString &objectName)
{
    while (QWidget *child = parent->findChild<QWidget *>(objectName, Qt::FindDirectChildrenOnly))
        delete child;
}

} // namespace vorn
