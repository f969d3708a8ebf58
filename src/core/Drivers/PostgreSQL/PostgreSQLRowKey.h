#pragma once

#include <QList>
#include <QStringList>

#include <libpq-fe.h>

namespace vorn {

// The keys that can name one row of a table for a write: its primary key first, then each
// unique key over plain NOT NULL columns (no predicate, no expression), fewest columns first;
// each key's columns in the table's column order. A table with none cannot have single rows
// changed.
struct PostgreSQLRowKey {
    QList<QStringList> keys;
    bool hasPrimaryKey = false;
    // The table, and each key's column numbers (index for index with keys), by which result
    // columns are known to be the key's whatever a query calls them.
    Oid tableOid = 0;
    QList<QList<int>> columnNumbers;

    bool isEmpty() const { return keys.isEmpty(); }
    friend bool operator==(const PostgreSQLRowKey &, const PostgreSQLRowKey &) = default;
};

} // namespace vorn
