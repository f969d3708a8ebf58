/*
 * Builds a SELECT in one pass over the filter conditions: each is tested for usability, joined to
 * the text so far and rendered as one SQL comparison. Column names and values reach the text
 * through PostgreSQLIdentifier's quoting, so what the user typed stays inside a quoted name or
 * literal. The table reference goes in front at the end, once at least one condition has been
 * kept.
 */
#include "Drivers/PostgreSQL/PostgreSQLFilterBuilder.h"

#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"

#include <QStringList>

namespace vorn {

namespace {

// The value as literal text inside a LIKE pattern: the pattern characters escaped with the
// default escape character. Quoted as a literal afterwards.
QString likeText(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Splits before quoting, so a comma cannot be part of an item: "1, 2,,3" becomes '1', '2', '3',
// the doubled comma adding nothing.
QString inList(const QString &value)
{
    QStringList literals;
    for (const QString &piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        literals.append(PostgreSQLIdentifier::literal(piece.trimmed()));
    return literals.join(QStringLiteral(", "));
}

// Values are quoted even for numeric columns; the server reads an untyped literal as the column's
// type, so "age" > '5' on an integer column compares numbers. The value goes in untrimmed, except
// for the items of an IN list.
QString conditionText(const FilterCondition &condition)
{
    const QString column = PostgreSQLIdentifier::quote(condition.field);
    const QString value = PostgreSQLIdentifier::literal(condition.value);
    switch (condition.filterOperator) {
    case FilterOperator::equals:
        return column + QStringLiteral(" = ") + value;
    case FilterOperator::notEquals:
        return column + QStringLiteral(" != ") + value;
    case FilterOperator::startsWith:
        // The wildcard is added after likeText, which would otherwise escape it. For 5% the
        // pattern is 5\%%, and literal, seeing the backslash, writes E'5\\%%'.
        return column + QStringLiteral(" ILIKE ") + PostgreSQLIdentifier::literal(likeText(condition.value) + u'%');
    case FilterOperator::endsWith:
        return column + QStringLiteral(" ILIKE ") + PostgreSQLIdentifier::literal(u'%' + likeText(condition.value));
    case FilterOperator::greaterThan:
        return column + QStringLiteral(" > ") + value;
    case FilterOperator::greaterThanOrEquals:
        return column + QStringLiteral(" >= ") + value;
    case FilterOperator::lessThan:
        return column + QStringLiteral(" < ") + value;
    case FilterOperator::lessThanOrEquals:
        return column + QStringLiteral(" <= ") + value;
    case FilterOperator::like:
        return column + QStringLiteral(" LIKE ") + value;
    case FilterOperator::ilike:
        return column + QStringLiteral(" ILIKE ") + value;
    case FilterOperator::notLike:
        return column + QStringLiteral(" NOT LIKE ") + value;
    case FilterOperator::isIn:
        return column + QStringLiteral(" IN (") + inList(condition.value) + QLatin1Char(')');
    case FilterOperator::isNull:
        return column + QStringLiteral(" IS NULL");
    case FilterOperator::isNotNull:
        return column + QStringLiteral(" IS NOT NULL");
    }
    return QString();
}

// Null tests pass with a blank value because conditionText leaves the value out for them.
bool isUsable(const FilterCondition &condition)
{
    if (condition.field.isEmpty())
        return false;
    return condition.filterOperator == FilterOperator::isNull || condition.filterOperator == FilterOperator::isNotNull ||
           !condition.value.trimmed().isEmpty();
}

} // namespace

QString PostgreSQLFilterBuilder::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                                     const std::optional<QString> &databaseSchema)
{
    QString where;
    bool first = true;
    for (const FilterCondition &condition : conditions) {
        if (!isUsable(condition))
            continue;
        // The flag follows kept conditions, not list positions, so WHERE still comes first when
        // leading conditions are skipped. A condition's conjunction links it to the kept one
        // before it, and the first kept one's is ignored. No parentheses are added, so AND binds
        // tighter than OR.
        if (first)
            where += QStringLiteral("WHERE ");
        else
            where += QLatin1Char(' ') + rawValue(condition.conjunction).toUpper() + QLatin1Char(' ');
        where += conditionText(condition);
        first = false;
    }
    if (first)
        return QString();
    // tableReference quotes without the length and emptiness checks of
    // validateAndSanitizeIdentifier, so a bad table name does not throw here.
    return QStringLiteral("SELECT * FROM ") + PostgreSQLIdentifier::tableReference(tableName, databaseSchema) +
           QLatin1Char(' ') + where;
}

} // namespace vorn
