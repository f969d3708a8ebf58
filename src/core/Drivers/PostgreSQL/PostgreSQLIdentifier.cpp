#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"

#include "Database/DatabaseError.h"
#include "Database/UnicodeText.h"

#include <QList>

namespace vorn {

namespace {

struct Messages {
    const char *empty;
    const char *tooLong;
    const char *badStart;
    const char *badCharacter;
};

constexpr Messages tableMessages{"Identifier cannot be empty", "Identifier too long (max 63 characters)",
                                 "Identifier must start with letter or underscore",
                                 "Identifier contains invalid characters"};
constexpr Messages columnMessages{"Column name cannot be empty", "Column name too long (max 63 characters)",
                                  "Column name must start with letter or underscore",
                                  "Column name contains invalid characters"};

DatabaseError failure(const char *message)
{
    return DatabaseError::configurationError(QString::fromUtf8(message));
}

// A name taken from the catalog, used exactly as stored: any characters the server allows,
// quoted wherever it goes. Only a name the server could not hold is refused: the server cuts
// names at 63 bytes, which would silently name another table.
QString stored(const QString &name, const Messages &messages)
{
    if (name.isEmpty())
        throw failure(messages.empty);
    if (name.toUtf8().size() > 63)
        throw failure(messages.tooLong);
    return name;
}

// A name the user typed for a new or renamed object, trimmed: letters, marks, digits, "_" and
// "$", a letter or "_" first.
QString typed(const QString &text, const Messages &messages)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        throw failure(messages.empty);
    if (UnicodeText::graphemeCount(name) >= 64 || name.toUtf8().size() > 63)
        throw failure(messages.tooLong);
    const auto codePoints = name.toUcs4();
    const char32_t first = codePoints.first();
    if (first != U'_' && !QChar::isLetter(first))
        throw failure(messages.badStart);
    for (const char32_t codePoint : codePoints) {
        if (codePoint != U'_' && codePoint != U'$' && !UnicodeText::isLetterMarkOrNumber(codePoint))
            throw failure(messages.badCharacter);
    }
    return name;
}

} // namespace

QString PostgreSQLIdentifier::quote(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString PostgreSQLIdentifier::literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    if (!text.contains(QLatin1Char('\\')))
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // An escape string reads the same whatever the session's standard_conforming_strings is,
    // which a text run in the SQL editor may have changed.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QStringLiteral("E'") + quoted + QLatin1Char('\'');
}

QString PostgreSQLIdentifier::tableReference(const QString &table, const std::optional<QString> &schema)
{
    if (!schema)
        return quote(table);
    return quote(*schema) + QLatin1Char('.') + quote(table);
}

QString PostgreSQLIdentifier::validateAndSanitizeIdentifier(const QString &name, const std::optional<QString> &schema)
{
    return tableReference(stored(name, tableMessages), schema);
}

QString PostgreSQLIdentifier::validateAndSanitizeNewIdentifier(const QString &name, const std::optional<QString> &schema)
{
    return tableReference(typed(name, tableMessages), schema);
}

QString PostgreSQLIdentifier::validateAndSanitizeColumnName(const QString &name)
{
    return quote(stored(name, columnMessages));
}

} // namespace vorn
