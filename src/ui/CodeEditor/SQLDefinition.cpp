#include "CodeEditor/LanguageDefinition.h"

namespace vorn {

// SQL as the engines we speak share it: keywords of standard SQL and those common to SQLite,
// PostgreSQL and MySQL, matched without regard to case; '...' strings with '' doubling;
// "...", `...` and [...] quoted identifiers; "--" line comments and /* */ block comments, which
// end at the first "*/" as in SQLite and MySQL (so a "/*" typed before a comment reaches only to
// its end). A '...' literal and a PostgreSQL $tag$ body may span lines: the line that leaves one
// open hands it to the next, as a block comment is handed on.
LanguageDefinition LanguageDefinition::sql(std::shared_ptr<LanguageService> service)
{
    return sql(std::nullopt, std::move(service));
}

// Each engine's own reading, where it parts from the shared one:
// - PostgreSQL: a backslash escapes inside E'...' only (standard strings keep it, as
//   standard_conforming_strings has been on by default since 9.1); U&'...' strings and U&"..."
//   names; "..." is the only quoted name ([...] subscripts an array); block comments nest.
// - MySQL and MariaDB: '...' and "..." are both strings in which a backslash escapes; `...` is
//   the quoted name; "$$" is no quote (scripts use it as a statement delimiter).
// - SQLite: no backslash escapes and no dollar quotes; "...", `...` and [...] quote names.
LanguageDefinition LanguageDefinition::sql(std::optional<DatabaseType> engine, std::shared_ptr<LanguageService> service)
{
    enum class Reading { shared, postgresql, mysql, sqlite };
    Reading reading = Reading::shared;
    if (engine == DatabaseType::postgres || engine == DatabaseType::supabase)
        reading = Reading::postgresql;
    else if (engine == DatabaseType::mysql)
        reading = Reading::mysql;
    else if (engine == DatabaseType::sqlite)
        reading = Reading::sqlite;

    LanguageDefinition definition;
    definition.name = QStringLiteral("SQL");
    definition.engine = reading == Reading::shared ? std::nullopt : engine;
    definition.supportsSquareBrackets = false; // [...] quotes an identifier, or subscripts
    definition.supportsCurlyBrackets = false;
    definition.caseInsensitiveReservedIdentifiers = true;
    definition.indentationSensitiveScoping = false;
    const QString notEnd = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");
    const QString bare = QStringLiteral("[\\p{L}_][\\p{L}\\p{N}_$]*");
    const QString doubleQuoted = QStringLiteral("\"(?:[^\"%1]|\"\")*\"?").arg(notEnd);
    const QString backquoted = QStringLiteral("`(?:[^`%1]|``)*`?").arg(notEnd);
    const QString bracketed = QStringLiteral("\\[[^\\]%1]*\\]?").arg(notEnd);
    const QString plain;
    switch (reading) {
    case Reading::shared:
        definition.quotedStrings = {{u'\'', {plain, "E", "N", "B", "X"}}};
        definition.dollarQuotedStrings = true;
        definition.identifierRegex = QStringList{bare, doubleQuoted, backquoted, bracketed}.join(u'|');
        break;
    case Reading::postgresql:
        definition.quotedStrings = {{u'\'', {"E"}, true}, {u'\'', {plain, "N", "B", "X", "U&"}}};
        definition.dollarQuotedStrings = true;
        // The first alternative that matches is taken: U&"..." before the bare U.
        definition.identifierRegex = QStringList{"(?:[uU]&)?" + doubleQuoted, bare}.join(u'|');
        break;
    case Reading::mysql:
        definition.quotedStrings = {{u'\'', {plain, "N", "B", "X"}, true}, {u'"', {plain}, true}};
        definition.identifierRegex = QStringList{bare, backquoted}.join(u'|');
        break;
    case Reading::sqlite:
        definition.quotedStrings = {{u'\'', {plain, "X"}}};
        definition.identifierRegex = QStringList{bare, doubleQuoted, backquoted, bracketed}.join(u'|');
        break;
    }
    definition.nestedCommentsNest = reading == Reading::postgresql;
    definition.numberRegex = QStringLiteral(
        "0[xX][0-9a-fA-F]+|(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?(?![A-Za-z_])");
    definition.singleLineComment = QStringLiteral("--");
    definition.nestedComment = std::pair(QStringLiteral("/*"), QStringLiteral("*/"));
    // Runs of operator characters, never swallowing a comment lead.
    definition.operatorRegex = QStringLiteral("(?:[+<>=~!@#%^&|?:]|-(?!-)|/(?!\\*)|\\*(?!/))+");
    definition.reservedOperators = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("."),
                                    QStringLiteral("::"), QStringLiteral("*")};
    definition.reservedIdentifiers = sqlKeywords();
    definition.languageService = std::move(service);
    return definition;
}

const QStringList &LanguageDefinition::sqlKeywords()
{
    static const QStringList words = QStringLiteral(
        "abort action add after all alter always analyze and any array as asc attach authorization "
        "autoincrement before begin between bigint binary blob boolean both by cascade case cast char "
        "character check collate column commit conflict constraint create cross current current_date "
        "current_time current_timestamp current_user database date datetime day decimal declare default "
        "deferrable deferred delete desc detach distinct do domain double drop each else end escape "
        "except exclude exclusive execute exists explain false fetch filter first float following for "
        "foreign from full function generated glob grant group groups having hour if ignore ilike "
        "immediate in index indexed initially inner insert instead int integer intersect interval into "
        "is isnull join json jsonb key language last lateral leading left like limit local localtime "
        "localtimestamp match materialized minute month natural no not nothing notnull null nulls "
        "numeric of offset on only or order others outer over partition plan pragma preceding precision "
        "primary procedure raise range real recursive references regexp reindex release rename replace "
        "restrict returning returns revoke right role rollback row rows savepoint schema second select "
        "sequence serial session_user set show similar smallint some table temp temporary text then "
        "ties time timestamp to trailing transaction trigger true truncate type unbounded union unique "
        "unknown unsigned update user using uuid vacuum values varchar varying view virtual when where "
        "window with within without year zone")
                                          .split(u' ', Qt::SkipEmptyParts);
    return words;
}

} // namespace vorn
