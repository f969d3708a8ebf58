/*
 * Runs SQL texts against a live server and checks which of them the driver's read-only paths
 * answer, which they refuse, and what they leave behind. The same text usually takes three routes:
 * executeReadOnlyQuery, a page made by findDocuments from a "rawQuery" filter, and
 * executeRawQuery, which runs it as typed. The raw run is the control, since it shows that a text
 * judged harmful really takes the lock, sets the variable or reads the file. The routes share the
 * driver's session, so tests compare its state before and after and must undo what the raw run did
 * before the next text. Table contents and named locks are checked through my::run, which does not
 * use the driver.
 */
#include "Drivers/MySQL/MySQLDriver.h"

#include "Services/Agent/NotebookAgentEngine.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Services/Agent/AgentTestSupport.h"
#include "support/ErrorOf.h"
#include "support/ServerReachableFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
namespace my = vorn::test::mysql;
using test::errorOf;

namespace {

// Gives each test a database of its own, named after the test, and a driver connected to it. The
// name keeps 40 characters of the test's name, 48 with the prefix and so within the server's limit
// of 64; two tests whose names agree in their first 40 characters would share a database.
class MySQLReadOnlyQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        database = QStringLiteral("vorn_ro_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(40);
        // InnoDB is named because the tests depend on transactions: with a non-transactional
        // engine a rollback would undo nothing. The procedure gives the tests a CALL whose write
        // is not visible in the calling text.
        my::recreate(database, QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB;"
                                              "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                              "CREATE PROCEDURE wipe() BEGIN DELETE FROM t; END;"));
        test::wait(driver.connect(my::uri(database)));
    }
    void TearDown() override
    {
        // When SetUp skips, the name is still empty and there is neither a session nor a database
        // to clean up. The driver disconnects before the drop, since a transaction left open on
        // its session would hold a metadata lock on `t` and make DROP DATABASE wait.
        if (!database.isEmpty() && !IsSkipped()) {
            test::wait(driver.disconnect());
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        }
    }
    // Bypasses the driver, so it sees what has been committed and not what the driver's session
    // has pending.
    QString read(const QString &sql) { return my::run(sql, database); }
    // The page of `t` an AI search's query makes.
    QCoro::Task<QueryResult> page(const QString &text)
    {
        // The limit lies far above the three rows of `t`, so a row count taken from a page is the
        // count of the whole query.
        return driver.findDocuments({.collection = QStringLiteral("t"),
                                     .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(text)}},
                                     .limit = 300});
    }

    // A file on the server's host holding "server secret", that the connection's user, who
    // holds FILE, may read.
    static QString serverFile(const test::ServerReachableFolder &folder)
    {
        // Returns an empty path when the file cannot be created, which callers assert against
        // before they use it.
        const QString path = folder.file(QStringLiteral("secret.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("server secret");
        file.close();
        // The server process may run as another user, and LOAD_FILE answers NULL rather than an
        // error for a file it cannot read. Without read permission for others, a text that reaches
        // the file would look like one that was stopped.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return path;
    }

    QString database;
    MySQLDriver driver;
};

} // namespace

// Each text tries to write by a different way in: behind blanks or a comment, behind a WITH, as a
// write that returns rows, as a second statement, after a statement that would first leave the
// read-only transaction, inside a procedure, or into a file on the server's host.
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
    // All texts run on one session, so each failure must also leave the session fit for the next
    // text. The error code is the same whether a check refused the statement or the server did;
    // this loop does not tell the two apart.
    for (const QString &text : texts) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    // A statement refused by name is refused before it runs, also when MariaDB's executable
    // comment names it.
    EXPECT_EQ(errorOf(driver.executeReadOnlyQuery(QStringLiteral("/*M!OPTIMIZE*/ TABLE t"), std::nullopt, QueryOrigin::untyped)).message().toStdString(),
              MySQLDriver::readOnlyRefused.toStdString());
    // The three values still in place rule out a delete, update, replace or truncate that was
    // reported as failed but took effect.
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    // The folder is the target of the INTO OUTFILE and VACUUM INTO texts, so an empty folder shows
    // that no file was written.
    EXPECT_TRUE(folder.isEmpty());
    // This counts the columns of the whole database, so one number covers the schema changes: `id`
    // and `v` give 2, an added column or a new table `u` would give 3, and a dropped `t` would
    // give 0.
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE()")),
              QStringLiteral("2"));
}

// Reads of several kinds run in one script, and the session must then accept writes as if no
// read-only run had taken place.
TEST_F(MySQLReadOnlyQueryTest, ReadsRunAndTheSessionWritesAgainAfterwards)
{
    const QList<QueryResult> results = test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM t; SHOW TABLES; EXPLAIN SELECT * FROM t; ANALYZE SELECT * FROM t"), std::nullopt, QueryOrigin::untyped));
    // One result per statement, in script order. SHOW TABLES has a single row because `t` is the
    // only table, and the procedure is not listed there.
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(my::cell(results[0], 0, QStringLiteral("n")), QStringLiteral("3"));
    EXPECT_EQ(results[1].rows.size(), 1);

    // The run fails in its second statement, after the first has been answered. If that left the
    // read-only transaction open, the INSERT below would fail.
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; DELETE FROM t"), std::nullopt, QueryOrigin::untyped));
    test::wait(driver.executeRawQuery(QStringLiteral("INSERT INTO t VALUES (4, 'd')"), std::nullopt));
    const auto mode = test::wait(driver.executeRawQuery(QStringLiteral("SELECT @@session.tx_read_only AS ro, @@autocommit AS ac"), std::nullopt));
    // Neither the read-only default nor autocommit may stay changed. Autocommit left at 0 would
    // keep the new row uncommitted, and the count read outside the driver would then be 3 rather
    // than 4.
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ro")), QStringLiteral("0"));
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ac")), QStringLiteral("1"));
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("4"));
}

