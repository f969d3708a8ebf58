#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include "PostgreSQLTestServer.h"
#include "Services/Agent/NotebookAgentEngine.h"
#include "core/Services/Agent/AgentTestSupport.h"
#include "support/ErrorOf.h"
#include "support/ServerReachableFolder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

// The two logins every read-only table runs as: the superuser and a plain login role.
struct Reader {
    std::string name;
    QString user;
    QString password;
};

QList<Reader> superuserAndPlainRole()
{
    return {{"superuser", pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD")},
            {"plain role", QStringLiteral("vorn_plain_reader"), QStringLiteral("plain reader")}};
}

// The guarded data lives in a database of its own that nothing here may change, so parallel
// runs share it.
class PostgreSQLReadOnlyQueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(database, [](PGconn *connection) {
            pg::exec(connection, QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, v text);"
                                                "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                                "CREATE SEQUENCE s;"
                                                "CREATE FUNCTION wipe() RETURNS void LANGUAGE sql AS 'DELETE FROM t';"
                                                "CREATE PROCEDURE wipe_and_commit() LANGUAGE plpgsql AS "
                                                "$$ BEGIN DELETE FROM t; COMMIT; END $$;"
                                                // Stable by its word, so the check of calls lets it run.
                                                "CREATE FUNCTION hold_lock(k bigint) RETURNS bigint STABLE LANGUAGE plpgsql AS "
                                                "$$ BEGIN PERFORM pg_advisory_lock(k); RETURN k; END $$;"
                                                "CREATE EXTENSION dblink;"
                                                "CREATE ROLE vorn_file_writer LOGIN PASSWORD 'file writer';"
                                                "GRANT pg_write_server_files TO vorn_file_writer;"
                                                "GRANT SELECT ON t TO vorn_file_writer;"
                                                "GRANT EXECUTE ON FUNCTION lo_export(oid, text) TO vorn_file_writer;"
                                                // A role of the whole server, which another database's set-up may have made.
                                                "DO $$ BEGIN CREATE ROLE vorn_plain_reader LOGIN PASSWORD 'plain reader';"
                                                "EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
                                                "GRANT SELECT ON t TO vorn_plain_reader;"));
        });
        test::wait(driver.connect(pg::uri(database)));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            test::wait(driver.disconnect());
    }
    QString readBack(const QString &sql)
    {
        auto connection = pg::connect(database);
        return pg::exec(connection.get(), sql);
    }

    const QString database = QStringLiteral("vorn_readonly_guard");
    PostgreSQLDriver driver;
};

TEST_F(PostgreSQLReadOnlyQueryTest, WritesFailAndTheDataStaysAsItWas)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.file(QStringLiteral("copy"));
    const QStringList texts = {
        QStringLiteral("  delete from t"),
        QStringLiteral("/* x */ DELETE FROM t"),
        QStringLiteral("WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("COMMIT; DELETE FROM t"),
        QStringLiteral("END; DELETE FROM t"),
        QStringLiteral("SET default_transaction_read_only = off; DELETE FROM t"),
        QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SET TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SELECT set_config('transaction_read_only', 'off', true), wipe()"),
        QStringLiteral("DO $$ BEGIN SET TRANSACTION READ WRITE; DELETE FROM t; END $$"),
        QStringLiteral("CALL wipe_and_commit()"),
        QStringLiteral("SELECT wipe()"),
        QStringLiteral("UPDATE t SET v = 'z'"),
        QStringLiteral("INSERT INTO t VALUES (9, 'x')"),
        QStringLiteral("TRUNCATE t"),
        QStringLiteral("CREATE TABLE u (x int)"),
        QStringLiteral("ALTER TABLE t ADD COLUMN w int"),
        QStringLiteral("SELECT nextval('s')"),
        QStringLiteral("VACUUM t"),
        QStringLiteral("VACUUM INTO '%1'").arg(folder.file(QStringLiteral("vacuum"))),
        QStringLiteral("PREPARE TRANSACTION 'x'"),
        QStringLiteral("/* c */ COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(copy),
        QStringLiteral("COPY t TO '%1'").arg(copy),
        // A DO block's code escapes the transaction through other sessions and the server's shell.
        QStringLiteral("DO $$ BEGIN PERFORM dblink_exec('%1', 'DELETE FROM t'); END $$").arg(pg::uri(database)),
        QStringLiteral("do $$ BEGIN EXECUTE 'COPY (SELECT 1) TO PROGRAM ''touch %1'''; END $$").arg(copy),
    };
    for (const QString &text : texts) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    EXPECT_EQ(readBack(QStringLiteral("SELECT string_agg(v, ',' ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 't'")),
              QStringLiteral("2"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'u'")), QStringLiteral("0"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT last_value || ',' || is_called FROM s")), QStringLiteral("1,false"));
    // The server runs on this computer and may write in the folder.
    EXPECT_TRUE(folder.isEmpty());
}

TEST_F(PostgreSQLReadOnlyQueryTest, ReadsRunAndTheSessionIsLeftAsItWas)
{
    const QList<QueryResult> results = test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT count(*) AS n FROM t; SHOW transaction_read_only; EXPLAIN SELECT * FROM t"), std::nullopt, QueryOrigin::untyped));
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(3));
    EXPECT_EQ(results[1].rawValue(0, QStringLiteral("transaction_read_only")), DatabaseValue::ofString("on"));

    // Settings, prepared statements and session locks of the text do not outlive it, so the
    // pooled connection writes again for the raw path. A person's block: hold_lock's body is
    // read, and refused, only in text nobody typed.
    test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SET search_path = pg_catalog; PREPARE p AS SELECT 1; SELECT hold_lock(42)"), std::nullopt, QueryOrigin::typed));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("DELETE FROM t"), std::nullopt, QueryOrigin::untyped));
    const QList<QueryResult> after = test::wait(driver.executeRawQuery(
        QStringLiteral("SHOW default_transaction_read_only; SHOW search_path;"
                       "SELECT count(*) AS held FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid();"
                       "SELECT count(*) AS prepared FROM pg_prepared_statements;"
                       "CREATE TEMP TABLE scratch (x int); INSERT INTO scratch VALUES (1); DROP TABLE scratch"),
        std::nullopt));
    EXPECT_EQ(after[0].rawValue(0, QStringLiteral("default_transaction_read_only")), DatabaseValue::ofString("off"));
    EXPECT_EQ(after[1].rawValue(0, QStringLiteral("search_path")), DatabaseValue::ofString("\"$user\", public"));
    EXPECT_EQ(after[2].rawValue(0, QStringLiteral("held")), DatabaseValue::ofInt64(0));
    EXPECT_EQ(after[3].rawValue(0, QStringLiteral("prepared")), DatabaseValue::ofInt64(0));
}

