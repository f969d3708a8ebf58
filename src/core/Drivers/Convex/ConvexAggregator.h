#pragma once

#include "Database/QueryResult.h"
#include "Models/AggregationFunction.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vorn::ConvexAggregator {

using Measure = std::pair<QString, AggregationFunction>;

// Groups the rows by the dimensions' display texts (groups in order of first appearance) and
// measures each group over the raw values (a row's display cell where it has none): dimension
// columns "text", measure columns column + suffix, "float8".
QueryResult aggregate(const QueryResult &result, const QList<QString> &dimensions, const QList<Measure> &measures);

// One aggregate over all rows.
std::optional<double> singleValue(const QueryResult &result, const QString &column, AggregationFunction aggregation);

namespace detail {
// The numeric reading of a cell: integers and doubles, and texts that are whole C-locale
// floating-point literals.
std::optional<double> toDouble(const std::optional<DatabaseValue> &value);
// Over the rows at those positions of the result.
std::optional<double> computeAggregation(const QueryResult &result, const QList<qsizetype> &rows, const QString &column,
                                         AggregationFunction aggregation);
QList<QueryColumnInfo> buildAggregateColumns(const QList<QString> &dimensions, const QList<Measure> &measures);
} // namespace detail

} // namespace vorn::ConvexAggregator
