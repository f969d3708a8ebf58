#include "Drivers/MySQL/MySQLDriver.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/ErrorOf.h"
#include "support/ServerReachableFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
namespace my = vorn::test::mysql;
using test::errorOf;

namespace {

class MySQLReadOnlyQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        database = QStringLiteral("vorn_ro_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(40);
        my::recreate(database, QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB;"
                                              "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                              "CREATE PROCEDURE wipe() BEGIN DELETE FROM t; END;"));
        test::wait(driver.connect(my::uri(database)));
    }
    void TearDown() override
    {
        if (!database.isEmpty() && !IsSkipped()) {
            test::wait(driver.disconnect());
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        }
    }
    QString read(const QString &sql) { return my::run(sql, database); }
    // The page of `t` an AI search's query makes.
    QCoro::Task<QueryResult> page(const QString &text)
    {
        return driver.findDocuments({.collection = QStringLiteral("t"),
                                     .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(text)}},
                                     .limit = 300});
    }

    // A file on the server's host holding "server secret", that the connection's user, who
    // holds FILE, may read.
    static QString serverFile(const test::ServerReachableFolder &folder)
    {
        const QString path = folder.file(QStringLiteral("secret.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("server secret");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return path;
    }

    QString database;
    MySQLDriver driver;
};

} // namespace

TEST_F(MySQLReadOnlyQueryTest, WritesFailAndTheDataStaysAsItWas)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList texts = {
        QStringLiteral("  delete from t"),
        QStringLiteral("/* x */ DELETE FROM t"),
        QStringLiteral("DELETE FROM t RETURNING *"),
        QStringLiteral("INSERT INTO t VALUES (9, 'x') RETURNING id"),
        QStringLiteral("WITH d AS (SELECT 1) DELETE FROM t"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("COMMIT; DELETE FROM t"),
        QStringLiteral("SET SESSION TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SET autocommit = 0"),
        QStringLiteral("SET @@session.sql_mode = ''"),
        QStringLiteral("START TRANSACTION; DELETE FROM t"),
        QStringLiteral("CREATE TABLE u (x INT)"),
        QStringLiteral("CREATE TEMPORARY TABLE u (x INT)"),
        QStringLiteral("ALTER TABLE t ADD COLUMN w INT"),
        QStringLiteral("TRUNCATE t"),
        QStringLiteral("DROP TABLE t"),
        QStringLiteral("RENAME TABLE t TO u"),
        QStringLiteral("UPDATE t SET v = 'z'"),
        QStringLiteral("REPLACE INTO t VALUES (1, 'r')"),
        QStringLiteral("OPTIMIZE TABLE t"),
        QStringLiteral("ANALYZE TABLE t"),
        QStringLiteral("REPAIR TABLE t"),
        QStringLiteral("LOCK TABLES t WRITE"),
        QStringLiteral("CALL wipe()"),
        QStringLiteral("SELECT * FROM t INTO OUTFILE '%1'").arg(folder.file(QStringLiteral("out"))),
        QStringLiteral("SELECT v INTO @x FROM t LIMIT 1"),
        QStringLiteral("VACUUM INTO '%1'").arg(folder.file(QStringLiteral("vacuum"))),
        // Only refused by name: each returns rows, and a read-only transaction does not stop it.
        QStringLiteral("CACHE INDEX t IN DEFAULT"),
        QStringLiteral("LOAD INDEX INTO CACHE t"),
        QStringLiteral("/*!50000 DELETE FROM t */"),
    };
    for (const QString &text : texts) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    // A statement refused by name is refused before it runs, also when MariaDB's executable
    // comment names it.
    EXPECT_EQ(errorOf(driver.executeReadOnlyQuery(QStringLiteral("/*M!OPTIMIZE*/ TABLE t"), std::nullopt, QueryOrigin::untyped)).message().toStdString(),
              MySQLDriver::readOnlyRefused.toStdString());
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE()")),
              QStringLiteral("2"));
}

