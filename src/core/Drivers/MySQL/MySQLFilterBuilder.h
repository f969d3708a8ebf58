#pragma once

#include "Database/DatabaseValue.h"
#include "Database/FilterCondition.h"

#include <QList>
#include <QString>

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
// The page's own statement, when "rawQuery" holds a text that is not blank.
std::optional<QString> rawQuery(const DatabaseValue::Object &filter);
// The page's statement with the header's sort applied to all of its rows: a plain query (it
// starts, after comments and opening parentheses, with SELECT, WITH or VALUES) is read as the
// derived table `page` ordered by the quoted column; any other text, or no sort column, as written.
QString orderedPageQuery(const QString &statement, const std::optional<QString> &sortBy, std::optional<bool> ascending);

} // namespace MySQLFilterBuilder

} // namespace vorn
