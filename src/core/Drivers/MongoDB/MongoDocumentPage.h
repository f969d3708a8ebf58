#pragma once

#include "Database/QueryResult.h"

#include <bson/bson.h>

#include <cstdint>
#include <vector>

namespace vorn {

// The documents of one page as the server sent them, back to back in one buffer, made into a
// result whose document rows and raw rows are made when first read: a grid reads only the rows
// it shows, a document view the one it opens. The rows are those MongoDocumentEdit::documentRow
// and MongoDBValueConverter::convertRawDocument make of each document with the page's keys.
class MongoDocumentPage {
public:
    // `expected` documents are likely (a page's limit).
    explicit MongoDocumentPage(qsizetype expected = 0);

    // Copies `document`'s bytes to the end of the page.
    void append(const bson_t &document);
    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }

    // The page's rows and raw rows; totalCount is the document count. Consumes the page.
    QueryResult takeResult() &&;

private:
    std::vector<uint8_t> bytes_;
    std::vector<std::size_t> starts_;
};

} // namespace vorn