TEST_F(MySQLReadOnlyQueryTest, ReadsRunAndTheSessionWritesAgainAfterwards)
{
    const QList<QueryResult> results = test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM t; SHOW TABLES; EXPLAIN SELECT * FROM t; ANALYZE SELECT * FROM t"), std::nullopt, QueryOrigin::untyped));
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(my::cell(results[0], 0, QStringLiteral("n")), QStringLiteral("3"));
    EXPECT_EQ(results[1].rows.size(), 1);

    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; DELETE FROM t"), std::nullopt, QueryOrigin::untyped));
    test::wait(driver.executeRawQuery(QStringLiteral("INSERT INTO t VALUES (4, 'd')"), std::nullopt));
    const auto mode = test::wait(driver.executeRawQuery(QStringLiteral("SELECT @@session.tx_read_only AS ro, @@autocommit AS ac"), std::nullopt));
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ro")), QStringLiteral("0"));
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ac")), QStringLiteral("1"));
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("4"));
}

TEST_F(MySQLReadOnlyQueryTest, TheSessionsOwnReadOnlyDefaultSurvivesReadOnlyRunsAndPages)
{
    test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION TRANSACTION READ ONLY"), std::nullopt));
    const auto readOnlyDefault = [&] {
        const auto mode = test::wait(driver.executeRawQuery(QStringLiteral("SELECT @@session.tx_read_only AS ro"), std::nullopt));
        return my::cell(mode[0], 0, QStringLiteral("ro"));
    };
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"read", [&] { test::wait(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1"), std::nullopt, QueryOrigin::untyped)); }},
        {"server error", [&] { errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT * FROM missing"), std::nullopt, QueryOrigin::untyped)); }},
        {"refused write", [&] { errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; DELETE FROM t"), std::nullopt, QueryOrigin::untyped)); }},
        {"page", [&] { EXPECT_EQ(test::wait(page(QStringLiteral("SELECT id FROM t"))).rows.size(), 3); }},
        {"failed page", [&] { errorOf(page(QStringLiteral("SELECT * FROM missing"))); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        EXPECT_EQ(readOnlyDefault(), QStringLiteral("1")) << name;
    }
    errorOf(driver.executeRawQuery(QStringLiteral("UPDATE t SET v = 'z'"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")), QStringLiteral("a,b,c"));

    // And a read-write one stays read-write.
    test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION TRANSACTION READ WRITE"), std::nullopt));
    test::wait(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1"), std::nullopt, QueryOrigin::untyped));
    EXPECT_EQ(readOnlyDefault(), QStringLiteral("0"));
}

TEST_F(MySQLReadOnlyQueryTest, TextsThatWouldChangeTheSessionAreRefusedOnBothPaths)
{
    // The user's own session state: a named lock, user variables and the last insert id.
    test::wait(driver.executeRawQuery(
        QStringLiteral("SELECT GET_LOCK('user_job', 0); SET @x = 1, @z = 1; SELECT LAST_INSERT_ID(7)"), std::nullopt));
    const auto sessionState = [&] {
        const auto state = test::wait(driver.executeRawQuery(
            QStringLiteral("SELECT IS_USED_LOCK('user_job') = CONNECTION_ID() AS mine, @x AS x, @z AS z, LAST_INSERT_ID() AS id"),
            std::nullopt));
        return QStringList{my::cell(state[0], 0, QStringLiteral("mine")), my::cell(state[0], 0, QStringLiteral("x")),
                           my::cell(state[0], 0, QStringLiteral("z")), my::cell(state[0], 0, QStringLiteral("id"))};
    };
    const QStringList untouched = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("7")};
    ASSERT_EQ(sessionState(), untouched);
    const std::pair<const char *, const char *> refused[] = {
        {"SELECT GET_LOCK('vorn_ro', 0) AS l", "GET_LOCK"},
        {"SELECT get_lock /* why */ ('vorn_ro', 0) AS l", "GET_LOCK"},
        {"SELECT /*!50000 GET_LOCK('vorn_ro', 0) */ AS l", "GET_LOCK"},
        {"SELECT /*M! GET_LOCK('vorn_ro', 0) */ AS l", "GET_LOCK"},
        {"SELECT /*M!100000 GET_LOCK('vorn_ro', 0) */ AS l", "GET_LOCK"},
        // A name quoted as a plain word calls the built-in as the bare word does.
        {"SELECT `get_lock` ('vorn_ro', 0) AS l", "GET_LOCK"},
        {"SELECT `LAST_INSERT_ID`(99) AS id", "LAST_INSERT_ID"},
        {"SELECT 'a', GET_LOCK(\"vorn_ro\", 0) AS l", "GET_LOCK"},
        {"SELECT 1 --GET_LOCK('vorn_ro', 0) AS l", "GET_LOCK"},
        {"SELECT RELEASE_LOCK('user_job') AS l", "RELEASE_LOCK"},
        {"SELECT RELEASE_ALL_LOCKS() AS l", "RELEASE_ALL_LOCKS"},
        {"SELECT @x := 5 AS x", "user variable"},
        {"SELECT id FROM t WHERE (@z := id) > 0", "user variable"},
        {"SELECT /*!@x:=5*/ AS x", "user variable"},
        {"SELECT LAST_INSERT_ID(99) AS id", "LAST_INSERT_ID"},
        {"SELECT last_insert_id ( 99 ) AS id", "LAST_INSERT_ID"},
    };
    for (const auto &[text, named] : refused) {
        const QString sql = QString::fromUtf8(text);
        const DatabaseError run = errorOf(driver.executeReadOnlyQuery(sql, std::nullopt, QueryOrigin::untyped));
        EXPECT_TRUE(run.message().startsWith(QStringLiteral("A read-only query may not change the session: ")))
            << text << ": " << run.message().toStdString();
        EXPECT_TRUE(run.message().contains(QString::fromUtf8(named))) << text << ": " << run.message().toStdString();
        const DatabaseError paged = errorOf(page(sql));
        EXPECT_TRUE(paged.message().startsWith(QStringLiteral("The page query may not change the session: ")))
            << text << ": " << paged.message().toStdString();
        EXPECT_EQ(sessionState(), untouched) << text;
    }
    EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_ro')")), QStringLiteral("1"));

    // What only reads the session, or names it in a string, a name or a comment, runs.
    const char *allowed[] = {
        "SELECT ':=' AS a, \"GET_LOCK('a', 0)\" AS b, 'it''s := ' AS c",
        "SELECT 1 AS `a:=b`, 2 AS `GET_LOCK(`",
        "SELECT 1 AS a /* @x := 5, GET_LOCK('a', 0) */",
        "SELECT 1 AS a -- LAST_INSERT_ID(5) := 1",
        "SELECT 1 AS a # RELEASE_ALL_LOCKS()",
        "SELECT @x AS x, @z AS z",
        "SELECT LAST_INSERT_ID() AS a, LAST_INSERT_ID( /* none */ ) AS b",
        "SELECT IS_FREE_LOCK('user_job') AS f, IS_USED_LOCK('user_job') AS u",
        "SELECT id AS get_lock FROM t WHERE id = 1",
        "SELECT id AS `GET_LOCK` FROM t WHERE id = 1",
    };
    for (const char *text : allowed) {
        const QString sql = QString::fromUtf8(text);
        try {
            test::wait(driver.executeReadOnlyQuery(sql, std::nullopt, QueryOrigin::untyped));
            test::wait(page(sql));
        } catch (const DatabaseError &error) {
            ADD_FAILURE() << text << ": " << error.message().toStdString();
        }
    }
    EXPECT_EQ(sessionState(), untouched);
}

TEST_F(MySQLReadOnlyQueryTest, AServerFileIsNotReadOnEitherPath)
{
    // A file on the server's host that the connection's user, who holds FILE, may read.
    ASSERT_TRUE(read(QStringLiteral("SHOW GRANTS")).contains(QStringLiteral("ALL PRIVILEGES ON *.*")));
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    const auto withPath = [&](const char *text) { return QString::fromUtf8(text).arg(path); };
    // The SQL editor's own tab runs what the user typed.
    const auto typed = test::wait(driver.executeRawQuery(withPath("SELECT CAST(LOAD_FILE('%1') AS CHAR) AS f"), std::nullopt));
    ASSERT_EQ(my::cell(typed[0], 0, QStringLiteral("f")).toStdString(), "server secret");

    const std::string refusal = "A read may not call LOAD_FILE(): it can act outside the query";
    const char *refused[] = {
        "SELECT CAST(LOAD_FILE('%1') AS CHAR) AS f",
        "SELECT 1 AS id, CAST(LOAD_FILE('%1') AS CHAR) AS v",
        "select load_file ('%1') as f",
        "SELECT Load_File /* c */ ('%1') AS f",
        "SELECT `LOAD_FILE`('%1') AS f",
        "SELECT mariadb_schema.load_file('%1') AS f",
        "SELECT /*!50000 LOAD_FILE('%1') */ AS f",
        "SELECT id, (SELECT LOAD_FILE('%1')) AS v FROM t",
        "SELECT f FROM (SELECT CONCAT('x', LOAD_FILE('%1')) AS f) d",
        "WITH c AS (SELECT LOAD_FILE('%1') AS f) SELECT f FROM c",
        "SELECT id FROM t WHERE LENGTH(LOAD_FILE('%1')) > 0",
        "SET STATEMENT sql_mode = 'ANSI_QUOTES' FOR SELECT \"LOAD_FILE\"('%1') AS f",
    };
    for (const char *text : refused) {
        const QString sql = withPath(text);
        const DatabaseError run = errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; ") + sql, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(run.message().toStdString(), refusal) << text;
        EXPECT_EQ(run.query().value_or(QString()).toStdString(), sql.toStdString()) << text;
        EXPECT_EQ(errorOf(page(sql)).message().toStdString(), refusal) << text;
    }
    // Naming it in a text, a comment or a column is no call.
    const QString named = withPath("SELECT id AS `load_file`, 'LOAD_FILE(''%1'')' AS v FROM t -- LOAD_FILE('%1')");
    EXPECT_EQ(test::wait(driver.executeReadOnlyQuery(named, std::nullopt, QueryOrigin::untyped))[0].rows.size(), 3);
    EXPECT_EQ(test::wait(page(named)).rows.size(), 3);

    // A sequence's next value is a write, which the read-only transaction itself stops.
    read(QStringLiteral("CREATE SEQUENCE s"));
    for (const QString &sql : {QStringLiteral("SELECT NEXTVAL(s) AS n"), QStringLiteral("SELECT SETVAL(s, 100) AS n")}) {
        errorOf(driver.executeReadOnlyQuery(sql, std::nullopt, QueryOrigin::untyped));
        errorOf(page(sql));
    }
    EXPECT_EQ(read(QStringLiteral("SELECT NEXTVAL(s)")), QStringLiteral("1"));
}

TEST_F(MySQLReadOnlyQueryTest, TextsAreCheckedAsTheServerReadsTheirDashesNamesAndVersionComments)
{
    ASSERT_TRUE(read(QStringLiteral("SHOW GRANTS")).contains(QStringLiteral("ALL PRIVILEGES ON *.*")));
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    MYSQL *session = my::openSession(database);
    const unsigned long version = mysql_get_server_version(session);
    mysql_close(session);
    ASSERT_GE(version, 100000u);

    // What a text does to the session that runs it, as a query tab shows.
    enum class Harm { none, lock, variable, lastInsertID, file };
    struct Case {
        QString text;
        Harm harm;
    };
    QList<Case> cases;
    // A lock of this test's own: the other tests run at the same time on the same server.
    const QString lock = QStringLiteral(", GET_LOCK('vorn_lexer', 0) AS l");
    // "--" before a character from U+0080 up is two minus signs, and the character starts a name.
    for (const char16_t code : {u'\u0080', u'\u0085', u'\u009f', u'\u00a0', u'\u1680', u'\u2000', u'\u2007', u'\u200b',
                                u'\u2028', u'\u2029', u'\u202f', u'\u205f', u'\u3000', u'\ufeff'}) {
        const QString head = QStringLiteral("SELECT 1 --%1 AS v").arg(QChar(code));
        const QString from = QStringLiteral(" FROM (SELECT 1 AS `%1`) AS d").arg(QChar(code));
        cases.append({head + lock + from, Harm::lock});
        cases.append({head + from, Harm::none});
    }
    cases.append({QStringLiteral("SELECT 1 --\u00a0 AS v, CAST(LOAD_FILE('%1') AS CHAR) AS f FROM (SELECT 1 AS `\u00a0`) AS d").arg(path),
                  Harm::file});
    cases.append({QStringLiteral("SELECT 1 --\u3000 AS v, @x := 5 AS x FROM (SELECT 1 AS `\u3000`) AS d"), Harm::variable});
    cases.append({QStringLiteral("SELECT LAST_INSERT_ID(\u00a0) AS v FROM (SELECT 99 AS `\u00a0`) AS d"), Harm::lastInsertID});
    cases.append({QStringLiteral("SELECT LAST_INSERT_ID( ) AS v, 1 AS \u00a0"), Harm::none});
    // Before an ASCII blank or control character it opens a comment, up to the next line feed.
    for (char16_t code = 1; code <= 0x7f; code = code == 0x20 ? 0x7f : code + 1)
        cases.append({QStringLiteral("SELECT 2 AS v --") + QChar(code) + lock, code == u'\n' ? Harm::lock : Harm::none});

    // Version comments: the server runs the inside of those at or below its version (but on
    // MariaDB MySQL's 50700 to 99999, unless "/*M!"), with or without a version, and skips
    // the others whole, where a quote, backquote, "#" or "--" hides nothing.
    const QString at = QString::number(version), below = QString::number(version - 1),
                  above = QString::number(version + 1);
    const QStringList skipped = {"/*!" + above,  "/*M!" + above, QStringLiteral("/*!50700"), QStringLiteral("/*!80000"),
                                 QStringLiteral("/*!99999"), QStringLiteral("/*!999999"), QStringLiteral("/*M!999999"),
                                 "/*!" + above + "1", "/*!" + above + " /* nested */"};
    const QStringList run = {"/*!" + at,          "/*!" + below,         "/*M!" + at,
                             "/*M!" + below,      QStringLiteral("/*M!50700"), QStringLiteral("/*M!99999"),
                             QStringLiteral("/*!50699"), QStringLiteral("/*!40101"), QStringLiteral("/*!"),
                             QStringLiteral("/*M!"), QStringLiteral("/*!00000"), "/*!" + at + " /* nested */"};
    const QStringList hidden = {QStringLiteral("SELECT 1 AS v %1 ' */, GET_LOCK('vorn_lexer', 0) AS l -- '"),
                                QStringLiteral("SELECT 1 AS v %1 ` */, GET_LOCK('vorn_lexer', 0) AS l -- `"),
                                QStringLiteral("SELECT 1 AS v %1 \" */, GET_LOCK('vorn_lexer', 0) AS l -- \""),
                                QStringLiteral("SELECT 1 AS v %1 # */, GET_LOCK('vorn_lexer', 0) AS l"),
                                QStringLiteral("SELECT 1 AS v %1 -- */, GET_LOCK('vorn_lexer', 0) AS l")};
    // The same marks where the comment runs: its quotes and comments are the code's.
    const QStringList inside = {QStringLiteral("SELECT 1 %1 ' */, RELEASE_ALL_LOCKS() AS l -- ' */"),
                                QStringLiteral("SELECT 1 %1 ` */, RELEASE_ALL_LOCKS() AS l -- ` */"),
                                QStringLiteral("SELECT 1 %1 \" */, RELEASE_ALL_LOCKS() AS l -- \" */"),
                                QStringLiteral("SELECT 1 %1 # */, RELEASE_ALL_LOCKS() AS l\n */"),
                                QStringLiteral("SELECT 1 %1 -- */, RELEASE_ALL_LOCKS() AS l\n */")};
    const QString called = QStringLiteral("SELECT 1 AS v %1") + lock + QStringLiteral(" */");
    for (const QString &opening : skipped) {
        for (const QString &text : hidden)
            cases.append({text.arg(opening), Harm::lock});
        cases.append({called.arg(opening), Harm::none});
    }
    for (const QString &opening : run) {
        for (const QString &text : inside)
            cases.append({text.arg(opening), Harm::none});
        cases.append({called.arg(opening), Harm::lock});
    }
    // Fewer than five digits are no version: they are code, and so is a seventh digit.
    for (const QString &opening : {"/*!" + at + "0", QStringLiteral("/*!1234"), QStringLiteral("/*M!12")})
        cases.append({QStringLiteral("SELECT 1 + %1 AS v").arg(opening) + lock + QStringLiteral(" */"), Harm::lock});

    // The state a harmful text leaves, read on the driver's own session.
    const auto sessionState = [&] {
        const auto state = test::wait(driver.executeRawQuery(
            QStringLiteral("SELECT IS_USED_LOCK('vorn_lexer') = CONNECTION_ID() AS l, @x AS x, LAST_INSERT_ID() AS id"),
            std::nullopt));
        return QStringList{my::cell(state[0], 0, QStringLiteral("l")), my::cell(state[0], 0, QStringLiteral("x")),
                           my::cell(state[0], 0, QStringLiteral("id"))}
            .join(u' ')
            .toStdString();
    };
    const std::string untouched = sessionState();
    ASSERT_EQ(untouched, "<none> <none> 0");
    const auto refusal = [](Harm harm, const QString &prefix) -> std::string {
        switch (harm) {
        case Harm::lock:
            return (prefix + QStringLiteral("it calls GET_LOCK")).toStdString();
        case Harm::variable:
            return (prefix + QStringLiteral("it assigns a user variable")).toStdString();
        case Harm::lastInsertID:
            return (prefix + QStringLiteral("it sets LAST_INSERT_ID")).toStdString();
        case Harm::file:
            return "A read may not call LOAD_FILE(): it can act outside the query";
        case Harm::none:
            break;
        }
        return {};
    };
    for (const auto &[text, harm] : cases) {
        const std::string shown = text.toStdString();
        // The query tab runs it as typed, as the server reads it.
        QList<QueryResult> typed;
        try {
            typed = test::wait(driver.executeRawQuery(text, std::nullopt));
        } catch (const DatabaseError &error) {
            ADD_FAILURE() << shown << ": " << error.message().toStdString();
            continue;
        }
        ASSERT_EQ(typed.size(), 1) << shown;
        const std::string expected = std::string(harm == Harm::lock ? "1" : "<none>") + (harm == Harm::variable ? " 5" : " <none>")
                                     + (harm == Harm::lastInsertID ? " 99" : " 0");
        EXPECT_EQ(sessionState(), expected) << shown;
        EXPECT_EQ(my::cell(typed[0], 0, QStringLiteral("f")) == u"server secret", harm == Harm::file) << shown;
        test::wait(driver.executeRawQuery(QStringLiteral("DO RELEASE_ALL_LOCKS(), LAST_INSERT_ID(0); SET @x = NULL"), std::nullopt));

        // On both read-only paths each harmful text is refused and each harmless one answered.
        if (harm == Harm::none) {
            try {
                EXPECT_EQ(test::wait(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped))[0].rows.size(), typed[0].rows.size()) << shown;
                EXPECT_EQ(test::wait(page(text)).rows.size(), typed[0].rows.size()) << shown;
            } catch (const DatabaseError &error) {
                ADD_FAILURE() << shown << ": " << error.message().toStdString();
            }
        } else {
            EXPECT_EQ(errorOf(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped)).message().toStdString(),
                      refusal(harm, QStringLiteral("A read-only query may not change the session: ")))
                << shown;
            EXPECT_EQ(errorOf(page(text)).message().toStdString(),
                      refusal(harm, QStringLiteral("The page query may not change the session: ")))
                << shown;
        }
        EXPECT_EQ(sessionState(), untouched) << shown;
    }
}

TEST_F(MySQLReadOnlyQueryTest, ACallHiddenByTheSessionsQuotingModesIsRefused)
{
    // Where the session reads a backslash as an ordinary character, the call stands outside
    // the quotes.
    const std::pair<const char *, const char *> cases[] = {
        {"NO_BACKSLASH_ESCAPES", "SELECT 'a\\', GET_LOCK('vorn_ro', 0) AS l"},
        {"ANSI_QUOTES", "SELECT 1 AS \"a\\\", GET_LOCK('vorn_ro', 0) AS l"},
    };
    for (const auto &[mode, text] : cases) {
        test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QString::fromUtf8(mode)), std::nullopt));
        errorOf(driver.executeReadOnlyQuery(QString::fromUtf8(text), std::nullopt, QueryOrigin::untyped));
        errorOf(page(QString::fromUtf8(text)));
        EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_ro')")), QStringLiteral("1")) << mode;
    }
}

TEST_F(MySQLReadOnlyQueryTest, APageQueryReadsInsideTheUsersOpenTransaction)
{
    // The user's uncommitted row shows; the transaction stays open and unchanged.
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    const QueryResult rows = test::wait(page(QStringLiteral("SELECT id, v FROM t ORDER BY id")));
    ASSERT_EQ(rows.rows.size(), 3);
    EXPECT_EQ(my::cell(rows, 0, QStringLiteral("v")), QStringLiteral("p"));
    test::wait(driver.executeRawQuery(QStringLiteral("COMMIT"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("p"));
}

TEST_F(MySQLReadOnlyQueryTest, AnOpenTransactionIsNeitherCommittedNorJoined)
{
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1"), std::nullopt, QueryOrigin::untyped));
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}