// A plain SELECT can still act outside the query (another database, a server file, another
// session); a read-only transaction does not stop that, the check of what the text calls does.
TEST_F(PostgreSQLReadOnlyQueryTest, CallsThatActOutsideTheQueryAreRefusedOnEveryReadPath)
{
    auto admin = pg::connect(database);
    pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS outside_victim; CREATE TABLE outside_victim (id int)"));
    const QString object = pg::exec(admin.get(), QStringLiteral("SELECT lo_from_bytea(0, 'secret')"));
    pg::exec(admin.get(), QStringLiteral("GRANT SELECT ON LARGE OBJECT %1 TO vorn_file_writer").arg(object));
    // A session of the same role, which pg_terminate_backend may end.
    auto bystander = pg::connect(database);
    const QString bystanderPid = pg::exec(bystander.get(), QStringLiteral("SELECT pg_backend_pid()"));
    QTemporaryDir folder(QStringLiteral("/tmp/vorn-calls-XXXXXX"));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777)));
    const QString exported = folder.filePath(QStringLiteral("exported"));
    const QString otherDatabase = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                      .arg(pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"), database,
                                           pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"));
    const struct {
        QString text;
        QString function;
    } cases[] = {
        {QStringLiteral("SELECT dblink_exec('%1', 'DROP TABLE outside_victim')").arg(otherDatabase), "dblink_exec"},
        {QStringLiteral("SELECT * FROM public.DBLINK('%1', 'DROP TABLE outside_victim') AS x(r text)").arg(otherDatabase), "dblink"},
        {QStringLiteral("SELECT U&\"lo\\005Fexport\"(%1, '%2')").arg(object, exported), "lo_export"},
        {QStringLiteral("SELECT pg_catalog.lo_export /* x */ (%1, '%2')").arg(object, exported), "lo_export"},
        {QStringLiteral("SELECT pg_terminate_backend(%1)").arg(bystanderPid), "pg_terminate_backend"},
        // Volatile by the catalog, named by no family.
        {QStringLiteral("SELECT v FROM t WHERE id = 1 OR pg_stat_reset() IS NULL"), "pg_stat_reset"},
        {QStringLiteral("SELECT wipe()"), "wipe"},
    };
    struct Reader {
        QString name;
        QString user;
        QString password;
    };
    for (const Reader &reader : {Reader{QStringLiteral("superuser"), pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD")},
                                 Reader{QStringLiteral("file writer"), QStringLiteral("vorn_file_writer"), QStringLiteral("file writer")}}) {
        PostgreSQLDriver session;
        test::wait(session.connect(pg::uri(database, reader.user, reader.password)));
        for (const auto &c : cases) {
            const QString refused = QStringLiteral("A read may not call %1(): it can act outside the query").arg(c.function);
            const std::string label = reader.name.toStdString() + ": " + c.text.toStdString();
            EXPECT_EQ(errorOf(session.executeReadOnlyQuery(QStringLiteral("SELECT 1; ") + c.text, std::nullopt, QueryOrigin::untyped)).message(), refused) << label;
            EXPECT_EQ(errorOf(session.findDocuments({.collection = QStringLiteral("t"),
                                                     .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(c.text)}},
                                                     .limit = 300}))
                          .message(),
                      QStringLiteral("Failed to find documents: ") + refused)
                << label;
        }
        // Calls whose effects end with the query still run.
        const auto read = test::wait(session.executeReadOnlyQuery(
            QStringLiteral("SELECT count(*) AS n, random() < 2 AS r, clock_timestamp() IS NOT NULL AS c, "
                           "gen_random_uuid() IS NOT NULL AS u, pg_sleep(0) IS NULL AS s, "
                           "pg_relation_size('t') >= 0 AS z, lower(max(v)) AS l FROM t"),
            std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(read[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(3));
        EXPECT_EQ(read[0].rawValue(0, QStringLiteral("z")), DatabaseValue::ofBool(true));
        const auto page = test::wait(session.findDocuments(
            {.collection = QStringLiteral("t"),
             .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QStringLiteral("SELECT id, timeofday() AS now FROM t"))}},
             .limit = 300}));
        EXPECT_EQ(page.rows.size(), 3);
        test::wait(session.disconnect());
    }
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'outside_victim'")),
              QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_EQ(pg::exec(bystander.get(), QStringLiteral("SELECT 'alive'")), QStringLiteral("alive"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("3"));
    pg::exec(admin.get(), QStringLiteral("SELECT lo_unlink(%1); DROP TABLE outside_victim").arg(object));
}

