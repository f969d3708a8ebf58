/*
 * Turns decoded Convex values into tabular results, each row held twice: as display cells and as
 * raw cells under the same keys. The entry for arbitrary values picks the layout, using one column
 * per field when everything is an object and a single "value" column otherwise. Field columns are
 * settled over all objects before the first row is built, so every row has the same width. The
 * input is only borrowed through pointers and must outlive the call.
 */
#include "Drivers/Convex/ConvexResultHelpers.h"

#include "Drivers/Convex/ConvexDisplay.h"
#include "Drivers/Convex/ConvexQueryText.h"
#include "Drivers/Convex/ConvexValueTypes.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorn {

namespace {
using Source = DeployLink::ConvexValue;

// Gives one row per value, nulls included, so the row count equals the input's length.
QueryResult valueColumnResult(const std::vector<const Source *> &values)
{
    QueryResult result;
    result.columns = {QueryColumnInfo{.name = QStringLiteral("value"), .dataType = QStringLiteral("text"), .format = std::nullopt, .index = 0}};
    // All rows share this one key list, and cells are set by position, so its order must match the
    // columns.
    const auto keys = std::make_shared<const QueryRowKeys>(QList<QString>{QStringLiteral("value")});
    result.rows.reserve(qsizetype(values.size()));
    result.rawRows.reserve(qsizetype(values.size()));
    for (const Source *value : values) {
        QueryRow row(keys);
        row.setAt(0, ConvexValue::createQueryRowInfo(value));
        RawQueryRow raw(keys);
        raw.setAt(0, makeDatabaseValue(value));
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    }
    result.totalCount = qint64(values.size());
    return result;
}

} // namespace

QueryResult convertObjectsToQueryResult(const std::vector<const Source::Object *> &objects)
{
    QueryResult result;
    if (objects.empty())
        return result;

    // Each row's keys in code-point order (the maps' own order), new ones appended.
    std::vector<std::string_view> collected;
    // The views point into the objects' own keys, which avoids copies and holds because the
    // objects are not changed here.
    std::unordered_set<std::string_view> seen;
    bool hasId = false, hasCreationTime = false;
    for (const Source::Object *object : objects) {
        for (const auto &[key, member] : *object) {
            if (!seen.insert(key).second)
                continue;
            if (key == "_id")
                hasId = true;
            else if (key == "_creationTime")
                hasCreationTime = true;
            else
                collected.push_back(key);
        }
    }
    // Objects with keys {_id, b} and {_creationTime, _id, a} give _id, _creationTime, b, a. The
    // names are copied into strings, which the lookups below use.
    std::vector<std::string> columnKeys;
    columnKeys.reserve(collected.size() + 2);
    if (hasId)
        columnKeys.emplace_back("_id");
    if (hasCreationTime)
        columnKeys.emplace_back("_creationTime");
    for (const std::string_view key : collected)
        columnKeys.emplace_back(key);

    QList<QString> names;
    names.reserve(qsizetype(columnKeys.size()));
    std::vector<bool> dateLike;
    dateLike.reserve(columnKeys.size());
    for (std::size_t i = 0; i < columnKeys.size(); ++i) {
        names.append(QString::fromStdString(columnKeys[i]));
        dateLike.push_back(convexDisplay::dateLike(names.back()));
        // The column's type comes from the first object that has the key, even if its value there
        // is null. Since each name was collected from some object, a sample is always found.
        const Source *sample = nullptr;
        for (const Source::Object *object : objects) {
            if (const auto found = object->find(columnKeys[i]); found != object->end()) {
                sample = &found->second;
                break;
            }
        }
        result.columns.append(ConvexValue::createQueryColumnInfo(names.back(), sample, qint64(i)));
    }

    const auto keys = std::make_shared<const QueryRowKeys>(names);
    result.rows.reserve(qsizetype(objects.size()));
    result.rawRows.reserve(qsizetype(objects.size()));
    for (const Source::Object *object : objects) {
        QueryRow row(keys);
        RawQueryRow raw(keys);
        for (std::size_t i = 0; i < columnKeys.size(); ++i) {
            // An object without this key passes a null pointer on, which the calls below receive
            // in place of a value.
            const auto found = object->find(columnKeys[i]);
            const Source *member = found == object->end() ? nullptr : &found->second;
            // Inferred per cell, so a field holding different types in different documents can
            // have cells whose type differs from the column's.
            const auto kind = ConvexValue::inferKind(member, names[qsizetype(i)]);
            auto display = convexDisplay::format(member, names[qsizetype(i)], convexDisplay::typeOf(kind), dateLike[i]);
            // The display cell is always filled, with a database null when formatting yields
            // nothing; the raw cell is left without a value instead.
            row.setAt(qsizetype(i), QueryRowInfo{.value = display ? std::move(*display) : DatabaseValue::null(),
                                                 .dataType = ConvexValue::typeName(kind)});
            raw.setAt(qsizetype(i), makeDatabaseValue(member));
        }
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
    }
    // Counts the objects passed in, not the table they may come from.
    result.totalCount = qint64(objects.size());
    return result;
}

std::optional<DatabaseValue> makeDatabaseValue(const Source *value)
{
    // A missing field and an explicit null cannot be told apart in the raw cell.
    if (!value || value->isNull())
        return std::nullopt;
    return toDatabaseValue(*value);
}

QueryResult convertArbitraryToQueryResult(const Source *value)
{
    if (!value)
        return {};
    if (const Source::Array *elements = value->arrayValue()) {
        std::vector<const Source::Object *> objects;
        objects.reserve(elements->size());
        for (const Source &element : *elements) {
            const Source::Object *object = element.objectValue();
            // One element that is no object settles the layout, so the scan stops and leaves the
            // list short.
            if (!object)
                break;
            objects.push_back(object);
        }
        // [{"a":1}, 3] collects one object out of two, so both elements go under "value". An empty
        // array matches at 0 and gives a result with no columns.
        if (objects.size() == elements->size())
            return convertObjectsToQueryResult(objects);
        std::vector<const Source *> values;
        values.reserve(elements->size());
        for (const Source &element : *elements)
            values.push_back(&element);
        return valueColumnResult(values);
    }
    if (const Source::Object *object = value->objectValue())
        return convertObjectsToQueryResult({object});
    // Reached by scalars and by Convex null, which still gets a row of its own, unlike a null
    // pointer.
    return valueColumnResult({value});
}

DatabaseError convexOperationFailed(const DeployLink::ClientError &error)
{
    return DatabaseError::operationFailed(extractConvexErrorMessage(error));
}

} // namespace vorn
