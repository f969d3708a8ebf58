/*
 * Turns chart and single-value reads into SQL text for one engine. ChartSQLBuilder composes the
 * statements, and three subclasses supply only what differs: identifier quoting, string literals
 * and the contains test. A caller takes a builder from forEngine, drops unfinished filters with
 * completeFilters, then asks for a statement, which is joined from a select list, tableReference
 * and whereClause. The builders hold no state, so their methods may be called in any order.
 */
#include "Services/ChartSQLBuilder.h"

#include "Utilities/SQLIdentifier.h"

namespace vorn {

namespace {

QString joined(const QStringList &parts, const QString &separator) { return parts.join(separator); }

// PostgreSQL and Supabase. Literals are escape strings with backslashes doubled, so they mean
// the same whatever standard_conforming_strings says.
class PostgreSQLChartSQLBuilder final : public ChartSQLBuilder {
public:
    QString quoteIdentifier(const QString &name) const override { return doubleQuotedIdentifier(name); }
    // An E'' string reads backslashes as escapes, so they are doubled, and a doubled quote cannot
    // end the literal: a\b'c becomes E'a\\b''c'.
    QString literal(const QString &text) const override
    {
        QString escaped = text;
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'\'', QStringLiteral("''"));
        return QStringLiteral("E'") + escaped + u'\'';
    }
    // The value is escaped for LIKE first and quoted as a literal second. For 50% the result is
    // ILIKE E'%50!%%' ESCAPE '!': the outer percent signs match any text, the escaped one only
    // itself.
    QString containsCondition(const QString &quotedField, const QString &value) const override
    {
        return quotedField + QStringLiteral(" ILIKE ") + literal(u'%' + escapedLikePattern(value) + u'%') +
               QStringLiteral(" ESCAPE '!'");
    }
};

// MySQL and MariaDB: backquoted names; backslash escapes in literals (on by default).
class MySQLChartSQLBuilder final : public ChartSQLBuilder {
public:
    QString quoteIdentifier(const QString &name) const override { return backquotedIdentifier(name); }
    // A backslash left single would act as an escape, and one at the end of the text would swallow
    // the closing quote.
    QString literal(const QString &text) const override
    {
        QString escaped = text;
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'\'', QStringLiteral("''"));
        return u'\'' + escaped + u'\'';
    }
    // ESCAPE '!' takes LIKE's default backslash escape away, so a backslash matches itself.
    QString containsCondition(const QString &quotedField, const QString &value) const override
    {
        return QStringLiteral("LOWER(") + quotedField + QStringLiteral(") LIKE LOWER(") +
               literal(u'%' + escapedLikePattern(value) + u'%') + QStringLiteral(") ESCAPE '!'");
    }
};

// SQLite, and the standard quoting given to MongoDB.
class StandardChartSQLBuilder final : public ChartSQLBuilder {
public:
    QString quoteIdentifier(const QString &name) const override { return doubleQuotedIdentifier(name); }
    // Only quotes are doubled (it's becomes 'it''s'); a backslash is an ordinary character in a
    // standard string, so doubling it would change the value.
    QString literal(const QString &text) const override
    {
        QString escaped = text;
        escaped.replace(u'\'', QStringLiteral("''"));
        return u'\'' + escaped + u'\'';
    }
    // The engine lowers both sides, so the same case rules apply to field and pattern. Lowering
    // leaves !, % and _ as they are, so the escapes survive it.
    QString containsCondition(const QString &quotedField, const QString &value) const override
    {
        return QStringLiteral("LOWER(") + quotedField + QStringLiteral(") LIKE LOWER(") +
               literal(u'%' + escapedLikePattern(value) + u'%') + QStringLiteral(") ESCAPE '!'");
    }
};

} // namespace

// Callers must test for null before using the builder. The switch has no default, so an engine
// without a case of its own also ends at the null return.
std::unique_ptr<ChartSQLBuilder> ChartSQLBuilder::forEngine(DatabaseType type)
{
    switch (type) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
        return std::make_unique<PostgreSQLChartSQLBuilder>();
    case DatabaseType::mysql:
        return std::make_unique<MySQLChartSQLBuilder>();
    case DatabaseType::sqlite:
    case DatabaseType::mongodb:
        return std::make_unique<StandardChartSQLBuilder>();
    case DatabaseType::convex:
        break;
    }
    return nullptr;
}

// The escape character itself needs escaping, or a ! in the value would take the next character
// with it: a_b!50% becomes a!_b!!50!%. Backslashes pass through and are left to literal().
QString ChartSQLBuilder::escapedLikePattern(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return escaped;
}

QString ChartSQLBuilder::tableReference(const QString &table, const std::optional<QString> &schema) const
{
    // The two names are quoted separately, because a dot inside the quotes would belong to a
    // single name.
    if (schema)
        return quoteIdentifier(*schema) + u'.' + quoteIdentifier(table);
    return quoteIdentifier(table);
}

