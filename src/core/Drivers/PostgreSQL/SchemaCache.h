#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Drivers/PostgreSQL/SchemaKey.h"

#include <QHash>
#include <QList>

#include <optional>

namespace vorn {

// Table descriptions by table, least recently used out first, at most `maxSize` of them. Owned
// by the driver and used on its actor's thread only, so each operation runs whole.
template <typename Value = DatabaseSchemaResult>
class SchemaCache {
public:
    explicit SchemaCache(qsizetype maxSize = 100) : maxSize_(maxSize) {}

    // A hit becomes the most recently used.
    std::optional<Value> get(const SchemaKey &key)
    {
        const auto found = cache_.constFind(key);
        if (found == cache_.constEnd())
            return std::nullopt;
        accessOrder_.removeOne(key);
        accessOrder_.append(key);
        return *found;
    }

    // Stores or replaces as the most recently used; evicts at most the one least recently used.
    void set(const SchemaKey &key, Value value)
    {
        if (cache_.contains(key))
            accessOrder_.removeOne(key);
        cache_.insert(key, std::move(value));
        accessOrder_.append(key);
        if (cache_.size() > maxSize_)
            cache_.remove(accessOrder_.takeFirst());
    }

    void remove(const SchemaKey &key)
    {
        cache_.remove(key);
        accessOrder_.removeOne(key);
    }

    void removeAll()
    {
        cache_.clear();
        accessOrder_.clear();
    }

    qsizetype size() const { return cache_.size(); }

private:
    qsizetype maxSize_;
    QHash<SchemaKey, Value> cache_;
    // Least recently used first; each cached key once.
    QList<SchemaKey> accessOrder_;
};

} // namespace vorn
