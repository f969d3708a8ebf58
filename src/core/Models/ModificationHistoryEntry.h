#pragma once

#include "Models/RowIdentity.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace vorn {

// One undoable step of a cell.
struct ModificationHistoryEntry {
    QUuid id = QUuid::createUuid();
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    RowIdentity row;
    QString columnName;
    QString previousValue;
    QString newValue;
    QString dataType;
};

} // namespace vorn
