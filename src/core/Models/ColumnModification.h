#pragma once

#include "Database/DatabaseSchemaInfo.h"
#include "Models/SchemaModificationType.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One pending column change; records are the same record exactly when their ids are equal.
struct ColumnModification {
    QUuid id = QUuid::createUuid();
    SchemaModificationType type = SchemaModificationType::addColumn;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    // The column as the commit is to leave it.
    std::optional<DatabaseSchemaInfo> column;
    // The column as loaded.
    std::optional<DatabaseSchemaInfo> originalColumn;
    // The name every lookup finds the record by: the loaded name for a change.
    std::optional<QString> columnName;

    QString displayName() const { return columnName.value_or(QStringLiteral("Unknown")); }
    friend bool operator==(const ColumnModification &a, const ColumnModification &b) { return a.id == b.id; }
};

} // namespace vorn
