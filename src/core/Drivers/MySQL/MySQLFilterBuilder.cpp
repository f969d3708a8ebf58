#include "Drivers/MySQL/MySQLFilterBuilder.h"

#include "Drivers/Helpers/SQLFilterText.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"
#include "Utilities/SQLIdentifier.h"

#include <QLocale>
#include <QSet>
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

QString quoteIdentifier(const QString &name) { return backquotedIdentifier(name); }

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

std::optional<QString> sortColumnAmong(const std::optional<QString> &sortBy, const QStringList &columns)
{
    if (sortBy && columns.contains(*sortBy, Qt::CaseInsensitive))
        return sortBy;
    return std::nullopt;
}

std::optional<QString> rawQuery(const DatabaseValue::Object &filter)
{
    return rawPageQuery(filter);
}

QString rawPageBody(const QString &text, const MySQLServerKind &server, const MySQLQuoting &quoting)
{
    // Closing semicolons go, also with comments after them; the comments stay, and so does a
    // semicolon inside a quote or a comment.
    QString body = mysqlTrimmed(text).toString();
    const QList<qsizetype> ends = mysqlClosingEnds(body, server, quoting);
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
        body.remove(*end, 1);
    return mysqlTrimmed(body).toString();
}

QString firstKeyword(const QString &body, const MySQLServerKind &server)
{
    const QStringList words = mysqlLeadingWords(body, server, 1);
    return words.isEmpty() || !words.front().front().isLetter() ? QString() : words.front();
}

bool isPlainReadStart(const QString &word)
{
    if (word == u"(")
        return true;
    for (const auto *read : {u"SELECT", u"WITH", u"VALUES", u"TABLE"})
        if (word.compare(QStringView(read), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool startsAsPlainRead(const QString &body, const MySQLServerKind &server)
{
    return isPlainReadStart(mysqlLeadingWords(body, server, 1).value(0));
}

QString boundedRawPage(const QString &body, const QStringList &columns, qint64 skip, qint64 limit,
                       const std::optional<QString> &sortBy, std::optional<bool> ascending)
{
    // The header's sort orders every row of the text, so it stands outside, before the bounds.
    const QString bounds = buildOrderClause(sortColumnAmong(sortBy, columns), ascending) + QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ") + QString::number(skip);
    // A derived table refuses two columns of one name (case aside), as a join gives: the
    // columns are then named in a list, the first of each name keeping it.
    QSet<QString> seen;
    QStringList names;
    bool repeated = false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A name no table column can have (none, too long, ending in a space) stands for a
        // column that the page drops anyway: any valid name will do.
        const QString &column = columns[i];
        const QString base = column.isEmpty() || column.size() > 64 || column.endsWith(u' ')
                                 ? QStringLiteral("column %1").arg(i + 1)
                                 : column;
        QString name = base;
        for (int n = 2; seen.contains(name.toLower()); ++n) {
            name = base.left(54) + QStringLiteral(" (%1)").arg(n);
            repeated = true;
        }
        seen.insert(name.toLower());
        names.append(quoteIdentifier(name));
    }
    // The line breaks keep a closing line comment of the text from swallowing the bounds.
    if (repeated)
        return QStringLiteral("WITH page (") + names.join(QStringLiteral(", ")) + QStringLiteral(") AS (\n") + body
               + QStringLiteral("\n) SELECT * FROM page") + bounds;
    return QStringLiteral("SELECT * FROM (\n") + body + QStringLiteral("\n) AS page") + bounds;
}

} // namespace vorn::MySQLFilterBuilder
