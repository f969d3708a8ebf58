/*
 * Joins documents of a referenced table onto a query result. The distinct ids found in one field
 * of the rows are sent in a single lookup, and the reply is matched to them by position, so the
 * same id list must serve both the request and the merge. The merge then adds one column for each
 * joined field, named after the table and the field. Rows keep their number and order, and a row
 * without a match gets nulls.
 */
#include "Drivers/Convex/ConvexJoin.h"

#include "Database/DatabaseError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexDriver.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "Drivers/Convex/ConvexValueTypes.h"
#include "Utilities/JSONMembers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vorn::ConvexJoin {

namespace {
// The fields of one document, less the system fields, in code-point order.
QStringList documentFields(const DeployLink::ConvexValue &document)
{
    QStringList fields;
    for (const auto &[key, value] : *document.objectValue()) {
        if (key != "_id" && key != "_creationTime")
            fields << QString::fromStdString(key);
    }
    // The object's keys are UTF-8 in byte order, which is code-point order already.
    return fields;
}
} // namespace

Spec parseSpec(const nlohmann::json &join)
{
    auto field = jsonString(join, "field");
    auto referencedTable = jsonString(join, "referencedTable");
    if (!field || !referencedTable)
        throw DatabaseError::operationFailed(
            QStringLiteral("Convex join requires 'field' and 'referencedTable' in the join spec."));
    return {*field, *referencedTable, jsonStringList(join, "includeFields")};
}

// Gives each id once, in order of first appearance, and skips cells that are absent, empty or not
// strings. Cells "a", none, "b", "a" give ["a", "b"].
QStringList ids(const QueryResult &result, const QString &field)
{
    QStringList list;
    QSet<QString> seen;
    for (const auto &raw : result.rawRows) {
        const auto cell = raw.cell(field);
        if (!cell || !*cell)
            continue;
        const auto id = (*cell)->stringValue();
        if (id && !seen.contains(*id)) {
            seen.insert(*id);
            list << *id;
        }
    }
    return list;
}

// Builds one {id, tableName} entry for each id, in the given order, which merge() relies on. The
// componentId argument is left out entirely when there is none.
DeployLink::ConvexArguments lookupArguments(const QStringList &ids, const QString &referencedTable,
                                            const std::optional<QString> &componentId)
{
    DeployLink::ConvexEncodable::List list;
    list.reserve(ids.size());
    for (const auto &id : ids)
        list.emplace_back(DeployLink::ConvexEncodable::Map{{QStringLiteral("id"), id}, {QStringLiteral("tableName"), referencedTable}});
    DeployLink::ConvexArguments arguments{{QStringLiteral("ids"), std::move(list)}};
    if (componentId)
        arguments.emplace(QStringLiteral("componentId"), *componentId);
    return arguments;
}

QueryResult merge(QueryResult result, const Spec &spec, const QStringList &ids, const DeployLink::ConvexValue &reply)
{
    // The list may come bare or inside an object's "value" member. If neither form holds an array,
    // the result goes back unchanged.
    const DeployLink::ConvexValue *unwrapped = &reply;
    if (const auto *value = reply["value"]; value && reply.objectValue())
        unwrapped = value;
    const auto *elements = unwrapped->arrayValue();
    if (!elements)
        return result;

    // The pointers refer into the reply, so they are valid only as long as it is.
    QHash<QString, const DeployLink::ConvexValue *> documents;
    // Element i answers ids[i]; the smaller size bounds the loop when the reply is shorter or
    // longer. Elements that are not objects are left out and count as no match.
    const qsizetype answered = std::min<qsizetype>(ids.size(), qsizetype(elements->size()));
    for (qsizetype i = 0; i < answered; ++i) {
        const auto &element = (*elements)[std::size_t(i)];
        if (element.objectValue())
            documents.insert(ids[i], &element);
    }

    QStringList fields;
    // Requested fields become columns even when no document was found, so the table keeps its
    // shape. Without such a list, one fetched document supplies the field names, and with no
    // document there is nothing to add.
    if (spec.includeFields) {
        fields = *spec.includeFields;
    } else if (documents.isEmpty()) {
        return result;
    } else {
        fields = documentFields(*documents.cbegin().value());
    }

    // Taken before any column is added, so the new indexes continue the old ones: with 3 columns,
    // "users.name" and "users.email" get 3 and 4.
    const qsizetype existing = result.columns.size();
    QStringList names;
    names.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        names << spec.referencedTable + u'.' + fields[i];
        result.columns.push_back({.name = names.back(), .dataType = QStringLiteral("text"), .format = std::nullopt, .index = existing + i});
    }

    // Converted once here rather than for each cell; the lookups below view these strings.
    std::vector<std::string> keys;
    keys.reserve(fields.size());
    for (const auto &field : std::as_const(fields))
        keys.push_back(field.toStdString());
    const QString text = QStringLiteral("text");
    const qsizetype rowCount = result.rows.size();
    for (qsizetype r = 0; r < rowCount; ++r) {
        // Raw rows are paired with display rows by index, so a missing one is appended before it
        // is used.
        if (result.rawRows.size() <= r)
            result.rawRows.append(RawQueryRow());
        RawQueryRow &raw = result.rawRows[r];
        QueryRow &row = result.rows[r];
        const DeployLink::ConvexValue *document = nullptr;
        if (const auto cell = raw.cell(spec.field); cell && *cell)
            if (const auto id = (*cell)->stringValue())
                document = documents.value(*id);
        // Both forms of the row get every joined column, with a null display value where the
        // document or its field is missing.
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const DeployLink::ConvexValue *value = document ? (*document)[std::string_view(keys[f])] : nullptr;
            const auto display = value ? ConvexValue::formatValueForDisplay(value, fields[f], text) : std::nullopt;
            row.insert(names[f], QueryRowInfo{.value = display.value_or(DatabaseValue::null()), .dataType = text});
            raw.insert(names[f], makeDatabaseValue(value));
        }
    }
    return result;
}

} // namespace vorn::ConvexJoin

namespace vorn {

QCoro::Task<QueryResult> ConvexDriver::applyConvexJoin(QueryResult result, nlohmann::json joinSpec, std::optional<QString> component)
{
    // Parsed first, so a bad join spec throws before any connection check or request.
    const ConvexJoin::Spec spec = ConvexJoin::parseSpec(joinSpec);
    if (!deployLinkClient_)
        throw DatabaseError::connectionFailed(QStringLiteral("Not connected to Convex"));
    // This copy keeps the client alive across the awaits below, during which the driver may
    // replace or drop its own.
    const auto client = deployLinkClient_;
    const QStringList ids = ConvexJoin::ids(result, spec.field);
    // With no ids to look up, the result returns as it is and no request is sent.
    if (ids.isEmpty())
        co_return result;
    const std::optional<QString> componentId = co_await resolveComponentId(component);
    // One lookup for the whole page.
    const auto reply = co_await client->query<DeployLink::ConvexValue>(
        QStringLiteral("_system/frontend/listById"), ConvexJoin::lookupArguments(ids, spec.referencedTable, componentId));
    co_return ConvexJoin::merge(std::move(result), spec, ids, reply);
}

} // namespace vorn
