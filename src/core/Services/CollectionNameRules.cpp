/*
 * Checks a proposed table or collection name against the rules of its engine and answers the first
 * broken rule as a message. validateCollectionName picks the rule set, and the SQL set also asks
 * exceedsIdentifierBytes. The checks are pure functions of their arguments, so the order of the
 * tests alone decides which message appears.
 */
#include "Services/CollectionNameRules.h"

#include "Database/UnicodeText.h"

#include <QChar>
#include <QList>

namespace vorn {

namespace {

constexpr const char *reservedWords[] = {
    "select", "insert", "update", "delete", "create", "drop",  "alter", "table", "index", "view", "database",
    "schema", "user",   "group",  "order",  "by",     "where", "from",  "join",  "inner", "outer", "left",
    "right",  "on",     "as",     "and",    "or",     "not",   "null",  "true",  "false"};

} // namespace

// Counts UTF-8 bytes, not characters: 32 letters é take 64 bytes and exceed the limit, though they
// pass the 64-character test.
bool CollectionNameRules::exceedsIdentifierBytes(const QString &name, DatabaseType engine)
{
    return (engine == DatabaseType::postgres || engine == DatabaseType::supabase) && name.toUtf8().size() > 63;
}

std::optional<QString> CollectionNameRules::validateSQLTableName(const QString &name, DatabaseType engine)
{
    // Must stay first, because scalars.first() below needs a non-empty name.
    if (name.isEmpty())
        return QStringLiteral("Table name cannot be empty");
    if (UnicodeText::graphemeCount(name) >= 64)
        return QStringLiteral("Table name must be less than 64 characters");
    if (exceedsIdentifierBytes(name, engine))
        return QStringLiteral("Table name must be less than 64 bytes");
    // Whole code points are tested, so a character stored as a surrogate pair is judged once and
    // not as two halves.
    const auto scalars = name.toUcs4();
    if (QChar::isNumber(scalars.first()))
        return QStringLiteral("Table name cannot start with a number");
    for (const char32_t scalar : scalars)
        if (scalar != U'_' && !UnicodeText::isLetterMarkOrNumber(scalar))
            return QStringLiteral("Table name can only contain letters, numbers, and underscores");
    // The whole name is compared, so Select is refused while selected passes.
    const QString lower = name.toLower();
    for (const char *word : reservedWords)
        if (lower == QLatin1String(word))
            return QStringLiteral("Table name cannot be a SQL reserved keyword");
    return std::nullopt;
}

std::optional<QString> CollectionNameRules::validateMongoDBCollectionName(const QString &name)
{
    // Exactly 120 characters still pass.
    if (UnicodeText::graphemeCount(name) > 120)
        return QStringLiteral("Collection name must be less than 120 characters");
    // The dot would fail the character test below anyway; testing the prefix first gives
    // system.users the more exact message.
    if (name.startsWith(QLatin1String("system.")))
        return QStringLiteral("Collection names cannot start with 'system.'");
    for (const QChar c : QStringView(u"/\\. \"*<>:|?$"))
        if (name.contains(c))
            return QStringLiteral("Collection name contains invalid characters");
    return std::nullopt;
}

std::optional<QString> CollectionNameRules::validateCollectionName(const QString &name, DatabaseType engine)
{
    return engine == DatabaseType::mongodb ? validateMongoDBCollectionName(name) : validateSQLTableName(name, engine);
}

} // namespace vorn
