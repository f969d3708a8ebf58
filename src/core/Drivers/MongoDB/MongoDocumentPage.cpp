#include "Drivers/MongoDB/MongoDocumentPage.h"

#include "Database/MongoPageKeys.h"
#include "Drivers/MongoDB/MongoDBValueConverter.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"

#include <memory>
#include <optional>

namespace vorn {

namespace {

// What the rows of a taken page read, shared by both kinds of rows and every copy of the result.
struct Documents {
    std::vector<uint8_t> bytes;
    std::vector<std::size_t> starts;
    // Documents of one collection mostly share their keys: the first one's serve the page.
    std::optional<MongoPageKeys> keys;

    // Sets `document` to read the `index`th document in place.
    void read(qsizetype index, bson_t *document) const
    {
        const std::size_t start = starts[std::size_t(index)];
        const std::size_t end = std::size_t(index) + 1 < starts.size() ? starts[std::size_t(index) + 1] : bytes.size();
        bson_init_static(document, bytes.data() + start, end - start);
    }
};

} // namespace

MongoDocumentPage::MongoDocumentPage(qsizetype expected)
{
    starts_.reserve(std::size_t(expected));
}

void MongoDocumentPage::append(const bson_t &document)
{
    // Grown as documents come: reserving the first document's size times a limit of a thousand
    // could ask for gigabytes the page never fills.
    const uint8_t *data = bson_get_data(&document);
    starts_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), data, data + document.len);
}

QueryResult MongoDocumentPage::takeResult() &&
{
    auto documents = std::make_shared<Documents>();
    documents->bytes = std::move(bytes_);
    documents->starts = std::move(starts_);
    const qsizetype count = static_cast<qsizetype>(documents->starts.size());
    if (count > 0) {
        bson_t first;
        documents->read(0, &first);
        documents->keys.emplace(first);
    }
    std::shared_ptr<const Documents> shared = std::move(documents);
    QueryResult result;
    result.rows = QueryRows(std::make_shared<const QueryRow::Lazy>(count, [shared](qsizetype row) {
        bson_t document;
        shared->read(row, &document);
        // The "_id" cell keeps the stored identity, whatever its kind, for saves and deletes.
        return MongoDocumentEdit::documentRow(document, &*shared->keys).takeCells();
    }));
    result.rawRows = RawQueryRows(std::make_shared<const RawQueryRow::Lazy>(count, [shared](qsizetype row) {
        bson_t document;
        shared->read(row, &document);
        return MongoDBValueConverter::convertRawDocument(document, &*shared->keys).takeCells();
    }));
    result.totalCount = count;
    return result;
}

} // namespace vorn