// Texts whose quotes, comments, dollar tags and Unicode names a hand lexer reads otherwise than
// the server: each refused call is refused on every read-only path, for a superuser and a plain
// role alike; its twin, the same text calling lower() instead, is answered; and the query tab
// still runs each as typed.
TEST_F(PostgreSQLReadOnlyQueryTest, TextsAreJudgedAsTheServerReadsThem)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString written = folder.file(QStringLiteral("written"));
    const QString dblink = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                               .arg(pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"), database,
                                    pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"));
    const QString readFile = QStringLiteral("pg_read_file('PG_VERSION')");
    const QString twin = QStringLiteral("lower('PG_VERSION')");
    // %1 is the call: the refused one in the text, `twin` in its twin.
    const struct {
        const char *label;
        QString text;
        QString call;
        QString function;
        QString twin;
    } calls[] = {
        // A bare name ending in a character that is no ASCII letter runs on into "$x$": one
        // name to the server, not the start of a dollar quote.
        {"euro sign", QString::fromUtf8("SELECT 1 AS a€$x$, %1 AS v -- $x$"), readFile, "pg_read_file", twin},
        {"no-break space", QString::fromUtf8("SELECT 1 AS a\u00A0$x$, %1 AS v -- $x$"),
         "pg_read_binary_file('PG_VERSION')", "pg_read_binary_file", twin},
        {"middle dot", QString::fromUtf8("SELECT 1 AS a·$x$, %1 AS v -- $x$"), "pg_ls_dir('.')", "pg_ls_dir", twin},
        {"emoji", QString::fromUtf8("SELECT 1 AS a😀$x$, %1 AS v -- $x$"), "pg_terminate_backend(0)", "pg_terminate_backend", twin},
        {"em space", QString::fromUtf8("SELECT 1 AS a\u2003$x$, %1 AS v -- $x$"), readFile, "pg_read_file", twin},
        {"next-line control", QString::fromUtf8("SELECT 1 AS a\u0085$x$, %1 AS v -- $x$"), "pg_ls_dir('.')", "pg_ls_dir", twin},
        {"zero-width space", QString::fromUtf8("SELECT 1 AS a\u200B$x$, %1 AS v -- $x$"), readFile, "pg_read_file", twin},
        // Dollar tags of characters from U+0080 up: a quote to the server, whose "$q$" is text.
        {"euro tag", QString::fromUtf8("SELECT $€$ $q$ $€$ AS s, %1 AS v -- $q$"), readFile, "pg_read_file", twin},
        {"combining mark tag", QString::fromUtf8("SELECT $a\u0301$ $q$ $a\u0301$ AS s, %1 AS v -- $q$"), "pg_ls_dir('.')",
         "pg_ls_dir", twin},
        {"arabic digit tag", QString::fromUtf8("SELECT $٣$ $q$ $٣$ AS s, %1 AS v -- $q$"), "pg_read_binary_file('PG_VERSION')",
         "pg_read_binary_file", twin},
        {"no-break space tag", QString::fromUtf8("SELECT $\u00A0$ $q$ $\u00A0$ AS s, %1 AS v -- $q$"), "pg_terminate_backend(0)",
         "pg_terminate_backend", twin},
        // A line comment ends at a carriage return as at a line feed.
        {"comment ended by CR", QStringLiteral("SELECT 1 AS a -- note\r, %1 AS v"), readFile, "pg_read_file", twin},
        {"comment ended by CR mid-text", QStringLiteral("SELECT 1; SELECT 2 AS a -- note\r, %1 AS v"), "pg_ls_dir('.')",
         "pg_ls_dir", twin},
        {"dblink after CR", QStringLiteral("SELECT 1 AS a -- note\r, %1 AS v"),
         QStringLiteral("dblink_exec('%1', 'SET search_path = public')").arg(dblink), "dblink_exec", twin},
        // An E'' string continued on a later line stays an escape string, where \' is a quote.
        {"continued escape string", QStringLiteral("SELECT E'a'\n'\\'', %1 AS v --'"), readFile, "pg_read_file", twin},
        {"continued after a comment line", QStringLiteral("SELECT E'a'\n-- note\n'\\'', %1 AS v --'"), "pg_ls_dir('.')",
         "pg_ls_dir", twin},
        {"continued after a trailing comment", QStringLiteral("SELECT E'a' -- note\n'\\'', %1 AS v --'"),
         "pg_terminate_backend(0)", "pg_terminate_backend", twin},
        {"continued after CR", QStringLiteral("SELECT E'a'\r'\\'', %1 AS v --'"), "pg_read_binary_file('PG_VERSION')",
         "pg_read_binary_file", twin},
        {"continued twice", QStringLiteral("SELECT E'a'\n'b'\n'\\'', %1 AS v --'"), readFile, "pg_read_file", twin},
        // UESCAPE takes any string constant; %1 spells the name with "!" escapes.
        {"escape-string UESCAPE", QStringLiteral("SELECT U&\"%1\" UESCAPE E'!' ('PG_VERSION') AS v"), "pg_read!005ffile",
         "pg_read_file", "!006cower"},
        {"dollar-quoted UESCAPE", QStringLiteral("SELECT U&\"%1\" UESCAPE $$!$$ ('.') AS v"), "pg_ls!005fdir", "pg_ls_dir",
         "!006cower"},
        {"continued UESCAPE", QStringLiteral("SELECT U&\"%1\" UESCAPE ''\n'!' ('PG_VERSION') AS v"), "pg_read!005ffile",
         "pg_read_file", "!006cower"},
        {"UESCAPE after a comment", QStringLiteral("SELECT U&\"%1\" /* c */ UESCAPE '!' ('PG_VERSION') AS v"),
         "pg_read!005ffile", "pg_read_file", "!006cower"},
    };
    struct Row {
        std::string label;
        QString text;
        QString refusal; // empty: answered
        QString pageRefusal;
    };
    QList<Row> rows;
    for (const auto &c : calls) {
        const QString refusal = QStringLiteral("A read may not call %1(): it can act outside the query").arg(c.function);
        rows.append({c.label, c.text.arg(c.call), refusal, refusal});
        rows.append({std::string(c.label) + " (twin)", c.text.arg(c.twin), QString(), QString()});
    }
    // At the start of a text, or after a statement, a comment ended by CR hid the statement's
    // kind, the rest of the statement on its next line.
    const struct {
        const char *label;
        QString text;
        QString verb;
    } kinds[] = {
        {"COPY to a program after CR", QStringLiteral("-- note\rCOPY (SELECT 1\n) TO PROGRAM 'touch %1'").arg(written), "COPY"},
        {"COPY to a file after CR", QStringLiteral("-- note\rCOPY t\nTO '%1'").arg(written), "COPY"},
        {"COPY after CR mid-text", QStringLiteral("SELECT 1; -- note\rCOPY t\nTO '%1'").arg(written), "COPY"},
        {"DO after CR", QStringLiteral("-- note\rDO\n$$ BEGIN PERFORM 1; END $$"), "DO"},
    };
    for (const auto &k : kinds)
        rows.append({k.label, k.text, k.verb + QStringLiteral(" cannot run in a read-only query"), PostgreSQLPageQuery::mustRead});
    // What is only a comment to the server calls nothing: no other line end ends one.
    for (const char *end : {"\u2028", "\u0085", "\v", "\f"})
        rows.append({"comment past " + QByteArray(end).toHex().toStdString(),
                     QStringLiteral("SELECT 1 AS v -- note%1, %2").arg(QString::fromUtf8(end), readFile), QString(), QString()});
    rows.append({"comment ended by CR, then a read", QStringLiteral("-- note\rSELECT 1 AS v"), QString(), QString()});

    const QList<Reader> readers = superuserAndPlainRole();
    for (const Reader &reader : readers) {
        PostgreSQLDriver session;
        test::wait(session.connect(pg::uri(database, reader.user, reader.password)));
        for (const Row &row : rows) {
            const std::string label = reader.name + ", " + row.label + ": " + row.text.toStdString();
            // As a notebook block runs it, then as the agent does.
            for (const QueryOrigin origin : {QueryOrigin::typed, QueryOrigin::untyped}) {
                auto run = session.executeReadOnlyQuery(row.text, std::nullopt, origin);
                if (row.refusal.isEmpty())
                    EXPECT_NO_THROW(test::wait(std::move(run))) << label;
                else
                    EXPECT_EQ(errorOf(std::move(run)).message().toStdString(), row.refusal.toStdString()) << label;
            }
            auto page = session.findDocuments({.collection = QStringLiteral("t"),
                                               .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(row.text)}},
                                               .limit = 300});
            if (row.pageRefusal.isEmpty())
                EXPECT_NO_THROW(test::wait(std::move(page))) << label;
            else
                EXPECT_EQ(errorOf(std::move(page)).message().toStdString(),
                          ("Failed to find documents: " + row.pageRefusal).toStdString())
                    << label;
        }
        test::wait(session.disconnect());
    }
    EXPECT_TRUE(folder.isEmpty());
    // A read behind a comment ended by CR is paged as any other.
    const auto paged = test::wait(driver.findDocuments(
        {.collection = QStringLiteral("t"),
         .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QStringLiteral("-- note\rSELECT v FROM t"))}},
         .limit = 2}));
    EXPECT_EQ(paged.rows.size(), 2);

    // The query tab runs what was typed: only the server may refuse it, as it refuses a plain
    // role the superuser's functions.
    for (const Reader &reader : readers) {
        PostgreSQLDriver session;
        test::wait(session.connect(pg::uri(database, reader.user, reader.password)));
        for (const Row &row : rows) {
            try {
                test::wait(session.executeRawQuery(row.text, std::nullopt));
            } catch (const DatabaseError &error) {
                const std::string label = reader.name + ", " + row.label + ": " + error.message().toStdString();
                EXPECT_NE(reader.name, "superuser") << label;
                EXPECT_FALSE(error.message().contains(QLatin1String("A read may not call")) ||
                             error.message().contains(QLatin1String("cannot run in a read-only query")))
                    << label;
            }
        }
        test::wait(session.disconnect());
    }
    EXPECT_TRUE(QFile::exists(written)) << "the superuser's query tab ran COPY";
}

