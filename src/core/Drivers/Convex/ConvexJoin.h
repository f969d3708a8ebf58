#pragma once

#include "Database/QueryResult.h"
#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn::ConvexJoin {

// {"field": column holding ids, "referencedTable": their table, "includeFields"?: [...]}.
struct Spec {
    QString field;
    QString referencedTable;
    std::optional<QStringList> includeFields;
};

// Throws DatabaseError operationFailed without a string "field" and "referencedTable".
Spec parseSpec(const nlohmann::json &join);

// The distinct ids of the join field's raw cells, in order of first appearance.
QStringList ids(const QueryResult &result, const QString &field);

// The "_system/frontend/listById" arguments for those ids.
DeployLink::ConvexArguments lookupArguments(const QStringList &ids, const QString &referencedTable,
                                            const std::optional<QString> &componentId);

// Appends the referenced documents' fields as "<table>.<field>" columns; the i-th element of
// the reply answers the i-th id. A reply of another shape leaves the result as it was.
QueryResult merge(QueryResult result, const Spec &spec, const QStringList &ids, const DeployLink::ConvexValue &reply);

} // namespace vorn::ConvexJoin
