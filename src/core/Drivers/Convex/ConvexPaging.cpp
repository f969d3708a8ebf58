// The Convex driver's read side: pages of a table through the paginated system query, chained
// by continue cursors, and the client-side window over a raw query's result.

#include "Drivers/Convex/ConvexDriver.h"

#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexAggregator.h"
#include "Utilities/LocalizedCollator.h"
#include "Drivers/Convex/ConvexDisplay.h"
#include "Drivers/Convex/ConvexQueryText.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "Drivers/Convex/ConvexValueTypes.h"


#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorn {

namespace {
using Value = DeployLink::ConvexValue;

const QString paginatedQuery = QStringLiteral("_system/frontend/paginatedTableDocuments");

// One reply of the paginated query, its documents pointing into `reply`.
struct Page {
    Value reply;
    // These pointers are usable only while the reply above is alive, so rows must be built from a
    // Page before it goes away.
    std::vector<const Value::Object *> documents;
    qint64 totalCount = 0;
    std::optional<QString> continueCursor;
    bool isDone = false;
};

// Accepts the page object either bare or wrapped in "value". An empty or non-object payload and a
// missing "page" array throw, while single elements that are not objects are skipped.
Page readPage(Value reply)
{
    Page page{.reply = std::move(reply)};
    // Taken from the stored reply, since the parameter has already been moved from.
    const Value *payload = &page.reply;
    if (const Value *value = page.reply["value"])
        payload = value;
    if (!payload->objectValue() || payload->objectValue()->empty())
        throw DatabaseError::operationFailed(QStringLiteral("Empty response from _system/frontend/paginatedTableDocuments"));
    const Value *documents = (*payload)["page"];
    if (!documents || !documents->arrayValue())
        throw DatabaseError::operationFailed(QStringLiteral("Missing 'page' array in response"));
    page.documents.reserve(documents->arrayValue()->size());
    for (const Value &document : *documents->arrayValue())
        if (const Value::Object *object = document.objectValue())
            page.documents.push_back(object);
    // Stands in until a usable "totalCount" is found: without one, a page of 50 documents reports
    // 50.
    page.totalCount = qint64(page.documents.size());
    // A count that is not a finite 64-bit number counts as missing.
    if (const Value *total = (*payload)["totalCount"]; total && total->kind() == Value::Kind::Number) {
        const double count = *total->numberValue();
        // Exact integers skip the double, which cannot hold every 64-bit value. Otherwise 12.7
        // becomes 12, while NaN or 1e300 leaves the document count in place. The bound lies just
        // under the 64-bit limit, so the cast cannot overflow.
        if (total->isExactInteger())
            page.totalCount = *total->intValue();
        else if (std::isfinite(count) && std::fabs(count) < 9.2e18)
            page.totalCount = qint64(std::trunc(count));
    }
    // A cursor that is not text stays empty, which readTablePage takes as the end of the table.
    if (const Value *cursor = (*payload)["continueCursor"]; cursor && cursor->utf8())
        page.continueCursor = QString::fromStdString(*cursor->utf8());
    if (const Value *done = (*payload)["isDone"])
        page.isDone = done->boolValue() == true;
    return page;
}

const QCollator &standardCollator()
{
    // Built once on first use, because a sort calls this for many comparisons.
    static const QCollator collator = localizedCollator(true);
    return collator;
}
} // namespace

