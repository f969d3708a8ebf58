#pragma once

#include "Database/FilterCondition.h"

#include <QList>
#include <QString>

#include <optional>

namespace vorn {

// Turns the filter bar's conditions into the SELECT text a PostgreSQL table tab filters with.
// Builds text only: no connection, any thread, never fails.
class PostgreSQLFilterBuilder {
public:
    // "SELECT * FROM "schema"."table" WHERE ..." over the usable conditions (a field, and a
    // non-blank value unless the operator is a null test), or the empty text when none is
    // usable. Values are string literals; "starts with" and "ends with" match their text
    // literally, "like", "ilike" and "not like" take it as a pattern.
    static QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                       const std::optional<QString> &databaseSchema);
};

} // namespace vorn
