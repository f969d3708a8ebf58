#pragma once

#include <QHash>
#include <QString>

namespace vorn {

// A table of the connected database, as the description caches key it (case counts).
struct SchemaKey {
    QString schemaName;
    QString tableName;

    friend bool operator==(const SchemaKey &, const SchemaKey &) = default;
};

inline size_t qHash(const SchemaKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.schemaName, key.tableName);
}

} // namespace vorn
