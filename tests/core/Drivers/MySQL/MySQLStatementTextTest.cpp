#include "Drivers/MySQL/MySQLConnectionSettings.h"
#include "Drivers/MySQL/MySQLDriver.h"
#include "Drivers/MySQL/MySQLFilterBuilder.h"
#include "Drivers/MySQL/MySQLSchemaStatements.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

using namespace vorn;

namespace {

using Check = MySQLSSLConfiguration::CertificateCheck;

const MySQLServerKind mariaDB{MySQLServerKind::Flavour::mariaDB, 101106};
const MySQLServerKind mySQL{MySQLServerKind::Flavour::mySQL, 80036};

struct ModeCase {
    const char *uri;
    MySQLSSLConfiguration expected;
};

} // namespace

TEST(MySQLConnectionSettingsTest, TLSModeOfEachURI)
{
    const MySQLSSLConfiguration off{};
    const MySQLSSLConfiguration prefer{true, false, Check::none};
    const MySQLSSLConfiguration require{true, true, Check::none};
    const ModeCase cases[] = {
        {"mysql://u@h/db", prefer},
        // A query without a mode item is read as no query: prefer, not off.
        {"mysql://u@h/db?charset=utf8mb4", prefer},
        {"mysql://u@h/db?sslmode", off},
        {"mysql://u@h/db?SSLMODE=REQUIRE", require},
        {"mysql://u@h/db?ssl-mode=required", require},
        {"mysql://u@h/db?tls-mode=required", require},
        {"mysql://u@h/db?tlsmode=true", require},
        {"mysql://u@h/db?ssl=true", require},
        {"mysql://u@h/db?tls=required", require},
        {"mysql://u@h/db?ssl-mode=verify-ca", {true, true, Check::chain}},
        {"mysql://u@h/db?ssl-mode=verify_ca", {true, true, Check::chain}},
        {"mysql://u@h/db?ssl-mode=verify-full", {true, true, Check::chainAndHost}},
        {"mysql://u@h/db?ssl-mode=verify-identity", {true, true, Check::chainAndHost}},
        {"mysql://u@h/db?ssl-mode=disabled", prefer},
        {"mysql://u@h/db?ssl-mode=allow", prefer},
        {"mysql://u@h/db?ssl-mode=disable", off},
        {"mysql://u@h/db?ssl-mode=false", off},
        {"mysql://u@h/db?ssl-mode=prefer&sslmode=disable", off},
    };
    for (const ModeCase &c : cases) {
        const auto info = MySQLConnectionInfo::parse(QString::fromUtf8(c.uri));
        EXPECT_EQ(MySQLSSLConfiguration::parse(info.url), c.expected) << c.uri;
    }
}

TEST(MySQLConnectionSettingsTest, URIFieldsAndRefusals)
{
    const auto bare = MySQLConnectionInfo::parse("root@localhost:3307/shop");
    EXPECT_EQ(bare.host, "localhost");
    EXPECT_EQ(bare.port, 3307);
    EXPECT_EQ(bare.username, "root");
    EXPECT_FALSE(bare.password);
    EXPECT_EQ(bare.database, "shop");
    EXPECT_EQ(MySQLSSLConfiguration::parse(bare.url), (MySQLSSLConfiguration{true, false, Check::none}));

    const auto plain = MySQLConnectionInfo::parse("mysql://u:p%40ss@db.example");
    EXPECT_EQ(plain.port, 3306);
    EXPECT_EQ(plain.database, "");
    EXPECT_EQ(plain.password, "p@ss");

    const auto socket = MySQLConnectionInfo::parse("mysql+uds://u@localhost/run/mysqld.sock?database=shop");
    EXPECT_EQ(socket.host, "localhost");
    EXPECT_EQ(socket.port, 3306);

    const auto refusal = [](const char *uri) {
        try {
            MySQLConnectionInfo::parse(QString::fromUtf8(uri));
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.code(), DatabaseError::Code::invalidConnectionString);
            return error.message().toStdString();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal("postgresql://u@h/db"), "Unsupported URL scheme: postgresql");
    EXPECT_EQ(refusal("mysql://h/db"), "Connection URL must include a username");
    EXPECT_EQ(refusal("mysql://u@h/db?ssl-mode="), "Invalid SSL mode: ");
    EXPECT_EQ(refusal("mysql://u@h/db?ssl-mode=sometimes"), "Invalid SSL mode: sometimes");
}

TEST(MySQLConnectionSettingsTest, NumericHostsSendNoServerName)
{
    EXPECT_EQ(tlsServerName("localhost"), "localhost");
    EXPECT_EQ(tlsServerName("db.example.com"), "db.example.com");
    EXPECT_FALSE(tlsServerName("127.0.0.1"));
    EXPECT_FALSE(tlsServerName("::1"));
    EXPECT_TRUE(isIPAddress("fe80::1"));
    EXPECT_FALSE(isIPAddress("127.0.0"));
    EXPECT_FALSE(isIPAddress(""));
}

