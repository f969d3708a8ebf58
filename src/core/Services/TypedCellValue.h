#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/DatabaseValue.h"
#include "Database/QueryResult.h"
#include "Models/DatabaseType.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

namespace vorn::TypedCellValue {

// Whether the engine hands the column's values over as bytes, which grids, Quick Look and the row
// detail show as Base64.
bool holdsBytes(DatabaseType engine, const DatabaseSchemaInfo &column);
// The same for the table's column of that name; false when the schema does not name it.
bool holdsBytes(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema, const QString &column);

// What text typed (or pasted) for a cell of the table's `column` writes. A column of bytes takes
// the bytes its Base64 reads as, white space around it ignored, so a value saves as it is shown;
// text that is not Base64 gets the refusal returned. NULL and an empty text stay text, as does
// the text of every other column (and of a column the schema does not name).
std::variant<QVariant, QString> forColumn(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema,
                                          const QString &column, const QString &text);

// What text typed (or pasted) for a Convex field writes. Convex keeps each value's own type and
// casts nothing, so the text goes out as the kind of value the field holds: `stored`, the field's
// value in the edited document or, without one, in another document of the page, decides over
// `dataType` (the type name of the page or of a declared schema), since a page types a whole
// float64 as int64 and a column by its first document. Each kind reads back the text the grid
// shows for it: a timestamp's date, "NaN" and "Infinity", Base64 for bytes, JSON for objects and
// arrays (an int64 where `stored` held one stays one; every other number is float64), and a date
// text of a string field in the form the string is stored in. A number or boolean text that does
// not read as one stays text, or with `refuseUnread` gets a refusal; text that is not Base64 for
// bytes, or no JSON of an object or array field's kind, gets the refusal returned.
std::variant<QVariant, QString> forConvex(const QString &column, const QString &text, const QString &dataType,
                                          const std::optional<DatabaseValue> &stored, bool refuseUnread = false);
// The value that tells `forConvex` the kind of the field `column` in `page`: the one of row `row`
// (none for a new row), else the first a saved document of the page holds (the pending new and
// pasted rows, which have no _id yet, hold only text).
std::optional<DatabaseValue> convexStoredValue(const QueryResult &page, std::optional<qsizetype> row, const QString &column);

} // namespace vorn::TypedCellValue
