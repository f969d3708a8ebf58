#pragma once

#include "Database/QueryResult.h"

#include <QHash>
#include <QString>

#include <functional>

namespace vorn {

class SQLiteStatement;

// Reads every row of a statement into one QueryResult, decoding each cell once straight from
// the statement and sharing it between the row and the raw row.
class SQLiteResultBuilder {
public:
    // Declared types by column name, asked for only when the statement returns a row.
    using DeclaredTypes = std::function<QHash<QString, QString>()>;

    // No row: a result with no columns. Otherwise the columns of the result in order, each
    // typed by `declaredTypes` or "TEXT" when it has no entry (or when no lookup is given).
    static QueryResult read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes = {});
};

} // namespace vorn
