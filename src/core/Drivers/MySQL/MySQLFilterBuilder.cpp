#include "Drivers/MySQL/MySQLFilterBuilder.h"

#include <QLocale>
#include <QStringList>

namespace vorn::MySQLFilterBuilder {

namespace {

const QString rawQueryKey = QStringLiteral("rawQuery");

QString escaped(QString text)
{
    text.replace(u'\\', QLatin1String("\\\\"));
    return text.replace(u'\'', QLatin1String("''"));
}

bool isNullTest(FilterOperator op)
{
    return op == FilterOperator::isNull || op == FilterOperator::isNotNull;
}

QString conditionText(const FilterCondition &condition)
{
    const QString field = quoteIdentifier(condition.field);
    const QString &value = condition.value;
    switch (condition.filterOperator) {
    case FilterOperator::equals: return field + QStringLiteral(" = ") + literal(value);
    case FilterOperator::notEquals: return field + QStringLiteral(" != ") + literal(value);
    case FilterOperator::greaterThan: return field + QStringLiteral(" > ") + literal(value);
    case FilterOperator::greaterThanOrEquals: return field + QStringLiteral(" >= ") + literal(value);
    case FilterOperator::lessThan: return field + QStringLiteral(" < ") + literal(value);
    case FilterOperator::lessThanOrEquals: return field + QStringLiteral(" <= ") + literal(value);
    case FilterOperator::like: return field + QStringLiteral(" LIKE ") + literal(value);
    case FilterOperator::notLike: return field + QStringLiteral(" NOT LIKE ") + literal(value);
    case FilterOperator::startsWith: return field + QStringLiteral(" LIKE '") + escaped(value) + QStringLiteral("%'");
    case FilterOperator::endsWith: return field + QStringLiteral(" LIKE '%") + escaped(value) + u'\'';
    case FilterOperator::ilike:
        return QStringLiteral("LOWER(") + field + QStringLiteral(") LIKE LOWER(") + literal(value) + u')';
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

QString shortestDouble(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    QString text = name;
    return u'`' + text.replace(u'`', QLatin1String("``")) + u'`';
}

QString literal(const QString &text)
{
    return u'\'' + escaped(text) + u'\'';
}

QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName)
{
    QString sql;
    for (const FilterCondition &condition : conditions) {
        if (condition.field.isEmpty() || (!isNullTest(condition.filterOperator) && condition.value.trimmed().isEmpty()))
            continue;
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName) + QStringLiteral(" WHERE ");
        else
            // A later "where" would write a second WHERE: it joins as AND.
            sql += condition.conjunction == FilterConjunction::orClause ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        sql += conditionText(condition);
    }
    return sql;
}

QString buildWhereClause(const DatabaseValue::Object &filter)
{
    using Kind = DatabaseValue::Kind;
    QStringList conditions;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        if (it.key() == rawQueryKey)
            continue;
        const QString key = quoteIdentifier(it.key());
        const DatabaseValue &value = *it;
        switch (value.kind()) {
        case Kind::Null: conditions.append(key + QStringLiteral(" IS NULL")); break;
        case Kind::Bool: conditions.append(key + (value.asBool() ? QStringLiteral(" = 1") : QStringLiteral(" = 0"))); break;
        case Kind::Int:
        case Kind::Int64: conditions.append(key + QStringLiteral(" = ") + QString::number(value.asInteger())); break;
        case Kind::Double: conditions.append(key + QStringLiteral(" = ") + shortestDouble(value.asDouble())); break;
        case Kind::String:
        case Kind::DecimalString:
        case Kind::ObjectID: conditions.append(key + QStringLiteral(" = ") + literal(value.asText())); break;
        default: conditions.append(key + QStringLiteral(" = ") + literal(value.description())); break;
        }
    }
    if (conditions.isEmpty())
        return {};
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString buildOrderClause(const std::optional<QString> &sortBy, std::optional<bool> ascending)
{
    if (!sortBy || sortBy->trimmed().isEmpty())
        return {};
    return QStringLiteral(" ORDER BY ") + quoteIdentifier(*sortBy)
           + (ascending.value_or(true) ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

std::optional<QString> rawQuery(const DatabaseValue::Object &filter)
{
    const auto entry = filter.constFind(rawQueryKey);
    if (entry == filter.constEnd())
        return std::nullopt;
    auto text = entry->stringValue();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace vorn::MySQLFilterBuilder
