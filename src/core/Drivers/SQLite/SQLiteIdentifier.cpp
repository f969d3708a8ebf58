/*
 * Quotes names for use in SQL text, with all three entry points ending in the same quote().
 */
#include "Drivers/SQLite/SQLiteIdentifier.h"

#include "Database/DatabaseError.h"

namespace vorn {

QString SQLiteIdentifier::quote(const QString &name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += u'"';
    // The name a"b comes out as "a""b", so an inner quote cannot end the identifier early.
    for (const QChar c : name) {
        if (c == u'"')
            quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString SQLiteIdentifier::validateAndSanitizeIdentifier(const QString &name)
{
    // Trimming serves only this test; quote() gets the name with its blanks.
    if (name.trimmed().isEmpty())
        throw DatabaseError::configurationError(QStringLiteral("Identifier cannot be empty"));
    return quote(name);
}

QString SQLiteIdentifier::validateAndSanitizeNewIdentifier(const QString &name)
{
    return validateAndSanitizeIdentifier(name.trimmed());
}

} // namespace vorn
