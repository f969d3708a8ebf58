/*
 * Pins down the SQL text built for PostgreSQL and the checks that decide which typed queries may
 * run, by calling the builders directly and comparing strings. Quoted names and literals are the
 * base on which the page, row, filter and structure statements rest. Typed queries take another
 * path: they are parsed into statements first, and the page-query checks read those parsed
 * statements. Refusals arrive as thrown DatabaseError objects, so the tests catch them and compare
 * their messages. The tests share helper functions but no state, so their order does not matter.
 */
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLFilterBuilder.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"
#include "Drivers/PostgreSQL/PostgreSQLRowStatements.h"
#include "Drivers/PostgreSQL/PostgreSQLSchemaStatements.h"

#include "Database/DatabaseError.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

// Turns a check that throws into a string that can be compared. A wrong error code is recorded as
// a failure but does not stop the caller, which still gets the message. An exception of another
// type is not caught here and fails the running test.
QString configurationMessage(const std::function<void()> &check)
{
    try {
        check();
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::configurationError);
        return error.message();
    }
    // No real message reads like this marker, so a check that wrongly passes shows up as a plain
    // mismatch in the caller's comparison.
    return QStringLiteral("<accepted>");
}

// The first statement of a text as the server's parser reads it; none where it cannot.
PostgreSQLStatement statementOf(const QString &text)
{
    // A text that is no statement, such as 'SELECT' in quotes, gives a default-built statement, so
    // the checks under test must also cope with one that holds nothing.
    const PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(text);
    return parsed.statements.isEmpty() ? PostgreSQLStatement{} : parsed.statements.first();
}

// Keeps one entry per text and in the same order. Only the first statement of each text counts, so
// a caller passes texts that are already split.
QList<PostgreSQLStatement> statementsOf(const QStringList &texts)
{
    QList<PostgreSQLStatement> statements;
    for (const QString &text : texts)
        statements.append(statementOf(text));
    return statements;
}