TEST(MySQLFilterBuilderTest, FilterTexts)
{
    using Op = FilterOperator;
    using J = FilterConjunction;
    const auto one = [](Op op, QString value, QString field = QStringLiteral("name")) {
        return MySQLDriver::generateFilterQuery({FilterCondition(J::whereClause, field, op, value)}, "t");
    };
    EXPECT_EQ(one(Op::equals, "O'Brien"), "SELECT * FROM `t` WHERE `name` = 'O''Brien'");
    EXPECT_EQ(one(Op::equals, "ends\\"), "SELECT * FROM `t` WHERE `name` = 'ends\\\\'");
    EXPECT_EQ(one(Op::startsWith, "O'B"), "SELECT * FROM `t` WHERE `name` LIKE 'O''B%'");
    EXPECT_EQ(one(Op::endsWith, "x"), "SELECT * FROM `t` WHERE `name` LIKE '%x'");
    EXPECT_EQ(one(Op::ilike, "Ab%"), "SELECT * FROM `t` WHERE LOWER(`name`) LIKE LOWER('Ab%')");
    EXPECT_EQ(one(Op::isIn, "a,,b"), "SELECT * FROM `t` WHERE `name` IN ('a', 'b')");
    EXPECT_EQ(one(Op::isIn, "a, ,b"), "SELECT * FROM `t` WHERE `name` IN ('a', '', 'b')");
    EXPECT_EQ(one(Op::isNull, ""), "SELECT * FROM `t` WHERE `name` IS NULL");
    EXPECT_EQ(one(Op::equals, "  "), "");
    EXPECT_EQ(one(Op::equals, "x", ""), "");
    EXPECT_EQ(one(Op::notEquals, "1", "we`ird"), "SELECT * FROM `t` WHERE `we``ird` != '1'");
    EXPECT_EQ(MySQLDriver::generateFilterQuery({FilterCondition(J::orClause, "a", Op::greaterThan, "1"),
                                                FilterCondition(J::whereClause, "b", Op::lessThanOrEquals, "2"),
                                                FilterCondition(J::orClause, "c", Op::notLike, "%z")},
                                               "t"),
              "SELECT * FROM `t` WHERE `a` > '1' AND `b` <= '2' OR `c` NOT LIKE '%z'");
}

