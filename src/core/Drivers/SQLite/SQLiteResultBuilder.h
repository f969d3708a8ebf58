#pragma once

#include "Database/QueryResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorn {

class SQLiteStatement;

// Reads every row of a statement into one QueryResult, decoding each cell once straight from
// the statement into the result's store, which its rows and raw rows share.
class SQLiteResultBuilder {
public:
    // Declared types by column name, asked for only when the statement returns a row.
    using DeclaredTypes = std::function<QHash<QString, QString>()>;

    // Where a page's exact row keys are in the statement's result: the result column of each key
    // column's value, and how many leading result columns (the rowid) are keys only, not shown.
    struct RowKeySource {
        QStringList names;
        QList<int> columns;
        int hiddenColumns = 0;
    };

    // No row: a result with no columns. Otherwise the columns of the result in order, each
    // typed by `declaredTypes` or "TEXT" when it has no entry (or when no lookup is given), with
    // the row keys `rowKeys` names.
    static QueryResult read(SQLiteStatement &statement, const DeclaredTypes &declaredTypes = {},
                            const RowKeySource *rowKeys = nullptr);
};

} // namespace vorn
