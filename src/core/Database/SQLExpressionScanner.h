#pragma once

#include "Database/SQLDialect.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// Reads an SQL fragment the way the engine would, to tell whether it stays one value or
// expression where a statement builder writes it in as SQL (a column default or type): quotes of
// the dialect are skipped whole, brackets must balance, and outside quotes there is no comma at
// the top level, no semicolon and no comment. A MySQL text must pass with and without backslash
// escapes in its strings, as the server's mode decides which reading holds.
class SQLExpressionScanner {
public:
    // Handles sqlite, postgresql, mysql and mariadb; any other dialect reads as mysql.
    static bool isSingleExpression(QStringView text, SQLDialect dialect);

    // Throws DatabaseError (configurationError) "The default must be a single value or
    // expression" unless `defaultText` is absent or one expression.
    static void requireSingleDefault(const std::optional<QString> &defaultText, SQLDialect dialect);

    // Throws DatabaseError (configurationError) "The type must be a single type" unless
    // `typeText` reads as one fragment by the same rules: a column type goes into ADD COLUMN,
    // MODIFY COLUMN and ALTER COLUMN ... TYPE, where a top-level comma adds another action.
    static void requireSingleType(const QString &typeText, SQLDialect dialect);
};

} // namespace vorn
