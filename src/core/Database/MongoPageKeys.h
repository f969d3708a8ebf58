#pragma once

#include "Database/QueryRowKeys.h"

#include <QByteArray>
#include <QString>

#include <bson/bson.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vorn {

// The keys the documents of one page mostly share, taken from its first document. A field
// whose key is the first document's at the same place takes that key's text and its cells'
// places from here: neither converted nor looked up, once per field of every document.
class MongoPageKeys {
public:
    struct Key {
        QByteArray utf8;
        QString name;
        qsizetype rowPlace = -1; // in rowKeys()
        qsizetype rawPlace = -1; // in rawKeys()
    };

    explicit MongoPageKeys(const bson_t &first);

    // The places of "__formattedDocument" and "_id" in rowKeys().
    static constexpr qsizetype documentPlace = 0;
    static constexpr qsizetype idPlace = 1;

    // "__formattedDocument", "_id", then the first document's keys: the document rows' keys.
    const std::shared_ptr<const QueryRowKeys> &rowKeys() const { return rowKeys_; }
    // The first document's keys: the raw rows' keys.
    const std::shared_ptr<const QueryRowKeys> &rawKeys() const { return rawKeys_; }

    // How many fields the first document has.
    qsizetype fieldCount() const { return static_cast<qsizetype>(keys_.size()); }
    // The first document's key at `place` when the field at `it`, the `place`th of its
    // document, has that key; otherwise null.
    const Key *at(const bson_iter_t &it, qsizetype place) const
    {
        if (place >= static_cast<qsizetype>(keys_.size()))
            return nullptr;
        const Key &key = keys_[static_cast<std::size_t>(place)];
        const uint32_t length = bson_iter_key_len(&it);
        if (length != static_cast<uint32_t>(key.utf8.size()) || memcmp(bson_iter_key(&it), key.utf8.constData(), length) != 0)
            return nullptr;
        return &key;
    }
    // The first document's key at `place` when it is `name`; otherwise null.
    const Key *at(qsizetype place, const QString &name) const
    {
        if (place >= static_cast<qsizetype>(keys_.size()) || keys_[static_cast<std::size_t>(place)].name != name)
            return nullptr;
        return &keys_[static_cast<std::size_t>(place)];
    }

private:
    std::vector<Key> keys_;
    std::shared_ptr<const QueryRowKeys> rowKeys_;
    std::shared_ptr<const QueryRowKeys> rawKeys_;
};

} // namespace vorn