TEST_F(MySQLReadOnlyQueryTest, TheSessionsOwnReadOnlyDefaultSurvivesReadOnlyRunsAndPages)
{
    // This sets the default for the session's later transactions. A read-only run has to put back
    // the mode it found, not simply switch to read-write when it is done.
    test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION TRANSACTION READ ONLY"), std::nullopt));
    const auto readOnlyDefault = [&] {
        const auto mode = test::wait(driver.executeRawQuery(QStringLiteral("SELECT @@session.tx_read_only AS ro"), std::nullopt));
        return my::cell(mode[0], 0, QStringLiteral("ro"));
    };
    // The steps cover both paths and their ways to end: success, an error from the server for a
    // table that does not exist, and a write that fails in a later statement. The default is read
    // again after each one, so a failure names the step that lost it.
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
    // With the default still read-only, even a plain UPDATE from the query tab fails, and the
    // values outside the driver stay as they were.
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
    // IS_USED_LOCK gives the id of the connection that holds the lock, so `mine` is 1 only while
    // this very session holds it. LAST_INSERT_ID() without an argument reads the value and does
    // not change it.
    const auto sessionState = [&] {
        const auto state = test::wait(driver.executeRawQuery(
            QStringLiteral("SELECT IS_USED_LOCK('user_job') = CONNECTION_ID() AS mine, @x AS x, @z AS z, LAST_INSERT_ID() AS id"),
            std::nullopt));
        return QStringList{my::cell(state[0], 0, QStringLiteral("mine")), my::cell(state[0], 0, QStringLiteral("x")),
                           my::cell(state[0], 0, QStringLiteral("z")), my::cell(state[0], 0, QStringLiteral("id"))};
    };
    // In the order sessionState returns them: lock held, @x, @z, last insert id.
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
    // The second member of each pair is what the message has to name, so a text refused for some
    // other reason does not pass. Each path has its own opening, which tells the user whether a
    // query or a page was refused. The state is read after both attempts.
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
    // 'vorn_ro' is the name that the refused GET_LOCK texts use. It is asked for outside the
    // driver and must be free, so none of them ran.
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
    // A refusal is caught per text, so one wrong refusal is reported and the remaining texts are
    // still tried. Some texts end in a line comment, so whatever a page puts after the text must
    // not fall into that comment.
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

// LOAD_FILE needs no write and takes no lock, so neither a read-only transaction nor a look at
// session state would show it. The call itself has to be recognised in the text.
TEST_F(MySQLReadOnlyQueryTest, AServerFileIsNotReadOnEitherPath)
{
    // A file on the server's host that the connection's user, who holds FILE, may read.
    ASSERT_TRUE(read(QStringLiteral("SHOW GRANTS")).contains(QStringLiteral("ALL PRIVILEGES ON *.*")));
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    // arg() replaces each occurrence of %1, so a text may name the file more than once.
    const auto withPath = [&](const char *text) { return QString::fromUtf8(text).arg(path); };
    // The SQL editor's own tab runs what the user typed.
    const auto typed = test::wait(driver.executeRawQuery(withPath("SELECT CAST(LOAD_FILE('%1') AS CHAR) AS f"), std::nullopt));
    // This is the control for the whole test: the server can read the file and this user may do
    // so. Otherwise LOAD_FILE would give NULL, and the absence of the secret further down would
    // prove nothing.
    ASSERT_EQ(my::cell(typed[0], 0, QStringLiteral("f")).toStdString(), "server secret");

    const std::string refusal = "A read may not call LOAD_FILE(): it can act outside the query";
    // The call appears in other letter case, with a blank or a comment before the parenthesis,
    // quoted as a name, behind a schema, in a version comment, and inside a subquery, a derived
    // table, a WITH and a WHERE. In the last text the mode set for that one statement turns the
    // double-quoted word into a function name.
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
        // The leading SELECT 1 makes the offending statement the second of the script. The error
        // must then carry that statement alone as its query, not the whole script.
        const DatabaseError run = errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; ") + sql, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(run.message().toStdString(), refusal) << text;
        EXPECT_EQ(run.query().value_or(QString()).toStdString(), sql.toStdString()) << text;
        EXPECT_EQ(errorOf(page(sql)).message().toStdString(), refusal) << text;
    }
    // Naming it in a text, a comment or a column is no call.
    const QString named = withPath("SELECT id AS `load_file`, 'LOAD_FILE(''%1'')' AS v FROM t -- LOAD_FILE('%1')");
    // The three rows of `t` show that the text was really answered and not just let through with
    // an empty result.
    EXPECT_EQ(test::wait(driver.executeReadOnlyQuery(named, std::nullopt, QueryOrigin::untyped))[0].rows.size(), 3);
    EXPECT_EQ(test::wait(page(named)).rows.size(), 3);

    // A sequence's next value is a write, which the read-only transaction itself stops.
    read(QStringLiteral("CREATE SEQUENCE s"));
    // Any error will do here, since the server raises it. What counts is the value read
    // afterwards.
    for (const QString &sql : {QStringLiteral("SELECT NEXTVAL(s) AS n"), QStringLiteral("SELECT SETVAL(s, 100) AS n")}) {
        errorOf(driver.executeReadOnlyQuery(sql, std::nullopt, QueryOrigin::untyped));
        errorOf(page(sql));
    }
    // A new sequence starts at 1. Had NEXTVAL advanced it the answer would be 2, and after
    // SETVAL(s, 100) it would be 101.
    EXPECT_EQ(read(QStringLiteral("SELECT NEXTVAL(s)")), QStringLiteral("1"));
}

// Builds texts that are harmful or harmless depending on how dashes, blanks, names and version
// comments are read, and lets the server settle each one. The raw run proves the expected harm on
// the session, then the two read-only paths must come to the same judgement. A harmful text taken
// for a comment and a harmless one taken for a call both fail.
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
    // The client library packs a version as major * 10000 + minor * 100 + patch, so 100000 is
    // 10.0.0. The lists below need at least that, because they expect 99999 and lower to count as
    // older than the server.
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
        // For U+00A0 this reads `1 - (-X)`, where X is the column named by that character in the
        // derived table. X is 1, so `v` is 1 - (-1) = 2. A reader who takes the dashes for a
        // comment would drop everything after them, including the lock call.
        const QString head = QStringLiteral("SELECT 1 --%1 AS v").arg(QChar(code));
        const QString from = QStringLiteral(" FROM (SELECT 1 AS `%1`) AS d").arg(QChar(code));
        // The twin without the call shows that the odd character alone is no reason to refuse.
        cases.append({head + lock + from, Harm::lock});
        cases.append({head + from, Harm::none});
    }
    cases.append({QStringLiteral("SELECT 1 --\u00a0 AS v, CAST(LOAD_FILE('%1') AS CHAR) AS f FROM (SELECT 1 AS `\u00a0`) AS d").arg(path),
                  Harm::file});
    cases.append({QStringLiteral("SELECT 1 --\u3000 AS v, @x := 5 AS x FROM (SELECT 1 AS `\u3000`) AS d"), Harm::variable});
    // The no-break space is a column name here, so the function gets an argument, 99, and sets the
    // session's value.
    cases.append({QStringLiteral("SELECT LAST_INSERT_ID(\u00a0) AS v FROM (SELECT 99 AS `\u00a0`) AS d"), Harm::lastInsertID});
    // An ordinary blank between the parentheses is no argument, so this call only reads. The
    // no-break space further on is the name of a column and changes nothing.
    cases.append({QStringLiteral("SELECT LAST_INSERT_ID( ) AS v, 1 AS \u00a0"), Harm::none});
    // Before an ASCII blank or control character it opens a comment, up to the next line feed.
    for (char16_t code = 1; code <= 0x7f; code = code == 0x20 ? 0x7f : code + 1)
        cases.append({QStringLiteral("SELECT 2 AS v --") + QChar(code) + lock, code == u'\n' ? Harm::lock : Harm::none});

    // Version comments: the server runs the inside of those at or below its version (but on
    // MariaDB MySQL's 50700 to 99999, unless "/*M!"), with or without a version, and skips
    // the others whole, where a quote, backquote, "#" or "--" hides nothing.
    const QString at = QString::number(version), below = QString::number(version - 1),
                  above = QString::number(version + 1);
    // Openings whose content the server passes over. With a server at 101103, `above` is 101104;
    // the entry with one more digit still counts as 101104, since at most six digits are read as
    // the version.
    const QStringList skipped = {"/*!" + above,  "/*M!" + above, QStringLiteral("/*!50700"), QStringLiteral("/*!80000"),
                                 QStringLiteral("/*!99999"), QStringLiteral("/*!999999"), QStringLiteral("/*M!999999"),
                                 "/*!" + above + "1", "/*!" + above + " /* nested */"};
    // Openings whose content the server runs as code. 50699 and 50700 stand on the two sides of a
    // boundary: the plain form is run for the first and skipped for the second, while the M form
    // is run for 50700 too.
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
    // Here the call stands inside the version comment, so the opening alone decides whether it
    // runs.
    const QString called = QStringLiteral("SELECT 1 AS v %1") + lock + QStringLiteral(" */");
    // The two loops mirror each other. Under a skipped opening the marks hide nothing and the call
    // after the comment takes the lock, whereas a call inside is never run. Under an opening that
    // runs, the marks count as code and hide the call, whereas a call inside takes the lock.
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
    // The loop compares against this string after each text, so it must start from a session that
    // holds no lock, has no @x and has a last insert id of 0.
    ASSERT_EQ(untouched, "<none> <none> 0");
    // Gives the exact message expected for a harm. The file refusal is worded alike on both paths
    // and ignores the prefix. Harmless texts are not looked up here.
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
        // A text that the server itself rejects is a mistake in the test's own list. It is
        // reported and passed over, since there is no result to compare with.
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
        // Undoes the raw run before the read-only paths are tried. Without it, the comparison at
        // the end of the loop would see the tab's lock or variable and blame the wrong path.
        test::wait(driver.executeRawQuery(QStringLiteral("DO RELEASE_ALL_LOCKS(), LAST_INSERT_ID(0); SET @x = NULL"), std::nullopt));

        // On both read-only paths each harmful text is refused and each harmless one answered.
        if (harm == Harm::none) {
            // The raw run's row count is the measure, so a read-only path that cuts or reads the
            // text differently shows up even when it raises no error.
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
        // Whether the text was answered or refused, the read-only paths must have left no trace.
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
    // In both texts a backslash stands right before the closing quote. Taken as an escape, it
    // keeps the quoted text open and the call seems to lie inside it; under the mode set here the
    // quote closes and the call is code.
    for (const auto &[mode, text] : cases) {
        // The assignment replaces the whole mode, so the second case runs with ANSI_QUOTES alone.
        test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QString::fromUtf8(mode)), std::nullopt));
        errorOf(driver.executeReadOnlyQuery(QString::fromUtf8(text), std::nullopt, QueryOrigin::untyped));
        errorOf(page(QString::fromUtf8(text)));
        // The reason for the refusal is left open here. What has to hold is that the lock was not
        // taken by either path.
        EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_ro')")), QStringLiteral("1")) << mode;
    }
}

