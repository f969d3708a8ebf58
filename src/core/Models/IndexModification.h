#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Models/SchemaModificationType.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One pending index change; records are the same record exactly when their ids are equal.
struct IndexModification {
    QUuid id = QUuid::createUuid();
    SchemaModificationType type = SchemaModificationType::createIndex;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    std::optional<DatabaseIndexInfo> index;
    std::optional<DatabaseIndexInfo> originalIndex;
    std::optional<QString> indexName;

    QString displayName() const { return indexName.value_or(QStringLiteral("Unknown")); }
    friend bool operator==(const IndexModification &a, const IndexModification &b) { return a.id == b.id; }
};

} // namespace vorn