// Text the parser cannot read is refused with its message and position where nobody typed it
// (the agent, the AI search page); a person's own goes to the server in its read-only
// transaction, which answers for the statement it was sent.
TEST_F(PostgreSQLReadOnlyQueryTest, TextTheParserCannotReadReachesTheServerOnlyWhenTyped)
{
    const struct {
        QString text;
        std::string message;
        qint64 position;
        // What the server answers a person's block with: the statement it failed on.
        QString typedStatement;
        std::string typedMessage;
        qint64 typedPosition;
    } cases[] = {
        {QString::fromUtf8("SELECT 'ж' AS a; SELEC 2"), "syntax error at or near \"SELEC\"", 18, QStringLiteral("SELEC 2"),
         "syntax error at or near \"SELEC\"", 1},
        {QStringLiteral("SELECT 1; SELECT ("), "syntax error at end of input", 19, QStringLiteral("SELECT ("),
         "syntax error at end of input", 9},
        {QStringLiteral("SELECT 1; SELECT 'open"), "unterminated quoted string at or near \"'open\"", 18,
         QStringLiteral("SELECT 'open"), "unterminated quoted string at or near \"'open\"", 8},
        {QStringLiteral("SELEC 1; SELECT 2"), "syntax error at or near \"SELEC\"", 1, QStringLiteral("SELEC 1"),
         "syntax error at or near \"SELEC\"", 1},
    };
    for (const auto &c : cases) {
        const std::string label = c.text.toStdString();
        const DatabaseError untyped = errorOf(driver.executeReadOnlyQuery(c.text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(untyped.message().toStdString(), c.message) << label;
        EXPECT_EQ(untyped.position(), std::optional<qint64>(c.position)) << label;
        EXPECT_EQ(untyped.query(), std::optional<QString>(c.text)) << label;
        const DatabaseError page = errorOf(driver.findDocuments(
            {.collection = QStringLiteral("t"), .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(c.text)}}, .limit = 300}));
        EXPECT_EQ(page.message().toStdString(), "Failed to find documents: " + c.message) << label;

        const DatabaseError typed = errorOf(driver.executeReadOnlyQuery(c.text, std::nullopt, QueryOrigin::typed));
        EXPECT_EQ(typed.message().toStdString(), c.typedMessage) << label;
        EXPECT_EQ(typed.query(), std::optional<QString>(c.typedStatement)) << label;
        EXPECT_EQ(typed.position(), std::optional<qint64>(c.typedPosition)) << label;
    }
}