TEST(MySQLFilterBuilderTest, PageClauses)
{
    DatabaseValue::Object filter{{"rawQuery", DatabaseValue::ofString("ignored")},
                                 {"k", DatabaseValue::null()},
                                 {"b", DatabaseValue::ofBool(true)},
                                 {"n", DatabaseValue::ofInt(7)},
                                 {"d", DatabaseValue::ofDouble(5.0)},
                                 {"s", DatabaseValue::ofString("O'B\\")}};
    const QString where = MySQLFilterBuilder::buildWhereClause(filter);
    EXPECT_TRUE(where.startsWith(" WHERE "));
    for (const char *term : {"`k` IS NULL", "`b` = 1", "`n` = 7", "`d` = 5.0", "`s` = 'O''B\\\\'"})
        EXPECT_TRUE(where.contains(QString::fromUtf8(term))) << term << " in " << where.toStdString();
    EXPECT_FALSE(where.contains("ignored"));
    EXPECT_EQ(MySQLFilterBuilder::buildWhereClause({{"rawQuery", DatabaseValue::ofString("x")}}), "");
    EXPECT_EQ(MySQLFilterBuilder::buildOrderClause(QStringLiteral("name"), false), " ORDER BY `name` DESC");
    EXPECT_EQ(MySQLFilterBuilder::buildOrderClause(QStringLiteral("name"), std::nullopt), " ORDER BY `name` ASC");
    EXPECT_EQ(MySQLFilterBuilder::buildOrderClause(QStringLiteral(" \n"), true), "");
    EXPECT_FALSE(MySQLFilterBuilder::rawQuery({{"rawQuery", DatabaseValue::ofString(" \n ")}}));

    // A raw page is one read bounded by the page; columns of one name get a list, the first
    // keeping the name.
    const QString body = MySQLFilterBuilder::rawPageBody(" SELECT a, b FROM t -- note\n ; ;");
    EXPECT_EQ(body, "SELECT a, b FROM t -- note");
    // Only the code's own closing semicolons go: one inside a quote, a name or a comment stays.
    const std::pair<const char *, const char *> bodies[] = {
        {"SELECT ';' FROM t; -- mine\n; /* end */", "SELECT ';' FROM t -- mine\n /* end */"},
        {"SELECT 1; SELECT 2", "SELECT 1; SELECT 2"},
        {"SELECT * FROM t WHERE v = 'semi; -- x'", "SELECT * FROM t WHERE v = 'semi; -- x'"},
        {"SELECT * FROM t WHERE v = 'a;#b';", "SELECT * FROM t WHERE v = 'a;#b'"},
        {"SELECT * FROM t WHERE v = \"c; /* d */\"", "SELECT * FROM t WHERE v = \"c; /* d */\""},
        {"SELECT `x; -- y` FROM t ;;", "SELECT `x; -- y` FROM t"},
        {"SELECT 1 /* a; */ -- b;", "SELECT 1 /* a; */ -- b;"},
        {"SELECT 1; /*! ; */", "SELECT 1; /*! ; */"},
    };
    for (const auto &[text, expected] : bodies)
        EXPECT_EQ(MySQLFilterBuilder::rawPageBody(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    EXPECT_EQ(MySQLFilterBuilder::boundedRawPage(body, {"a", "b"}, 600, 300),
              "SELECT * FROM (\nSELECT a, b FROM t -- note\n) AS page LIMIT 300 OFFSET 600");
    EXPECT_EQ(MySQLFilterBuilder::boundedRawPage("SELECT *", {"id", "ID", "", "id", QString(70, u'x')}, 0, 5),
              "WITH page (`id`, `ID (2)`, `column 3`, `id (3)`, `column 5`) AS (\nSELECT *\n) SELECT * FROM page LIMIT 5 OFFSET 0");

    // Only a plain read can stand inside the page; SHOW and friends return rows but are refused.
    const std::pair<const char *, bool> reads[] = {
        {"SELECT 1", true}, {"  select 1", true}, {"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"VALUES ROW(1)", true}, {"TABLE t", true}, {"(SELECT 1) UNION (SELECT 2)", true},
        {"-- why\n/* note */ SELECT 1", true}, {"# note\nSELECT 1", true},
        {"SHOW TABLES", false}, {"DESCRIBE t", false}, {"EXPLAIN SELECT 1", false}, {"CALL p()", false},
        {"/*! DROP TABLE t */ SELECT 1", false}, {"/*M! DROP TABLE t */ SELECT 1", false}, {"/* unclosed SELECT 1", false}, {"SELECTION", false}, {"", false},
    };
    for (const auto &[text, plain] : reads)
        EXPECT_EQ(MySQLFilterBuilder::startsAsPlainRead(QString::fromUtf8(text)), plain) << text;
}

TEST(MySQLStatementSplitterTest, StatementsOfAScript)
{
    const struct {
        const char *text;
        QStringList statements;
    } cases[] = {
        {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"SELECT 1;\n\nSELECT 2;\n\n", {"SELECT 1", "SELECT 2"}},
        {"SELECT ';'", {"SELECT ';'"}},
        {"SELECT 'it''s; fine'", {"SELECT 'it''s; fine'"}},
        {"SELECT \"a;b\"", {"SELECT \"a;b\""}},
        {"SELECT 'a\\'; b'; SELECT 2", {"SELECT 'a\\'; b'", "SELECT 2"}},
        {"SELECT `we;ird` FROM t", {"SELECT `we;ird` FROM t"}},
        {"SELECT 1 -- a; comment\n; SELECT 2", {"SELECT 1 -- a; comment", "SELECT 2"}},
        {"SELECT 1 # it's; here\n", {"SELECT 1 # it's; here"}},
        {"SELECT /* ; ' */ 1", {"SELECT /* ; ' */ 1"}},
        {"SELECT 1--2", {"SELECT 1--2"}},
        {"SELECT 1; -- trailing note", {"SELECT 1"}},
        {"/* only */ ; ; ", {}},
        {" ; ;; ", {}},
        {"/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
        {"/*M!100000 SET NAMES utf8 */;", {"/*M!100000 SET NAMES utf8 */"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MySQLDriver::splitSQLStatements(QString::fromUtf8(c.text)), c.statements) << c.text;
}

TEST(MySQLStatementSplitterTest, CallsOutsideTheDatabaseAreFoundAsTheServerCallsThem)
{
    const struct {
        const char *text;
        const char *outside; // none when empty
    } cases[] = {
        {"SELECT load_file('/f')", "LOAD_FILE"},
        {"SELECT `Load_File` /* c */ ('/f')", "LOAD_FILE"},
        {"SELECT `LOAD_FILE` # c\n ('/f')", "LOAD_FILE"},
        // Under ANSI_QUOTES the double quotes hold a name.
        {"SELECT \"LOAD_FILE\"('/f')", "LOAD_FILE"},
        {"SELECT group_replication_set_as_primary('u')", "GROUP_REPLICATION_SET_AS_PRIMARY"},
        {"SELECT asynchronous_connection_failover_add_source('c', 'h', 3306, '', 50)",
         "ASYNCHRONOUS_CONNECTION_FAILOVER_ADD_SOURCE"},
        {"SELECT `version_tokens_set`('a=1')", "VERSION_TOKENS_SET"},
        {"SELECT keyring_key_remove('k', 'u')", "KEYRING_KEY_REMOVE"},
        {"SELECT audit_log_read()", "AUDIT_LOG_READ"},
        // Texts, comments, names that are not a plain word, and names not called.
        {"SELECT 'LOAD_FILE(1)', \"LOAD_FILE('/f')\" -- LOAD_FILE('/f')\n", ""},
        {"SELECT 1 AS `LOAD_FILE`, `LOAD``FILE`('/f'), `LOAD_FILE `('/f'), load_file_size(1)", ""},
        {"SELECT SLEEP(1), BENCHMARK(10, MD5('a')), MASTER_POS_WAIT('b', 4, 1)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mysqlOutsideCall(QString::fromUtf8(c.text), mariaDB).value_or(QString()).toStdString(), c.outside) << c.text;
    // The locking service's locks stay with the session as named locks do.
    EXPECT_EQ(mysqlSessionChange(QStringLiteral("SELECT service_get_write_locks('ns', 'a', 0)"), mariaDB).value_or(QString()).toStdString(),
              "it calls SERVICE_GET_WRITE_LOCKS");
}

TEST(MySQLStatementSplitterTest, TheNamesATextMayReachStoredRoutinesAndViewsBy)
{
    const auto names = [](const QList<MySQLObjectName> &list) {
        QStringList shown;
        for (const MySQLObjectName &name : list)
            shown.append(name.schema.isEmpty() ? name.name : name.schema + u'.' + name.name);
        return shown.join(u' ').toStdString();
    };
    const struct {
        const char *text;
        const char *routines;
        const char *relations;
    } cases[] = {
        {"SELECT f(1), d . g (2) FROM v", "f d.g", "SELECT FROM v"},
        // Quoted names as the server reads them, a doubled backquote one of the name's own.
        {"SELECT * FROM `my db`.`a``b` JOIN \"x y\"", "", "SELECT FROM my db a`b my db.a`b JOIN x y"},
        // CALL names a procedure with or without its parentheses; a variable and a number name nothing.
        {"BEGIN CALL p; CALL q(@a, 1); END", "p q", "BEGIN CALL END"},
        {"SELECT 'v', @v, 12 # w\n", "", "SELECT"},
    };
    for (const auto &c : cases) {
        const MySQLReferences references = mysqlReferences(QString::fromUtf8(c.text), mariaDB);
        EXPECT_EQ(names(references.routines), c.routines) << c.text;
        EXPECT_EQ(names(references.relations), c.relations) << c.text;
    }
    // In a routine's body a statement sets a user variable as := does in a query; reading one does not.
    const struct {
        const char *body;
        bool assigns;
    } bodies[] = {
        {"BEGIN SET @x = 5; RETURN 1; END", true},
        {"BEGIN SET a = 1, @`x` = 2; RETURN a; END", true},
        {"BEGIN SET @'x' = 2; RETURN 1; END", true},
        {"BEGIN SELECT v INTO a, @x FROM t; RETURN a; END", true},
        {"BEGIN IF @x = 1 THEN RETURN 2; END IF; SET a = @x; RETURN 'SET @y = 1'; END", false},
        {"RETURN @@session.sql_mode = ''", false},
    };
    for (const auto &b : bodies) {
        EXPECT_EQ(mysqlReadFindings(QString::fromUtf8(b.body), mariaDB, true).sessionChange.has_value(), b.assigns) << b.body;
        EXPECT_FALSE(mysqlReadFindings(QString::fromUtf8(b.body), mariaDB).sessionChange) << b.body;
    }
}

TEST(MySQLStatementSplitterTest, DashesNamesAndVersionCommentsReadAsTheServerReadsThem)
{
    using namespace std::literals;
    // What the checks find: "calls" GET_LOCK, "none", or "unclear" (the server may read it
    // either way).
    const MySQLServerKind unknown;
    const struct {
        std::u16string_view text;
        MySQLServerKind server;
        const char *found;
    } cases[] = {
        // "--" before a character from U+0080 up is two minus signs; before an ASCII blank or
        // control character it opens a comment, which ends before a line feed or NUL.
        {u"SELECT 1 --\u00a0, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 --\u0085, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 --\u0080, GET_LOCK('a', 0)"sv, mySQL, "calls"},
        {u"SELECT 1 --\u3000, GET_LOCK('a', 0)"sv, unknown, "calls"},
        {u"SELECT 1 --\U0001F600, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 --\t, GET_LOCK('a', 0)"sv, mariaDB, "none"},
        {u"SELECT 1 --\x1f, GET_LOCK('a', 0)"sv, mariaDB, "none"},
        {u"SELECT 1 --\x7f, GET_LOCK('a', 0)"sv, mariaDB, "none"},
        {u"SELECT 1 --\r, GET_LOCK('a', 0)"sv, mariaDB, "none"},
        {u"SELECT 1 --\n, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 -- x\0, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 # x\0, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 /* x\0 */, 2 /* GET_LOCK('a', 0) */"sv, mariaDB, "none"},
        // Skipped above the server's version (on MariaDB also MySQL's 50700 to 99999): what
        // would quote or comment out the rest is inside the comment.
        {u"SELECT 1 /*!101107 ' */, GET_LOCK('a', 0) -- '"sv, mariaDB, "calls"},
        {u"SELECT 1 /*M!101107 ` */, GET_LOCK('a', 0) -- `"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!50700 # */, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!99999 -- */, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!80037 \" */, GET_LOCK('a', 0) -- \""sv, mySQL, "calls"},
        {u"SELECT 1 /*!99999 /* x */ ' */, GET_LOCK('a', 0) -- '"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!99999 /* x */, GET_LOCK('a', 0) */"sv, mariaDB, "none"},
        {u"SELECT 1 /*!1011070 GET_LOCK('a', 0) */"sv, mariaDB, "none"},
        {u"SELECT 1 /*!101107 */*/, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        // Run at or below it: its inside is code, quotes and comments as anywhere.
        {u"SELECT 1 /*!101106 ' */, GET_LOCK('a', 0) -- ' */"sv, mariaDB, "none"},
        {u"SELECT 1 /*M!50700 # */, GET_LOCK('a', 0)\n */"sv, mariaDB, "none"},
        {u"SELECT 1 /*M!99999 GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!50699 GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!50700 GET_LOCK('a', 0) */"sv, mySQL, "calls"},
        {u"SELECT 1 /*!80036 GET_LOCK('a', 0) */"sv, mySQL, "calls"},
        {u"SELECT 1 + /*!1011060 , GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!50000 +1 /*!99999 +2 */, GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!50000 +1 /*!50000 +2 */ */, GET_LOCK('a', 0)"sv, mariaDB, "calls"},
        // Without a version, or with fewer than five digits, the inside always runs.
        {u"SELECT /*! GET_LOCK('a', 0) */"sv, unknown, "calls"},
        {u"SELECT /*!1234 , GET_LOCK('a', 0) */"sv, unknown, "calls"},
        {u"SELECT /*M! GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        {u"SELECT 1 /*!\u0665\u0660\u0660\u0660\u0660 , GET_LOCK('a', 0) */"sv, mariaDB, "calls"},
        // MySQL has no "/*M!", and "/*m!" is no marker anywhere.
        {u"SELECT 1 /*M! ' */, GET_LOCK('a', 0) -- '"sv, mySQL, "calls"},
        {u"SELECT 1 /*m! ' */, GET_LOCK('a', 0) -- '"sv, mariaDB, "calls"},
        // What this check cannot settle: an unknown server's version comments, MySQL's six
        // digits.
        {u"SELECT 1 /*!50000 1 */"sv, unknown, "unclear"},
        {u"SELECT 1 /*M! 1 */"sv, unknown, "unclear"},
        {u"SELECT 1 /*!800360 1 */"sv, mySQL, "unclear"},
        {u"SELECT 1 /*!50000 1 */"sv, MySQLServerKind{MySQLServerKind::Flavour::mariaDB, 0}, "unclear"},
        {u"SELECT '/*!800360 1 */'"sv, mySQL, "none"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text.data(), qsizetype(c.text.size()));
        std::string found = "none";
        if (mysqlUnclearReading(text, c.server))
            found = "unclear";
        else if (mysqlSessionChange(text, c.server) == QStringLiteral("it calls GET_LOCK"))
            found = "calls";
        EXPECT_EQ(found, c.found) << text.toStdString();
    }
    EXPECT_EQ(mysqlUnclearReading(QStringLiteral("SELECT 1 /*!800360 1 */"), mySQL).value_or(QString()).toStdString(),
              "it is unclear how this server reads /*!800360");
    // A name holds every character from U+0080 up: an argument, not a blank.
    EXPECT_EQ(mysqlSessionChange(QStringLiteral("SELECT LAST_INSERT_ID(\u00a0) FROM d"), mariaDB).value_or(QString()).toStdString(),
              "it sets LAST_INSERT_ID");
    EXPECT_EQ(mysqlSessionChange(QStringLiteral("SELECT LAST_INSERT_ID( \t) FROM d"), mariaDB), std::nullopt);
}

TEST(MySQLStatementSplitterTest, StatementsEndWhereTheServerEndsThem)
{
    const struct {
        const char16_t *text;
        MySQLServerKind server;
        QStringList statements;
    } cases[] = {
        {u"SELECT 1 --\u00a0; SELECT 2", {}, {QStringLiteral("SELECT 1 --\u00a0"), "SELECT 2"}},
        {u"SELECT 1 --\t; SELECT 2\n; SELECT 3", {}, {"SELECT 1 --\t; SELECT 2", "SELECT 3"}},
        {u"SELECT 1 /*!99999 ' */; SELECT 2 -- '", mariaDB, {"SELECT 1 /*!99999 ' */", "SELECT 2 -- '"}},
        {u"SELECT 1 /*!50000 ';' */; SELECT 2", mariaDB, {"SELECT 1 /*!50000 ';' */", "SELECT 2"}},
        {u"SELECT 1 /*!50000 ; */; SELECT 2", mariaDB, {"SELECT 1 /*!50000 ; */", "SELECT 2"}},
        // Only ASCII blanks are trimmed: the others belong to a name.
        {u"\tSELECT 1 AS a\u00a0;\u3000", {}, {QStringLiteral("SELECT 1 AS a\u00a0"), QStringLiteral("\u3000")}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(splitMySQLStatements(text, c.server), c.statements) << text.toStdString();
    }
    EXPECT_EQ(MySQLFilterBuilder::rawPageBody(QStringLiteral("SELECT 1 /*!99999 ' */; -- '"), mariaDB),
              QStringLiteral("SELECT 1 /*!99999 ' */ -- '"));
}

TEST(MySQLStatementSplitterTest, ScriptsAreCutWithTheSessionsQuoting)
{
    const MySQLQuoting escapes;
    const MySQLQuoting noBackslashes{false, false};
    const MySQLQuoting ansiQuotes{true, true};
    const struct {
        const char *text;
        MySQLQuoting quoting;
        QStringList statements;
    } cases[] = {
        {"SELECT 'a\\' AS x; SELECT 2 AS b;", escapes, {"SELECT 'a\\' AS x; SELECT 2 AS b;"}},
        {"SELECT 'a\\' AS x; SELECT 2 AS b;", noBackslashes, {"SELECT 'a\\' AS x", "SELECT 2 AS b"}},
        {"SELECT \"a\\\"; SELECT 2", noBackslashes, {"SELECT \"a\\\"", "SELECT 2"}},
        {"SELECT 1 AS \"a\\\"; SELECT 2", ansiQuotes, {"SELECT 1 AS \"a\\\"", "SELECT 2"}},
        {"SELECT 'a\\'; b'; SELECT 2", ansiQuotes, {"SELECT 'a\\'; b'", "SELECT 2"}},
        {"SELECT `a\\`; SELECT 2", escapes, {"SELECT `a\\`", "SELECT 2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitMySQLStatements(QString::fromUtf8(c.text), {}, c.quoting), c.statements) << c.text;
    EXPECT_EQ(MySQLFilterBuilder::rawPageBody(QStringLiteral("SELECT 'a\\';"), mariaDB, noBackslashes), QStringLiteral("SELECT 'a\\'"));

    const std::pair<const char *, MySQLQuoting> modes[] = {
        {"", escapes},
        {"STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES", noBackslashes},
        {"REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ANSI", ansiQuotes},
        {"NO_BACKSLASH_ESCAPES,ANSI_QUOTES", MySQLQuoting{false, true}},
        {"NO_BACKSLASH_ESCAPES_X,ANSI", escapes},
    };
    for (const auto &[mode, quoting] : modes)
        EXPECT_EQ(MySQLQuoting::ofSQLMode(QString::fromUtf8(mode)), quoting) << mode;

    // A script whose statement changes the quoting has the rest cut anew.
    const auto statementsOf = [](const char *text, std::optional<MySQLQuoting> afterFirst) {
        MySQLScript script(QString::fromUtf8(text), mariaDB, {});
        QStringList statements;
        while (const std::optional<QString> statement = script.next()) {
            if (statements.isEmpty() && afterFirst)
                script.readRestWith(*afterFirst);
            statements.append(*statement);
        }
        return statements;
    };
    const char *script = "SET sql_mode = 'NO_BACKSLASH_ESCAPES'; SELECT 'a\\' AS x; SELECT 2 AS b";
    EXPECT_EQ(statementsOf(script, noBackslashes), (QStringList{"SET sql_mode = 'NO_BACKSLASH_ESCAPES'", "SELECT 'a\\' AS x", "SELECT 2 AS b"}));
    EXPECT_EQ(statementsOf(script, std::nullopt), (QStringList{"SET sql_mode = 'NO_BACKSLASH_ESCAPES'", "SELECT 'a\\' AS x; SELECT 2 AS b"}));
    EXPECT_EQ(statementsOf("SELECT 1; SELECT 2", noBackslashes), (QStringList{"SELECT 1", "SELECT 2"}));
    EXPECT_EQ(statementsOf(" ; -- none", std::nullopt), QStringList());
}

TEST(MySQLFilterBuilderTest, FirstWordsAreTheServersReading)
{
    const struct {
        const char *text;
        const char *keyword;
        bool plainRead;
    } cases[] = {
        {"/*!50000 select */ count(*) FROM t", "select", true},
        {"/*M!100000 WITH */ x AS (SELECT 1) SELECT * FROM x", "WITH", true},
        {"/*!99999 DELETE FROM t; */ SELECT 1", "SELECT", true},
        {"/*M!101107 DELETE FROM t */ SELECT 1", "SELECT", true},
        {"/*!99999 SELECT */ DELETE FROM t", "DELETE", false},
        {"/*M!OPTIMIZE*/ TABLE t", "OPTIMIZE", false},
        {"-- note\n# more\n/* x */ SELECT 1", "SELECT", true},
        {"/*!50000 (SELECT 1) */", "", true},
        {"`SELECT` 1", "", false},
        {"'SELECT'", "", false},
        {"SELECT1", "SELECT", true},
        {"/* unclosed SELECT 1", "", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(MySQLFilterBuilder::firstKeyword(text, mariaDB).toStdString(), c.keyword) << c.text;
        EXPECT_EQ(MySQLFilterBuilder::startsAsPlainRead(text, mariaDB), c.plainRead) << c.text;
    }
    EXPECT_EQ(mysqlLeadingWords(QStringLiteral("/*!50000 ANALYZE */ /* why */ SELECT 1"), mariaDB, 2), (QStringList{"ANALYZE", "SELECT"}));
    EXPECT_EQ(mysqlLeadingWords(QStringLiteral("ANALYZE(SELECT 1)"), mariaDB, 3), (QStringList{"ANALYZE", "("}));
}

TEST(MySQLCatalogTextTest, EnumValues)
{
    const struct {
        const char *type;
        std::optional<QStringList> values;
    } cases[] = {
        {"enum('small','medium','large')", QStringList{"small", "medium", "large"}},
        {"ENUM('x')", QStringList{"x"}},
        {"enum()", std::nullopt},
        {"set('a','b')", std::nullopt},
        {"enum('a,b','c')", QStringList{"a", "b", "c"}},
        {"enum(' padded ')", QStringList{"padded"}},
        {"enum(,)", QStringList{}},
        {"varchar(10)", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MySQLDriver::parseEnumValues(QString::fromUtf8(c.type)), c.values) << c.type;
}

TEST(MySQLSchemaStatementsTest, StatementTexts)
{
    namespace S = MySQLSchemaStatements;
    DatabaseSchemaInfo column;
    column.columnName = "n";
    column.formatType = "varchar(64)";
    column.isNullable = "NO";
    column.columnDefault = "'x'";
    EXPECT_EQ(S::addColumn("t", column), "ALTER TABLE `t` ADD COLUMN `n` varchar(64) NOT NULL DEFAULT 'x'");
    column.isNullable = "no";
    column.columnDefault = " \t ";
    column.formatType.clear();
    column.dataType = "int";
    EXPECT_EQ(S::addColumn("t", column), "ALTER TABLE `t` ADD COLUMN `n` int");
    EXPECT_EQ(S::modifyColumn("t", column, std::nullopt), "ALTER TABLE `t` MODIFY COLUMN `n` int NULL");
    column.columnDefault = " 5 ";
    EXPECT_EQ(S::modifyColumn("t", column, std::nullopt), "ALTER TABLE `t` MODIFY COLUMN `n` int NULL DEFAULT  5 ");

    // What the catalog knows and the description leaves out is restated.
    DatabaseSchemaInfo key;
    key.columnName = "id";
    key.formatType = "int(11)";
    key.isNullable = "NO";
    EXPECT_EQ(S::modifyColumn("t", key, MySQLColumnAttributes{"int(11)", true, "row's id", std::nullopt, std::nullopt}),
              "ALTER TABLE `t` MODIFY COLUMN `id` int(11) NOT NULL AUTO_INCREMENT COMMENT 'row''s id'");
    DatabaseSchemaInfo text;
    text.columnName = "s";
    text.formatType = "varchar(10)";
    text.isNullable = "YES";
    text.comment = "";
    EXPECT_EQ(S::modifyColumn("t", text, MySQLColumnAttributes{"varchar(10)", false, "old", "latin1", "latin1_bin"}),
              "ALTER TABLE `t` MODIFY COLUMN `s` varchar(10) CHARACTER SET `latin1` COLLATE `latin1_bin` NULL");
    // A new length or another text type keeps the column's character set and collation; a type
    // text that names its own, or a type without one, does not restate them.
    const MySQLColumnAttributes latin1{"varchar(10)", false, "", "latin1", "latin1_bin"};
    const struct {
        const char *type;
        const char *statement;
    } retyped[] = {
        {"varchar(20)", "ALTER TABLE `t` MODIFY COLUMN `s` varchar(20) CHARACTER SET `latin1` COLLATE `latin1_bin` NULL"},
        {"TEXT", "ALTER TABLE `t` MODIFY COLUMN `s` TEXT CHARACTER SET `latin1` COLLATE `latin1_bin` NULL"},
        {"enum('binary','x')", "ALTER TABLE `t` MODIFY COLUMN `s` enum('binary','x') CHARACTER SET `latin1` COLLATE `latin1_bin` NULL"},
        {"varchar(20) COLLATE utf8mb4_bin", "ALTER TABLE `t` MODIFY COLUMN `s` varchar(20) COLLATE utf8mb4_bin NULL"},
        {"varchar(20) CHARSET ascii", "ALTER TABLE `t` MODIFY COLUMN `s` varchar(20) CHARSET ascii NULL"},
        {"varchar(20) binary", "ALTER TABLE `t` MODIFY COLUMN `s` varchar(20) binary NULL"},
        {"int", "ALTER TABLE `t` MODIFY COLUMN `s` int NULL"},
        {"varbinary(20)", "ALTER TABLE `t` MODIFY COLUMN `s` varbinary(20) NULL"},
    };
    for (const auto &c : retyped) {
        text.formatType = QString::fromUtf8(c.type);
        EXPECT_EQ(S::modifyColumn("t", text, latin1), QString::fromUtf8(c.statement)) << c.type;
    }

    // A default is one expression: a second clause is refused before any text is made.
    const auto refusal = [](const std::function<QString()> &build) -> std::string {
        try {
            return "made " + build().toStdString();
        } catch (const DatabaseError &error) {
            return error.message().toStdString();
        }
    };
    DatabaseSchemaInfo sneaky = column;
    for (const char *value : {"0, DROP COLUMN name", "0; DROP TABLE t"}) {
        sneaky.columnDefault = QString::fromUtf8(value);
        EXPECT_EQ(refusal([&] { return S::addColumn("people", sneaky); }), "The default must be a single value or expression");
        EXPECT_EQ(refusal([&] { return S::modifyColumn("people", sneaky, std::nullopt); }),
                  "The default must be a single value or expression");
    }
    sneaky.columnDefault = "'a, b'";
    EXPECT_EQ(S::addColumn("people", sneaky), "ALTER TABLE `people` ADD COLUMN `n` int DEFAULT 'a, b'");

    EXPECT_EQ(S::renameColumn("t`1", "a", "b"), "ALTER TABLE `t``1` RENAME COLUMN `a` TO `b`");
    EXPECT_EQ(S::dropColumn("t", "c"), "ALTER TABLE `t` DROP COLUMN `c`");
    EXPECT_EQ(S::renameTable("a`", "b"), "RENAME TABLE `a``` TO `b`");
    EXPECT_EQ(S::dropTable("t"), "DROP TABLE `t`");
    EXPECT_EQ(S::dropIndex("i", "t"), "DROP INDEX `i` ON `t`");
    EXPECT_EQ(S::createDatabase("d`b", {.charset = "utf8`mb4", .collation = "c"}),
              "CREATE DATABASE `d``b` CHARACTER SET `utf8``mb4` COLLATE `c`");
    EXPECT_EQ(S::createDatabase("d", {.charset = "", .collation = "c"}), "CREATE DATABASE `d` COLLATE `c`");

    DatabaseIndexInfo index;
    index.name = "i";
    index.columns = {"a", "b"};
    index.isUnique = true;
    EXPECT_EQ(S::createIndex("t", index), "CREATE UNIQUE INDEX `i` ON `t` (`a`, `b`)");
    index.isUnique = false;
    index.indexType = IndexType::hash;
    EXPECT_EQ(S::createIndex("t", index), "CREATE INDEX `i` ON `t` (`a`, `b`) USING HASH");
    index.indexType = IndexType::other;
    EXPECT_EQ(S::createIndex("t", index), "CREATE INDEX `i` ON `t` (`a`, `b`)");
    index.indexType = IndexType::fulltext;
    index.isUnique = true;
    EXPECT_EQ(S::createIndex("t", index), "CREATE FULLTEXT INDEX `i` ON `t` (`a`, `b`)");
    index.indexType = IndexType::spatial;
    EXPECT_EQ(S::createIndex("t", index), "CREATE SPATIAL INDEX `i` ON `t` (`a`, `b`)");

    // A changed index is one statement: the old name dropped and the new definition added.
    struct Replacement {
        IndexType type;
        bool unique;
        const char *added;
    };
    for (const auto &[type, unique, added] : {Replacement{IndexType::btree, true, "UNIQUE INDEX `i` (`a`, `b`)"},
                                              Replacement{IndexType::hash, false, "INDEX `i` (`a`, `b`) USING HASH"},
                                              Replacement{IndexType::fulltext, true, "FULLTEXT INDEX `i` (`a`, `b`)"}}) {
        index.indexType = type;
        index.isUnique = unique;
        EXPECT_EQ(S::replaceIndex("t`1", "o`ld", index), QStringLiteral("ALTER TABLE `t``1` DROP INDEX `o``ld`, ADD ") + added);
    }
}
