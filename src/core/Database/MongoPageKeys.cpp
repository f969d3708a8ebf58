/*
 * Walks the first document once and records each key's bytes, text and places, so that later
 * documents can be matched by position.
 */
#include "Database/MongoPageKeys.h"

#include "Database/QueryResult.h"

namespace vorn {

MongoPageKeys::MongoPageKeys(const bson_t &first)
{
    auto rowKeys = std::make_shared<QueryRowKeys>();
    auto rawKeys = std::make_shared<QueryRowKeys>();
    // These two go in before the document's keys because documentPlace and idPlace are fixed at 0
    // and 1.
    rowKeys->add(QueryResult::formattedDocumentKey()); // documentPlace
    rowKeys->add(QStringLiteral("_id"));               // idPlace
    bson_iter_t it;
    if (bson_iter_init(&it, &first)) {
        while (bson_iter_next(&it)) {
            // Copied, since the iterator points into the caller's document.
            const QByteArray utf8(bson_iter_key(&it), static_cast<qsizetype>(bson_iter_key_len(&it)));
            const qsizetype rawPlace = rawKeys->add(QString::fromUtf8(utf8));
            // One text for both rows' keys and every field that has it.
            const QString &name = rawKeys->at(rawPlace);
            keys_.push_back({.utf8 = utf8, .name = name, .rowPlace = rowKeys->add(name), .rawPlace = rawPlace});
        }
    }
    rowKeys_ = std::move(rowKeys);
    rawKeys_ = std::move(rawKeys);
}

} // namespace vorn