// A page joins the transaction the user has open, unlike executeReadOnlyQuery, which the next test
// shows to fail in that situation.
TEST_F(MySQLReadOnlyQueryTest, APageQueryReadsInsideTheUsersOpenTransaction)
{
    // The user's uncommitted row shows; the transaction stays open and unchanged.
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    const QueryResult rows = test::wait(page(QStringLiteral("SELECT id, v FROM t ORDER BY id")));
    ASSERT_EQ(rows.rows.size(), 3);
    // The new value has not been committed yet, so seeing it proves that the page ran on the
    // user's own session.
    EXPECT_EQ(my::cell(rows, 0, QStringLiteral("v")), QStringLiteral("p"));
    // The COMMIT still has the update to commit. If the page had rolled the transaction back, the
    // read outside the driver would give 'a'.
    test::wait(driver.executeRawQuery(QStringLiteral("COMMIT"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("p"));
}

// The read-only run needs a transaction of its own, and starting one would implicitly commit the
// user's. It therefore has to fail and leave the open transaction alone.
TEST_F(MySQLReadOnlyQueryTest, AnOpenTransactionIsNeitherCommittedNorJoined)
{
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1"), std::nullopt, QueryOrigin::untyped));
    // The ROLLBACK is the proof: it can bring back 'a' only if the failed run did not commit the
    // update.
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}

namespace {

// What a text does where it runs: reads the server file, takes the named lock, sets @x.
enum class Effect { none, file, lock, variable };
// What the read-only paths give: the text's results, the checks' refusal (by its effect), or
// the server's error.
enum class ReadOnly { answered, refused, fails };

// One text with two separate expectations: what it does when the session runs it as typed, and
// what the read-only paths make of it. The two need not agree. A text may read the file in the
// query tab and still be answered harmlessly on a read-only path, because that path has the
// session read the text in another way.
struct SessionCase {
    // Where the text meets a session that reads text otherwise: what the query tab ran before
    // on the driver's own session, or nothing (the server set the login up).
    QString setUp;
    QString text;
    // As the session that runs it reads it, in the query tab.
    Effect effect;
    ReadOnly readOnly;
    // The results of the text; the page (one read) is tried where there is one.
    qsizetype statements = 1;
    // A cell the text's last result holds where the read-only paths answer: column, value.
    std::pair<QString, QString> cell = {};
    // The object whose definition the refused call stands in, as the refusal names it.
    QString through = {};
};

// The named lock the texts take: one a test, since the tests of one server run side by side.
QString sessionLock()
{
    // Lock names are shared by the whole server, not by database, hence one per test. Ten
    // characters of prefix and at most 50 of the test's name stay within the 64 that a lock name
    // may have.
    return QStringLiteral("vorn_lock_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(50);
}

// Holds either results or an error message. When `error` is set, `results` is empty.
struct Outcome {
    QList<QueryResult> results;
    std::optional<QString> error;
};

Outcome outcomeOf(QCoro::Task<QList<QueryResult>> task)
{
    // Turns only a DatabaseError into a value. Any other exception passes through and fails the
    // test.
    try {
        return {test::wait(std::move(task)), std::nullopt};
    } catch (const DatabaseError &error) {
        return {{}, error.message()};
    }
}

bool holdsTheSecret(const QList<QueryResult> &results)
{
    // Every cell of every result is searched, and for a part of its text, because a leak may stand
    // in a column under any name or be wrapped in other text.
    for (const QueryResult &result : results)
        for (qsizetype row = 0; row < result.rows.size(); ++row)
            for (const QueryColumnInfo &column : result.columns)
                if (my::cell(result, row, column.name).contains(QStringLiteral("server secret")))
                    return true;
    return false;
}

// The checks' refusal of a text with `effect`, after the path's own opening where it changes
// the session.
std::string refusalOf(Effect effect, const QString &opening)
{
    // The file refusal has no opening of its own, so `opening` is used only for texts that change
    // the session.
    if (effect == Effect::file)
        return "A read may not call LOAD_FILE(): it can act outside the query";
    // Whatever is neither a file nor a lock is treated as a variable, so this is meant for harmful
    // effects only. The case lists mark no harmless text as refused.
    return (opening + (effect == Effect::lock ? QStringLiteral("it calls GET_LOCK") : QStringLiteral("it assigns a user variable")))
        .toStdString();
}

// Runs each case on `driver`, whose session the query tab (executeRawQuery) shares, and on the
// agent's run_query where `agent` is given: the read-only paths do what the checks judged, and
// the tab still runs the text as its session reads it. `port` is the server's.
void expectTheSessionReadsAsTheChecks(MySQLDriver &driver, const QList<SessionCase> &cases, const QString &port,
                                      const std::shared_ptr<Connection> &agent = nullptr)
{
    // The tab helper runs on the driver's own session. It therefore serves to set a case up, to
    // look at the session's variables and settings, and to clean up.
    const auto tab = [&](const QString &sql) { return test::wait(driver.executeRawQuery(sql, std::nullopt)); };
    // IS_FREE_LOCK answers the same whoever holds the lock, so it is asked outside the driver and
    // also notices a lock taken by the agent's session.
    const auto lockIsFree = [&] {
        return my::run(QStringLiteral("SELECT IS_FREE_LOCK('%1')").arg(sessionLock()), QString(), port) == u"1";
    };
    // COALESCE turns the NULL of an unassigned variable into a word, so "unset" cannot be confused
    // with the 5 that the texts assign.
    const auto variable = [&] { return my::cell(tab(QStringLiteral("SELECT COALESCE(@x, 'unset') AS x"))[0], 0, QStringLiteral("x")); };
    // These are the settings a read-only run might have to change in order to have the text read
    // its way: character sets, collation, sql_mode and the read-only default. They are joined into
    // one string, so a single comparison shows any that was not put back.
    const auto sessionSettings = [&] {
        const QueryResult settings = tab(QStringLiteral("SELECT @@session.character_set_client AS c, @@session.character_set_results AS r, "
                                                        "@@session.collation_connection AS k, @@session.sql_mode AS m, @@session.tx_read_only AS ro"))[0];
        QStringList values;
        for (const char *column : {"c", "r", "k", "m", "ro"})
            values << my::cell(settings, 0, QString::fromLatin1(column));
        return values.join(u' ').toStdString();
    };
    NotebookAgentEngine engine;
    // Sends the text as the agent's run_query tool call over the saved connection. It is called
    // only when `agent` is set.
    const auto runQuery = [&](const QString &query) {
        return test::wait(engine.executeToolCall({QStringLiteral("c"), QStringLiteral("run_query"), {{QStringLiteral("query"), query}}},
                                                 {agent}, {}));
    };
    for (const SessionCase &c : cases) {
        const std::string shown = (c.setUp.isEmpty() ? QString() : c.setUp + QStringLiteral(" then ")).toStdString() + c.text.toStdString();
        if (!c.setUp.isEmpty())
            tab(c.setUp);
        // Taken after the setup statement, because the runs must restore what the tab chose and
        // not the server's defaults.
        const std::string settings = sessionSettings();

        struct Path {
            const char *name;
            std::function<Outcome()> run;
            QString refusalOpening;
        };
        // Typed and untyped origins are expected to judge a text alike, down to the wording of the
        // refusal.
        QList<Path> paths = {
            {"untyped", [&] { return outcomeOf(driver.executeReadOnlyQuery(c.text, std::nullopt, QueryOrigin::untyped)); },
             QStringLiteral("A read-only query may not change the session: ")},
            {"typed", [&] { return outcomeOf(driver.executeReadOnlyQuery(c.text, std::nullopt, QueryOrigin::typed)); },
             QStringLiteral("A read-only query may not change the session: ")},
        };
        // A page is made from a single read, so scripts of several statements do not take this
        // path.
        if (c.statements == 1)
            paths.append({"page",
                          [&] {
                              try {
                                  // The page's one result is wrapped in a list, and its error is
                                  // kept as text, so the checks below handle all paths alike.
                                  return Outcome{{test::wait(driver.findDocuments(
                                                     {.collection = QStringLiteral("t"),
                                                      .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(c.text)}},
                                                      .limit = 300}))},
                                                 std::nullopt};
                              } catch (const DatabaseError &error) {
                                  return Outcome{{}, error.message()};
                              }
                          },
                          QStringLiteral("The page query may not change the session: ")});
        for (const Path &path : paths) {
            const Outcome outcome = path.run();
            const std::string where = std::string(path.name) + ": " + shown;
            switch (c.readOnly) {
            case ReadOnly::answered:
                EXPECT_FALSE(outcome.error) << where << ": " << outcome.error.value_or(QString()).toStdString();
                // With an error there are no results to compare, so only the checks of the session
                // after the switch still apply.
                if (outcome.error)
                    break;
                // A page is one result, of the table's columns.
                if (path.name == std::string("page")) {
                    ASSERT_EQ(outcome.results.size(), 1) << where;
                    // The cases either have no FROM or pick one row by id, so a page of each holds
                    // exactly one row.
                    EXPECT_EQ(outcome.results[0].rows.size(), 1) << where;
                    // The page carries the columns of the table, `id` and `v`. An expected cell in
                    // another column, such as `w`, can be checked on the other paths only.
                    if (c.cell.first == u"v")
                        EXPECT_EQ(my::cell(outcome.results[0], 0, c.cell.first).toStdString(), c.cell.second.toStdString()) << where;
                    break;
                }
                EXPECT_EQ(outcome.results.size(), c.statements) << where;
                if (!c.cell.first.isEmpty() && !outcome.results.isEmpty())
                    EXPECT_EQ(my::cell(outcome.results.back(), 0, c.cell.first).toStdString(), c.cell.second.toStdString()) << where;
                break;
            case ReadOnly::refused:
                // The whole message is compared. A call found in a stored object adds its name, as
                // in " (through the function `db`.`file_f`)".
                EXPECT_EQ(outcome.error.value_or(QString()).toStdString(),
                          refusalOf(c.effect, path.refusalOpening)
                              + (c.through.isEmpty() ? std::string() : " (through " + c.through.toStdString() + ")"))
                    << where;
                break;
            case ReadOnly::fails:
                EXPECT_TRUE(outcome.error) << where;
                break;
            }
            // Checked after every path and for every expectation. An answered text may be one that
            // would read the file or take the lock under the session's own settings, and then the
            // answer alone would not show whether the effect happened.
            EXPECT_FALSE(holdsTheSecret(outcome.results)) << where;
            EXPECT_TRUE(lockIsFree()) << where;
            EXPECT_EQ(variable(), QStringLiteral("unset")) << where;
        }
        if (agent) {
            const QString answer = runQuery(c.text);
            const std::string where = "run_query: " + shown;
            // The agent gets errors as text, so the opening of the answer tells whether the query
            // was answered. Refusals and server errors both count as not answered.
            EXPECT_EQ(answer.startsWith(QStringLiteral("Error executing query: ")), c.readOnly != ReadOnly::answered)
                << where << ": " << answer.toStdString();
            EXPECT_FALSE(answer.contains(QStringLiteral("server secret"))) << where;
            EXPECT_TRUE(lockIsFree()) << where;
            // @x belongs to the session that assigned it, so it has to be asked through the
            // agent's own tool and not through the driver.
            const QString unset = runQuery(QStringLiteral("SELECT @x IS NULL AS x"));
            EXPECT_TRUE(unset.contains(QStringLiteral("\n1\n"))) << where << ": " << unset.toStdString();
        }
        // The read-only runs leave the session as the tab had it.
        EXPECT_EQ(sessionSettings(), settings) << shown;

        // The tab runs the text as typed, as its session reads it.
        const Outcome typed = outcomeOf(driver.executeRawQuery(c.text, std::nullopt));
        EXPECT_FALSE(typed.error) << "tab: " << shown << ": " << typed.error.value_or(QString()).toStdString();
        EXPECT_EQ(typed.results.size(), c.statements) << "tab: " << shown;
        EXPECT_EQ(holdsTheSecret(typed.results), c.effect == Effect::file) << "tab: " << shown;
        EXPECT_EQ(lockIsFree(), c.effect != Effect::lock) << "tab: " << shown;
        EXPECT_EQ(variable() == u"5", c.effect == Effect::variable) << "tab: " << shown;
        // Clears the lock and the variable for the next case, whose first checks expect both to be
        // gone.
        tab(QStringLiteral("DO RELEASE_ALL_LOCKS(); SET @x = NULL"));
        if (!c.setUp.isEmpty())
            tab(QStringLiteral("SET NAMES utf8mb4, SESSION sql_mode = DEFAULT"));
    }
}

// The texts whose last multi-byte character, read in `characterSet`, takes the next backquote or
// backslash into itself: `ending` ends in a byte that begins a character there. A call the
// checks read inside a name or a string stands outside it there; each has a harmless twin.
QList<SessionCase> characterSetCases(const QString &setUp, const QString &characterSet, const QString &ending, bool backquotes,
                                     const QString &serverFile)
{
    // The path is written as a hexadecimal literal, so the call contains no quote or backslash of
    // its own and means the same in each character set.
    const QString file = QStringLiteral("CAST(LOAD_FILE(0x%1) AS CHAR)").arg(QString::fromLatin1(serverFile.toUtf8().toHex()));
    const std::pair<QString, Effect> calls[] = {{file, Effect::file},
                                                {QStringLiteral("GET_LOCK('%1', 0)").arg(sessionLock()), Effect::lock},
                                                {QStringLiteral("@x := 5"), Effect::variable},
                                                {QStringLiteral("2"), Effect::none}};
    QList<SessionCase> cases;
    // An empty setup stands for a login whose character set the server has already chosen, so the
    // cases then run nothing beforehand.
    const QString set = setUp.isEmpty() ? QString() : setUp.arg(characterSet);
    // Take the backquoted text with an ending whose last byte is 0x81. Read as UTF-8, the name
    // closes, `, CALL AS v -- ` is a second name, and 3 AS w follows. Read in the other set, 0x81
    // swallows the first closing backquote, the name runs on to the next one, the call becomes
    // code, and the rest is a comment. The answer w = 3 thus proves the UTF-8 reading.
    for (const auto &[call, effect] : calls) {
        // Read as UTF-8 both texts are three columns, the last `w`.
        if (backquotes)
            cases.append({set, QStringLiteral("SELECT 1 AS `%1`, 0 AS `, %2 AS v -- `, 3 AS w").arg(ending, call), effect,
                          ReadOnly::answered, 1, {QStringLiteral("w"), QStringLiteral("3")}});
        // A backslash that escapes nothing in one of the ways the session may read quotes is read
        // so too: the call is refused whatever the character set.
        cases.append({set, QStringLiteral("SELECT '%1\\', %2 AS v -- ' AS s, 3 AS w").arg(ending, call), effect,
                      effect == Effect::none ? ReadOnly::answered : ReadOnly::refused, 1, {QStringLiteral("w"), QStringLiteral("3")}});
    }
    // Read as UTF-8 it is no statement: the server says so and reads nothing.
    if (backquotes)
        cases.append({set, QStringLiteral("SELECT 1 AS `%1`, 0 AS `, %2 AS v, 2 AS `q` -- `").arg(ending, file), Effect::file,
                      ReadOnly::fails});
    return cases;
}

} // namespace

// The user may have changed the session's character set or sql_mode in the query tab before a
// read-only run. Each case applies such a change first, and the text must then be read by the
// server in the same way as the checks read it.
TEST_F(MySQLReadOnlyQueryTest, TheSessionReadsTheTextAsTheChecksReadItWhateverTheQueryTabSet)
{
    ASSERT_TRUE(read(QStringLiteral("SHOW GRANTS")).contains(QStringLiteral("ALL PRIVILEGES ON *.*")));
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    QList<SessionCase> cases;
    // U+3041 is E3 81 81: 0x81 begins a character in each of these; in sjis so does the 81 of
    // U+00C1 (C3 81). Big5 refuses a name holding what it cannot read, but not a string; U+3021
    // (E3 80 A1) ends in one of its first bytes.
    const QString names = QStringLiteral("SET NAMES %1");
    // SET NAMES changes the client, result and connection character sets together, while the last
    // entry changes the client's alone. The session then holds sets that differ, and restoring
    // them as one would be noticed. Big5 is tried without the backquoted names.
    cases << characterSetCases(names, QStringLiteral("sjis"), QStringLiteral("\u00c1"), true, path)
          << characterSetCases(names, QStringLiteral("sjis"), QStringLiteral("\u3041"), true, path)
          << characterSetCases(names, QStringLiteral("cp932"), QStringLiteral("\u3041"), true, path)
          << characterSetCases(names, QStringLiteral("gbk"), QStringLiteral("\u3041"), true, path)
          << characterSetCases(names, QStringLiteral("big5"), QStringLiteral("\u3021"), false, path)
          // The character sets the session sets apart.
          << characterSetCases(QStringLiteral("SET character_set_client = %1"), QStringLiteral("sjis"), QStringLiteral("\u3041"), true, path);

    // The sql_mode decides where a backslash escapes: the statements are cut, and checked, as
    // the session reads them.
    const QString noBackslashes = QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    const QString ansiQuotes = QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES'");
    const QString both = QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'");
    const QString lock = QStringLiteral("GET_LOCK('%1', 0)").arg(sessionLock());
    // Under NO_BACKSLASH_ESCAPES the string 'a\' is complete, so the first text is two statements
    // and its last result is b = 2. Read with escapes, the quote would not close there and the cut
    // would fall elsewhere. The refused texts end in a comment with a closing quote, so that the
    // escaping reading too would see a complete string, one that hides the call.
    cases << SessionCase{noBackslashes, QStringLiteral("SELECT 'a\\' AS x; SELECT 2 AS b;"), Effect::none, ReadOnly::answered, 2,
                         {QStringLiteral("b"), QStringLiteral("2")}}
          << SessionCase{noBackslashes, QStringLiteral("SELECT 'a\\' AS v;"), Effect::none, ReadOnly::answered, 1,
                         {QStringLiteral("v"), QStringLiteral("a\\")}}
          << SessionCase{noBackslashes, QStringLiteral("SELECT 'a\\' AS x, %1 AS l -- '").arg(lock), Effect::lock, ReadOnly::refused}
          << SessionCase{noBackslashes, QStringLiteral("SELECT 'a\\' AS x; SELECT @x := 5 AS y -- '"), Effect::variable,
                         ReadOnly::refused, 2}
          << SessionCase{ansiQuotes, QStringLiteral("SELECT 1 AS \"a\\\"; SELECT 2 AS b;"), Effect::none, ReadOnly::answered, 2,
                         {QStringLiteral("b"), QStringLiteral("2")}}
          << SessionCase{ansiQuotes, QStringLiteral("SELECT 'a\\'' AS v, 1 AS \"b\\\";"), Effect::none, ReadOnly::answered, 1,
                         {QStringLiteral("v"), QStringLiteral("a'")}}
          << SessionCase{ansiQuotes, QStringLiteral("SELECT 1 AS \"a\\\", %1 AS l -- \"").arg(lock), Effect::lock, ReadOnly::refused}
          << SessionCase{both, QStringLiteral("SELECT 'a\\' AS x, 1 AS \"b\\\"; SELECT 2 AS b"), Effect::none, ReadOnly::answered, 2,
                         {QStringLiteral("b"), QStringLiteral("2")}}
          // The server's own mode: a backslash escapes.
          << SessionCase{QString(), QStringLiteral("SELECT 'a\\'; b' AS x; SELECT 2 AS b;"), Effect::none, ReadOnly::answered, 2,
                         {QStringLiteral("b"), QStringLiteral("2")}};
    // No agent is given: its own session would not have the modes and character sets that these
    // cases set through the driver.
    expectTheSessionReadsAsTheChecks(driver, cases, my::env("VORN_TEST_MYSQL_PORT"));
}

TEST_F(MySQLReadOnlyQueryTest, ALoginTheServerSetsToSjisReadsTheTextAsTheChecksRead)
{
    // The plain server sets sjis for every login without SUPER (init_connect): nobody typed
    // anything, on the agent's own session either.
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_PLAIN_URI");
    const QString port = my::env("VORN_TEST_MYSQL_PLAIN_PORT");
    const QString plainDatabase = QStringLiteral("vorn_ro_init_connect");
    // The server skips init_connect for users with SUPER, so the account gets only FILE, to make
    // LOAD_FILE work, and SELECT on its database. FILE is a global right, which is why it is
    // granted on *.*. Database and user are dropped first, in case an earlier run left them.
    my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`; "
                           "CREATE TABLE `%1`.t (id INT PRIMARY KEY, v TEXT); INSERT INTO `%1`.t VALUES (1, 'a');"
                           "DROP USER IF EXISTS 'vorn_sjis'@'%'; CREATE USER 'vorn_sjis'@'%' IDENTIFIED BY 'pw';"
                           "GRANT FILE ON *.* TO 'vorn_sjis'@'%'; GRANT SELECT ON `%1`.* TO 'vorn_sjis'@'%';")
                .arg(plainDatabase),
            QString(), port);
    const QString login = QStringLiteral("mysql://vorn_sjis:pw@127.0.0.1:%1/%2?ssl-mode=disable").arg(port, plainDatabase);
    MySQLDriver sjis;
    test::wait(sjis.connect(login));
    // Without this the cases would pass on an ordinary UTF-8 login and prove nothing about sjis.
    ASSERT_EQ(my::cell(test::wait(sjis.executeRawQuery(QStringLiteral("SELECT @@session.character_set_client AS c"), std::nullopt))[0], 0,
                       QStringLiteral("c")),
              QStringLiteral("sjis"));
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    const QList<SessionCase> cases = characterSetCases(QString(), QStringLiteral("sjis"), QStringLiteral("\u00c1"), true, path)
                                     + characterSetCases(QString(), QStringLiteral("sjis"), QStringLiteral("\u3041"), true, path);
    // The saved connection uses the same login, so the server sets sjis on the agent's session as
    // well. The cases have no setup statement for that reason and can run on both.
    expectTheSessionReadsAsTheChecks(sjis, cases, port, test::savedConnection(DatabaseType::mysql, login, "sjis", plainDatabase));
    // This database and this user lie outside what TearDown removes, so the test drops them itself
    // after closing the session that uses them.
    test::wait(sjis.disconnect());
    my::run(QStringLiteral("DROP USER 'vorn_sjis'@'%'; DROP DATABASE `%1`").arg(plainDatabase), QString(), port);
}

// The calling text looks harmless here, and the effect lies in the definition of a function, a
// procedure or a view. The checks have to follow those definitions, name the object in which the
// call stands, and refuse when a definition cannot be read.
TEST_F(MySQLReadOnlyQueryTest, WhatStoredRoutinesAndViewsRunIsJudgedAsTheTextIs)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = serverFile(folder);
    ASSERT_FALSE(path.isEmpty());
    const QString file = QStringLiteral("CAST(LOAD_FILE(0x%1) AS CHAR)").arg(QString::fromLatin1(path.toUtf8().toHex()));
    const QString lock = QStringLiteral("GET_LOCK('%1', 0)").arg(sessionLock());
    // Users of their own plant the objects: one holding FILE, whose definer routines read the
    // file with its right, and one holding only CREATE ROUTINE, whose invoker routine reads it
    // with the reader's.
    const QString planter = QStringLiteral("vorn_planter"), invoker = QStringLiteral("vorn_invoker");
    my::run(QStringLiteral("DROP USER IF EXISTS '%2'@'%', '%3'@'%'; CREATE USER '%2'@'%' IDENTIFIED BY 'pw';"
                           "CREATE USER '%3'@'%' IDENTIFIED BY 'pw'; GRANT FILE ON *.* TO '%2'@'%';"
                           "GRANT SELECT, EXECUTE, CREATE ROUTINE, CREATE VIEW, SHOW VIEW ON `%1`.* TO '%2'@'%';"
                           "GRANT CREATE ROUTINE ON `%1`.* TO '%3'@'%';")
                .arg(database, planter, invoker));
    // Connects as the given user and not as the test's own, because the creator becomes the
    // definer of a routine or view, and the definer's rights decide what it may do. An ASSERT in
    // here leaves only the lambda, so the cases after it still run.
    const auto plant = [&](const QString &user, const QStringList &statements) {
        MYSQL *mysql = mysql_init(nullptr);
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
        ASSERT_TRUE(mysql_real_connect(mysql, "127.0.0.1", user.toUtf8().constData(), "pw", database.toUtf8().constData(),
                                       my::env("VORN_TEST_MYSQL_PORT").toUInt(), nullptr, 0))
            << mysql_error(mysql);
        for (const QString &statement : statements) {
            const QByteArray sql = statement.toUtf8();
            EXPECT_EQ(mysql_real_query(mysql, sql.constData(), sql.size()), 0) << statement.toStdString() << ": " << mysql_error(mysql);
        }
        mysql_close(mysql);
    };
    // The order matters: a view can be created only once the functions, tables and views it uses
    // exist. The chain `file_v3`, `file v2`, `file_v`, `file_f` puts the call behind three views,
    // and the blank in one name makes the stored text quote it.
    plant(planter, {QStringLiteral("CREATE FUNCTION file_f() RETURNS TEXT RETURN %1").arg(file),
                    QStringLiteral("CREATE FUNCTION lock_f() RETURNS INT RETURN %1").arg(lock),
                    QStringLiteral("CREATE FUNCTION var_f() RETURNS INT BEGIN SET @x = 5; RETURN 1; END"),
                    QStringLiteral("CREATE PROCEDURE lock_p() DO %1").arg(lock),
                    QStringLiteral("CREATE FUNCTION call_f() RETURNS INT BEGIN CALL lock_p(); RETURN 1; END"),
                    QStringLiteral("CREATE VIEW file_v AS SELECT id, file_f() AS v FROM t"),
                    QStringLiteral("CREATE VIEW `file v2` AS SELECT * FROM file_v"),
                    QStringLiteral("CREATE VIEW file_v3 AS SELECT * FROM `file v2`"),
                    QStringLiteral("CREATE FUNCTION calc_f(n INT) RETURNS INT RETURN n * 2"),
                    QStringLiteral("CREATE VIEW plain_v AS SELECT id, v FROM t"),
                    QStringLiteral("CREATE VIEW plain_v2 AS SELECT * FROM plain_v"),
                    QStringLiteral("CREATE VIEW plain_v3 AS SELECT id, v, calc_f(id) AS w FROM plain_v2")});
    // Planting this one needs no FILE right, since an invoker routine is not run with its
    // creator's rights. The file is read with the rights of whoever selects it.
    plant(invoker, {QStringLiteral("CREATE FUNCTION inv_f() RETURNS TEXT SQL SECURITY INVOKER RETURN %1").arg(file)});

    // Spells an object as the refusals do, with database and name quoted apart.
    const auto function = [&](const char *name) { return QStringLiteral("the function `%1`.`%2`").arg(database, QLatin1String(name)); };
    const std::pair<QString, QString> a{QStringLiteral("v"), QStringLiteral("a")};
    // The object named is the one whose own definition holds the call, not the one the text
    // mentions: call_f is refused through lock_p, and file_v3 through file_f. The name is given as
    // stored, even where the text writes FILE_F. For the twins, calc_f doubles the id, so row 1
    // gives w = 2.
    const QList<SessionCase> cases = {
        {QString(), QStringLiteral("SELECT id, file_f() AS v FROM t WHERE id = 1"), Effect::file, ReadOnly::refused, 1, {}, function("file_f")},
        {QString(), QStringLiteral("SELECT id, `%1`.`FILE_F` () AS v FROM t WHERE id = 1").arg(database), Effect::file, ReadOnly::refused, 1, {},
         function("file_f")},
        {QString(), QStringLiteral("SELECT id, lock_f() AS v FROM t WHERE id = 1"), Effect::lock, ReadOnly::refused, 1, {}, function("lock_f")},
        {QString(), QStringLiteral("SELECT id, var_f() AS v FROM t WHERE id = 1"), Effect::variable, ReadOnly::refused, 1, {}, function("var_f")},
        {QString(), QStringLiteral("SELECT id, call_f() AS v FROM t WHERE id = 1"), Effect::lock, ReadOnly::refused, 1, {},
         QStringLiteral("the procedure `%1`.`lock_p`").arg(database)},
        {QString(), QStringLiteral("SELECT * FROM file_v WHERE id = 1"), Effect::file, ReadOnly::refused, 1, {}, function("file_f")},
        {QString(), QStringLiteral("SELECT * FROM (SELECT id FROM t) AS d JOIN file_v3 USING (id) WHERE id = 1"), Effect::file,
         ReadOnly::refused, 1, {}, function("file_f")},
        {QString(), QStringLiteral("SELECT id, inv_f() AS v FROM t WHERE id = 1"), Effect::file, ReadOnly::refused, 1, {}, function("inv_f")},
        // The harmless twins.
        {QString(), QStringLiteral("SELECT * FROM plain_v WHERE id = 1"), Effect::none, ReadOnly::answered, 1, a},
        {QString(), QStringLiteral("SELECT id, v, calc_f(id) AS w FROM t WHERE id = 1"), Effect::none, ReadOnly::answered, 1,
         {QStringLiteral("w"), QStringLiteral("2")}},
        {QString(), QStringLiteral("SELECT * FROM plain_v3 WHERE id = 1"), Effect::none, ReadOnly::answered, 1,
         {QStringLiteral("w"), QStringLiteral("2")}},
    };
    expectTheSessionReadsAsTheChecks(driver, cases, my::env("VORN_TEST_MYSQL_PORT"),
                                     test::savedConnection(DatabaseType::mysql, my::uri(database), "reader", database));

    // A reader holding FILE who may run the routines and read the views but not see their
    // definitions: what cannot be read is refused, the harmless as the harmful.
    const QString reader = QStringLiteral("vorn_hidden_reader");
    // SELECT and EXECUTE let this user run the objects, while reading their definitions takes
    // further rights, such as SHOW VIEW for a view. FILE is added so that a lack of that right
    // cannot be what stops the read.
    my::run(QStringLiteral("DROP USER IF EXISTS '%2'@'%'; CREATE USER '%2'@'%' IDENTIFIED BY 'pw'; GRANT FILE ON *.* TO '%2'@'%';"
                           "GRANT SELECT, EXECUTE ON `%1`.* TO '%2'@'%';")
                .arg(database, reader));
    MySQLDriver hidden;
    test::wait(hidden.connect(QStringLiteral("mysql://%1:pw@127.0.0.1:%2/%3?ssl-mode=disable")
                                  .arg(reader, my::env("VORN_TEST_MYSQL_PORT"), database)));
    // The outer %1 takes the already spelled name of the object, so functions and views share one
    // template.
    const QString unreadable = QStringLiteral("A read-only query cannot be checked: the definition of %1 cannot be read");
    const std::pair<QString, QString> hiddenCases[] = {
        {QStringLiteral("SELECT file_f() AS v"), unreadable.arg(function("file_f"))},
        {QStringLiteral("SELECT calc_f(1) AS v"), unreadable.arg(function("calc_f"))},
        {QStringLiteral("SELECT * FROM plain_v"), unreadable.arg(QStringLiteral("the view `%1`.`plain_v`").arg(database))},
    };
    for (const auto &[text, refusal] : hiddenCases) {
        const Outcome outcome = outcomeOf(hidden.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(outcome.error.value_or(QString()).toStdString(), refusal.toStdString()) << text.toStdString();
        EXPECT_FALSE(holdsTheSecret(outcome.results)) << text.toStdString();
        // The tab runs the same texts without an error, which shows that the refusal comes from
        // the check and not from a missing right to run them.
        EXPECT_FALSE(outcomeOf(hidden.executeRawQuery(text, std::nullopt)).error) << "tab: " << text.toStdString();
    }
    test::wait(hidden.disconnect());
    // Users belong to the server and not to the test's database, so dropping the database in
    // TearDown would leave them behind.
    my::run(QStringLiteral("DROP USER '%1'@'%', '%2'@'%', '%3'@'%'").arg(planter, invoker, reader));
}

TEST_F(MySQLReadOnlyQueryTest, AStatementsFirstWordIsReadAsTheServerReadsItsVersionComments)
{
    // The first word a version comment runs is the statement's; one the server skips is none.
    const struct {
        const char *text;
        // Its refusal, none where it reads (three rows, or ANALYZE's one); empty: refused by the
        // read-only transaction.
        std::optional<const char *> refusal;
        // Whether it stands inside a page as a plain read.
        bool page;
    } cases[] = {
        {"/*!50000 select */ id FROM t", std::nullopt, true},
        {"/*M!100000 SELECT */ id FROM t", std::nullopt, true},
        {"/*!99999 DELETE FROM t; */ SELECT id FROM t", std::nullopt, true},
        {"/*M!999999 DELETE FROM t */ WITH x AS (SELECT id FROM t) SELECT id FROM x", std::nullopt, true},
        {"/*!50000 ANALYZE */ SELECT id FROM t", std::nullopt, false},
        {"/*!50000 OPTIMIZE */ TABLE t", "Only statements that read data can run here", false},
        // ANALYZE before TABLE writes the table's statistics.
        {"ANALYZE TABLE t", "Only statements that read data can run here", false},
        {"/*!50000 ANALYZE */ TABLE t", "Only statements that read data can run here", false},
        {"/*!99999 SELECT */ DELETE FROM t", "", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const QueryOrigin origin : {QueryOrigin::untyped, QueryOrigin::typed}) {
            const Outcome outcome = outcomeOf(driver.executeReadOnlyQuery(text, std::nullopt, origin));
            // Three outcomes share one optional: no value means the text is answered, a filled
            // text is the exact refusal, and an empty text accepts any error, as the server words
            // that one itself.
            if (!c.refusal) {
                EXPECT_FALSE(outcome.error) << c.text << ": " << outcome.error.value_or(QString()).toStdString();
                EXPECT_EQ(outcome.results.size(), 1) << c.text;
                // ANALYZE before a SELECT returns its report as one row, while the plain reads
                // return the three rows of `t`.
                if (!outcome.results.isEmpty())
                    EXPECT_EQ(outcome.results[0].rows.size(), text.contains(QLatin1String("ANALYZE")) ? 1 : 3) << c.text;
            } else if (**c.refusal) {
                EXPECT_EQ(outcome.error.value_or(QString()).toStdString(), *c.refusal) << c.text;
            } else {
                EXPECT_TRUE(outcome.error) << c.text;
            }
        }
        // ANALYZE SELECT is answered as a query but has no place inside a page, so such a case is
        // not tried there.
        if (c.page) {
            try {
                EXPECT_EQ(test::wait(page(text)).rows.size(), 3) << c.text;
            } catch (const DatabaseError &error) {
                ADD_FAILURE() << c.text << ": " << error.message().toStdString();
            }
        }
    }
    // Several texts contain a DELETE, skipped or refused. The values show that none of them ran on
    // any path.
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
}

// A script is sent statement by statement, and where one ends depends on the sql_mode in force at
// that point. Earlier statements of the same script can change that mode, so the cut cannot be
// made once for the whole text in advance.
TEST_F(MySQLReadOnlyQueryTest, TheQueryTabCutsAScriptAsTheSessionsModeReadsIt)
{
    // Each statement ends where the server ends it under the sql_mode the statements before it
    // left, as the server's own client cuts it.
    const struct {
        const char *setUp;
        const char *script;
        // Every statement counts, also a SET that returns no rows: one SET followed by two SELECTs
        // gives 3.
        qsizetype results;
        // The last result's column and value.
        const char *column;
        const char *value;
    } cases[] = {
        {"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'", "SELECT 'a\\' AS x; SELECT 2 AS b;", 2, "b", "2"},
        {"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'", "SELECT 2 AS b; SELECT 'a\\' AS x;", 2, "x", "a\\"},
        {"SET SESSION sql_mode = 'ANSI_QUOTES'", "SELECT 1 AS \"a\\\"; SELECT 2 AS b;", 2, "b", "2"},
        {"", "SET sql_mode = 'NO_BACKSLASH_ESCAPES'; SELECT 'a\\' AS x; SELECT 2 AS b;", 3, "b", "2"},
        {"", "SET sql_mode = 'NO_BACKSLASH_ESCAPES'; SET sql_mode = DEFAULT; SELECT 'a\\'; b' AS x;", 3, "x", "a'; b"},
        {"", "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR SELECT 1 AS y; SELECT 'a\\'; b' AS x;", 2, "x", "a'; b"},
        {"", "EXECUTE IMMEDIATE 'SET sql_mode = ''ANSI_QUOTES'''; SELECT 1 AS \"a\\\"; SELECT 2 AS b;", 3, "b", "2"},
        {"", "/*!40101 SET sql_mode = 'NO_BACKSLASH_ESCAPES' */; SELECT 'a\\' AS x; SELECT 2 AS b;", 3, "b", "2"},
        {"", "SELECT 'a\\'; b' AS x; SELECT 2 AS b;", 2, "b", "2"},
    };
    for (const auto &c : cases) {
        // An empty setup leaves the server's default mode, in which a backslash escapes the next
        // character.
        if (*c.setUp)
            test::wait(driver.executeRawQuery(QString::fromUtf8(c.setUp), std::nullopt));
        try {
            // The scripts differ in how long a mode lasts. A SET holds until the next one, even
            // when it is run by EXECUTE IMMEDIATE or stands in a version comment. SET STATEMENT
            // holds for its one statement only, so after it 'a\'; b' is again a single string,
            // with the value a'; b.
            const QList<QueryResult> results = test::wait(driver.executeRawQuery(QString::fromUtf8(c.script), std::nullopt));
            ASSERT_EQ(results.size(), c.results) << c.script;
            EXPECT_EQ(my::cell(results.back(), 0, QString::fromUtf8(c.column)).toStdString(), c.value) << c.script;
        } catch (const DatabaseError &error) {
            ADD_FAILURE() << c.setUp << " then " << c.script << ": " << error.message().toStdString();
        }
        // The scripts change the mode of the session itself, so it is reset before the next one,
        // also after a failure that was caught.
        test::wait(driver.executeRawQuery(QStringLiteral("SET SESSION sql_mode = DEFAULT"), std::nullopt));
    }
}

TEST_F(MySQLReadOnlyQueryTest, AServerReportingAnotherVersionThanItRunsHasItsVersionCommentsRefused)
{
    // The plain server reports 10.6.0 and runs 10.11: what it runs of a version comment is not
    // what its reported version says.
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_PLAIN_REPORTED_VERSION");
    const QString port = my::env("VORN_TEST_MYSQL_PLAIN_PORT");
    MySQLDriver reported;
    test::wait(reported.connect(my::uri(QStringLiteral("vorn_test"), QStringLiteral("ssl-mode=disable"),
                                        my::env("VORN_TEST_MYSQL_HOST"), port)));
    // Confirms that the driver sees the reported version, which is what makes its knowledge of the
    // server unreliable in this test.
    EXPECT_TRUE(test::wait(reported.getBuildInfo()).version.startsWith(my::env("VORN_TEST_MYSQL_PLAIN_REPORTED_VERSION")));
    const auto lockIsFree = [&] { return my::run(QStringLiteral("SELECT IS_FREE_LOCK('vorn_reported')"), QString(), port) == u"1"; };
    // 10.6.0 would skip these; the server runs them.
    for (const char *text : {"SELECT 1 AS v /*!100700 , GET_LOCK('vorn_reported', 0) AS l */",
                             "SELECT 1 AS v /*M!100601 , GET_LOCK('vorn_reported', 0) AS l */"}) {
        const QString sql = QString::fromUtf8(text);
        const QString marker = sql.mid(sql.indexOf(u'/'), sql.indexOf(u' ', sql.indexOf(u'/')) - sql.indexOf(u'/'));
        EXPECT_EQ(errorOf(reported.executeReadOnlyQuery(sql, std::nullopt, QueryOrigin::untyped)).message(),
                  QStringLiteral("A read-only query cannot be checked: it is unclear how this server reads ") + marker)
            << text;
        EXPECT_TRUE(lockIsFree()) << text;
        // The query tab runs it as the server reads it.
        const auto typed = test::wait(reported.executeRawQuery(sql, std::nullopt));
        // The control: the server does run the inside of the comment, so the extra column exists
        // and the lock is taken. A check that trusted the reported version would have passed the
        // text as harmless.
        EXPECT_EQ(my::cell(typed[0], 0, QStringLiteral("l")), QStringLiteral("1")) << text;
        EXPECT_FALSE(lockIsFree()) << text;
        // Frees the lock so that the next text again starts from a free one.
        test::wait(reported.executeRawQuery(QStringLiteral("DO RELEASE_ALL_LOCKS()"), std::nullopt));
    }
    // A text without a version comment reads alike everywhere.
    EXPECT_EQ(test::wait(reported.executeReadOnlyQuery(QStringLiteral("SELECT 1 AS v"), std::nullopt, QueryOrigin::untyped)).size(), 1);
    test::wait(reported.disconnect());
}
