#pragma once

#include <QList>
#include <QStringList>

namespace vorn {

// The keys that can name one row of a table for a write: its primary key first, then each
// unique key over plain columns (no predicate, no expression), NOT NULL ones first. A table
// with none cannot have single rows changed.
struct PostgreSQLRowKey {
    QList<QStringList> keys;
    bool hasPrimaryKey = false;

    bool isEmpty() const { return keys.isEmpty(); }
    friend bool operator==(const PostgreSQLRowKey &, const PostgreSQLRowKey &) = default;
};

} // namespace vorn
