#include "Utilities/QuerySanitizer.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

namespace vorn {
namespace {

struct RedactionCase {
    const char *query;
    const char *expected;
    bool sanitized;
};

TEST(QuerySanitizerTest, RedactsStatements)
{
    const std::vector<RedactionCase> cases{
        {"SELECT * FROM users WHERE id = 42", "SELECT * FROM users WHERE id = 42", false},
        {"postgresql://admin:s3cr3t@db.example.com:5432/app",
         "postgresql://admin:[REDACTED]@db.example.com:5432/app", true},
        // The text around a secret stays as written, its quotes and a closing quote after it
        // included.
        {"SET x = 'password=hunter2'", "SET x = 'password=[REDACTED]'", true},
        {"UPDATE u SET token = 'abcdefghijklmnopqrst'", "UPDATE u SET token = '[REDACTED]'", true},
        {"host=h PASSWORD=hunter2 dbname=d", "host=h PASSWORD=[REDACTED] dbname=d", true},
        {"Password: hunter2", "Password: [REDACTED]", true},
        {"pwd = 'abc'; SELECT 1", "pwd = '[REDACTED]'; SELECT 1", true},
        // Quoted values go whole, spaces, other quotes, doubled quotes and escapes included.
        {"UPDATE u SET password = 'correct horse battery' WHERE id = 1",
         "UPDATE u SET password = '[REDACTED]' WHERE id = 1", true},
        {"password='it''s \"a\" secret' AND x = 1", "password='[REDACTED]' AND x = 1", true},
        {R"(password='a\'b c' AND x = 1)", "password='[REDACTED]' AND x = 1", true},
        {R"(password='ends in \' AND x = 1)", "password='[REDACTED]' AND x = 1", true},
        {"password='never closed AND x = 1", "password='[REDACTED]", true},
        {"secret: 'two words here'", "secret: '[REDACTED]'", true},
        // Forms with no "=" after the keyword.
        {"ALTER ROLE r PASSWORD 'pw with spaces'", "ALTER ROLE r PASSWORD '[REDACTED]'", true},
        {"CREATE ROLE r WITH LOGIN ENCRYPTED PASSWORD 'pw' VALID UNTIL 'infinity'",
         "CREATE ROLE r WITH LOGIN ENCRYPTED PASSWORD '[REDACTED]' VALID UNTIL 'infinity'", true},
        {"CREATE USER u IDENTIFIED BY 'pw'", "CREATE USER u IDENTIFIED BY '[REDACTED]'", true},
        {"ALTER USER 'u'@'%' IDENTIFIED WITH mysql_native_password BY 'p w'",
         "ALTER USER 'u'@'%' IDENTIFIED WITH mysql_native_password BY '[REDACTED]'", true},
        {"SET PASSWORD FOR 'u'@'localhost' = 'pw'",
         "SET PASSWORD FOR 'u'@'localhost' = '[REDACTED]'", true},
        {"SET PASSWORD = PASSWORD('pw')", "SET PASSWORD = PASSWORD('[REDACTED]')", true},
        {"SET PASSWORD = PASSWORD(\"pw\")", "SET PASSWORD = PASSWORD(\"[REDACTED]\")", true},
        {"password = md5(x)", "password = [REDACTED]", true},
        {"SELECT password FROM users", "SELECT password FROM users", false},
        // The history's own update text and document JSON quote the key.
        {R"(UPDATE "public"."users" SET "password" = 'it''s new' WHERE "id" = '7')",
         R"(UPDATE "public"."users" SET "password" = '[REDACTED]' WHERE "id" = '7')", true},
        {R"({"user": "bob", "password": "p \"w\" d", "n": 1})",
         R"({"user": "bob", "password": "[REDACTED]", "n": 1})", true},
        {R"(UPDATE "my users" SET "credentials" = 'a b' WHERE "id" = '1')",
         R"(UPDATE "my users" SET "credentials" = '[REDACTED]' WHERE "id" = '1')", true},
        {"api_key=abcdefghijklmnop1234", "api_key=[REDACTED]", true},
        {"api-key: short", "api-key: short", false},
        {"token = 'abc.def.ghi.jkl.mno'", "token = '[REDACTED]'", true},
        {"secret=abc", "secret=abc", false},
        // Unquoted values from their key's least length on: each at it and one below.
        {"secret=abcdefgh", "secret=[REDACTED]", true},
        {"secret=abcdefg", "secret=abcdefg", false},
        {"token=abcdefghijklmnop", "token=[REDACTED]", true},
        {"token=abcdefghijklmno", "token=abcdefghijklmno", false},
        {"api_key=abcdefghijklmnop", "api_key=[REDACTED]", true},
        {"api_key=abcdefghijklmno", "api_key=abcdefghijklmno", false},
        {"pwd=x", "pwd=[REDACTED]", true},
        {"pwd=", "pwd=", false},
        {"Authorization: Bearer abc.DEF-123_x", "Authorization: Bearer [REDACTED]", true},
        {"key AKIAIOSFODNN7EXAMPLE here", "key [REDACTED_AWS_KEY] here", true},
        {"key akiaiosfodnn7example here", "key [REDACTED_AWS_KEY] here", true},
        {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
         "aws_secret_access_key = [REDACTED]", true},
        {"aws_access_key_id=ABCDEFGHIJKLMNOPQRST", "aws_access_key_id=[REDACTED]", true},
        {"aws_access_key_id = \"ABCDEFGHIJKLMNOPQRST\"", "aws_access_key_id = \"[REDACTED]\"", true},
        {"card 4111 1111 1111 1111 or 4111-1111-1111-1111 or 4111111111111111",
         "card [REDACTED_CC] or [REDACTED_CC] or [REDACTED_CC]", true},
        {"ssn 123-45-6789, id 123456789", "ssn [REDACTED_SSN], id [REDACTED_SSN]", true},
        {"id 12345678", "id 12345678", false},
        {"k = '-----BEGIN RSA PRIVATE KEY-----\nMIIB\nxyz\n-----END RSA PRIVATE KEY-----'",
         "k = '[REDACTED_PRIVATE_KEY]'", true},
        {"t eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-_1 end", "t [REDACTED_JWT] end", true},
        // Every value list goes, a ")" inside a value or a function call included.
        {"INSERT INTO users (name, password) VALUES ('bob', 'pw')",
         "INSERT INTO users (name, password) VALUES ([REDACTED])", true},
        {"insert into users(name,password) values('a','b')",
         "insert into users(name,password) values([REDACTED])", true},
        {"INSERT INTO users (name, api_key) VALUES ('a)b', 'k1'), (lower('C'), 'k2')",
         "INSERT INTO users (name, api_key) VALUES ([REDACTED])", true},
        {"INSERT INTO users (name, token) VALUES (f(g('x')), 'k')",
         "INSERT INTO users (name, token) VALUES ([REDACTED])", true},
        {"INSERT INTO users (name, email) VALUES ('bob', 'b@x')",
         "INSERT INTO users (name, email) VALUES ('bob', 'b@x')", false},
        // A record insert's history text has no parentheses.
        {"INSERT INTO users - name, password", "INSERT INTO users - name, password", false},
    };
    for (const RedactionCase &c : cases) {
        SCOPED_TRACE(c.query);
        const auto result = QuerySanitizer::sanitize(QString::fromUtf8(c.query));
        EXPECT_EQ(result.sanitizedQuery.toStdString(), c.expected);
        EXPECT_EQ(result.wasSanitized, c.sanitized);
    }
}

