#pragma once

#include "Database/QueryResult.h"
#include "Drivers/Convex/ConvexAggregator.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vorn::ConvexRawQuery {

// A JSON query specification: {"table": ..., "join"?: {...}, "aggregate"?: {...}, filter keys...}.
struct JSONQuery {
    QString table;
    // None for the root component.
    std::optional<QString> component;
    // The specification less "join" and "aggregate", keys sorted: the paginated read's filter.
    QString filterText;
    std::optional<nlohmann::json> join;
    QList<QString> dimensions;
    QList<ConvexAggregator::Measure> measures;
    // Documents a page holds: 500 when "aggregate" is an object.
    qint64 pageLimit = 100;
};

// The component a query addresses: none for an absent name and for "app".
std::optional<QString> normalizedComponent(const std::optional<QString> &schema);

// The parsed text when it is a JSON object with a "table" key (of any type); none otherwise,
// which makes the text a JavaScript query.
std::optional<nlohmann::json> specificationObject(const QString &trimmed);

// Reads a specification object. Throws DatabaseError operationFailed when "table" is no string.
JSONQuery parseJSONQuery(const nlohmann::json &specification, const std::optional<QString> &schema);

// Appends a further page's rows (and columns it adds); false, with nothing appended, for an
// empty page or one that starts where the first did.
bool appendPage(QueryResult &result, QueryResult page);

// The source sent for a JavaScript query: the query wrapper's import in front, unless the text
// already names the wrappers.
QString javaScriptSource(const QString &trimmed);

// Whether a JavaScript query imports anything itself (the wrappers, or any module), which a
// read-only run refuses: only the query wrapper the driver puts in front may be used.
bool importsModules(const QString &trimmed);
static inline const QString readOnlyRefused =
    QStringLiteral("Only query functions can run here: the text may not import modules");

// A test-function reply as a result: an object or array as rows, anything else (a number, a
// string, null) as its reply text in one "value" cell.
QueryResult javaScriptReplyResult(const std::string &reply);

} // namespace vorn::ConvexRawQuery
