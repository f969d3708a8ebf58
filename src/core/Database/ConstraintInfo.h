#pragma once

#include "Database/ConstraintType.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One constraint that involves a column, as the catalog describes it.
struct ConstraintInfo {
    qint64 oid = 0;
    QString name;
    ConstraintType type = ConstraintType::check;
    // The constrained columns of the table, in constraint order.
    QStringList columns;
    bool isDeferrable = false;
    bool isDeferred = false;
    std::optional<QString> definition;
    std::optional<QString> description;
    // Foreign keys only: the referenced table and columns.
    std::optional<QString> referencedSchema;
    std::optional<QString> referencedTable;
    std::optional<QStringList> referencedColumns;
    // Referential actions in the engine's words ("cascade", "no action").
    std::optional<QString> onUpdate;
    std::optional<QString> onDelete;
    std::optional<QString> extensionName;

    bool isForeignKey() const noexcept { return type == ConstraintType::foreignKey; }

    friend bool operator==(const ConstraintInfo &, const ConstraintInfo &) = default;
};

} // namespace vorn

// Travels in notification payloads (foreign-key navigation).
Q_DECLARE_METATYPE(vorn::ConstraintInfo)
