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

#include <memory>
#include <optional>
#include <vector>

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

// The key values of a page's rows, row after row: held, or read when asked for from the key
// cells a driver left where its client library put them (a page nobody edits reads none).
// Changing them first takes every value in.
class RowKeyValues {
public:
    RowKeyValues() = default;
    RowKeyValues(QList<DatabaseValue> values) : held_(std::move(values)) {}
    // `rows` rows of `source`, its columns `columns` a row, each read as text or, where
    // `bytes`, as bytes; a cell without a value is null.
    RowKeyValues(std::shared_ptr<const QueryResultStore::Source> source, qsizetype rows, std::vector<qsizetype> columns,
                 std::vector<bool> bytes);

    qsizetype size() const { return source_ ? rows_ * qsizetype(columns_.size()) : held_.size(); }
    bool isEmpty() const { return size() == 0; }
    DatabaseValue at(qsizetype index) const;
    QList<DatabaseValue> toList() const;

    void reserve(qsizetype size) { own().reserve(size); }
    void append(DatabaseValue value) { own().append(std::move(value)); }
    void remove(qsizetype index, qsizetype count) { own().remove(index, count); }

private:
    QList<DatabaseValue> &own();

    QList<DatabaseValue> held_;
    std::shared_ptr<const QueryResultStore::Source> source_;
    qsizetype rows_ = 0;
    std::vector<qsizetype> columns_;
    std::vector<bool> bytes_;
};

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
    RowKeyValues rowKeyValues;

    // Rows and raw rows both read from `store`; totalCount is its row count.
    static QueryResult fromStore(QList<QueryColumnInfo> columns, std::shared_ptr<const QueryResultStore> store);

    // The cell at that row and exact column name, or none.
    std::optional<QueryRowInfo> value(qsizetype row, const QString &column) const;
    // The same for the `occurrence`-th (from 0) column of that name: where two columns share a
    // name (a join's two ids), each has cells of its own.
    std::optional<QueryRowInfo> value(qsizetype row, const QString &column, qsizetype occurrence) const;
    // The cell at that row of columns[column], or none.
    std::optional<QueryRowInfo> valueAt(qsizetype row, qsizetype column) const;
    // How many of the columns before columns[column] have its name.
    qsizetype occurrence(qsizetype column) const;
    // occurrence(i) of every column i, found in one pass.
    QList<qsizetype> occurrences() const;
    // None past the last raw row, for a missing key and for a key stored with no value.
    std::optional<DatabaseValue> rawValue(qsizetype row, const QString &column) const;
    // The first column of that exact name, or null. Points into this result.
    const QueryColumnInfo *column(const QString &named) const;
    // The `occurrence`-th (from 0) column of that exact name, or null.
    const QueryColumnInfo *column(const QString &named, qsizetype occurrence) const;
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
