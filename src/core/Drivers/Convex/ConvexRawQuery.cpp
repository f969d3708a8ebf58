/*
 * Runs the text of a query tab against Convex and returns one result. An object with a "table" key
 * becomes paged table reads, then an optional join and aggregation; any other text is sent as
 * JavaScript source and its reply is turned into rows. The free functions decide and convert,
 * while the driver's coroutines do the reads and calls. The read-only entry checks the text first
 * and then takes the same path as the ordinary one.
 */
#include "Drivers/Convex/ConvexRawQuery.h"

#include "Database/DatabaseError.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "DeployLink/ConvexValue.h"
#include "Drivers/Convex/ConvexDriver.h"
#include "Utilities/JSONMembers.h"
#include "Drivers/Convex/ConvexResultHelpers.h"

#include <QRegularExpression>

#include <algorithm>

namespace vorn::ConvexRawQuery {

namespace {
// An empty list means no aggregation, so a missing or malformed "measures" leaves the query
// returning plain rows.
QList<ConvexAggregator::Measure> measuresOf(const nlohmann::json &aggregate)
{
    const auto found = aggregate.find("measures");
    if (found == aggregate.end() || !found->is_array())
        return {};
    // One measure of another shape voids the whole list.
    for (const auto &element : *found) {
        if (!element.is_object())
            return {};
        // Checks every member, not just the two used, which also lets the second loop call
        // get<std::string>() without a type error.
        for (const auto &member : element)
            if (!member.is_string())
                return {};
    }
    QList<ConvexAggregator::Measure> measures;
    for (const auto &element : *found) {
        const auto column = element.find("column");
        const auto function = element.find("function");
        // Unlike a wrong shape, an entry lacking either key, or naming an unknown function, is
        // dropped alone and the others still count.
        if (column == element.end() || function == element.end())
            continue;
        const auto aggregation = aggregationFunctionFromRawValue(QString::fromStdString(function->get<std::string>()));
        if (aggregation)
            measures.push_back({QString::fromStdString(column->get<std::string>()), *aggregation});
    }
    return measures;
}

// Looks past JSON whitespace only, and tells nothing about whether the rest parses.
bool startsAsContainer(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}
} // namespace

std::optional<QString> normalizedComponent(const std::optional<QString> &schema)
{
    if (!schema || *schema == QLatin1String("app"))
        return std::nullopt;
    return schema;
}

std::optional<nlohmann::json> specificationObject(const QString &trimmed)
{
    const QByteArray bytes = trimmed.toUtf8();
    // With exceptions off, bad JSON yields a discarded value, which is no object and so falls out
    // at the next test.
    auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("table"))
        return std::nullopt;
    return parsed;
}

JSONQuery parseJSONQuery(const nlohmann::json &specification, const std::optional<QString> &schema)
{
    const auto table = jsonString(specification, "table");
    if (!table)
        throw DatabaseError::operationFailed(QStringLiteral("Convex JSON query requires a 'table' field."));
    JSONQuery query;
    query.table = *table;
    query.component = normalizedComponent(schema);
    if (const auto join = specification.find("join"); join != specification.end() && join->is_object())
        query.join = *join;
    // Runs for any "aggregate" object, even one without usable measures; such a query reads a
    // single page of 500 and is not aggregated.
    if (const auto aggregate = specification.find("aggregate"); aggregate != specification.end() && aggregate->is_object()) {
        query.pageLimit = 500;
        query.dimensions = jsonStringList(*aggregate, "groupBy").value_or(QStringList());
        query.measures = measuresOf(*aggregate);
    }
    // Works on a copy because the caller's object is const. "table" stays in the filter text along
    // with the filter keys.
    nlohmann::json filter = specification;
    filter.erase("join");
    filter.erase("aggregate");
    // Keys come out sorted (the object is an ordered map); "/" is never escaped.
    query.filterText = QString::fromStdString(filter.dump());
    return query;
}

QString javaScriptSource(const QString &trimmed)
{
    // Importing the name `query` twice in one module is a syntax error, so text that already names
    // the wrappers goes out unchanged.
    if (trimmed.contains(QLatin1String("_system/repl/wrappers")))
        return trimmed;
    return QStringLiteral("import { query } from \"convex:/_system/repl/wrappers.js\";\n") + trimmed;
}

bool importsModules(const QString &trimmed)
{
    // Also in comments and strings: a dynamic import can build its path from pieces.
    static const QRegularExpression import(QStringLiteral("\\bimport\\b"));
    // The word boundaries let "important" and "imports" pass while "import(" and "import {" match.
    return trimmed.contains(QLatin1String("_system/repl/wrappers")) || import.match(trimmed).hasMatch();
}

QueryResult javaScriptReplyResult(const std::string &reply)
{
    // Scalars skip the parser: the reply 42 becomes the text "42", and a quoted string keeps its
    // quotes.
    if (startsAsContainer(reply)) {
        try {
            const auto value = DeployLink::ConvexValue::fromJSON(reply);
            return convertArbitraryToQueryResult(&value);
        } catch (const std::exception &) {
            // Not a JSON document: shown as its text below.
        }
    }
    const auto text = DeployLink::ConvexValue::ofString(reply);
    return convertArbitraryToQueryResult(&text);
}

