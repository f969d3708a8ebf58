#pragma once

#include "Models/RowIdentity.h"
#include "Models/RowModificationType.h"

#include <QDateTime>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace vorn {

// One undoable step of a whole row.
struct RowHistoryEntry {
    QUuid id = QUuid::createUuid();
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    RowIdentity row;
    RowModificationType type = RowModificationType::insert;
    std::optional<QVariantMap> rowData;
};

} // namespace vorn