TEST(PostgreSQLIdentifierTest, TableNamesAreCheckedThenQuoted)
{
    // PostgreSQL keeps at most 63 bytes of a name in a standard build, so this is the longest one
    // that passes, and one more letter must be refused.
    const QString sixtyThree(63, QLatin1Char('a'));
    const struct {
        QString name;
        // Each expectation is either the quoted reference or the message of the refusal, for a
        // catalog name here and for a typed name in the next field.
        QString stored;
        QString typed;
    } cases[] = {
        // A name from the catalog is used exactly, whatever it holds; a typed one is trimmed and checked.
        {QStringLiteral("orders"), QStringLiteral("\"public\".\"orders\""), QStringLiteral("\"public\".\"orders\"")},
        {QStringLiteral("orders "), QStringLiteral("\"public\".\"orders \""), QStringLiteral("\"public\".\"orders\"")},
        {QStringLiteral("orders\u00A0"), QStringLiteral("\"public\".\"orders\u00A0\""), QStringLiteral("\"public\".\"orders\"")},
        {QStringLiteral("\u2003orders"), QStringLiteral("\"public\".\"\u2003orders\""), QStringLiteral("\"public\".\"orders\"")},
        {sixtyThree, QStringLiteral("\"public\".\"") + sixtyThree + QLatin1Char('"'), QStringLiteral("\"public\".\"") + sixtyThree + QLatin1Char('"')},
        {sixtyThree + QLatin1Char('a'), QStringLiteral("Identifier too long (max 63 characters)"), QStringLiteral("Identifier too long (max 63 characters)")},
        // 32 two-byte letters are 64 bytes: the server would cut the name.
        {QString(32, QChar(u'ж')), QStringLiteral("Identifier too long (max 63 characters)"), QStringLiteral("Identifier too long (max 63 characters)")},
        {QStringLiteral("Заказы_2$"), QStringLiteral("\"public\".\"Заказы_2$\""), QStringLiteral("\"public\".\"Заказы_2$\"")},
        {QStringLiteral("order items"), QStringLiteral("\"public\".\"order items\""), QStringLiteral("Identifier contains invalid characters")},
        {QStringLiteral("x\"; DROP TABLE t; --"), QStringLiteral("\"public\".\"x\"\"; DROP TABLE t; --\""), QStringLiteral("Identifier contains invalid characters")},
        {QStringLiteral("1st"), QStringLiteral("\"public\".\"1st\""), QStringLiteral("Identifier must start with letter or underscore")},
        {QStringLiteral(" \n"), QStringLiteral("\"public\".\" \n\""), QStringLiteral("Identifier cannot be empty")},
        {QString(), QStringLiteral("Identifier cannot be empty"), QStringLiteral("Identifier cannot be empty")},
    };
    for (const auto &c : cases) {
        const auto outcome = [&](auto check) {
            // Throwing the returned name as an error lets one string carry both outcomes. If check
            // refuses, its own error leaves first and configurationMessage returns that message;
            // if it accepts, the quoted name travels out as the message. For "1st" the stored
            // check gives the quoted name and the typed check the complaint about the first
            // character.
            return configurationMessage([&] { throw DatabaseError::configurationError(check(c.name, QStringLiteral("public"))); });
        };
        EXPECT_EQ(outcome(PostgreSQLIdentifier::validateAndSanitizeIdentifier), c.stored) << c.name.toStdString();
        EXPECT_EQ(outcome(PostgreSQLIdentifier::validateAndSanitizeNewIdentifier), c.typed) << c.name.toStdString();
    }
    // The table is passed first and the schema second, but the schema is written first. A quote
    // inside a name is doubled so that it cannot end the name: o"x becomes "o""x".
    EXPECT_EQ(PostgreSQLIdentifier::tableReference(QStringLiteral("t"), QStringLiteral("o\"x")),
              QStringLiteral("\"o\"\"x\".\"t\""));
    EXPECT_EQ(PostgreSQLIdentifier::literal(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // Backslashes go into an escape string, which reads the same whatever standard_conforming_strings is.
    EXPECT_EQ(PostgreSQLIdentifier::literal(QStringLiteral("\\' OR 1=1 -- ")), QStringLiteral("E'\\\\'' OR 1=1 -- '"));
    // A column name may hold blanks and quotes, as it is taken as it stands and quoted. Only its
    // emptiness is tested for refusal here.
    EXPECT_EQ(PostgreSQLIdentifier::validateAndSanitizeColumnName(QStringLiteral("a \"b")), QStringLiteral("\"a \"\"b\""));
    EXPECT_EQ(configurationMessage([] { PostgreSQLIdentifier::validateAndSanitizeColumnName(QString()); }),
              QStringLiteral("Column name cannot be empty"));
}

// A plain read is judged by the whole statement, not by its first word. A WITH query fails if one
// of its parts deletes rows or if it ends in an INSERT, and FOR UPDATE fails because it locks the
// rows it reads. EXPLAIN and SHOW are turned down too, although they may change nothing.
TEST(PostgreSQLPageQueryTest, OnlyPlainReadsPass)
{
    const struct {
        const char *statement;
        bool read;
    } cases[] = {
        {"SELECT * FROM t", true},
        {"  -- note\n/* a /* nested */ one */ ((VALUES (1)))", true},
        {"TABLE t", true},
        {"with t as (select 1) select * from t", true},
        // Words inside texts, quoted names and comments are data.
        {"SELECT 'delete', \"update\", $$ insert $$, $q$ merge $q$ FROM t -- delete", true},
        {"SELECT E'it\\'s' AS \"DELETE\"", true},
        {"SELECT $1 FROM t", true},
        {"WITH gone AS (DELETE FROM t RETURNING *) SELECT * FROM gone", false},
        {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", false},
        {"SELECT * FROM t FOR UPDATE", false},
        // An escape string's \' does not end it: the DELETE after it is code.
        {"WITH a AS (SELECT E'\\'' AS q), b AS (DELETE FROM t RETURNING 1) SELECT 1", false},
        {"COPY (SELECT 1) TO STDOUT", false},
        {"EXPLAIN SELECT 1", false},
        {"SET TRANSACTION READ WRITE", false},
        {"COMMIT AND CHAIN", false},
        {"DO $$ BEGIN END $$", false},
        {"CALL p()", false},
        {"SHOW search_path", false},
        {"'SELECT'", false},
    };
    // A false row also holds for a text that does not parse, since statementOf then passes on an
    // empty statement.
    for (const auto &c : cases)
        EXPECT_EQ(PostgreSQLPageQuery::isPlainRead(statementOf(QString::fromUtf8(c.statement))), c.read) << c.statement;
}

TEST(PostgreSQLParserTest, StatementsAreTheServersSplitOfTheTextAsWritten)
{
    // Three views of one text are compared: what was typed, the split of it as written, and the
    // form that the checks read. The last two differ only where a comment had to be blanked.
    const struct {
        const char *text;
        QStringList statements;
        // What the checks read and the read-only paths send, where not the statements as written.
        QStringList read = {};
    } cases[] = {
        // Byte offsets of the parser land on the characters they name, whatever their width.
        {"SELECT 'ж€😀' AS a; SELECT 2 -- ž\n", {"SELECT 'ж€😀' AS a", "SELECT 2 -- ž"}},
        // A no-break space is part of a name to the server: it stays.
        {"SELECT 1 AS a\u00A0", {"SELECT 1 AS a\u00A0"}},
        {"SELECT 1;\r\n-- note\rSELECT 2;;", {"SELECT 1", "-- note\rSELECT 2"}},
        {"SELECT $€$;$€$; SELECT 2", {"SELECT $€$;$€$", "SELECT 2"}},
        // The library ends a string at a -- comment where the server continues it: read, and
        // sent, with the comment blanked.
        {"SELECT E'a' -- note\n'b'; SELECT 2", {"SELECT E'a' -- note\n'b'", "SELECT 2"},
         {"SELECT E'a'        \n'b'", "SELECT 2"}},
        {"SELECT U&\"a\" /* c */ UESCAPE '!'", {"SELECT U&\"a\" /* c */ UESCAPE '!'"}, {"SELECT U&\"a\"         UESCAPE '!'"}},
        {"-- only a comment", {}},
    };
    for (const auto &c : cases) {
        const PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(QString::fromUtf8(c.text));
        EXPECT_FALSE(parsed.error) << c.text;
        // An empty read list means the same as the statements. Where it is filled, a comment is
        // replaced by as many spaces as it had characters: the blank and "-- note" become eight
        // spaces, and the line break after them stays, because the server joins two string parts
        // only across a line break.
        const QStringList read = c.read.isEmpty() ? c.statements : c.read;
        EXPECT_EQ(parsed.texts(), read) << c.text;
        // The statement holds its text twice, as characters and as UTF-8 bytes. Offsets from the
        // parser count bytes, so the two forms must describe the same text, blanked comments
        // included.
        for (const PostgreSQLStatement &statement : parsed.statements)
            EXPECT_EQ(statement.bytes, statement.text.toUtf8()) << c.text;
        // The splitter returns the text as typed, with its comments, even where the parsed form
        // has them blanked.
        EXPECT_EQ(PostgreSQLDriver::splitSQLStatements(QString::fromUtf8(c.text)), c.statements) << c.text;
    }
    const QString open = QStringLiteral("SELECT 'ж', 'open");
    const PostgreSQLParser::Parsed failed = PostgreSQLParser::parse(open);
    // The lines below read the details of the error, so the test stops here if there is none.
    ASSERT_TRUE(failed.error);
    // The query tab still sends it, for the server to say what it makes of it.
    EXPECT_EQ(PostgreSQLDriver::splitSQLStatements(open), QStringList{open});
    // The text is handed over again because the error must carry it as its query and give its
    // position in it.
    const DatabaseError error = failed.errorFor(open);
    EXPECT_EQ(error.message(), QStringLiteral("unterminated quoted string at or near \"'open\""));
    // In characters, as the server counts.
    EXPECT_EQ(error.position(), std::optional<qint64>(13));
    EXPECT_EQ(error.query(), std::optional<QString>(open));
}

// This check refuses less than isPlainRead does. DELETE passes, because the server itself rejects
// it inside a read-only transaction. END does not pass, because it would close the very
// transaction that gives this protection.
TEST(PostgreSQLPageQueryTest, AReadOnlyQueryRefusesWhatItsTransactionCannotHold)
{
    // In the COPY row that opens with a comment, the carriage return ends the comment, so COPY is
    // code and must be found.
    const struct {
        const char *statement;
        const char *verb; // empty: sent, for the read-only transaction to hold or refuse
    } cases[] = {
        {"SELECT 1", ""},
        {"DELETE FROM t", ""},
        {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", ""},
        {"SHOW search_path", ""},
        {"SET search_path = pg_catalog", ""},
        {"EXPLAIN SELECT 1", ""},
        {"EXPLAIN ANALYZE DELETE FROM t", ""},
        {"PREPARE p AS SELECT 1", ""},
        {"EXPLAIN ANALYZE CREATE TABLE x AS SELECT 1", "EXPLAIN"},
        {"COPY t TO STDOUT", "COPY"},
        {"-- note\rCOPY (SELECT 1) TO PROGRAM 'true'", "COPY"},
        {"DO $$ BEGIN END $$", "DO"},
        {"CALL p()", "CALL"},
        {"EXECUTE p", "EXECUTE"},
        {"END", "COMMIT"},
        {"PREPARE TRANSACTION 'x'", "PREPARE TRANSACTION"},
        {"ALTER TABLE t ADD COLUMN c int", "ALTER TABLE"},
        {"LOAD 'plugin'", "LOAD"},
    };
    for (const auto &c : cases) {
        // No verb and an empty expectation compare as equal. The verb names what the statement is,
        // not the word that was typed: END is reported as COMMIT.
        const std::optional<QString> verb = PostgreSQLPageQuery::refusedVerb(statementOf(QString::fromUtf8(c.statement)));
        EXPECT_EQ(verb.value_or(QString()), QString::fromUtf8(c.verb)) << c.statement;
    }
}

TEST(PostgreSQLPageQueryTest, OnlyTheTopQuerysOrderOrdersThePage)
{
    // An ORDER BY counts only if it sorts the rows of the outermost query. After a UNION it sorts
    // the combined result and counts; in a subquery, an aggregate or a window it leaves the order
    // of the final rows open.
    const struct {
        const char *statement;
        // In a€$x$ the dollar signs follow a letter of a name and belong to it. Read as the start
        // of a dollar quote, they would hide the ORDER BY up to the second $x$ in the comment.
        bool ordered;
    } cases[] = {
        {"SELECT * FROM t ORDER BY 1", true},
        {"(SELECT * FROM t ORDER BY 1)", true},
        {"SELECT 1 UNION SELECT 2 ORDER BY 1", true},
        {"SELECT 1 AS a€$x$ ORDER BY 1 -- $x$", true},
        {"SELECT * FROM (SELECT * FROM t ORDER BY 1) s", false},
        {"SELECT string_agg(v, ',' ORDER BY v), row_number() OVER (ORDER BY v) FROM t", false},
        {"SELECT 1 -- ORDER BY 1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PostgreSQLPageQuery::ordersItself(statementOf(QString::fromUtf8(c.statement))), c.ordered) << c.statement;
}

TEST(PostgreSQLPageQueryTest, CalledFunctionsAreTheNamesTheServerCalls)
{
    const struct {
        const char *statement;
        // The expected names stand in the order of the calls and without their schema. Unquoted
        // names are folded to lower case as the server does, quoted ones keep their case, so
        // "DbLink" and dblink are different functions. Unicode escapes are resolved first: \0062
        // is b, and !005f is an underscore once UESCAPE names the exclamation mark.
        QStringList names;
    } cases[] = {
        {"SELECT dblink_exec('x', 'y'), count(*) FROM t", {"dblink_exec", "count"}},
        // Qualified, any case, a comment before the parenthesis.
        {"SELECT Public.Lo_Export /* c */ (1, 'p'), pg_catalog . NEXTVAL\n('s')", {"lo_export", "nextval"}},
        {"SELECT \"public\".\"DbLink\"(1), \"a\"\"b\"()", {"DbLink", "a\"b"}},
        {"SELECT U&\"d\\0062link_exec\"('x'), U&\"lo!005fexport\" UESCAPE '!' (1)", {"dblink_exec", "lo_export"}},
        // Texts, dollar quotes and comments call nothing; a parameter is no dollar quote.
        {"SELECT 'f()', E'\\'g()', $$ h() $$, $a$ i() $a$ -- j()\n /* k() */, $1, x$y(2) FROM t", {"x$y"}},
        // IN is a keyword to the server, not a call.
        {"SELECT v FROM t WHERE id IN (1)", {}},
        {"SELECT 1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PostgreSQLPageQuery::calledFunctions(statementOf(QString::fromUtf8(c.statement))), c.names) << c.statement;
    // The server keeps 63 bytes of a longer name.
    const QString longName = QStringLiteral("lo_") + QString(70, QLatin1Char('x'));
    EXPECT_EQ(PostgreSQLPageQuery::calledFunctions(statementOf(QStringLiteral("SELECT %1()").arg(longName))), QStringList{longName.left(63)});
}

TEST(PostgreSQLPageQueryTest, KnownFamiliesAreRefusedByName)
{
    // The capitals in the last entry show that the match ignores case.
    for (const char *name : {"dblink_exec", "dblink", "lo_export", "lo_import", "pg_terminate_backend", "pg_cancel_backend",
                             "pg_reload_conf", "pg_rotate_logfile", "pg_file_write", "pg_read_file", "pg_read_binary_file",
                             "pg_ls_dir", "pg_advisory_lock", "pg_try_advisory_xact_lock", "set_config", "pg_notify",
                             "nextval", "setval", "pg_switch_wal", "pg_create_logical_replication_slot",
                             "pg_logical_emit_message", "pg_promote", "SET_CONFIG"})
        EXPECT_TRUE(PostgreSQLPageQuery::isRefusedFamily(QString::fromUtf8(name))) << name;
    // These come close to refused names but must pass: lower and lotus begin with "lo" yet are no
    // lo_ functions, pg_read is only the start of pg_read_file, and currval reads a sequence where
    // nextval advances it.
    for (const char *name : {"count", "lower", "random", "pg_sleep", "now", "pg_read", "lotus", "currval"})
        EXPECT_FALSE(PostgreSQLPageQuery::isRefusedFamily(QString::fromUtf8(name))) << name;
    try {
        // The first statement is harmless and the second calls an allowed function before the
        // refused one, so the check has to go through each statement and each call. The schema
        // prefix must not hide lo_export.
        PostgreSQLPageQuery::checkFamilies(
            statementsOf({QStringLiteral("SELECT 1"), QStringLiteral("SELECT lower('a'), pg_catalog.lo_export(1, '/x')")}));
        ADD_FAILURE() << "lo_export passed";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("A read may not call lo_export(): it can act outside the query"));
    }
    // What is not refused comes back for the caller, each name once and in order of first use:
    // lower and Lower fold into one entry, then f follows.
    EXPECT_EQ(PostgreSQLPageQuery::checkFamilies(statementsOf({QStringLiteral("SELECT lower(v) FROM t"), QStringLiteral("SELECT Lower(v), f()")})),
              (QStringList{QStringLiteral("lower"), QStringLiteral("f")}));
}

TEST(PostgreSQLRowStatementsTest, PagesOrderBySortColumnElseTheWholePrimaryKey)
{
    // The limit comes before the offset in the arguments, so 300 and 600 ask for the third page of
    // 300 rows.
    const auto page = PostgreSQLRowStatements::selectPage(
        QStringLiteral("\"public\".\"orders\""), {},
        PostgreSQLRowStatements::buildOrderByClause(std::nullopt, std::nullopt, QStringList{QStringLiteral("id")}), 300, 600);
    EXPECT_EQ(page.sql, QStringLiteral("SELECT * FROM \"public\".\"orders\" ORDER BY \"id\" ASC LIMIT 300 OFFSET 600"));
    // A column from the catalog sorts as it is named; one the server could not hold orders as none.
    EXPECT_EQ(PostgreSQLRowStatements::buildOrderByClause(QStringLiteral("odd \"name"), false, std::nullopt),
              QStringLiteral("ORDER BY \"odd \"\"name\" DESC"));
    // A name of 64 bytes is one too long, so the requested sort is dropped with its direction:
    // both key columns come out ascending although false asks for descending. All columns of the
    // key are needed, since sorting by "a" alone would leave rows with equal values in no fixed
    // order between pages.
    EXPECT_EQ(PostgreSQLRowStatements::buildOrderByClause(QString(64, QLatin1Char('c')), false,
                                                          QStringList{QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("ORDER BY \"a\" ASC, \"b\" ASC"));
    EXPECT_EQ(PostgreSQLRowStatements::buildOrderByClause(QStringLiteral("total"), false, std::nullopt),
              QStringLiteral("ORDER BY \"total\" DESC"));
    // With neither a sort column nor a key, the clause is empty and the page has no fixed order.
    EXPECT_EQ(PostgreSQLRowStatements::buildOrderByClause(std::nullopt, std::nullopt, std::nullopt), QString());

    // The rawQuery entry gives neither a condition nor a parameter, so the numbering starts at the
    // next column and name gets $1.
    const auto filtered = PostgreSQLRowStatements::buildWhereClause(
        {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QString())},
         {QStringLiteral("name"), DatabaseValue::ofString(QStringLiteral("O'Brien"))}});
    EXPECT_EQ(filtered.sql, QStringLiteral("\"name\" = $1"));
    ASSERT_EQ(filtered.parameters.size(), 1);
    // The value travels beside the statement and not inside it, so its apostrophe is not doubled
    // as it would be in a literal.
    EXPECT_EQ(filtered.parameters[0], QByteArray("O'Brien"));
}

TEST(PostgreSQLRowStatementsTest, RowsAreAddressedByAWholeKeyOnly)
{
    // Two keys can address a row here: the pair grp and n, or code alone. The refusal further down
    // names the pair.
    const PostgreSQLRowKey composite{{{QStringLiteral("grp"), QStringLiteral("n")}, {QStringLiteral("code")}}, true};
    // An object as value carries one entry for each key column, so the single column name beside
    // it cannot stand for the whole key.
    const auto byObject = PostgreSQLRowStatements::rowAddress(
        {QStringLiteral("grp"),
         DatabaseValue::ofObject({{QStringLiteral("n"), DatabaseValue::ofInt(2)}, {QStringLiteral("grp"), DatabaseValue::ofInt(1)}})},
        composite, QStringLiteral("t"));
    ASSERT_EQ(byObject.size(), 2);
    EXPECT_EQ(byObject[0].column, QStringLiteral("grp"));
    EXPECT_EQ(byObject[1].column, QStringLiteral("n"));
    EXPECT_FALSE(byObject[0].serverText);
    // A single column that is itself a unique key will do.
    EXPECT_EQ(PostgreSQLRowStatements::rowAddress({QStringLiteral("code"), DatabaseValue::ofInt(7)}, composite,
                                                  QStringLiteral("t"))
                  .size(),
              1);

    // Works like configurationMessage but leaves the error's code unchecked.
    const auto refusal = [](const DatabaseRecordID &id, const PostgreSQLRowKey &key) {
        try {
            PostgreSQLRowStatements::rowAddress(id, key, QStringLiteral("t"));
        } catch (const DatabaseError &error) {
            return error.message();
        }
        return QStringLiteral("<accepted>");
    };
    // One column of the pair may match many rows, so a change addressed by it could reach more
    // than the one row meant.
    EXPECT_EQ(refusal({QStringLiteral("grp"), DatabaseValue::ofInt(1)}, composite),
              QStringLiteral("A row of \"t\" must be addressed by its primary key (\"grp\", \"n\")"));
    EXPECT_EQ(refusal({QStringLiteral("id"), DatabaseValue::ofInt(1)}, {}),
              QStringLiteral("Table \"t\" has no primary key or unique key, so a single row cannot be changed"));
    // In SQL a comparison with NULL is never true, so such an address would silently match no row.
    EXPECT_EQ(refusal({QStringLiteral("code"), DatabaseValue::null()}, composite),
              QStringLiteral("Cannot address a row by a NULL value of key column code"));

    DatabaseSchemaResult schema;
    // The type numbers decide the casts in the statements below: 2950 is written as ::uuid and
    // 1700 as ::numeric.
    schema.columns.append(DatabaseSchemaInfo{.columnName = QStringLiteral("id"), .typeOid = 2950});
    schema.columns.append(DatabaseSchemaInfo{.columnName = QStringLiteral("amount"), .typeOid = 1700});
    // This address is filled in directly, without rowAddress, and its value is written with the
    // cast of its column.
    const PostgreSQLRowStatements::RowAddress key{
        {QStringLiteral("id"), DatabaseValue::ofString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"))}};
    const auto update = PostgreSQLRowStatements::update(
        QStringLiteral("\"orders\""), {{QStringLiteral("amount"), DatabaseValue::ofString(QStringLiteral("1.10"))}}, key,
        schema);
    // Placeholders are numbered through the whole statement, the new values first and the key
    // after them. The parameters must follow the same order, or the key would be written into the
    // amount.
    EXPECT_EQ(update.sql, QStringLiteral("    UPDATE \"orders\"\n    SET \"amount\" = $1::numeric\n    WHERE \"id\" = $2::uuid"));
    // The amount goes as text, so 1.10 keeps its last zero, which a floating-point number would
    // lose.
    EXPECT_EQ(update.parameters,
              (QList<std::optional<QByteArray>>{QByteArray("1.10"), QByteArray("6f9619ff-8b86-d011-b42d-00cf4fc964ff")}));
    const auto insert = PostgreSQLRowStatements::insert(
        QStringLiteral("\"public\".\"orders\""),
        {{QStringLiteral("id"), DatabaseValue::null()}, {QStringLiteral("amount"), DatabaseValue::ofInt(5)}}, schema);
    // The columns are written as amount, id although id was given first, so the parameters have to
    // follow the written order. A NULL keeps its column and placeholder and goes as an absent
    // parameter.
    EXPECT_EQ(insert.sql, QStringLiteral("INSERT INTO \"public\".\"orders\" (\"amount\", \"id\") VALUES ($1::numeric, $2::uuid)"));
    EXPECT_EQ(insert.parameters, (QList<std::optional<QByteArray>>{QByteArray("5"), std::nullopt}));
    // There are no new values before the key here, so it takes $1.
    EXPECT_EQ(PostgreSQLRowStatements::remove(QStringLiteral("\"orders\""), key, schema).sql,
              QStringLiteral("    DELETE FROM \"orders\"\n    WHERE \"id\" = $1::uuid"));

    // The server's own text of a key goes as it stands, untyped, so the column's type reads it.
    const auto exact = PostgreSQLRowStatements::rowAddress(
        {QStringLiteral("id"), DatabaseValue::ofObject({{QStringLiteral("id"), DatabaseValue::ofString(QStringLiteral("6F9619FF"))}})},
        PostgreSQLRowKey{{{QStringLiteral("id")}}, true}, QStringLiteral("orders"));
    const auto byText = PostgreSQLRowStatements::remove(QStringLiteral("\"orders\""), exact, schema);
    EXPECT_EQ(byText.sql, QStringLiteral("    DELETE FROM \"orders\"\n    WHERE \"id\" = $1"));
    EXPECT_EQ(byText.parameters, (QList<std::optional<QByteArray>>{QByteArray("6F9619FF")}));

    // A key column's name is checked as any column name, whether given alone or in an object.
    for (const DatabaseRecordID &id :
         {DatabaseRecordID{QString(), DatabaseValue::ofInt(1)},
          DatabaseRecordID{QStringLiteral("id"), DatabaseValue::ofObject({{QString(), DatabaseValue::ofInt(1)}})}}) {
        try {
            // Names are checked without the table's keys, so a bad one can be refused before those
            // are known.
            PostgreSQLRowStatements::checkKeyColumns(id);
            ADD_FAILURE() << "accepted " << id.columnName.toStdString();
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.code(), DatabaseError::Code::configurationError);
            EXPECT_EQ(error.message(), QStringLiteral("Column name cannot be empty"));
        }
    }
}

TEST(PostgreSQLFilterBuilderTest, ConditionsBecomeOneSelect)
{
    using Op = FilterOperator;
    const auto where = FilterConjunction::whereClause;
    const auto andJoin = FilterConjunction::andClause;
    const auto orJoin = FilterConjunction::orClause;
    const QString users = QStringLiteral("SELECT * FROM \"public\".\"users\" ");
    const struct {
        // The first usable condition opens with WHERE even if it was given as AND, as the row with
        // "n" shows.
        QList<FilterCondition> conditions;
        // An empty string means that there is nothing to filter by, and no SELECT is made at all.
        // This happens with no conditions, with a blank value where the operator needs one, and
        // with an empty column name. IS NULL and IS NOT NULL need no value and ignore one that is
        // given.
        QString expected;
    } cases[] = {
        {{}, QString()},
        {{FilterCondition(where, QStringLiteral("name"), Op::equals, QStringLiteral("   "))}, QString()},
        {{FilterCondition(where, QString(), Op::isNull, QString())}, QString()},
        {{FilterCondition(where, QStringLiteral("name"), Op::startsWith, QStringLiteral("jo")),
          FilterCondition(andJoin, QStringLiteral("age"), Op::greaterThan, QStringLiteral("30"))},
         users + QStringLiteral("WHERE \"name\" ILIKE 'jo%' AND \"age\" > '30'")},
        // Pattern characters in "starts with" and "ends with" match themselves.
        {{FilterCondition(where, QStringLiteral("code"), Op::startsWith, QStringLiteral("50%_off\\")),
          FilterCondition(orJoin, QStringLiteral("code"), Op::endsWith, QStringLiteral("O'_"))},
         users + QStringLiteral("WHERE \"code\" ILIKE E'50\\\\%\\\\_off\\\\\\\\%' OR \"code\" ILIKE E'%O''\\\\_'")},
        {{FilterCondition(where, QStringLiteral("code"), Op::like, QStringLiteral("a%_"))},
         users + QStringLiteral("WHERE \"code\" LIKE 'a%_'")},
        {{FilterCondition(andJoin, QStringLiteral("n"), Op::isIn, QStringLiteral("1, 2,,3"))},
         users + QStringLiteral("WHERE \"n\" IN ('1', '2', '3')")},
        {{FilterCondition(where, QStringLiteral("x\"y"), Op::isNull, QString()),
          FilterCondition(where, QStringLiteral("s"), Op::notEquals, QStringLiteral(" O'Brien"))},
         users + QStringLiteral("WHERE \"x\"\"y\" IS NULL WHERE \"s\" != ' O''Brien'")},
        {{FilterCondition(where, QStringLiteral("a"), Op::greaterThanOrEquals, QStringLiteral("1")),
          FilterCondition(andJoin, QStringLiteral("b"), Op::lessThan, QStringLiteral("2")),
          FilterCondition(andJoin, QStringLiteral("c"), Op::lessThanOrEquals, QStringLiteral("3")),
          FilterCondition(andJoin, QStringLiteral("d"), Op::ilike, QStringLiteral("%x")),
          FilterCondition(andJoin, QStringLiteral("e"), Op::notLike, QStringLiteral("y%")),
          FilterCondition(andJoin, QStringLiteral("f"), Op::isNotNull, QStringLiteral("ignored"))},
         users + QStringLiteral("WHERE \"a\" >= '1' AND \"b\" < '2' AND \"c\" <= '3' AND \"d\" ILIKE '%x' AND "
                                "\"e\" NOT LIKE 'y%' AND \"f\" IS NOT NULL")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PostgreSQLFilterBuilder::generateFilterQuery(c.conditions, QStringLiteral("users"), QStringLiteral("public")),
                  c.expected);
    // Without a schema the table stands alone, and the server finds it through its search path.
    EXPECT_EQ(PostgreSQLFilterBuilder::generateFilterQuery(
                  {FilterCondition(where, QStringLiteral("id"), Op::equals, QStringLiteral("1"))}, QStringLiteral("t\"q"),
                  std::nullopt),
              QStringLiteral("SELECT * FROM \"t\"\"q\" WHERE \"id\" = '1'"));
}

TEST(PostgreSQLSchemaStatementsTest, StructureChangesAsText)
{
    // Both type fields are set to tell them apart: the statement must use VARCHAR(20), as plain
    // varchar would lose the length.
    DatabaseSchemaInfo column{.columnName = QStringLiteral("no\"te"), .dataType = QStringLiteral("varchar"),
                              .formatType = QStringLiteral("VARCHAR(20)"), .isNullable = QStringLiteral("NO"),
                              .columnDefault = QStringLiteral("'x'")};
    EXPECT_EQ(PostgreSQLSchemaStatements::addColumn(QStringLiteral("t"), QStringLiteral("s"), column),
              QStringLiteral("ALTER TABLE \"s\".\"t\" ADD COLUMN \"no\"\"te\" VARCHAR(20) NOT NULL DEFAULT 'x'"));
    column.isNullable = QStringLiteral("no");
    // A default of blanks only counts as none; written out, it would leave DEFAULT without an
    // expression.
    column.columnDefault = QStringLiteral(" \t");
    EXPECT_EQ(PostgreSQLSchemaStatements::addColumn(QStringLiteral("t"), QStringLiteral("s"), column),
              QStringLiteral("ALTER TABLE \"s\".\"t\" ADD COLUMN \"no\"\"te\" VARCHAR(20)"));

    // Only the default changed: no TYPE statement, so the length stays.
    const PostgreSQLSchemaStatements::CurrentType current{QStringLiteral("character varying(255)"), QStringLiteral("varchar")};
    DatabaseSchemaInfo changed{.columnName = QStringLiteral("note"), .dataType = QStringLiteral("varchar"),
                               .isNullable = QStringLiteral("YES"), .columnDefault = QStringLiteral("'n/a'")};
    // The old and the new name are equal, so there is no RENAME. The order of the list matters, as
    // the statements are meant to run one after the other.
    EXPECT_EQ(PostgreSQLSchemaStatements::modifyColumn(QStringLiteral("t"), QStringLiteral("public"), QStringLiteral("note"),
                                                       changed, current),
              (QStringList{QStringLiteral("ALTER TABLE \"public\".\"t\" ALTER COLUMN \"note\" DROP NOT NULL"),
                           QStringLiteral("ALTER TABLE \"public\".\"t\" ALTER COLUMN \"note\" SET DEFAULT 'n/a'")}));
    changed.columnName = QStringLiteral("remark");
    changed.dataType = QStringLiteral("text");
    changed.isNullable = QStringLiteral("NO");
    changed.columnDefault.reset();
    // The rename comes first, so the later statements must use the new name; with "note" they
    // would address a column that is gone. An absent default becomes DROP DEFAULT, whereas
    // addColumn simply writes no clause.
    EXPECT_EQ(PostgreSQLSchemaStatements::modifyColumn(QStringLiteral("t"), QStringLiteral("public"), QStringLiteral("note"),
                                                       changed, current),
              (QStringList{QStringLiteral("ALTER TABLE \"public\".\"t\" RENAME COLUMN \"note\" TO \"remark\""),
                           QStringLiteral("ALTER TABLE \"public\".\"t\" ALTER COLUMN \"remark\" TYPE text"),
                           QStringLiteral("ALTER TABLE \"public\".\"t\" ALTER COLUMN \"remark\" SET NOT NULL"),
                           QStringLiteral("ALTER TABLE \"public\".\"t\" ALTER COLUMN \"remark\" DROP DEFAULT")}));

    // A default is one expression, in PostgreSQL's quoting: a second clause is refused.
    for (const char *value : {"0, DROP COLUMN name", "$$x$$; DROP TABLE t"}) {
        // After a bare comma, ALTER TABLE would read a further action, here a DROP COLUMN. In the
        // second value the dollar quote closes before the semicolon, so what follows would be a
        // statement of its own.
        changed.columnDefault = QString::fromUtf8(value);
        // Wrapping both lambdas in std::function gives them one type, which the braced list needs.
        // The default must be refused on both paths, for a new column and for a changed one.
        for (const auto &build : {std::function([&] { PostgreSQLSchemaStatements::addColumn(QStringLiteral("t"), QStringLiteral("s"), changed); }),
                                  std::function([&] {
                                      PostgreSQLSchemaStatements::modifyColumn(QStringLiteral("t"), QStringLiteral("public"),
                                                                               QStringLiteral("note"), changed, current);
                                  })}) {
            try {
                build();
                ADD_FAILURE() << "accepted " << value;
            } catch (const DatabaseError &error) {
                EXPECT_EQ(error.message(), u"The default must be a single value or expression");
            }
        }
    }
    // Here the comma lies inside a dollar quote, so the value is still one expression and goes
    // through unaltered.
    changed.columnDefault = QStringLiteral("$$a, b$$");
    EXPECT_TRUE(PostgreSQLSchemaStatements::addColumn(QStringLiteral("t"), QStringLiteral("s"), changed).endsWith(u" DEFAULT $$a, b$$"));

    DatabaseIndexInfo index{.name = QStringLiteral("by\"name"), .columns = {QStringLiteral("a"), QStringLiteral("b")},
                            .indexType = IndexType::gin, .isUnique = true,
                            .condition = QStringLiteral("a > 0"), .includeColumns = QStringList{QStringLiteral("c")}};
    // Names are quoted but the condition is not, as it is an expression and goes in as written.
    EXPECT_EQ(PostgreSQLSchemaStatements::createIndex(QStringLiteral("t"), QStringLiteral("public"), index),
              QStringLiteral("CREATE UNIQUE INDEX \"by\"\"name\" ON \"public\".\"t\" USING GIN (\"a\", \"b\") INCLUDE (\"c\") WHERE a > 0"));
    // An empty list and an empty condition drop their clauses completely, since INCLUDE () or a
    // bare WHERE would be a syntax error.
    index.includeColumns = QStringList{};
    index.condition = QString();
    index.isUnique = false;
    EXPECT_EQ(PostgreSQLSchemaStatements::createIndex(QStringLiteral("t"), QStringLiteral("public"), index),
              QStringLiteral("CREATE INDEX \"by\"\"name\" ON \"public\".\"t\" USING GIN (\"a\", \"b\")"));
    // PostgreSQL puts an index into the schema of its table, so CREATE INDEX takes a bare name,
    // while dropping it needs the schema. IF EXISTS lets the statement succeed when the index is
    // already gone.
    EXPECT_EQ(PostgreSQLSchemaStatements::dropIndex(QStringLiteral("i"), QStringLiteral("public")),
              QStringLiteral("DROP INDEX IF EXISTS \"public\".\"i\""));
    EXPECT_EQ(PostgreSQLSchemaStatements::createDatabase(QStringLiteral("a\"b"), {.encoding = QStringLiteral("UTF8")}),
              QStringLiteral("CREATE DATABASE \"a\"\"b\" ENCODING 'UTF8'"));
    // An empty encoding writes no clause and leaves the choice to the server.
    EXPECT_EQ(PostgreSQLSchemaStatements::createDatabase(QStringLiteral("d"), {.encoding = QString()}),
              QStringLiteral("CREATE DATABASE \"d\""));
    // The last argument is the encoding to compare with. If it equals the requested one, no
    // template has to be named.
    EXPECT_EQ(PostgreSQLSchemaStatements::createDatabase(QStringLiteral("d"), {.encoding = QStringLiteral("UTF8")}, QStringLiteral("UTF8")),
              QStringLiteral("CREATE DATABASE \"d\" ENCODING 'UTF8'"));
    // PostgreSQL accepts an encoding that differs from the template's only when copying template0,
    // and the locale must fit the encoding too. The C locale fits every encoding, so LATIN1 works
    // whatever locale the server uses.
    EXPECT_EQ(PostgreSQLSchemaStatements::createDatabase(QStringLiteral("d"), {.encoding = QStringLiteral("LATIN1")}, QStringLiteral("UTF8")),
              QStringLiteral("CREATE DATABASE \"d\" ENCODING 'LATIN1' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'"));
    // The schema comes first in these arguments, unlike in the calls above. The new name stays
    // without a schema, because RENAME TO takes a bare name and cannot move a table.
    EXPECT_EQ(PostgreSQLSchemaStatements::renameTable(QStringLiteral("sales"), QStringLiteral("old"), QStringLiteral("new")),
              QStringLiteral("ALTER TABLE \"sales\".\"old\" RENAME TO \"new\""));
    EXPECT_EQ(PostgreSQLSchemaStatements::dropTable(QStringLiteral("a \"b"), std::nullopt), QStringLiteral("DROP TABLE \"a \"\"b\""));
    // An empty name must be refused before any text is built, even when no schema is given.
    EXPECT_EQ(configurationMessage([] { PostgreSQLSchemaStatements::dropTable(QString(), std::nullopt); }),
              QStringLiteral("Identifier cannot be empty"));
}

} // namespace
} // namespace vorn
