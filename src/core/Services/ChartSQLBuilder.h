#pragma once

#include "Models/AggregationFunction.h"
#include "Models/ChartFilterCondition.h"
#include "Models/DatabaseType.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vorn {

// One measure of a chart or single-value read: a column and what is made of it.
struct ChartMeasure {
    QString column;
    AggregationFunction aggregation = AggregationFunction::none;

    // The result column the measure is read back by: column + the aggregation's suffix.
    QString alias() const { return column + sqlAliasSuffix(aggregation); }

    friend bool operator==(const ChartMeasure &, const ChartMeasure &) = default;
};

// Writes the statements of the chart and single-value reads for one SQL engine. Names are quoted
// identifiers and values escaped literals of that engine, so no name or value adds SQL of its
// own; a filter value is written bare only when it is wholly a date or time expression of the
// filter model's closed grammar.
class ChartSQLBuilder {
public:
    virtual ~ChartSQLBuilder() = default;

    // The builder of a SQL engine (MongoDB is given standard quoting); none for Convex.
    static std::unique_ptr<ChartSQLBuilder> forEngine(DatabaseType type);

    virtual QString quoteIdentifier(const QString &name) const = 0;
    // A string literal whose value is exactly `text`.
    virtual QString literal(const QString &text) const = 0;
    // The case-insensitive test that the field holds `value` anywhere, `%`, `_` and `\` of the
    // value matching themselves.
    virtual QString containsCondition(const QString &quotedField, const QString &value) const = 0;

    QString tableReference(const QString &table, const std::optional<QString> &schema) const;
    // One filter's condition (callers pass complete filters only).
    QString condition(const ChartFilterCondition &filter) const;
    QString aggregateExpression(const ChartMeasure &measure) const;

    // SELECT * FROM t WHERE ... LIMIT n (the WHERE only with filters).
    QString tableDataStatement(const QString &table, const std::optional<QString> &schema, qint64 limit,
                               const QList<ChartFilterCondition> &filters) const;
    // Dimensions then aliased measures, grouped and ordered by the dimensions when there are any.
    QString aggregatedStatement(const QString &table, const std::optional<QString> &schema, const QList<QString> &dimensions,
                                const QList<ChartMeasure> &measures, qint64 limit,
                                const QList<ChartFilterCondition> &filters) const;
    // One aggregate named "metric_value", without LIMIT.
    QString singleValueStatement(const QString &table, const std::optional<QString> &schema, const ChartMeasure &measure,
                                 const QList<ChartFilterCondition> &filters) const;

protected:
    // " WHERE a AND b", or nothing.
    QString whereClause(const QList<ChartFilterCondition> &filters) const;
    // The value with `!`, `%` and `_` escaped by `!`, for LIKE ... ESCAPE '!'.
    static QString escapedLikePattern(const QString &value);
};

// The complete filters, in order.
QList<ChartFilterCondition> completeFilters(const QList<ChartFilterCondition> &filters);

} // namespace vorn
