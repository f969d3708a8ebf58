#include "Drivers/SQLite/SQLiteIdentifier.h"

#include "Database/DatabaseError.h"

namespace vorn {

QString SQLiteIdentifier::quote(const QString &name)
{
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += u'"';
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
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw DatabaseError::configurationError(QStringLiteral("Identifier cannot be empty"));
    return quote(trimmed);
}

} // namespace vorn
