#pragma once

#include "Database/IndexType.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One index of a table.
struct DatabaseIndexInfo {
    QString name;
    QString tableName;
    QString schemaName;
    // Key columns or key expressions, in index order.
    QStringList columns;
    // The entries of `columns` that are key expressions (lower(name::text)) rather than column
    // names: a statement writes these as they stand and quotes the others as names.
    QStringList expressions;
    IndexType indexType = IndexType::btree;
    bool isUnique = false;
    bool isPrimaryKey = false;
    // The full definition statement as the catalog gives it.
    std::optional<QString> definition;
    // The predicate of a partial index.
    std::optional<QString> condition;
    // Non-key columns carried in the index.
    std::optional<QStringList> includeColumns;
    std::optional<QString> comment;

    QString columnsDisplay() const;
    // The keys of a columns display as typed, trimmed: each of `known` (the keys shown) where it
    // stands whole, whatever characters it holds; anything else up to the next comma outside
    // brackets and quotes, so that an expression such as COALESCE(a, b) stays one key.
    static QStringList columnsFromDisplay(QStringView text, const QStringList &known);
    // None when includeColumns is missing or empty.
    std::optional<QString> includeColumnsDisplay() const;

    friend bool operator==(const DatabaseIndexInfo &, const DatabaseIndexInfo &) = default;
};

} // namespace vorn