// The text serves both as the "filters" argument and as part of the cursor key, so equal filters
// must encode to equal text. A blank filter with no order encodes {"clauses":[]}, and with an
// ascending order {"clauses":[],"order":"asc"}.
QString ConvexDriver::encodeFilterToBase64(const std::optional<QString> &rawFilterJSON, const std::optional<QString> &order,
                                           const std::optional<QString> &defaultOrder)
{
    nlohmann::json filter = {{"clauses", nlohmann::json::array()}};
    if (rawFilterJSON && !rawFilterJSON->trimmed().isEmpty()) {
        const QByteArray bytes = rawFilterJSON->toUtf8();
        auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        // Text that is not JSON is the server's to judge.
        if (parsed.is_discarded())
            return QString::fromLatin1(bytes.toBase64());
        // Valid JSON that is not an object, such as a list or a number, is ignored and the empty
        // filter stays.
        if (parsed.is_object())
            filter = std::move(parsed);
    }
    // An explicit order replaces one inside the filter, a default only fills a gap. A filter
    // holding "asc" becomes "desc" when order is "desc", but stays "asc" when only the default is
    // "desc".
    if (order)
        filter["order"] = order->toStdString();
    else if (defaultOrder && !filter.contains("order"))
        filter["order"] = defaultOrder->toStdString();
    const std::string text = filter.dump(); // sorted keys, "/" unescaped, UTF-8
    // fromRawData does not copy, so the encoding has to happen while the string is still alive.
    return QString::fromLatin1(QByteArray::fromRawData(text.data(), qsizetype(text.size())).toBase64());
}

// Readers and the live subscription must both build their keys here, or they would not find each
// other's cursors. With no deployment selected that part of the key is empty.
ConvexPageCursors::Key ConvexDriver::pageCursorKey(const QString &table, const std::optional<QString> &databaseSchema,
                                                   const QString &filterKey) const
{
    return {selectedDeployment_ ? selectedDeployment_->deploymentUrl() : QString(), normalizedSchemaName(databaseSchema), table,
            filterKey};
}

QCoro::Task<QueryResult> ConvexDriver::findDocuments(FindDocumentsRequest request)
{
    const std::optional<QString> rawQuery = request.filter.value(QStringLiteral("rawQuery")).stringValue();
    // An executable raw query returns its whole result, which is then sorted and cut here. Other
    // text is treated as filter JSON and paged by the server.
    if (rawQuery && isExecutableRawQuery(rawQuery)) {
        co_await actor_.run([this] { requireClient(); });
        const QList<QueryResult> results = co_await executeRawQuery(*rawQuery, request.databaseSchema);
        // Only the first result is shown, and an empty list of results gives an empty one.
        co_return applyClientSideWindow(results.isEmpty() ? QueryResult() : results.front(), request.skip, request.limit,
                                        request.sortBy, request.ascending);
    }
    // Page reads run on the actor because they share the stored cursors with the live
    // subscription, which runs there too.
    co_return co_await actor_.run([this, request = std::move(request), rawQuery]() -> QCoro::Task<QueryResult> {
        co_return co_await readTablePage(request.collection, request.databaseSchema, rawQuery, request.skip, request.limit,
                                         request.ascending);
    });
}