bool appendPage(QueryResult &result, QueryResult page)
{
    // Tells the caller's paging loop to stop, as happens when the table's size is an exact
    // multiple of the page size.
    if (page.rows.isEmpty())
        return false;
    // A cursor chain that starts over would count the table twice.
    const auto firstId = [](const QueryResult &r) { return r.rawValue(0, QStringLiteral("_id")); };
    // Compares raw ids of the two first rows. When the page's first row has no "_id", the test is
    // passed over and the page is appended.
    if (firstId(page) && firstId(page) == firstId(result))
        return false;
    for (const auto &column : std::as_const(page.columns)) {
        // Columns are matched by name and new ones go to the end, so existing indexes hold: with
        // three columns present, the next gets index 3. Earlier rows are left without that key.
        if (!result.column(column.name))
            result.columns.push_back({.name = column.name, .dataType = column.dataType, .format = column.format, .index = result.columns.size()});
    }
    const qsizetype count = page.rows.size();
    result.rows.reserve(result.rows.size() + count);
    result.rawRows.reserve(result.rawRows.size() + count);
    for (qsizetype i = 0; i < count; ++i) {
        result.rows.append(page.rows.at(i));
        // rows and rawRows must stay parallel, so a page with fewer raw rows is padded with empty
        // ones.
        result.rawRows.append(i < page.rawRows.size() ? page.rawRows.at(i) : RawQueryRow());
    }
    // Keeps a larger total already reported, but never lets it fall below the rows held.
    result.totalCount = std::max(result.totalCount, qint64(result.rows.size()));
    return true;
}

} // namespace vorn::ConvexRawQuery

// ---- The driver's entry ----

namespace vorn {

QCoro::Task<QList<QueryResult>> ConvexDriver::executeRawQuery(QString query, std::optional<QString> databaseSchema)
{
    // Runs inside the actor, including the look at deployments_.
    co_return co_await actor_.run([this, query, databaseSchema]() mutable -> QCoro::Task<QList<QueryResult>> {
        // The query tab names the deployment it runs on, whose tables are the root component's.
        if (databaseSchema && std::any_of(deployments_.begin(), deployments_.end(), [&](const auto &deployment) {
                // A component that shares a deployment's name therefore cannot be addressed here;
                // the deployment reading wins.
                return deployment->name() == *databaseSchema;
            }))
            databaseSchema.reset();
        const QString trimmed = query.trimmed();
        // The JSON path gets the schema as it is, because parseJSONQuery normalizes it; the
        // JavaScript path needs that done here.
        if (auto specification = ConvexRawQuery::specificationObject(trimmed))
            co_return co_await executeJSONQuery(std::move(*specification), databaseSchema);
        co_return co_await executeJSQuery(trimmed, ConvexRawQuery::normalizedComponent(databaseSchema));
    });
}

QCoro::Task<QList<QueryResult>> ConvexDriver::executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema, QueryOrigin)
{
    const QString trimmed = query.trimmed();
    // Uses the same test as executeRawQuery, so both agree on what is JSON. A specification is
    // exempt because it is never run as source: {"table":"import"} is a plain table read.
    if (!ConvexRawQuery::specificationObject(trimmed) && ConvexRawQuery::importsModules(trimmed))
        throw DatabaseError::operationFailed(ConvexRawQuery::readOnlyRefused, std::nullopt, std::nullopt, std::nullopt,
                                             query);
    co_return co_await executeRawQuery(std::move(query), std::move(databaseSchema));
}

QCoro::Task<QList<QueryResult>> ConvexDriver::executeJSONQuery(nlohmann::json specification, std::optional<QString> databaseSchema)
{
    const ConvexRawQuery::JSONQuery query = ConvexRawQuery::parseJSONQuery(specification, databaseSchema);
    QueryResult result = co_await readTablePage(query.table, query.component, query.filterText, 0, query.pageLimit, std::nullopt);
    // An aggregate covers the whole table, not its first page: the pages that follow are read
    // until a short one ends the table.
    const bool aggregates = !query.measures.isEmpty();
    // The loop goes on only while every page so far was full. With 620 documents, 500 rows equal
    // skip 500 and a second page brings 120; then 620 differs from 1000 and reading ends. With
    // exactly 1000, a third, empty page ends it through appendPage. A query without measures never
    // enters.
    for (qint64 skip = query.pageLimit; aggregates && result.rows.size() == skip; skip += query.pageLimit) {
        QueryResult next = co_await readTablePage(query.table, query.component, query.filterText, skip, query.pageLimit, std::nullopt);
        if (!ConvexRawQuery::appendPage(result, std::move(next)))
            break;
    }
    // The join comes after the last page and before aggregation, so it covers all rows read and
    // its output is what gets grouped and measured.
    if (query.join)
        result = co_await applyConvexJoin(std::move(result), *query.join, query.component);
    if (aggregates)
        result = ConvexAggregator::aggregate(result, query.dimensions, query.measures);
    co_return QList<QueryResult>{std::move(result)};
}

QCoro::Task<QList<QueryResult>> ConvexDriver::executeJSQuery(QString text, std::optional<QString> component)
{
    if (!isConnected_ || !deployLinkClient_)
        throw DatabaseError::connectionFailed(QStringLiteral("Not connected to Convex"));
    // Copied before the first suspension, so the call below uses the client that was checked even
    // if the member changes meanwhile.
    const auto client = deployLinkClient_;
    const std::optional<QString> componentId = co_await resolveComponentId(component);
    std::string reply;
    // Covers the function call alone: a bridge error from resolving the component is not converted
    // here.
    try {
        reply = co_await client->runTestFunction(ConvexRawQuery::javaScriptSource(text), QStringLiteral("{}"), componentId);
    } catch (const DeployLink::ClientError &error) {
        throw convexOperationFailed(error);
    }
    co_return QList<QueryResult>{ConvexRawQuery::javaScriptReplyResult(reply)};
}

} // namespace vorn
