#pragma once

#include "Database/MongoFormattedFieldPayload.h"

#include <QList>
#include <QString>

#include <cstddef>

namespace vorn {

// One document as the document list shows it.
struct MongoFormattedDocumentPayload {
    // The "_id" as object-identifier text; empty when the document has none of that kind.
    QString id;
    // The whole document as Extended JSON that reads back to the same BSON.
    QString jsonString;
    // Top-level fields in document order.
    QList<MongoFormattedFieldPayload> fields;

    friend bool operator==(const MongoFormattedDocumentPayload &,
                           const MongoFormattedDocumentPayload &) = default;
};

size_t qHash(const MongoFormattedDocumentPayload &payload, size_t seed = 0);

} // namespace vorn