QCoro::Task<QueryResult> ConvexDriver::readTablePage(QString table, std::optional<QString> databaseSchema,
                                                     std::optional<QString> rawFilterJSON, qint64 skip, qint64 limit,
                                                     std::optional<bool> ascending)
{
    const auto client = requireClient();
    std::optional<QString> order;
    if (ascending)
        order = *ascending ? QStringLiteral("asc") : QStringLiteral("desc");
    // No default order is added, so a caller whose key contains one has to pass the direction
    // explicitly.
    const QString filterKey = encodeFilterToBase64(rawFilterJSON, order, std::nullopt);
    try {
        const std::optional<QString> componentId = co_await resolveComponentId(databaseSchema);
        const auto key = pageCursorKey(table, databaseSchema, filterKey);
        // The lambda captures by reference and is itself a coroutine, so its task must be awaited
        // while this frame and its locals exist, as both calls below do.
        const auto fetch = [&](std::optional<QString> cursor) -> QCoro::Task<Page> {
            DeployLink::ConvexEncodable::Map pagination{
                {QStringLiteral("cursor"), cursor ? std::optional<DeployLink::ConvexEncodable>(*cursor) : std::nullopt},
                {QStringLiteral("numItems"), DeployLink::ConvexEncodable(float(limit))}};
            DeployLink::ConvexArguments args{{QStringLiteral("table"), DeployLink::ConvexEncodable(table)},
                                             {QStringLiteral("filters"), DeployLink::ConvexEncodable(filterKey)},
                                             {QStringLiteral("paginationOpts"), DeployLink::ConvexEncodable(std::move(pagination))}};
            if (componentId)
                args.emplace(QStringLiteral("componentId"), DeployLink::ConvexEncodable(*componentId));
            co_return readPage(co_await client->query<Value>(paginatedQuery, std::move(args)));
        };

        // The page number below divides by the limit, so a limit under 1 must leave here. It reads
        // once from the start and stores no cursor.
        if (limit < 1) {
            const Page read = co_await fetch(std::nullopt);
            co_return processConvexDocuments(read.documents, read.totalCount, table, databaseSchema);
        }

        // Page P starts where page P - 1 continued: walk there from the nearest page whose start
        // is known, so that no page is read from another page's cursor.
        const qint64 wanted = skip / limit + 1;
        // If the starts of pages 2 and 3 are known and page 5 is wanted, the walk begins at 3 and
        // fetches three pages. With nothing stored it begins at 1.
        qint64 page = tablePageCursors_.nearestKnownPage(key, wanted);
        for (;;) {
            const auto cursor = tablePageCursors_.cursor(key, page);
            Page read = co_await fetch(cursor ? *cursor : std::nullopt);
            // Stored before the return below, so that stepping forward one page later costs a
            // single fetch. It also guarantees that the next round of the loop finds its cursor.
            if (read.continueCursor)
                tablePageCursors_.store(key, page + 1, *read.continueCursor);
            if (page == wanted)
                co_return processConvexDocuments(read.documents, read.totalCount, table, databaseSchema);
            // The table ends before the page asked for.
            if (read.isDone || !read.continueCursor)
                co_return processConvexDocuments({}, read.totalCount, table, databaseSchema);
            ++page;
        }
    } catch (const DeployLink::ClientError &error) {
        // Only bridge errors are converted; exceptions of other types pass through as thrown.
        throw convexOperationFailed(error);
    }
}

QueryResult ConvexDriver::processConvexDocuments(const std::vector<const Value::Object *> &documents, qint64 totalCount,
                                                 const QString &table, const std::optional<QString> &databaseSchema) const
{
    return processConvexDocuments(documents, totalCount, cachedTableSchema(table, databaseSchema));
}

