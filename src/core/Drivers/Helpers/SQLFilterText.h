#pragma once

#include "Database/DatabaseValue.h"
#include "Database/FilterCondition.h"

#include <QList>
#include <QString>

#include <optional>

namespace vorn {

// The filter bar's SELECT text and a page's own statement, shared by the SQL engines that write
// filters as literals. An engine gives its identifier quoting and its literal escaping (the text
// between the quotes).
struct SQLFilterDialect {
    QString (*quoteIdentifier)(const QString &name);
    QString (*escapeLiteral)(const QString &text);
};

// "SELECT * FROM t WHERE ..." over the usable conditions (a field, and a non-blank value unless
// the operator is a null test), or the empty text when none is usable. A later "where" joins as
// AND, since a second WHERE would not run.
QString generateSQLFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                               const SQLFilterDialect &dialect);

// The page's own statement: the "rawQuery" entry's text when it is not blank.
std::optional<QString> rawPageQuery(const DatabaseValue::Object &filter);

} // namespace vorn
