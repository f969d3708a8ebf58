#include "Drivers/SQLite/SQLiteFilterBuilder.h"

#include "Drivers/SQLite/SQLiteIdentifier.h"

#include <QStringList>

namespace vorn {

namespace {

QString escaped(const QString &value)
{
    QString text = value;
    return text.replace(u'\'', QStringLiteral("''"));
}

QString literal(const QString &value)
{
    return u'\'' + escaped(value) + u'\'';
}

bool isNullTest(FilterOperator op)
{
    return op == FilterOperator::isNull || op == FilterOperator::isNotNull;
}

QString conditionText(const FilterCondition &condition)
{
    const QString field = SQLiteIdentifier::quote(condition.field);
    const QString &value = condition.value;
    switch (condition.filterOperator) {
    case FilterOperator::equals: return field + QStringLiteral(" = ") + literal(value);
    case FilterOperator::notEquals: return field + QStringLiteral(" != ") + literal(value);
    case FilterOperator::startsWith: return field + QStringLiteral(" LIKE '") + escaped(value) + QStringLiteral("%'");
    case FilterOperator::endsWith: return field + QStringLiteral(" LIKE '%") + escaped(value) + u'\'';
    case FilterOperator::greaterThan: return field + QStringLiteral(" > ") + literal(value);
    case FilterOperator::greaterThanOrEquals: return field + QStringLiteral(" >= ") + literal(value);
    case FilterOperator::lessThan: return field + QStringLiteral(" < ") + literal(value);
    case FilterOperator::lessThanOrEquals: return field + QStringLiteral(" <= ") + literal(value);
    case FilterOperator::like: return field + QStringLiteral(" LIKE ") + literal(value);
    case FilterOperator::ilike:
        return QStringLiteral("LOWER(") + field + QStringLiteral(") LIKE LOWER(") + literal(value) + u')';
    case FilterOperator::notLike: return field + QStringLiteral(" NOT LIKE ") + literal(value);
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

QString keyword(FilterConjunction conjunction)
{
    // A "where" after the first condition would be a second WHERE: it joins as AND.
    return conjunction == FilterConjunction::orClause ? QStringLiteral("OR") : QStringLiteral("AND");
}

} // namespace

QString SQLiteFilterBuilder::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName)
{
    QString sql;
    for (const FilterCondition &condition : conditions) {
        if (condition.field.isEmpty() || (!isNullTest(condition.filterOperator) && condition.value.trimmed().isEmpty()))
            continue;
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT * FROM ") + SQLiteIdentifier::quote(tableName) + QStringLiteral(" WHERE ");
        else
            sql += u' ' + keyword(condition.conjunction) + u' ';
        sql += conditionText(condition);
    }
    return sql;
}

} // namespace vorn