TEST(QuerySanitizerTest, DigitsAndBoundariesAreUnicodeAware)
{
    // Arabic-Indic digits are digits, and a letter beyond ASCII is a word character, so it
    // leaves no word boundary in front of the number.
    EXPECT_EQ(QuerySanitizer::sanitize(QStringLiteral(u"n ١٢٣٤٥٦٧٨٩")).sanitizedQuery,
              QStringLiteral("n [REDACTED_SSN]"));
    EXPECT_FALSE(QuerySanitizer::sanitize(QStringLiteral(u"é123456789")).wasSanitized);
    // Any Unicode space separates the groups of a card number.
    EXPECT_EQ(QuerySanitizer::sanitize(QStringLiteral(u"4111\u00a01111\u00a01111\u00a01111"))
                  .sanitizedQuery,
              QStringLiteral("[REDACTED_CC]"));
}

TEST(QuerySanitizerTest, LongValuesAreRedactedWhole)
{
    // A regular-expression engine that gives up on a long match reports no match, which would
    // leave the secret in place: long lists and quoted values must still go.
    const QString filler(200000, u'a');
    const std::vector<QString> queries{
        QStringLiteral("INSERT INTO t (name, password) VALUES ('") + filler +
            QStringLiteral("', 'pw'), ('b', 'pw')"),
        QStringLiteral("INSERT INTO t (name, password) VALUES (") + filler +
            QStringLiteral(", 'pw')"),
        QStringLiteral("UPDATE t SET password = 'pw ") + filler + QStringLiteral("'"),
        QStringLiteral("UPDATE t SET password = 'pw") + QStringLiteral("\\'").repeated(100000) +
            QStringLiteral("''").repeated(100000) + QStringLiteral("'"),
        QStringLiteral("ALTER ROLE r PASSWORD 'pw ") + filler,
        QStringLiteral("{\"password\": \"pw ") + filler + QStringLiteral("\\\"\"}"),
    };
    for (const QString &query : queries) {
        SCOPED_TRACE(query.left(40).toStdString());
        const auto result = QuerySanitizer::sanitize(query);
        EXPECT_TRUE(result.wasSanitized);
        EXPECT_FALSE(result.sanitizedQuery.contains(u"pw"));
        EXPECT_LT(result.sanitizedQuery.size(), 100);
    }
}