// With a schema the columns are "_id", the schema's fields and "_creationTime", whatever the
// documents hold, so even an empty page has its columns. Without a usable "documentType"."value"
// object the documents go to convertObjectsToQueryResult instead. Display rows and raw rows are
// filled in step, one of each per document.
QueryResult ConvexDriver::processConvexDocuments(const std::vector<const Value::Object *> &documents, qint64 totalCount,
                                                 const std::optional<nlohmann::json> &schema)
{
    const nlohmann::json *fields = nullptr;
    if (schema) {
        const auto documentType = schema->find("documentType");
        if (documentType != schema->end() && documentType->is_object()) {
            const auto value = documentType->find("value");
            if (value != documentType->end() && value->is_object())
                fields = &*value;
        }
    }
    if (!fields) {
        // The page's own count would tell the pager that the table ends with this page.
        QueryResult result = convertObjectsToQueryResult(documents);
        result.totalCount = totalCount;
        return result;
    }

    // Everything that depends only on the column is worked out once here, including the UTF-8 key
    // for the member lookup, rather than again for each cell.
    struct Column {
        QString name;
        std::string key;
        QString dataType;
        QString format;
        convexDisplay::Type type;
        bool dateLike;
    };
    std::vector<Column> columns;
    columns.reserve(fields->size() + 2);
    const auto add = [&](QString name, QString dataType, QString format) {
        // Has to come before dataType is moved into the column.
        const auto type = convexDisplay::typeOf(dataType);
        const bool dateLike = convexDisplay::dateLike(name);
        columns.push_back({name, name.toStdString(), std::move(dataType), std::move(format), type, dateLike});
    };
    add(QStringLiteral("_id"), QStringLiteral("string"), QStringLiteral("id"));
    // nlohmann keeps object members sorted by their UTF-8 bytes: character-code order.
    for (const auto &[name, specification] : fields->items()) {
        QString type = QStringLiteral("string");
        // A field whose specification cannot be read keeps the type "string", so that one odd
        // field does not cost the whole page.
        try {
            type = ConvexFieldType(specification).displayTypeName();
        } catch (const std::exception &) {
        }
        add(QString::fromStdString(name), type, type);
    }
    add(QStringLiteral("_creationTime"), QStringLiteral("float64"), QStringLiteral("timestamp"));

    QueryResult result;
    QList<QString> names;
    names.reserve(qsizetype(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        result.columns.append(QueryColumnInfo{.name = columns[i].name, .dataType = columns[i].dataType,
                                              .format = columns[i].format, .index = qint64(i)});
        names.append(columns[i].name);
    }
    // All rows share this one list of names. Cells are set by position, so position i must mean
    // the same column in the list, in the columns and in both rows.
    const auto keys = std::make_shared<const QueryRowKeys>(names);
    result.rows.reserve(qsizetype(documents.size()));
    result.rawRows.reserve(qsizetype(documents.size()));
    for (const Value::Object *document : documents) {
        QueryRow row(keys);
        RawQueryRow raw(keys);
        row.reserve(qsizetype(columns.size()));
        raw.reserve(qsizetype(columns.size()));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column &column = columns[i];
            // The lookup goes from column to document, so a member that the schema does not name
            // is not shown.
            const auto found = document->find(column.key);
            const Value *member = found == document->end() ? nullptr : &found->second;
            // A missing member or a Convex null shows as a null cell, as in schema-less results;
            // the raw entry keeps no value.
            auto display = convexDisplay::format(member, column.name, column.type, column.dateLike);
            row.setAt(qsizetype(i), QueryRowInfo{.value = display ? std::move(*display) : DatabaseValue::null(),
                                                 .dataType = column.dataType,
                                                 .format = column.format.isEmpty() ? column.dataType : column.format});
            // The raw row keeps the value before display formatting.
            raw.setAt(qsizetype(i), makeDatabaseValue(member));
        }
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    }
    result.totalCount = totalCount;
    return result;
}

// Expects the inner page object, not its "value" wrapper. It is stricter than readPage, as one
// element that is not an object rejects the whole payload.
QueryResult ConvexDriver::transformConvexResultToQueryResult(const Value &payload, const QString &table,
                                                            const std::optional<QString> &databaseSchema) const
{
    const Value *page = payload["page"];
    std::vector<const Value::Object *> documents;
    if (page && page->arrayValue()) {
        documents.reserve(page->arrayValue()->size());
        for (const Value &document : *page->arrayValue())
            if (const Value::Object *object = document.objectValue())
                documents.push_back(object);
    }
    // A page of three elements with one null yields two documents and throws, while an empty array
    // passes and gives a result without rows.
    if (!page || !page->arrayValue() || documents.size() != page->arrayValue()->size())
        throw DatabaseError::operationFailed(QStringLiteral("Invalid subscription response format"));
    // Follows the same rule as readPage: exact integer, else truncated finite number, else the
    // number of documents.
    qint64 total = qint64(documents.size());
    if (const Value *count = payload["totalCount"]; count && count->kind() == Value::Kind::Number) {
        if (count->isExactInteger())
            total = *count->intValue();
        else if (std::isfinite(*count->numberValue()) && std::fabs(*count->numberValue()) < 9.2e18)
            total = qint64(std::trunc(*count->numberValue()));
    }
    return processConvexDocuments(documents, total, table, databaseSchema);
}

std::optional<double> ConvexDriver::numericSortValue(const std::optional<DatabaseValue> &value)
{
    return ConvexAggregator::detail::toDouble(value);
}

