#pragma once

#include "Database/DatabaseSchemaResult.h"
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

} // namespace vorn::TypedCellValue