// A key goes from its header to the first footer after it; a header without a footer after it
// leaves the rest of the text as it is, however many such headers there are.
TEST(QuerySanitizerTest, PrivateKeysGoFromHeaderToTheFirstFooter)
{
    const QString begin = QStringLiteral("-----BEGIN PRIVATE KEY-----");
    const QString end = QStringLiteral("-----END PRIVATE KEY-----");
    const struct {
        QString text, expected;
    } cases[] = {
        {"a " + begin + "\nMIIB\n" + end + " b", "a [REDACTED_PRIVATE_KEY] b"},
        {"-----begin  rsa\tprivate\nkey-----x-----END RSA PRIVATE KEY-----", "[REDACTED_PRIVATE_KEY]"},
        {begin + "1" + end + " " + begin + "2" + end, "[REDACTED_PRIVATE_KEY] [REDACTED_PRIVATE_KEY]"},
        // A header without a footer is taken in by the key after it.
        {begin + " x " + begin + "y" + end + " z", "[REDACTED_PRIVATE_KEY] z"},
        {begin + "y" + end + " " + begin + " open", "[REDACTED_PRIVATE_KEY] " + begin + " open"},
        {end + " " + begin + " open", end + " " + begin + " open"},
        // The footer may share its dashes with a header after it.
        {begin + "k-----END PRIVATE KEY-----BEGIN PRIVATE KEY-----m" + end, "[REDACTED_PRIVATE_KEY]BEGIN PRIVATE KEY-----m" + end},
        {begin.repeated(1000) + "tail", begin.repeated(1000) + "tail"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(120).toStdString());
        const auto result = QuerySanitizer::sanitize(c.text);
        EXPECT_EQ(result.sanitizedQuery, c.expected);
        EXPECT_EQ(result.wasSanitized, c.text != c.expected);
    }
}

