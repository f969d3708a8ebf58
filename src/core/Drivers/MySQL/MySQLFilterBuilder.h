#pragma once

#include "Database/DatabaseValue.h"
#include "Database/FilterCondition.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// The SQL texts of MySQL pages and filters. Names are backtick-quoted with backticks doubled;
// values are string literals with single quotes and backslashes doubled.
namespace MySQLFilterBuilder {

QString quoteIdentifier(const QString &name);
QString literal(const QString &text);
// The filter bar's SELECT; empty when no condition is complete.
QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName);
// " WHERE ..." of every entry but "rawQuery", or empty.
QString buildWhereClause(const DatabaseValue::Object &filter);
// " ORDER BY ..." or empty.
QString buildOrderClause(const std::optional<QString> &sortBy, std::optional<bool> ascending);
// The sort column when `columns` (a result's names) has it, as the server matches names (case
// aside); none otherwise: the header's column may have gone since (renamed or dropped, by another
// session too), and the page is then read as if no sort were given.
std::optional<QString> sortColumnAmong(const std::optional<QString> &sortBy, const QStringList &columns);
// The page's own statement, when "rawQuery" holds a text that is not blank.
std::optional<QString> rawQuery(const DatabaseValue::Object &filter);
// A raw page's text as one statement, as `server` reads it with `quoting`: trimmed, without
// closing semicolons.
QString rawPageBody(const QString &text, const MySQLServerKind &server = {}, const MySQLQuoting &quoting = {});
// The first word of `body` as `server` reads it (mysqlLeadingWords), letters only; empty when it
// starts otherwise (a parenthesis, a quote) or holds no statement.
QString firstKeyword(const QString &body, const MySQLServerKind &server = {});
// Whether a statement whose first word (mysqlLeadingWords) is `word` is a plain read: SELECT,
// WITH, VALUES, TABLE or "(".
bool isPlainReadStart(const QString &word);
// Whether `body` begins, as `server` reads it, as a plain read.
bool startsAsPlainRead(const QString &body, const MySQLServerKind &server = {});
// The page of one read whose result has `columns`: SELECT * FROM (body) AS page, ordered by the
// header's sort column (quoted) over all of its rows when the result has it, LIMIT limit OFFSET
// skip.
QString boundedRawPage(const QString &body, const QStringList &columns, qint64 skip, qint64 limit,
                       const std::optional<QString> &sortBy = std::nullopt, std::optional<bool> ascending = std::nullopt);

} // namespace MySQLFilterBuilder

} // namespace vorn
