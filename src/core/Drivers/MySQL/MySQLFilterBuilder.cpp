#include "Drivers/MySQL/MySQLFilterBuilder.h"

#include "Drivers/Helpers/SQLFilterText.h"

#include <QLocale>
#include <QStringList>

namespace vorn::MySQLFilterBuilder {

namespace {

const QString rawQueryKey = QStringLiteral("rawQuery");

QString escaped(const QString &value)
{
    QString text = value;
    text.replace(u'\\', QLatin1String("\\\\"));
    return text.replace(u'\'', QLatin1String("''"));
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
    return generateSQLFilterQuery(conditions, tableName, {quoteIdentifier, escaped});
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
    return rawPageQuery(filter);
}

QString orderedPageQuery(const QString &statement, const std::optional<QString> &sortBy, std::optional<bool> ascending)
{
    const QString order = buildOrderClause(sortBy, ascending);
    if (order.isEmpty())
        return statement;
    // Past white space and comments (and opening parentheses, where `parentheses`) from `at`.
    const auto skip = [](const QString &statement, qsizetype at, bool parentheses) {
        const qsizetype size = statement.size();
        while (at < size) {
            const QChar c = statement.at(at);
            if (c.isSpace() || (parentheses && c == u'(')) {
                ++at;
            } else if (c == u'#' || statement.mid(at, 3) == QLatin1String("-- ")) {
                const qsizetype end = statement.indexOf(u'\n', at);
                at = end < 0 ? size : end + 1;
            } else if (statement.mid(at, 2) == QLatin1String("/*")) {
                const qsizetype end = statement.indexOf(QLatin1String("*/"), at + 2);
                at = end < 0 ? size : end + 2;
            } else {
                break;
            }
        }
        return at;
    };
    const qsizetype at = skip(statement, 0, true);
    qsizetype end = at;
    while (end < statement.size() && statement.at(end).isLetter())
        ++end;
    static const QStringList queries = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    if (!queries.contains(statement.mid(at, end - at).toUpper()))
        return statement;
    // Closing semicolons go, with nothing but comments after them.
    QString body = statement;
    for (qsizetype semicolon = body.lastIndexOf(u';'); semicolon >= 0; semicolon = body.lastIndexOf(u';')) {
        if (skip(body, semicolon + 1, false) < body.size())
            break;
        body.remove(semicolon, 1);
    }
    // The line breaks keep a closing line comment of the text from swallowing the order.
    return QStringLiteral("SELECT * FROM (\n") + body.trimmed() + QStringLiteral("\n) AS `page`") + order;
}

} // namespace vorn::MySQLFilterBuilder