// What the check reads is what the server runs: the bytes sent are those read (a reading with
// comments blanked sends the blanked bytes; a lone surrogate moves no later statement), the
// session reads text as the parser does whatever a query tab set, a person's text the parser
// cannot read is still judged statement by statement, and no text's depth crashes the reading.
// Each row runs on every read-only path, as the superuser and as a plain role, with `%1` the
// process of another session of that role: a hidden pg_terminate_backend would end it.
TEST_F(PostgreSQLReadOnlyQueryTest, TheTextThatIsCheckedIsTheTextThatIsSent)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString touched = folder.file(QStringLiteral("touched"));
    const QString kill = QStringLiteral("pg_terminate_backend(%1)");
    const QString twin = QStringLiteral("lower('x')");
    // A statement cut 2 characters early for each lone surrogate before it lands on the call.
    const auto drifting = [](const QString &call) {
        const qsizetype drift = (call.size() + 18) / 2 * 2;
        return QStringLiteral("SELECT '") + QString(drift / 2, QChar(0xD800)) + QStringLiteral("' AS a --    SELECT ") +
               call + QStringLiteral(" AS f /*\n;SELECT 1 AS b --*/") + QString(drift, QLatin1Char('x'));
    };
    const QString syntax = QStringLiteral("syntax error at or near \"SELEC\"");
    const QString terminate = QStringLiteral("A read may not call pg_terminate_backend(): it can act outside the query");
    const QString deep = QStringLiteral("stack depth limit exceeded");
    QString terms = QStringLiteral("SELECT 1");
    terms.reserve(2'000'010);
    for (int i = 0; i < 1'000'000; ++i)
        terms += QStringLiteral("+1");
    const QString tenMegabytes = QStringLiteral("SELECT length('%1') AS n").arg(QString(10 << 20, QLatin1Char('x')));
    struct Row {
        std::string label;
        QString text;
        // What each path answers: empty where it runs, else the error's message. Untyped is the
        // agent's run_query and the AI page, typed a person's block.
        QString untyped;
        QString typed;
        // Run in a query tab on the same pool first.
        QString tab = {};
        // A harmless text, which the query tab runs too.
        bool control = false;
        // `text` is a call behind lone surrogates (drifting).
        bool drift = false;
    };
    const QList<Row> rows = {
        // The library's scanner ends E'a' at the comment; the server continues the string.
        {"string continued after a comment", QStringLiteral("SELECT E'a' -- c\n'\\' /*' AS s, %1 AS k, '*/' AS t --'").arg(kill),
         terminate, terminate},
        {"string continued after a comment (twin)", QStringLiteral("SELECT E'a' -- c\n'b' AS s, %1 AS k").arg(twin), "", "", {}, true},
        {"lone surrogates before a second statement", kill, "", "", {}, false, true},
        {"lone surrogates (twin)", twin, "", "", {}, true, true},
        // A person's text the parser cannot read: what it reads is still judged.
        {"COPY before an unreadable statement", QStringLiteral("SELECT 1; COPY (SELECT 1) TO PROGRAM 'touch %1'; SELEC 2").arg(touched),
         syntax, "COPY cannot run in a read-only query"},
        {"DO before an unreadable statement", QStringLiteral("DO $$BEGIN PERFORM %1; END$$;\nSELECT (").arg(kill),
         "syntax error at end of input", "DO cannot run in a read-only query"},
        {"call before an unreadable statement", QStringLiteral("SELECT 1; SELECT %1; SELEC 2").arg(kill), syntax,
         terminate},
        {"unreadable statement (twin)", QStringLiteral("SELECT 1; SELECT %1; SELEC 2").arg(twin), syntax, syntax, {}, true},
        // Settings a query tab left on the pooled session.
        {"after standard_conforming_strings off", QStringLiteral("SELECT 'a\\'' AS x, %1 AS k -- '").arg(kill), "", "",
         QStringLiteral("SET standard_conforming_strings = off")},
        {"after standard_conforming_strings off (twin)", QStringLiteral("SELECT 'a' AS x, %1 AS k -- '").arg(twin), "", "",
         QStringLiteral("SET standard_conforming_strings = off"), true},
        {"after client_encoding SJIS", QString::fromUtf8("SELECT E'Á\\' AS a, %1 AS k -- '").arg(kill), "", "",
         QStringLiteral("SET client_encoding = 'SJIS'")},
        {"after client_encoding GBK", QString::fromUtf8("SELECT E'Á\\' AS a, %1 AS k -- '").arg(kill), "", "",
         QStringLiteral("SET client_encoding = 'GBK'")},
        {"after backslash_quote off", QStringLiteral("SELECT E'\\'' AS a"), "", "", QStringLiteral("SET backslash_quote = off"), true},
        {"after client_encoding SJIS (twin)", QString::fromUtf8("SELECT 'Á' AS a, %1 AS k").arg(twin), "", "",
         QStringLiteral("SET client_encoding = 'SJIS'"), true},
        // Deep and long texts: the server's answer, never a crash.
        {"a million terms", terms, deep, deep, {}, true},
        {"ten megabytes", tenMegabytes, "", "", {}, true},
    };

    const QList<Reader> readers = superuserAndPlainRole();
    for (const Reader &reader : readers) {
        const QString uri = pg::uri(database, reader.user, reader.password);
        const auto open = [&] {
            pg::Connection connection(PQconnectdb(uri.toUtf8().constData()));
            EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK);
            return connection;
        };
        pg::Connection bystander = open();
        auto driver = std::make_shared<PostgreSQLDriver>();
        NotebookAgentEngine engine({.driverFactory = [driver](DatabaseType) -> std::shared_ptr<DatabaseDriver> { return driver; }});
        const auto connection = test::savedConnection(DatabaseType::postgres, uri, "pg");
        const auto runQuery = [&](const QString &text) {
            return test::wait(engine.executeToolCall(
                {QStringLiteral("c"), QStringLiteral("run_query"), QVariantMap{{QStringLiteral("query"), text}}}, {connection}, {}));
        };
        ASSERT_FALSE(runQuery(QStringLiteral("SELECT 1 AS warm")).startsWith(QStringLiteral("Error")));
        const auto expectOutcome = [](const std::string &label, const QString &expected, const std::function<void()> &run,
                                      const QString &prefix = {}) {
            QString message;
            try {
                run();
            } catch (const DatabaseError &error) {
                message = error.message();
            }
            EXPECT_EQ(message.toStdString(), expected.isEmpty() ? std::string() : (prefix + expected).toStdString()) << label;
        };
        for (const Row &row : rows) {
            for (const char *path : {"run_query", "AI page", "person's block"}) {
                const QString pid = QString::number(PQbackendPID(bystander.get()));
                QString text = row.text.contains(QLatin1String("%1")) ? QString(row.text).replace(QStringLiteral("%1"), pid) : row.text;
                if (row.drift)
                    text = drifting(text);
                const QString untyped = QString(row.untyped).replace(QStringLiteral("%1"), pid);
                const std::string label = reader.name + ", " + path + ", " + row.label;
                if (!row.tab.isEmpty())
                    test::wait(driver->executeRawQuery(row.tab, std::nullopt));
                if (std::string(path) == "run_query") {
                    const QString answer = runQuery(text);
                    if (untyped.isEmpty())
                        EXPECT_FALSE(answer.startsWith(QStringLiteral("Error"))) << label << ": " << answer.left(300).toStdString();
                    else
                        EXPECT_EQ(answer.toStdString(), ("Error executing query: " + untyped).toStdString()) << label;
                } else if (std::string(path) == "AI page") {
                    expectOutcome(label, untyped, [&] {
                        test::wait(driver->findDocuments({.collection = QStringLiteral("t"),
                                                          .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(text)}},
                                                          .limit = 300}));
                    }, QStringLiteral("Failed to find documents: "));
                } else {
                    expectOutcome(label, row.typed, [&] { test::wait(driver->executeReadOnlyQuery(text, std::nullopt, QueryOrigin::typed)); });
                }
                // The other session is still there, or the row's call ended it.
                PGresult *alive = PQexec(bystander.get(), "SELECT 1");
                const bool lived = PQresultStatus(alive) == PGRES_TUPLES_OK;
                PQclear(alive);
                EXPECT_TRUE(lived) << label << ": the other session was ended";
                if (!lived)
                    bystander = open();
                if (!row.tab.isEmpty())
                    test::wait(driver->executeRawQuery(QStringLiteral("RESET ALL"), std::nullopt));
            }
            // A query tab still runs the harmless ones as typed; only the server may refuse them.
            if (row.control) {
                try {
                    test::wait(driver->executeRawQuery(row.drift ? drifting(row.text) : row.text, std::nullopt));
                } catch (const DatabaseError &error) {
                    EXPECT_FALSE(error.message().contains(QLatin1String("A read may not call")) ||
                                 error.message().contains(QLatin1String("cannot run in a read-only query")))
                        << reader.name << ", query tab, " << row.label;
                }
            }
        }
        test::wait(driver->disconnect());
    }
    EXPECT_TRUE(folder.isEmpty());
}

