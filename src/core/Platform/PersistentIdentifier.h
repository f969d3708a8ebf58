#pragma once

#include <QHashFunctions>
#include <QString>

namespace vorn {

// Names one stored object: its model and its row. An object inserted but not yet saved has a
// temporary identifier (unique within its container) that becomes permanent at the save.
struct PersistentIdentifier {
    QString entityName;
    qint64 storeIdentifier = 0;
    bool isTemporary = true;

    bool isValid() const { return storeIdentifier != 0; }
    friend bool operator==(const PersistentIdentifier &, const PersistentIdentifier &) = default;
};

inline size_t qHash(const PersistentIdentifier &id, size_t seed = 0) noexcept
{
    return qHashMulti(seed, id.entityName, id.storeIdentifier, id.isTemporary);
}

} // namespace vorn
