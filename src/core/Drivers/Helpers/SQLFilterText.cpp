/*
 * Turns filter bar conditions into the text of a SELECT and picks a page's own statement out of a
 * filter object. generateSQLFilterQuery skips unusable conditions and joins the rest, with
 * conditionText writing each one. Quoting and escaping go through the dialect's two function
 * pointers, so both must be set.
 */
#include "Drivers/Helpers/SQLFilterText.h"

#include <QStringList>

namespace vorn {

namespace {

// These two operators take no value, which is why a blank one does not make their condition
// unusable.
bool isNullTest(FilterOperator op)
{
    return op == FilterOperator::isNull || op == FilterOperator::isNotNull;
}

QString conditionText(const FilterCondition &condition, const SQLFilterDialect &dialect)
{
    const QString field = dialect.quoteIdentifier(condition.field);
    const QString &value = condition.value;
    // The quotes are added here, so escapeLiteral must return only the text between them.
    const auto literal = [&](const QString &text) { return u'\'' + dialect.escapeLiteral(text) + u'\''; };
    switch (condition.filterOperator) {
    case FilterOperator::equals: return field + QStringLiteral(" = ") + literal(value);
    case FilterOperator::notEquals: return field + QStringLiteral(" != ") + literal(value);
    // The % stands outside the escaped text, so it remains a wildcard whatever the dialect's
    // escaping does to the value.
    case FilterOperator::startsWith:
        return field + QStringLiteral(" LIKE '") + dialect.escapeLiteral(value) + QStringLiteral("%'");
    case FilterOperator::endsWith: return field + QStringLiteral(" LIKE '%") + dialect.escapeLiteral(value) + u'\'';
    case FilterOperator::greaterThan: return field + QStringLiteral(" > ") + literal(value);
    case FilterOperator::greaterThanOrEquals: return field + QStringLiteral(" >= ") + literal(value);
    case FilterOperator::lessThan: return field + QStringLiteral(" < ") + literal(value);
    case FilterOperator::lessThanOrEquals: return field + QStringLiteral(" <= ") + literal(value);
    case FilterOperator::like: return field + QStringLiteral(" LIKE ") + literal(value);
    // Lowering both sides ignores case without needing an ILIKE operator in the engine.
    case FilterOperator::ilike:
        return QStringLiteral("LOWER(") + field + QStringLiteral(") LIKE LOWER(") + literal(value) + u')';
    case FilterOperator::notLike: return field + QStringLiteral(" NOT LIKE ") + literal(value);
    // The value is a comma-separated list: "a, b,,c" gives IN ('a', 'b', 'c'), with empty pieces
    // skipped and blanks around each piece trimmed.
    case FilterOperator::isIn: {
        QStringList items;
        for (const QString &piece : value.split(u',', Qt::SkipEmptyParts))
            items.append(literal(piece.trimmed()));
        return field + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + u')';
    }
    case FilterOperator::isNull: return field + QStringLiteral(" IS NULL");
    case FilterOperator::isNotNull: return field + QStringLiteral(" IS NOT NULL");
    }
    return field + QStringLiteral(" IS NOT NULL");
}

} // namespace

QString generateSQLFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                               const SQLFilterDialect &dialect)
{
    QString sql;
    for (const FilterCondition &condition : conditions) {
        if (condition.field.isEmpty() || (!isNullTest(condition.filterOperator) && condition.value.trimmed().isEmpty()))
            continue;
        // An empty text marks the first usable condition, whose own conjunction is ignored. If the
        // first of three conditions is skipped, the second opens the WHERE and only the third adds
        // AND or OR.
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT * FROM ") + dialect.quoteIdentifier(tableName) + QStringLiteral(" WHERE ");
        else
            sql += condition.conjunction == FilterConjunction::orClause ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        sql += conditionText(condition, dialect);
    }
    return sql;
}

std::optional<QString> rawPageQuery(const DatabaseValue::Object &filter)
{
    const auto entry = filter.constFind(QStringLiteral("rawQuery"));
    if (entry == filter.constEnd())
        return std::nullopt;
    // An entry that holds no text counts as absent. Trimming serves the blank test only; the
    // statement is returned as it was written.
    auto text = entry->stringValue();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace vorn