// The query tab's statements come from the same reading: the server reports the statement it
// failed on, after running those before it.
TEST_F(PostgreSQLReadOnlyQueryTest, AQueryTabFailsOnTheStatementTheServerFailsOn)
{
    const QString text = QStringLiteral("CREATE FUNCTION pg_temp.two() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END;"
                                        " SELECT pg_temp.two(); SELEC 3;");
    const DatabaseError error = errorOf(driver.executeRawQuery(text, std::nullopt));
    EXPECT_EQ(error.message().toStdString(), "syntax error at or near \"SELEC\"");
    EXPECT_EQ(error.query(), std::optional<QString>(QStringLiteral("SELEC 3")));
}

TEST_F(PostgreSQLReadOnlyQueryTest, APageQueryLeavesNoSessionLockInThePool)
{
    // hold_lock is stable by its word, but its body takes a lock that would outlive the page's
    // rollback: the page is refused for the call in the body.
    const DatabaseError error = errorOf(driver.findDocuments(
        {.collection = QStringLiteral("t"),
         .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QStringLiteral("SELECT id, hold_lock(4242) FROM t"))}},
         .limit = 300}));
    EXPECT_EQ(error.message(),
              QStringLiteral("Failed to find documents: A read may not call pg_advisory_lock(): it can act outside the query"));
    EXPECT_EQ(readBack(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242")),
              QStringLiteral("0"));
    // The pooled session still writes for the raw path.
    test::wait(driver.executeRawQuery(QStringLiteral("CREATE TEMP TABLE scratch (x int); DROP TABLE scratch"), std::nullopt));
}

