#pragma once

#include "Database/FilterCondition.h"

#include <QList>
#include <QString>

namespace vorn {

// Turns the filter bar's conditions into the SELECT text a SQLite table tab filters with.
// Builds text only: no connection, any thread, never fails.
class SQLiteFilterBuilder {
public:
    // "SELECT * FROM "t" WHERE ..." over the usable conditions (a field, and a non-blank value
    // unless the operator is a null test), or the empty text when none is usable. Values are
    // string literals with single quotes doubled; names are quoted identifiers.
    static QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName);
};

} // namespace vorn
