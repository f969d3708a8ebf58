#pragma once

#include "Database/FilterCondition.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// The "filters" object of "_system/frontend/paginatedTableDocuments": {"clauses": [...]} of the
// conditions that say something; none when no condition does. Conjunctions are not carried.
std::optional<nlohmann::json> generateFilterPayload(const QList<FilterCondition> &conditions);
// A typed-in value as a JSON boolean, integer, finite number or (trimmed) string.
nlohmann::json toJSONPrimitive(const QString &text);
QString mapToConvexOperator(FilterOperator filterOperator);

} // namespace vorn
