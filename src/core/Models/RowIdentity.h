#pragma once

#include "Database/DatabaseValue.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace vorn {

// Which row a pending edit belongs to, stable across reloads, re-sorts and rows added or taken
// out before it: an existing row by the values of its key columns, a row not yet in the database
// by the number it was given when it was added, and, when neither is known, a row by its
// position. `recordID` is how a write addresses the row; it takes no part in equality.
struct RowIdentity {
    enum class Kind { key, newRow, position };

    Kind kind = Kind::position;
    QList<DatabaseValue> keyValues;
    qint64 number = 0;
    std::optional<DatabaseRecordID> recordID;

    static RowIdentity ofKey(QList<DatabaseValue> values, std::optional<DatabaseRecordID> recordID)
    {
        RowIdentity identity;
        identity.kind = Kind::key;
        identity.keyValues = std::move(values);
        identity.recordID = std::move(recordID);
        return identity;
    }
    static RowIdentity ofNewRow(qint64 number)
    {
        RowIdentity identity;
        identity.kind = Kind::newRow;
        identity.number = number;
        return identity;
    }
    static RowIdentity ofPosition(qint64 position)
    {
        RowIdentity identity;
        identity.number = position;
        return identity;
    }

    friend bool operator==(const RowIdentity &a, const RowIdentity &b)
    {
        return a.kind == b.kind && a.number == b.number && a.keyValues == b.keyValues;
    }
};

inline size_t qHash(const RowIdentity &identity, size_t seed = 0)
{
    seed = ::qHash(static_cast<int>(identity.kind), seed);
    seed = ::qHash(identity.number, seed);
    for (const DatabaseValue &value : identity.keyValues)
        seed = value.hash(seed);
    return seed;
}

} // namespace vorn