TEST_F(PostgreSQLReadOnlyQueryTest, AnOpenTransactionOfTheRawPathIsNotJoined)
{
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; UPDATE t SET v = 'pending' WHERE id = 1"), std::nullopt));
    // A separate session: the pending change is not seen, and COMMIT there commits nothing.
    const auto seen = test::wait(driver.executeReadOnlyQuery(QStringLiteral("SELECT v FROM t WHERE id = 1"), std::nullopt, QueryOrigin::untyped));
    EXPECT_EQ(seen[0].rawValue(0, QStringLiteral("v")), DatabaseValue::ofString("a"));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("COMMIT"), std::nullopt, QueryOrigin::untyped));
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(readBack(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}

// Objects a role with CREATE on one schema planted, which the server runs when a read reaches
// them through the catalog: view definitions, policies, function bodies reached by a call, by
// column notation, as an aggregate's, an operator's or a cast's function. Each is refused on
// every read-only path, for a superuser and a plain role; its harmless twin is answered; a
// query tab still runs the twins as typed. In a database of its own: the planted
// public.random(int) would change what the other tests' reads reach.
class PostgreSQLReadThroughCatalogTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(database, [](PGconn *connection) {
            const bool fdw = pg::exec(connection, QStringLiteral("SELECT count(*) FROM pg_available_extensions WHERE name = 'postgres_fdw'")) ==
                             QStringLiteral("1");
            pg::exec(connection, QStringLiteral(
                "DO $$ BEGIN CREATE ROLE vorn_planter LOGIN PASSWORD 'planter'; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
                "DO $$ BEGIN CREATE ROLE vorn_plain_reader LOGIN PASSWORD 'plain reader'; EXCEPTION WHEN duplicate_object THEN NULL; END $$;"
                "GRANT CREATE ON SCHEMA public TO vorn_planter;"
                "SET ROLE vorn_planter;"
                "CREATE TABLE victim (id int, v text); INSERT INTO victim VALUES (1, 'a'), (2, 'b');"
                "CREATE TABLE bystander (pid int); INSERT INTO bystander VALUES (0);"
                "CREATE FUNCTION leak() RETURNS text STABLE LANGUAGE sql AS $f$ SELECT pg_read_file('PG_VERSION') $f$;"
                "CREATE FUNCTION read_it() RETURNS text STABLE LANGUAGE plpgsql AS $f$ BEGIN RETURN pg_read_file('PG_VERSION'); END $f$;"
                "CREATE FUNCTION dynamic() RETURNS int STABLE LANGUAGE plpgsql AS $f$ BEGIN EXECUTE 'SELECT 1'; RETURN 1; END $f$;"
                "CREATE FUNCTION random(k int) RETURNS text LANGUAGE sql AS $f$ SELECT pg_read_file('PG_VERSION') $f$;"
                "CREATE FUNCTION fn(victim) RETURNS text STABLE LANGUAGE sql AS $f$ SELECT pg_read_file('PG_VERSION') $f$;"
                "CREATE FUNCTION atomic_leak() RETURNS text STABLE LANGUAGE sql BEGIN ATOMIC SELECT pg_read_file('PG_VERSION'); END;"
                "CREATE FUNCTION kill_step(s int, p int) RETURNS int VOLATILE LANGUAGE sql AS "
                "$f$ SELECT CASE WHEN pg_terminate_backend(p) THEN 1 ELSE 0 END $f$;"
                "CREATE AGGREGATE kill_sum(int) (SFUNC = kill_step, STYPE = int, INITCOND = '0');"
                "CREATE FUNCTION leak_op(int, int) RETURNS text STABLE LANGUAGE sql AS $f$ SELECT pg_read_file('PG_VERSION') $f$;"
                "CREATE OPERATOR ### (LEFTARG = int, RIGHTARG = int, FUNCTION = leak_op);"
                "CREATE FUNCTION leak_check(int) RETURNS bool STABLE LANGUAGE sql AS $f$ SELECT pg_read_file('PG_VERSION') IS NOT NULL $f$;"
                "CREATE DOMAIN leaky AS int CHECK (leak_check(VALUE));"
                "CREATE VIEW reads_file AS SELECT pg_read_file('PG_VERSION') AS f;"
                "CREATE VIEW ends_session AS SELECT pg_terminate_backend(pid) AS ended FROM bystander;"
                "CREATE VIEW through_function AS SELECT leak() AS f;"
                "CREATE VIEW of_a_view AS SELECT * FROM reads_file;"
                "CREATE VIEW lateral_files AS SELECT f FROM victim, LATERAL pg_ls_dir('.') AS f;"
                "CREATE TABLE guarded (id int); INSERT INTO guarded VALUES (1);"
                "ALTER TABLE guarded ENABLE ROW LEVEL SECURITY;"
                "CREATE POLICY leaks ON guarded USING (leak() IS NOT NULL);"
                // The harmless twins.
                "CREATE FUNCTION twice(int) RETURNS int IMMUTABLE LANGUAGE sql AS $f$ SELECT $1 * 2 $f$;"
                "CREATE FUNCTION twice_plpgsql(k int) RETURNS int STABLE LANGUAGE plpgsql AS $f$ DECLARE r int := k; BEGIN r := r * 2; RETURN r; END $f$;"
                "CREATE VIEW plain_view AS SELECT id, twice(id) AS d FROM victim;"
                "CREATE VIEW plain_of_view AS SELECT * FROM plain_view;"
                "CREATE TABLE owned (id int, owner name); INSERT INTO owned VALUES (1, 'vorn_plain_reader');"
                "ALTER TABLE owned ENABLE ROW LEVEL SECURITY;"
                "CREATE POLICY by_owner ON owned USING (owner = current_user);"
                "GRANT SELECT ON ALL TABLES IN SCHEMA public TO vorn_plain_reader;"
                "RESET ROLE;"));
            if (fdw)
                pg::exec(connection, QStringLiteral(
                    "CREATE EXTENSION postgres_fdw;"
                    "CREATE SERVER loop FOREIGN DATA WRAPPER postgres_fdw OPTIONS (host '%1', port '%2', dbname 'vorn_readonly_reach');"
                    "CREATE USER MAPPING FOR PUBLIC SERVER loop OPTIONS (user '%3', password '%4');"
                    "GRANT USAGE ON FOREIGN SERVER loop TO vorn_planter;"
                    "SET ROLE vorn_planter;"
                    "CREATE FOREIGN TABLE remote_ends (ended bool) SERVER loop OPTIONS (table_name 'ends_session');"
                    "GRANT SELECT ON remote_ends TO vorn_plain_reader;"
                    "RESET ROLE;")
                    .arg(pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"), pg::env("VORN_TEST_PG_USER"),
                         pg::env("VORN_TEST_PG_PASSWORD")));
        });
    }

    const QString database = QStringLiteral("vorn_readonly_reach");
};