QString ChartSQLBuilder::condition(const ChartFilterCondition &filter) const
{
    const QString field = quoteIdentifier(filter.field);
    // Operators that take no value finish here, so any text left in filter.value is ignored.
    if (!needsValue(filter.filterOperator))
        return field + u' ' + sqlOperator(filter.filterOperator);
    // Tested before the date check, so a date expression typed into a contains filter is searched
    // for as plain text.
    if (filter.filterOperator == ChartFilterOperator::like)
        return containsCondition(field, filter.value);
    // Whatever is not a date or time expression becomes a string literal, numbers included: 5 is
    // written E'5' on PostgreSQL. An expression stays bare because the engine has to evaluate it.
    const QString value = ChartFilterCondition::isDateOrTimeExpression(filter.value) ? filter.value.trimmed()
                                                                                     : literal(filter.value);
    return field + u' ' + sqlOperator(filter.filterOperator) + u' ' + value;
}

QString ChartSQLBuilder::aggregateExpression(const ChartMeasure &measure) const
{
    const QString column = quoteIdentifier(measure.column);
    switch (measure.aggregation) {
    case AggregationFunction::sum:
        return QStringLiteral("SUM(") + column + u')';
    case AggregationFunction::average:
        return QStringLiteral("AVG(") + column + u')';
    case AggregationFunction::count:
        // Quoted, the star would name a column called *. COUNT(*) counts rows, while COUNT of a
        // column skips its nulls.
        if (measure.column == u"*")
            return QStringLiteral("COUNT(*)");
        return QStringLiteral("COUNT(") + column + u')';
    case AggregationFunction::countDistinct:
        return QStringLiteral("COUNT(DISTINCT ") + column + u')';
    case AggregationFunction::min:
        return QStringLiteral("MIN(") + column + u')';
    case AggregationFunction::max:
        return QStringLiteral("MAX(") + column + u')';
    case AggregationFunction::none:
        break;
    }
    return column;
}

// The leading space lets callers append the result directly to the table reference, and no filters
// give an empty string.
QString ChartSQLBuilder::whereClause(const QList<ChartFilterCondition> &filters) const
{
    if (filters.isEmpty())
        return {};
    QStringList conditions;
    for (const ChartFilterCondition &filter : filters)
        conditions.append(condition(filter));
    return QStringLiteral(" WHERE ") + joined(conditions, QStringLiteral(" AND "));
}

QString ChartSQLBuilder::tableDataStatement(const QString &table, const std::optional<QString> &schema, qint64 limit,
                                            const QList<ChartFilterCondition> &filters) const
{
    return QStringLiteral("SELECT * FROM ") + tableReference(table, schema) + whereClause(filters) +
           QStringLiteral(" LIMIT ") + QString::number(limit);
}

// The select list is built from dimensions and measures alone, so at least one of the two must
// have an entry.
QString ChartSQLBuilder::aggregatedStatement(const QString &table, const std::optional<QString> &schema,
                                             const QList<QString> &dimensions, const QList<ChartMeasure> &measures,
                                             qint64 limit, const QList<ChartFilterCondition> &filters) const
{
    QStringList quotedDimensions;
    for (const QString &dimension : dimensions)
        quotedDimensions.append(quoteIdentifier(dimension));
    // A copy, since GROUP BY and ORDER BY below need the dimensions without the measures.
    QStringList selectList = quotedDimensions;
    for (const ChartMeasure &measure : measures)
        selectList.append(aggregateExpression(measure) + QStringLiteral(" AS ") + quoteIdentifier(measure.alias()));
    QString statement = QStringLiteral("SELECT ") + joined(selectList, QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        tableReference(table, schema) + whereClause(filters);
    // Ordering by the dimensions settles which groups the LIMIT keeps. Without dimensions both
    // clauses are left out, and aggregates then cover all filtered rows in one result row.
    if (!quotedDimensions.isEmpty()) {
        const QString list = joined(quotedDimensions, QStringLiteral(", "));
        statement += QStringLiteral(" GROUP BY ") + list + QStringLiteral(" ORDER BY ") + list;
    }
    return statement + QStringLiteral(" LIMIT ") + QString::number(limit);
}

// An aggregate without GROUP BY gives one row even when nothing meets the filters. The alias is
// fixed, so the cell is found under the same name whatever the column.
QString ChartSQLBuilder::singleValueStatement(const QString &table, const std::optional<QString> &schema,
                                              const ChartMeasure &measure, const QList<ChartFilterCondition> &filters) const
{
    return QStringLiteral("SELECT ") + aggregateExpression(measure) + QStringLiteral(" AS ") +
           quoteIdentifier(QStringLiteral("metric_value")) + QStringLiteral(" FROM ") + tableReference(table, schema) +
           whereClause(filters);
}

// Run this before building a statement, as condition() does not check completeness. If no filter
// is complete the list is empty, and the read covers the whole table.
QList<ChartFilterCondition> completeFilters(const QList<ChartFilterCondition> &filters)
{
    QList<ChartFilterCondition> complete;
    for (const ChartFilterCondition &filter : filters)
        if (filter.isComplete())
            complete.append(filter);
    return complete;
}

} // namespace vorn
