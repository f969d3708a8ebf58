#pragma once

#include "Database/ConstraintInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One column of a table as a driver reads it from its catalog.
struct DatabaseSchemaInfo {
    // 1-based, as the catalog numbers it.
    std::optional<qint64> ordinalPosition;
    QString columnName;
    QString dataType;
    // PostgreSQL: the client's name for the type identifier; SQLite: the same as dataType.
    QString formatType;
    // The engine's type identifier, else 0.
    qint64 typeOid = 0;
    // 0 or none when the catalog gives none (drivers differ).
    std::optional<qint64> numericPrecision;
    std::optional<qint64> datetimePrecision;
    std::optional<qint64> numericScale;
    std::optional<qint64> dataLength;
    // "YES" or "NO"; readers compare with "YES".
    QString isNullable;
    QString check;
    QString checkConstraint;
    std::optional<QString> columnDefault;
    QString foreignKey;
    // Every constraint involving the column, in catalog order.
    QList<ConstraintInfo> constraints;
    std::optional<QString> comment;
    bool isReadOnly = false;
    // An enumerated type's values in the type's order.
    std::optional<QStringList> enumValues;
    // PostgreSQL: the column's own type (a domain's, where dataType names its base type) and the
    // schema it lives in, which a cast to a user-defined type names.
    std::optional<QString> typeSchema;
    std::optional<QString> typeName;

    QList<ConstraintInfo> foreignKeyConstraints() const;
    QList<ConstraintInfo> primaryKeyConstraints() const;
    QList<ConstraintInfo> uniqueConstraints() const;
    bool isPrimaryKey() const noexcept;
    bool hasForeignKey() const noexcept;
    // The first foreign key in constraint order.
    std::optional<ConstraintInfo> primaryForeignKeyConstraint() const;
    bool isEnum() const noexcept;

    friend bool operator==(const DatabaseSchemaInfo &, const DatabaseSchemaInfo &) = default;
};

} // namespace vorn
