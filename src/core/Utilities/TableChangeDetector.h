#pragma once

#include "Database/QueryResult.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace vorn {

// Tells a table tab whether a pushed page differs from the one it holds, and which cells
// changed. One per tab, owned by its table-data controller; the hash lives only in memory.
class TableChangeDetector {
public:
    struct ChangeResult {
        QSet<QString> changedColumns;
        // Indices into the new page's rawRows.
        QSet<qsizetype> changedRows;
        QHash<qsizetype, QSet<QString>> changedCells;
        bool hasChanges = false;
    };

    // Over totalCount and every raw row (entries in column-name order); stable within one run.
    static qint64 calculateHash(const QueryResult &result);

    void baseline(const QueryResult &result);
    // For pages with the same number of rows: rows are matched by identity, and a new row
    // without a counterpart is reported with all its columns. No old page reports everything.
    ChangeResult detect(const QueryResult *old, const QueryResult &current);
    // For pages whose row counts differ: only rows present in both pages are compared. No old
    // page reports nothing but still has changes.
    ChangeResult detectExclusive(const QueryResult *old, const QueryResult &current);

    std::optional<qint64> lastHash() const { return lastHash_; }

private:
    using RowsByIdentity = QHash<QString, RawQueryRow>;

    // The row's "_id" as text when it is a number, text, object id or UUID, else "index_N".
    static QString rowIdentifier(const RawQueryRow &row, qsizetype fallbackIndex);
    static bool areValuesEqual(const std::optional<DatabaseValue> &a,
                               const std::optional<DatabaseValue> &b);
    static RowsByIdentity indexByIdentity(const RawQueryRows &rows);
    // The columns that differ or that only one of the two rows has.
    static QSet<QString> changedColumns(const RawQueryRow &old, const RawQueryRow &current);
    // A changed row, when any column changed.
    static void record(ChangeResult &result, qsizetype row, QSet<QString> columns);
    // A row without counterpart: all its columns.
    static void recordNewRow(ChangeResult &result, qsizetype index, const RawQueryRow &row);

    std::optional<qint64> lastHash_;
};

} // namespace vorn
