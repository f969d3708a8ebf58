/*
 * Pins which collection names validateCollectionName accepts for an engine and the exact message
 * of a refusal. The result is optional: empty means the name passes, otherwise it holds the
 * message. Names that break two rules at once fix the order of the checks, since one message is
 * returned. Length is measured in graphemes, and on PostgreSQL and Supabase in UTF-8 bytes as
 * well.
 */
#include "Services/CollectionNameRules.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

struct Case {
    const char *name; // UTF-8
    DatabaseType engine;
    const char *message; // nullptr: the name passes
};

// Repeats whole units, so times counts letters as a reader sees them, not bytes: "ж" 40 times is
// 80 UTF-8 bytes, and "e" with its combining accent 63 times is 126 code points.
QString repeated(const char *unit, int times)
{
    return QString::fromUtf8(unit).repeated(times);
}

void expectRule(const QString &name, DatabaseType engine, const char *message)
{
    const auto result = CollectionNameRules::validateCollectionName(name, engine);
    // When a message is expected but the name passes, a placeholder text takes its place, so the
    // comparison fails readably instead of reading an empty optional.
    if (message)
        EXPECT_EQ(result.value_or(QStringLiteral("<passes>")), QString::fromUtf8(message)) << name.toStdString();
    else
        EXPECT_FALSE(result) << name.toStdString() << ": " << result.value_or(QString()).toStdString();
}

TEST(CollectionNameRulesTest, SQLRulesInOrder)
{
    // A leading digit is recognised by Unicode, not just 0 to 9, and letters beyond ASCII are
    // accepted. Keywords match whatever their case, but as the whole name, so selection passes.
    // Convex is held to the keyword rule too.
    const Case cases[] = {
        {"", DatabaseType::sqlite, "Table name cannot be empty"},
        {"9lives", DatabaseType::postgres, "Table name cannot start with a number"},
        {"\xd9\xa3x", DatabaseType::mysql, "Table name cannot start with a number"}, // Arabic-Indic three
        {"order-items", DatabaseType::postgres, "Table name can only contain letters, numbers, and underscores"},
        {"my table", DatabaseType::sqlite, "Table name can only contain letters, numbers, and underscores"},
        {"we\"ird", DatabaseType::postgres, "Table name can only contain letters, numbers, and underscores"},
        {"select", DatabaseType::postgres, "Table name cannot be a SQL reserved keyword"},
        {"Select", DatabaseType::mysql, "Table name cannot be a SQL reserved keyword"},
        {"SELECT", DatabaseType::convex, "Table name cannot be a SQL reserved keyword"},
        {"selection", DatabaseType::postgres, nullptr},
        {"Ördner_2", DatabaseType::postgres, nullptr},
        {"café_déjà", DatabaseType::sqlite, nullptr},
        {"_hidden", DatabaseType::supabase, nullptr},
    };
    for (const Case &c : cases)
        expectRule(QString::fromUtf8(c.name), c.engine, c.message);
}

TEST(CollectionNameRulesTest, LengthCountsBytesOnPostgresAndCharactersElsewhere)
{
    const char *tooLong = "Table name must be less than 64 characters";
    const char *tooManyBytes = "Table name must be less than 64 bytes";
    // 63 ASCII letters pass everywhere, 64 fail everywhere.
    for (DatabaseType engine : {DatabaseType::postgres, DatabaseType::supabase, DatabaseType::mysql, DatabaseType::sqlite}) {
        expectRule(repeated("a", 63), engine, nullptr);
        // On PostgreSQL 64 ASCII letters break both limits, characters and bytes; the character
        // message is expected, so that check has to come first.
        expectRule(repeated("a", 64), engine, tooLong);
    }
    // 40 Cyrillic letters are 80 bytes: PostgreSQL would keep half of the name.
    expectRule(repeated("ж", 40), DatabaseType::postgres, tooManyBytes);
    expectRule(repeated("ж", 40), DatabaseType::supabase, tooManyBytes);
    // The same 40 letters pass on MySQL, where characters count and bytes do not.
    expectRule(repeated("ж", 40), DatabaseType::mysql, nullptr);
    // 63 bytes exactly: 31 two-byte letters and one ASCII letter; one more byte is refused.
    expectRule(repeated("é", 31) + u'a', DatabaseType::postgres, nullptr);
    expectRule(repeated("é", 32), DatabaseType::postgres, tooManyBytes);
    // Characters are graphemes: a decomposed "é" is one.
    expectRule(repeated("e\xcc\x81", 63), DatabaseType::sqlite, nullptr);
}

TEST(CollectionNameRulesTest, MongoDBRulesInOrder)
{
    const char *tooLong = "Collection name must be less than 120 characters";
    const char *invalid = "Collection name contains invalid characters";
    // system.users also contains a forbidden full stop, so its message shows that the prefix is
    // checked before the characters. The 9-lives row passes here, though a leading digit and a
    // hyphen are refused for SQL tables.
    const Case cases[] = {
        {"system.users", DatabaseType::mongodb, "Collection names cannot start with 'system.'"},
        {"System.users", DatabaseType::mongodb, invalid}, // the prefix is exact; the full stop is not allowed
        {"my.items", DatabaseType::mongodb, invalid},
        {"my items", DatabaseType::mongodb, invalid},
        {"price$", DatabaseType::mongodb, invalid},
        {"a/b", DatabaseType::mongodb, invalid},
        {"a\\b", DatabaseType::mongodb, invalid},
        {"a\"b", DatabaseType::mongodb, invalid},
        {"9-lives_and-SELECT", DatabaseType::mongodb, nullptr},
        {"Ördner", DatabaseType::mongodb, nullptr},
    };
    for (const Case &c : cases)
        expectRule(QString::fromUtf8(c.name), c.engine, c.message);
    expectRule(repeated("x", 120), DatabaseType::mongodb, nullptr);
    expectRule(repeated("x", 121), DatabaseType::mongodb, tooLong);
    // Graphemes, not UTF-16 units: 120 flags of two scalars each pass.
    expectRule(repeated("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", 120), DatabaseType::mongodb, nullptr);
    // One flag is 4 UTF-16 units, so the 120 above are already 480 units; it is the extra grapheme
    // that tips this name over.
    expectRule(repeated("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", 121), DatabaseType::mongodb, tooLong);
}

} // namespace
