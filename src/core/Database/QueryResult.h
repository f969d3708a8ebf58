#pragma once

#include "Database/DatabaseValue.h"
#include "Database/MongoFormattedColorToken.h"
#include "Database/MongoFormattedDocumentPayload.h"
#include "Database/MongoFormattedFieldPayload.h"
#include "Database/MongoFormattedPrimitivePayload.h"
#include "Database/QueryColumnInfo.h"
#include "Database/QueryRowInfo.h"
#include "Database/QueryResultRows.h"
#include "Database/QueryResultStore.h"
#include "Database/QueryRowMap.h"
#include "Database/QueryRowMetadata.h"

#include <QList>
#include <QString>

#include <optional>

namespace vorn {

// A row as cells by column name. A relational driver fills one QueryResultStore per result and
// makes its rows from it (fromStore); a document driver makes one QueryRowKeys per result and
// each row with it (QueryRow(keys), then setAt or insert), and its rows may hold keys that no
// column names.
using QueryRow = ResultRow<QueryRowInfo>;
// The same row as plain values; a key may be present with no value.
using RawQueryRow = ResultRow<std::optional<DatabaseValue>>;
using QueryRows = ResultRows<QueryRow>;
using RawQueryRows = ResultRows<RawQueryRow>;

// The engine-neutral result of one statement or one page of a table.
struct QueryResult {
    // Column order lives here only; rows are unordered maps.
    QList<QueryColumnInfo> columns;
    QueryRows rows;
    qint64 totalCount = 0;
    // Index for index with rows.
    RawQueryRows rawRows;
    // The exact key of each row of a table page, when its driver could read one: the key's
    // columns, and their values row after row (rowKeyColumns.size() values a row) in the form the
    // driver needs to find that row again (the server's own text on PostgreSQL, the stored value
    // or the hidden rowid on SQLite), never a display text. Covers the first rows of the page;
    // rows after them (new rows) have none. Read through rowKey.
    QStringList rowKeyColumns;
    QList<DatabaseValue> rowKeyValues;

    // Rows and raw rows both read from `store`; totalCount is its row count.
    static QueryResult fromStore(QList<QueryColumnInfo> columns, std::shared_ptr<const QueryResultStore> store);

    // The cell at that row and exact column name, or none.
    std::optional<QueryRowInfo> value(qsizetype row, const QString &column) const;
    // None past the last raw row, for a missing key and for a key stored with no value.
    std::optional<DatabaseValue> rawValue(qsizetype row, const QString &column) const;
    // The first column of that exact name, or null. Points into this result.
    const QueryColumnInfo *column(const QString &named) const;
    // "_id", then "id", then the first column, whichever cell has a value (null counts);
    // none when none has.
    std::optional<DatabaseRecordID> recordID(qsizetype row) const;
    // The row's exact key as a write addresses it: an `object` of every key column, under the
    // first key column's name; none for rows without one.
    std::optional<DatabaseRecordID> rowKey(qsizetype row) const;
    // Takes one row out of rows, rawRows and the row keys alike; totalCount is the caller's.
    void removeRowAt(qsizetype row);

    // The reserved key of a document row's formatted document, and its cell's dataType.
    static QString formattedDocumentKey() { return QStringLiteral("__formattedDocument"); }
    static QString formattedDocumentDataType() { return QStringLiteral("FormattedDocument"); }
    // The row's document JSON from its formatted-document cell, or "{}" when the key, the
    // metadata or the document case is missing.
    static QString documentJSON(const QueryRow &row);
};

} // namespace vorn
