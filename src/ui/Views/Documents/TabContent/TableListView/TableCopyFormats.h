#pragma once

#include "Database/QueryResult.h"
#include "Models/DatabaseType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// The seven texts the grid copies its selected rows as. Rows are read in place from the page.
namespace TableCopyFormats {

struct Selection {
    const QueryResult *result = nullptr;
    // Rows of the page, in ascending index order.
    QList<qsizetype> rows;
    // The result's column names in result order (the name of result column i at i).
    QStringList columnNames;
    // How many columns before column i have its name (QueryResult::occurrence), found once.
    QList<qsizetype> occurrences;
};

// The selected rows of `result` (indexes in any order; those past its rows are skipped).
Selection selection(const QueryResult &result, QList<int> rowIndexes);

QString plainText(const Selection &selection);
// None when a value has no JSON form (a NaN or infinite number).
std::optional<QString> json(const Selection &selection);
QString html(const Selection &selection);
// One value in the JSON copy's layout (pretty) or with no white space; none when it has no JSON
// form. A missing value is null.
std::optional<QString> jsonText(const std::optional<DatabaseValue> &value, bool pretty);
QString markdown(const Selection &selection);
QString csv(const Selection &selection, bool withHeader);
// How a string literal of the INSERT copy is written. MySQL and MariaDB read a backslash in a
// literal as an escape unless told otherwise, so there each backslash is doubled as well as each
// quote: the text then stays one literal in either mode. Other engines double quotes only.
enum class Literals { standard, backslashesDoubled };
Literals literalsFor(std::optional<DatabaseType> engine);
QString insertStatements(const Selection &selection, const QString &tableName, Literals literals = Literals::standard);

// The cell texts of the text formats: "NULL" for a missing cell, an absent value or null.
QString formatValue(const std::optional<DatabaseValue> &value);
QString formatValueForSQL(const std::optional<DatabaseValue> &value, Literals literals = Literals::standard);
QString escapeHTML(QString text);
QString escapeCSV(const QString &text);
QString escapeSQL(QString text, Literals literals = Literals::standard);
// A double-quoted SQL identifier, embedded double quotes doubled.
QString quoteIdentifier(QString name);
// A double in the layout of %.16g (exponent form below 1e-4 and from 1e16) with the fewest
// digits that read back to it, 17 where 16 do not; "nan", "inf" and "-inf" without digits.
QString formatDouble(double value);

} // namespace TableCopyFormats

} // namespace vorn