// A server's error about a statement quotes it, or one of its values, in its own way: what the
// statement's copy loses, the message loses too; a value too short to be a secret stays.
TEST(QuerySanitizerTest, AMessageLosesWhatItsStatementLost)
{
    struct Case {
        const char *statement;
        const char *message;
        const char *expected;
    };
    const std::vector<Case> cases{
        {"CREATE USERX 'h3'@'%' IDENTIFIED BY 'MyS3cretFox'",
         "You have an error in your SQL syntax; near 'USERX 'h3'@'%' IDENTIFIED BY 'MyS3cretFox'' at line 1",
         "You have an error in your SQL syntax; near 'USERX 'h3'@'%' IDENTIFIED BY '[REDACTED]'' at line 1"},
        {"SELECT 'postgresql://bob:PgS3cretMoose@h/db'::int",
         "invalid input syntax for type integer: \"postgresql://bob:PgS3cretMoose@h/db\"",
         "invalid input syntax for type integer: \"postgresql://bob:[REDACTED]@h/db\""},
        // The server reads a doubled quote as one.
        {"ALTER ROLE r PASSWORD 'it''s mine'", "role \"r\" rejected it's mine", "role \"r\" rejected [REDACTED]"},
        {"INSERT INTO users (name, password) VALUES ('ann', 'Hunter22')",
         "duplicate key value violates unique constraint: Key (name, password)=(ann, Hunter22) already exists",
         "duplicate key value violates unique constraint: Key (name, password)=([REDACTED], [REDACTED]) already exists"},
        {"UPDATE t SET password = 'ab'", "value too long: ab", "value too long: ab"},
        {"SELECT 1", "syntax error at or near \"password=hunter2\"", "syntax error at or near \"password=[REDACTED]\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const auto statement = QuerySanitizer::sanitize(QString::fromUtf8(c.statement));
        EXPECT_EQ(QuerySanitizer::sanitizeMessage(QString::fromUtf8(c.message), statement), QString::fromUtf8(c.expected));
    }
}

TEST(QuerySanitizerTest, ThreadsRedactAtOnceWithTheSameResults)
{
    const std::vector<QString> queries{
        QStringLiteral("UPDATE u SET password = 'pw' WHERE id = 1"),
        QStringLiteral("INSERT INTO users (name, token) VALUES ('a', 'k')"),
        QStringLiteral("SELECT * FROM cards WHERE n = '4111 1111 1111 1111'"),
        QStringLiteral("SELECT 1"),
    };
    // Each thread's texts, and table names: the first of them may be the one to compile.
    std::vector<std::vector<QString>> seen(4);
    std::vector<std::thread> threads;
    for (auto &texts : seen) {
        threads.emplace_back([&queries, &texts] {
            for (int round = 0; round < 100; ++round) {
                for (const QString &query : queries) {
                    texts.push_back(QuerySanitizer::sanitize(query).sanitizedQuery + u'|' +
                                    QuerySanitizer::extractTableName(query).value_or(QStringLiteral("-")));
                }
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &texts : seen) {
        ASSERT_EQ(texts.size(), 100 * queries.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const QString &query = queries[i % queries.size()];
            ASSERT_EQ(texts[i], QuerySanitizer::sanitize(query).sanitizedQuery + u'|' +
                                    QuerySanitizer::extractTableName(query).value_or(QStringLiteral("-")));
        }
    }
    EXPECT_EQ(seen[0][0], QStringLiteral("UPDATE u SET password = '[REDACTED]' WHERE id = 1|u"));
}

TEST(QuerySanitizerTest, ClassifiesByFirstKeyword)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"  with t as (select 1) select * from t", "SELECT"},
        {"select 1", "SELECT"},
        {"\n\tinsert into t values (1)", "INSERT"},
        {"Update t set a = 1", "UPDATE"},
        {"DELETE FROM t", "DELETE"},
        {"TRUNCATE x", "DDL"},
        {"create table t (a int)", "DDL"},
        {"ALTER TABLE t ADD b int; SELECT 1", "DDL"},
        {"drop index i", "DDL"},
        {"WITHDRAW", "SELECT"},
        {"EXPLAIN SELECT 1", "RAW"},
        {"-- note\nSELECT 1", "RAW"},
        {"", "RAW"},
    };
    for (const auto &[query, type] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(rawValue(QuerySanitizer::detectQueryType(QString::fromUtf8(query))), QString::fromUtf8(type));
    }
}

TEST(QuerySanitizerTest, ExtractsTableName)
{
    const std::vector<std::pair<const char *, std::optional<QString>>> cases{
        {"SELECT * FROM users JOIN orders ON users.id = orders.user_id", QStringLiteral("users")},
        {"select * from `orders`", QStringLiteral("orders")},
        {"SELECT * FROM \"Order Items\"", QStringLiteral("Order")},
        {"SELECT * FROM public.users", QStringLiteral("public")},
        {"insert into logs values (1)", QStringLiteral("logs")},
        {"UPDATE accounts SET a = 1", QStringLiteral("accounts")},
        {"DROP TABLE IF EXISTS t", QStringLiteral("IF")},
        {"SELECT a FROMX b", std::nullopt},
        {"SELECT 1 JOIN  'pairs'", QStringLiteral("pairs")},
        {"SELECT * FROM café", QStringLiteral("café")},
        {"SELECT 1", std::nullopt},
    };
    for (const auto &[query, table] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(QuerySanitizer::extractTableName(QString::fromUtf8(query)), table);
    }
}

} // namespace
} // namespace vorn