// The rules are tried in a fixed order: missing values, numbers, two dates, two booleans, then
// text. A missing value ranks below a present one, so it comes first in ascending order and last
// in descending.
std::weak_ordering ConvexDriver::compareDatabaseValues(const std::optional<DatabaseValue> &lhs, const std::optional<DatabaseValue> &rhs)
{
    if (!lhs && !rhs)
        return std::weak_ordering::equivalent;
    if (!lhs)
        return std::weak_ordering::less;
    if (!rhs)
        return std::weak_ordering::greater;
    const auto left = numericSortValue(lhs), right = numericSortValue(rhs);
    // Both sides must convert; a number against text that is no number falls through to the text
    // comparison.
    if (left && right) {
        if (*left < *right)
            return std::weak_ordering::less;
        if (*left > *right)
            return std::weak_ordering::greater;
        return std::weak_ordering::equivalent; // equal, or NaN
    }
    if (lhs->kind() == DatabaseValue::Kind::Date && rhs->kind() == DatabaseValue::Kind::Date) {
        const double a = lhs->asDate().secondsSinceReferenceDate, b = rhs->asDate().secondsSinceReferenceDate;
        return a < b ? std::weak_ordering::less : b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }
    // False ranks before true.
    if (lhs->kind() == DatabaseValue::Kind::Bool && rhs->kind() == DatabaseValue::Kind::Bool)
        return lhs->asBool() == rhs->asBool() ? std::weak_ordering::equivalent
                                              : (rhs->asBool() ? std::weak_ordering::less : std::weak_ordering::greater);
    // Pairs of mixed kinds end up here too and are compared by their descriptions.
    const int compared = standardCollator().compare(lhs->description(), rhs->description());
    return compared < 0 ? std::weak_ordering::less : compared > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// Sorts only when both a column and a direction are given, otherwise the rows keep the order they
// came in. Skip and limit apply after the sort.
QueryResult ConvexDriver::applyClientSideWindow(QueryResult result, qint64 skip, qint64 limit, const std::optional<QString> &sortBy,
                                                std::optional<bool> ascending)
{
    // The shorter list sets the bound, so each index is valid in both.
    const qsizetype count = std::min(result.rows.size(), result.rawRows.size());
    // Positions are sorted instead of rows, so one ordering serves both lists and a display row
    // stays paired with its raw row.
    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (sortBy && ascending) {
        // Looked up once per row, since the sort compares each row several times.
        std::vector<std::optional<DatabaseValue>> keys;
        keys.reserve(std::size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            keys.push_back(result.rawRows.at(i).value(*sortBy, std::nullopt));
        const bool up = *ascending;
        // Stable, with descending as its own comparison instead of a reversal, so rows with equal
        // keys keep their original order in both directions.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const auto compared = compareDatabaseValues(keys[std::size_t(a)], keys[std::size_t(b)]);
            return up ? compared < 0 : compared > 0;
        });
    }
    // Clamped to the rows there are. Of 10 rows, skip 8 with limit 5 gives rows 8 and 9, skip 20
    // gives an empty window, and a negative skip starts at 0.
    const qsizetype start = std::min<qint64>(count, std::max<qint64>(skip, 0));
    // A limit under 1 means everything from the start position on.
    const qsizetype end = limit < 1 ? count : std::min<qint64>(count, start + limit);
    QueryResult window;
    window.columns = std::move(result.columns);
    window.rows.reserve(end - start);
    window.rawRows.reserve(end - start);
    for (qsizetype i = start; i < end; ++i) {
        window.rows.append(result.rows.at(order[std::size_t(i)]));
        window.rawRows.append(result.rawRows.at(order[std::size_t(i)]));
    }
    // Reports the size before the cut, so the pager can offer further pages: a window of 5 out of
    // 10 rows still says 10, even if the result reported 0.
    window.totalCount = std::max<qint64>(result.totalCount, count);
    return window;
}

} // namespace vorn