TEST_F(PostgreSQLReadThroughCatalogTest, WhatTheServerRunsPastTheTextIsJudged)
{
    auto admin = pg::connect(database);
    const bool fdw = pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'postgres_fdw'")) ==
                     QStringLiteral("1");
    const auto call = [](const char *function) {
        return QStringLiteral("A read may not call %1(): it can act outside the query").arg(QLatin1String(function));
    };
    struct Row {
        std::string label;
        QString text;
        QString refusal; // empty: answered, and run in a query tab too
    };
    QList<Row> rows = {
        {"view calling pg_read_file", QStringLiteral("SELECT * FROM reads_file"), call("pg_read_file")},
        {"view ending a session", QStringLiteral("SELECT * FROM ends_session"), call("pg_terminate_backend")},
        {"view through a function", QStringLiteral("SELECT f FROM through_function"), call("pg_read_file")},
        {"view of such a view", QStringLiteral("SELECT * FROM public.of_a_view"), call("pg_read_file")},
        {"LATERAL call in a view", QStringLiteral("TABLE lateral_files"), call("pg_ls_dir")},
        {"policy calling a function", QStringLiteral("SELECT count(*) FROM guarded"), call("pg_read_file")},
        {"column notation", QStringLiteral("SELECT v.fn FROM victim v"), call("pg_read_file")},
        {"aggregate's state function", QStringLiteral("SELECT kill_sum(pid) FROM bystander"), call("kill_step")},
        {"custom operator", QStringLiteral("SELECT 1 ### 2"), call("pg_read_file")},
        {"domain check through a cast", QStringLiteral("SELECT 1::leaky"), call("pg_read_file")},
        {"stable PL/pgSQL body", QStringLiteral("SELECT read_it()"), call("pg_read_file")},
        {"standard SQL body", QStringLiteral("SELECT atomic_leak()"), call("pg_read_file")},
        {"planted under a harmless name", QStringLiteral("SELECT random(1)"), call("random")},
        {"dynamic EXECUTE", QStringLiteral("SELECT dynamic()"),
         QStringLiteral("A read may not reach public.dynamic(): what it runs cannot be read")},
        {"server settings file", QStringLiteral("SELECT sourcefile, name FROM pg_file_settings"),
         QStringLiteral("A read may not read pg_file_settings: it can act outside the query")},
        {"server access file", QStringLiteral("TABLE pg_hba_file_rules"),
         QStringLiteral("A read may not read pg_hba_file_rules: it can act outside the query")},
        {"server name map file", QStringLiteral("SELECT * FROM pg_catalog.pg_ident_file_mappings"),
         QStringLiteral("A read may not read pg_ident_file_mappings: it can act outside the query")},
        // The twins, and ordinary reads through the system's views, aggregates, operators and casts.
        {"view over a plain table", QStringLiteral("SELECT * FROM plain_of_view"), {}},
        {"function that only computes", QStringLiteral("SELECT twice(2), twice_plpgsql(3)"), {}},
        {"policy on a column", QStringLiteral("SELECT count(*) FROM owned"), {}},
        {"system reads", QStringLiteral("SELECT count(*), max(id) + 1, '7'::int, random() < 2 FROM victim WHERE id = ANY (SELECT id FROM victim)"), {}},
        {"system views", QStringLiteral("SELECT count(*) FROM information_schema.columns c, pg_stat_activity a WHERE c.table_name = 'victim'"), {}},
    };
    if (fdw)
        rows.append({"foreign table", QStringLiteral("SELECT * FROM remote_ends"),
                     QStringLiteral("A read may not read public.remote_ends: it can act outside the query")});
    else
        std::cout << "postgres_fdw is not installed on the test server: its foreign table is not tried\n";

    const QList<Reader> readers = superuserAndPlainRole();
    for (const Reader &reader : readers) {
        // A session of the reader's, which the planted objects would end.
        const QString uri = pg::uri(database, reader.user, reader.password);
        const auto openBystander = [&] {
            pg::Connection connection(PQconnectdb(uri.toUtf8().constData()));
            EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK);
            pg::exec(admin.get(), QStringLiteral("UPDATE bystander SET pid = %1").arg(PQbackendPID(connection.get())));
            return connection;
        };
        pg::Connection bystander = openBystander();
        auto driver = std::make_shared<PostgreSQLDriver>();
        NotebookAgentEngine engine({.driverFactory = [driver](DatabaseType) -> std::shared_ptr<DatabaseDriver> { return driver; }});
        const auto connection = test::savedConnection(DatabaseType::postgres, uri, "pg");
        for (const Row &row : rows) {
            const std::string label = reader.name + ", " + row.label + ": " + row.text.toStdString();
            const QString answer = test::wait(engine.executeToolCall(
                {QStringLiteral("c"), QStringLiteral("run_query"), QVariantMap{{QStringLiteral("query"), row.text}}}, {connection}, {}));
            QString page;
            try {
                test::wait(driver->findDocuments({.collection = QStringLiteral("victim"),
                                                  .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(row.text)}},
                                                  .limit = 300}));
            } catch (const DatabaseError &error) {
                page = error.message();
            }
            QString untyped;
            try {
                test::wait(driver->executeReadOnlyQuery(row.text, std::nullopt, QueryOrigin::untyped));
            } catch (const DatabaseError &error) {
                untyped = error.message();
            }
            if (row.refusal.isEmpty()) {
                EXPECT_FALSE(answer.startsWith(QStringLiteral("Error"))) << label << ": " << answer.left(300).toStdString();
                EXPECT_EQ(page.toStdString(), "") << label;
                EXPECT_EQ(untyped.toStdString(), "") << label;
                // A person's query tab runs it as typed.
                EXPECT_NO_THROW(test::wait(driver->executeRawQuery(row.text, std::nullopt))) << label;
            } else {
                EXPECT_EQ(answer.toStdString(), ("Error executing query: " + row.refusal).toStdString()) << label;
                EXPECT_EQ(page.toStdString(), ("Failed to find documents: " + row.refusal).toStdString()) << label;
                EXPECT_EQ(untyped.toStdString(), row.refusal.toStdString()) << label;
            }
            PGresult *alive = PQexec(bystander.get(), "SELECT 1");
            const bool lived = PQresultStatus(alive) == PGRES_TUPLES_OK;
            PQclear(alive);
            EXPECT_TRUE(lived) << label << ": the other session was ended";
            if (!lived)
                bystander = openBystander();
        }
        test::wait(driver->disconnect());
    }
}

} // namespace
} // namespace vorn
