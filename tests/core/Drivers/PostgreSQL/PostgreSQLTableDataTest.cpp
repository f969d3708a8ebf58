/*
 * Runs the PostgreSQL driver's table reads and writes against a live server. Calls under test go
 * through the driver, while a second plain connection prepares tables and reads back what the
 * server holds, so a wrong write cannot be masked by the driver's own reading. Tests share one
 * database and stay apart by table name; the thousand-row table is common to several of them and
 * has to keep its rows. Driver calls are asynchronous: test::wait yields their result and errorOf
 * their error, and the expected messages are compared literally, so rewording one in the driver
 * shows up here.
 */
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Database/FilterCondition.h"

#include "support/ErrorOf.h"
#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

// The tests run as parallel processes in this one database, so a new test needs table names that
// no other test uses.
const QString database = QStringLiteral("vorn_table_data");

// A client east of a UTC server: dates typed there must be stored as typed.
class TokyoClock {
public:
    // Remembers the current zone before replacing it, so instances must not outlive the scope
    // whose zone they change. The setting is process-wide, not per thread.
    TokyoClock()
    {
        // getenv points into the environment, which setenv may overwrite, so the text is copied
        // out before the change.
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "Asia/Tokyo", 1);
        // Changing the variable alone does not oblige the C library to notice; tzset makes it read
        // TZ again.
        tzset();
    }
    // Runs on an early return from a failed ASSERT too, so later code in the process gets the
    // former zone back.
    ~TokyoClock()
    {
        // An unset TZ and an empty one mean different zones to the C library, hence unsetenv in
        // the other branch instead of writing an empty string.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty means that TZ was not set at all when the object was made.
    std::optional<std::string> saved_;
};

// GoogleTest builds a new fixture object for each test, so both connections are opened afresh and
// no session setting carries over from one test to the next.
class PostgreSQLTableDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(
            database,
            [](PGconn *connection) {
                // The enum label 'sad, really' contains a comma and a space, so code that splits
                // or trims a typed value would be caught by it. Row g of the table holds the text
                // 'row g', from 'row 1' to 'row 1000'.
                pg::exec(connection, QStringLiteral(R"SQL(
                    CREATE TYPE mood AS ENUM ('happy', 'sad, really', 'ok');
                    CREATE TABLE thousand (id int PRIMARY KEY, v text);
                    INSERT INTO thousand SELECT g, 'row ' || g FROM generate_series(1, 1000) g;
                )SQL"));
            },
            QStringLiteral("SET timezone TO 'UTC'"));
        admin_ = pg::connect(database);
        // A timestamptz is printed in the session's zone. Fixing it to UTC makes the texts read
        // through this connection the same on differently configured servers.
        pg::exec(admin_.get(), QStringLiteral("SET TimeZone = 'UTC'"));
        driver_.emplace();
        test::wait(driver_->connect(pg::uri(database)));
    }

    // A fresh table of this test's own (tests run as parallel processes).
    QString freshTable(const QString &name, const QString &columns)
    {
        // Dropping first lets a test start clean when an earlier run left its table behind. The
        // name goes into the SQL as it stands, so a mixed-case or odd name must arrive already
        // quoted, and the return value is that same quoted form. The two-argument arg() fills both
        // places in one pass, so a percent sign in the columns is not taken for a place marker.
        pg::exec(admin_.get(), QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (%2)").arg(name, columns));
        return name;
    }

    // Reads through the plain connection, past the driver. Tests also use it for statements that
    // return nothing, such as INSERT, and then ignore the result.
    QString value(const QString &sql) { return pg::exec(admin_.get(), sql); }

    pg::Connection admin_;
    std::optional<PostgreSQLDriver> driver_;
};

// Wraps text the way a typed cell reaches the driver: as a string, whatever the column's type, so
// that conversion is part of what is tested.
DatabaseValue text(const QString &value)
{
    return DatabaseValue::ofString(value);
}

// Sends a typed text for a wide range of column types in one insert, compares the server's own
// text form of each column, then repeats a few types through an update, where emptied cells are
// added.
TEST_F(PostgreSQLTableDataTest, EveryTypeSurvivesAWriteAsTyped)
{
    // Must stay alive across the writes below. A driver that passed the typed date through local
    // time would turn midnight of 2024-01-15 in Tokyo into 15:00 UTC on the 14th and store the
    // wrong day.
    TokyoClock tokyo;
    // Some values are picked to expose a lossy path. 9007199254740993 is 2^53 + 1, which a double
    // rounds to ...992, and the numeric has 19 digits, more than a double holds. Where the server
    // normalises, the expected text differs from the typed one: 10:00 at +09:00 reads back as
    // 01:00 at +00, and the uuid comes back in lower case.
    const QString table = freshTable(QStringLiteral("every_type"), QStringLiteral(R"SQL(
        id serial PRIMARY KEY, c_int2 int2, c_int4 int4, c_int8 int8, c_numeric numeric(20,2), c_float4 float4,
        c_float8 float8, c_bool bool, c_text text, c_varchar varchar(20), c_char char(5), c_bytea bytea, c_date date,
        c_time time, c_timetz timetz, c_timestamp timestamp, c_timestamptz timestamptz, c_interval interval,
        c_uuid uuid, c_json json, c_jsonb jsonb, c_text_array text[], c_int4_array int4[], c_mood mood,
        c_money money, c_inet inet, c_range int4range)SQL"));
    // column, typed text, what the server then holds as text
    const QList<std::tuple<QString, QString, QString>> cells{
        {"c_int2", "12", "12"},
        {"c_int4", "-5", "-5"},
        {"c_int8", "9007199254740993", "9007199254740993"},
        {"c_numeric", "12345678901234567.89", "12345678901234567.89"},
        {"c_float4", "1.5", "1.5"},
        {"c_float8", "0.1", "0.1"},
        {"c_bool", "yes", "true"},
        {"c_text", "O'Brien \"q\" \\ ;", "O'Brien \"q\" \\ ;"},
        {"c_varchar", "abc", "abc"},
        {"c_char", "ab", "ab"},
        {"c_bytea", "\\x0102ff", "\\x0102ff"},
        {"c_date", "2024-01-15", "2024-01-15"},
        {"c_time", "07:05:09.5", "07:05:09.5"},
        {"c_timetz", "07:05:09+02", "07:05:09+02"},
        {"c_timestamp", "2024-01-15 10:00:00", "2024-01-15 10:00:00"},
        {"c_timestamptz", "2024-01-15 10:00:00.123456+09:00", "2024-01-15 01:00:00.123456+00"},
        {"c_interval", "1 day 02:00:00", "1 day 02:00:00"},
        {"c_uuid", "6F9619FF-8B86-D011-B42D-00CF4FC964FF", "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
        {"c_json", "{\"b\": 1,  \"a\": [\"\\\", \\\"\"]}", "{\"b\": 1,  \"a\": [\"\\\", \\\"\"]}"},
        {"c_jsonb", "[\"\\\", \\\"\"]", "[\"\\\", \\\"\"]"},
        {"c_text_array", "{\"a,b\",c,\"q\\\"uote\"}", "{\"a,b\",c,\"q\\\"uote\"}"},
        {"c_int4_array", "{1, 2,3}", "{1,2,3}"},
        {"c_mood", "sad, really", "sad, really"},
        {"c_money", "$1,234.5", "$1,234.50"},
        {"c_inet", "192.168.0.1/24", "192.168.0.1/24"},
        {"c_range", "[1,10)", "[1,10)"},
    };
    // The id is given instead of being drawn from the serial, so the queries and the update below
    // can rely on the row being number 1.
    DatabaseValue::Object document{{QStringLiteral("id"), text(QStringLiteral("1"))}};
    for (const auto &[column, typed, stored] : cells)
        document.insert(column, text(typed));
    test::wait(driver_->createDocument(table, std::nullopt, document));
    // The cast to text happens on the server, so the comparison depends on no client-side
    // formatting. The column name is streamed to tell which of the cells failed.
    for (const auto &[column, typed, stored] : cells)
        EXPECT_EQ(value(QStringLiteral("SELECT %1::text FROM every_type WHERE id = 1").arg(column)), stored) << column.toStdString();

    // The update takes other spellings than the insert: a US-style leap day, and an array in
    // square brackets whose bare NULL must become a null element and not the word. An emptied cell
    // depends on its column: null for the int4, an empty string for the text.
    test::wait(driver_->updateDocument(table, QStringLiteral("public"), {QStringLiteral("id"), DatabaseValue::ofInt64(1)},
                                       {{QStringLiteral("c_date"), text(QStringLiteral("02/29/2024"))},
                                        {QStringLiteral("c_numeric"), text(QStringLiteral("-0.01"))},
                                        {QStringLiteral("c_text_array"), text(QStringLiteral("[x, \"y z\", NULL]"))},
                                        {QStringLiteral("c_int4"), text(QString())},
                                        {QStringLiteral("c_text"), text(QString())}}));
    // Joining with || gives null as soon as one part is null. That is why c_int4 is tested with IS
    // NULL, and why a c_text stored as null would fail the comparison, while an empty string shows
    // as [].
    EXPECT_EQ(value(QStringLiteral("SELECT c_date::text || ' ' || c_numeric::text || ' ' || c_text_array::text || ' ' || "
                                   "(c_int4 IS NULL)::text || ' [' || c_text || ']' FROM every_type")),
              QStringLiteral("2024-02-29 -0.01 {x,\"y z\",NULL} true []"));
}

TEST_F(PostgreSQLTableDataTest, ValuesThatDoNotFitWriteNothing)
{
    const QString table = freshTable(QStringLiteral("strict_types"), QStringLiteral("id int PRIMARY KEY, n int4, d date, j jsonb"));
    // The message is a prefix: the server's json error may carry further text after it.
    const struct {
        QString column;
        QString typed;
        QString message;
    } cases[] = {
        {"n", "abc", "Cannot convert 'abc' to Int32 for column n"},
        {"d", "2024-13-45", "Unable to parse date string 2024-13-45"},
        {"j", "{oops", "invalid input syntax for type json"},
    };
    // The cases reuse id 1 on purpose of the key: had an earlier case left a row, the next one
    // would report a duplicate key instead of its own message.
    for (const auto &c : cases) {
        const auto error = errorOf(driver_->createDocument(
            table, std::nullopt, {{QStringLiteral("id"), DatabaseValue::ofInt(1)}, {c.column, text(c.typed)}}));
        EXPECT_TRUE(error.message().startsWith(c.message)) << error.message().toStdString();
    }
    // An error alone does not prove that nothing was stored, so the row count is checked as well.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM strict_types")), QStringLiteral("0"));
    // A name is taken as the catalog's: this one names no table.
    EXPECT_TRUE(errorOf(driver_->createDocument(QStringLiteral("strict types"), std::nullopt, {{"n", DatabaseValue::ofInt(1)}}))
                    .message()
                    .contains(QStringLiteral("relation \"strict types\" does not exist")));
    // With no columns there is nothing to insert, and the driver reports that itself instead of
    // storing a row of defaults.
    EXPECT_EQ(errorOf(driver_->createDocument(table, std::nullopt, {})).message(),
              QStringLiteral("Cannot insert an empty document."));
}

// Goes through the kinds of key a table can have: a one-column primary key, a composite one, a
// unique column alone, and none. Each part checks that the addressed row changes and its
// neighbours do not, or that the write is refused.
TEST_F(PostgreSQLTableDataTest, WritesChangeExactlyTheRowTheKeyNames)
{
    // The key is deliberately the second column, and the first one repeats 'x'. Code that took the
    // first column for the key would change two rows at once.
    const QString dup = freshTable(QStringLiteral("dup_first"), QStringLiteral("label text, id int PRIMARY KEY"));
    pg::exec(admin_.get(), QStringLiteral("INSERT INTO dup_first VALUES ('x', 1), ('x', 2), ('y', 3)"));
    const auto page = test::wait(driver_->findDocuments({.collection = dup, .limit = 300}));
    // Row indexes start at 0 and the page follows the key, so index 1 is the row with id 2.
    const auto id = page.recordID(1);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->columnName, QStringLiteral("id"));
    test::wait(driver_->updateDocument(dup, std::nullopt, *id, {{QStringLiteral("label"), text(QStringLiteral("changed"))}}));
    // Only the middle row may differ. Had label been used as the key, rows 1 and 2 would both read
    // 'changed'.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(label, ',' ORDER BY id) FROM dup_first")), QStringLiteral("x,changed,y"));
    // The first column is no key: a write addressed by it is refused.
    EXPECT_EQ(errorOf(driver_->deleteDocument(dup, std::nullopt, {QStringLiteral("label"), text(QStringLiteral("x"))})).message(),
              QStringLiteral("Failed to delete document: A row of \"dup_first\" must be addressed by its primary key (\"id\")"));
    // An UPDATE that matches no row succeeds in SQL. The driver has to turn the zero count into an
    // error, or an edit of a vanished row would look saved.
    EXPECT_EQ(errorOf(driver_->updateDocument(dup, std::nullopt, {QStringLiteral("id"), DatabaseValue::ofInt(999)},
                                              {{QStringLiteral("label"), text(QStringLiteral("z"))}}))
                  .message(),
              QStringLiteral("No row was updated: no row has \"id\" = 999"));
    test::wait(driver_->deleteDocument(dup, std::nullopt, {QStringLiteral("id"), DatabaseValue::ofInt(3)}));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM dup_first")), QStringLiteral("2"));

    const QString pair = freshTable(QStringLiteral("pair_key"), QStringLiteral("grp int, n int, v text, PRIMARY KEY (grp, n)"));
    pg::exec(admin_.get(), QStringLiteral("INSERT INTO pair_key VALUES (1, 1, 'a'), (1, 2, 'b')"));
    // A composite key travels as an object with one entry per key column. The record's column name
    // then holds just the first of them, and the object's entries pick the row.
    const DatabaseValue both = DatabaseValue::ofObject({{QStringLiteral("grp"), DatabaseValue::ofInt(1)},
                                                        {QStringLiteral("n"), DatabaseValue::ofInt(2)}});
    test::wait(driver_->updateDocument(pair, std::nullopt, {QStringLiteral("grp"), both}, {{QStringLiteral("v"), text(QStringLiteral("B"))}}));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(v, ',' ORDER BY n) FROM pair_key")), QStringLiteral("a,B"));
    // grp = 1 alone matches both rows, so a partial key is refused before it can widen the write.
    EXPECT_EQ(errorOf(driver_->updateDocument(pair, std::nullopt, {QStringLiteral("grp"), DatabaseValue::ofInt(1)},
                                              {{QStringLiteral("v"), text(QStringLiteral("x"))}}))
                  .message(),
              QStringLiteral("A row of \"pair_key\" must be addressed by its primary key (\"grp\", \"n\")"));

    // Without a primary key, a unique column that is NOT NULL can address a row, since a value in
    // it belongs to one row at most.
    const QString unique = freshTable(QStringLiteral("unique_only"), QStringLiteral("code text NOT NULL UNIQUE, v text"));
    pg::exec(admin_.get(), QStringLiteral("INSERT INTO unique_only VALUES ('a', '1'), ('b', '2')"));
    test::wait(driver_->updateDocument(unique, std::nullopt, {QStringLiteral("code"), text(QStringLiteral("b"))},
                                       {{QStringLiteral("v"), text(QStringLiteral("two"))}}));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(v, ',' ORDER BY code) FROM unique_only")), QStringLiteral("1,two"));

    const QString none = freshTable(QStringLiteral("no_key"), QStringLiteral("a int, b text"));
    pg::exec(admin_.get(), QStringLiteral("INSERT INTO no_key VALUES (1, 'x'), (1, 'y')"));
    // Both rows have a = 1, so the statement would have changed two rows; the unchanged 'x,y'
    // below confirms that none was touched.
    EXPECT_EQ(errorOf(driver_->updateDocument(none, std::nullopt, {QStringLiteral("a"), DatabaseValue::ofInt(1)},
                                              {{QStringLiteral("b"), text(QStringLiteral("z"))}}))
                  .message(),
              QStringLiteral("Table \"no_key\" has no primary key or unique key, so a single row cannot be changed"));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(b, ',' ORDER BY b) FROM no_key")), QStringLiteral("x,y"));

    // A table that is not there, dropped by another session since it was read or never made,
    // is the server's error, not a table without a key; nothing else changes.
    pg::exec(admin_.get(), QStringLiteral("DROP TABLE no_key"));
    // The first name belongs to a table the driver has already looked at and that was dropped
    // since; the second has never existed. Both must give the same error, so nothing remembered
    // about the first may answer for it.
    for (const QString &gone : {none, QStringLiteral("never_made")}) {
        SCOPED_TRACE(gone.toStdString());
        const QString missing = QStringLiteral("relation \"%1\" does not exist").arg(gone);
        EXPECT_EQ(errorOf(driver_->updateDocument(gone, std::nullopt, {QStringLiteral("a"), DatabaseValue::ofInt(1)},
                                                  {{QStringLiteral("b"), text(QStringLiteral("z"))}}))
                      .message(),
                  missing);
        // Here deleteDocument gives the server's text with no prefix, unlike the refused key
        // above, whose message starts with 'Failed to delete document: '.
        EXPECT_EQ(errorOf(driver_->deleteDocument(gone, std::nullopt, {QStringLiteral("a"), DatabaseValue::ofInt(1)})).message(),
                  missing);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(v, ',' ORDER BY code) FROM unique_only")), QStringLiteral("1,two"));
}

TEST_F(PostgreSQLTableDataTest, PagesFollowTheKeyColumnsInTableOrder)
{
    // Key declared as (b, a), a included column first in the table: pages go by a, then b.
    const QString table = freshTable(QStringLiteral("declared_backwards"),
                                     QStringLiteral("c int, a int, b int, PRIMARY KEY (b, a) INCLUDE (c)"));
    // The values are (c, a, b). By a, then b, the c values come out as 3, 2, 4, 1. The declared
    // key order (b, a) would give 4, 3, 1, 2 and the first table column 1, 2, 3, 4, so each wrong
    // order can be told from the right one.
    value(QStringLiteral("INSERT INTO declared_backwards VALUES (1, 2, 1), (2, 1, 2), (3, 1, 1), (4, 2, 0)"));
    const auto page = test::wait(driver_->findDocuments({.collection = table, .limit = 300}));
    QStringList order;
    for (int row = 0; row < int(page.rows.size()); ++row)
        order << page.rawValue(row, QStringLiteral("c")).value_or(DatabaseValue()).description();
    EXPECT_EQ(order, (QStringList{"3", "2", "4", "1"}));
}

TEST_F(PostgreSQLTableDataTest, TheHeaderSortOrdersAFilteredPage)
{
    // The SQL here needs the quotes to keep the capital letter, while the driver calls below pass
    // the bare name Sorted and leave the quoting to the driver.
    const QString table = freshTable(QStringLiteral("\"Sorted\""), QStringLiteral("id int PRIMARY KEY, \"Title\" text"));
    value(QStringLiteral("INSERT INTO \"Sorted\" VALUES (1, 'b'), (2, 'd'), (3, 'a'), (4, 'c'), (5, 'e')"));
    const QString filter =
        PostgreSQLDriver::generateFilterQuery({FilterCondition(FilterConjunction::whereClause, QStringLiteral("id"),
                                                               FilterOperator::greaterThan, QStringLiteral("1"))},
                                              QStringLiteral("Sorted"), std::nullopt);
    // Reads one page of two titles through the filter text. The filter drops id 1, which leaves d,
    // a, c, e in id order.
    const auto titles = [&](std::optional<QString> sortBy, bool ascending, qint64 skip) {
        const auto page = test::wait(driver_->findDocuments({.collection = QStringLiteral("Sorted"),
                                                             .filter = {{QStringLiteral("rawQuery"), text(filter)}},
                                                             .skip = skip, .limit = 2, .sortBy = sortBy,
                                                             .ascending = ascending}));
        QStringList found;
        for (int row = 0; row < int(page.rows.size()); ++row)
            found << page.rawValue(row, QStringLiteral("Title")).value_or(DatabaseValue()).description();
        return found;
    };
    // Ordered before the page is cut, by the quoted mixed-case column.
    EXPECT_EQ(titles(QStringLiteral("Title"), true, 0), (QStringList{"a", "c"}));
    // Cutting before sorting would show here and above: the first two rows by id are d and a, so
    // the first page would read a, d instead of a, c.
    EXPECT_EQ(titles(QStringLiteral("Title"), true, 2), (QStringList{"d", "e"}));
    EXPECT_EQ(titles(QStringLiteral("Title"), false, 0), (QStringList{"e", "d"}));
}

TEST_F(PostgreSQLTableDataTest, AFilterTextWithoutAnOrderOfItsOwnPagesByThePrimaryKey)
{
    // Stored out of key order, so that the heap's order (3, 1, 4, 2, 5) shows where no order was
    // added; the names' order (4, 5, 3, 2, 1) is a third one.
    freshTable(QStringLiteral("shuffled"), QStringLiteral("id int PRIMARY KEY, name text"));
    value(QStringLiteral("INSERT INTO shuffled VALUES (3, 'c'), (1, 'e'), (4, 'a'), (2, 'd'), (5, 'b')"));
    // By key ("Group", n) the notes read z, x, y, w; as stored they read w, x, y, z. The capital
    // in "Group" also requires the added order to quote its columns.
    freshTable(QStringLiteral("\"Pairs\""), QStringLiteral("\"Group\" int, n int, note text, PRIMARY KEY (\"Group\", n)"));
    value(QStringLiteral("INSERT INTO \"Pairs\" VALUES (2, 1, 'w'), (1, 2, 'x'), (2, 0, 'y'), (1, 1, 'z')"));
    // One query text, the column to read from its result, and the order expected in that column.
    struct Case {
        const char *table;
        const char *query;
        const char *column;
        QStringList order;
        // Stands for a click on a column header; the cases that leave it out have no sort of their
        // own beyond the text.
        std::optional<QString> sortBy = std::nullopt;
    };
    const QStringList byKey{"1", "2", "3", "4", "5"};
    const QStringList byName{"4", "5", "3", "2", "1"};
    const QStringList asStored{"3", "1", "4", "2", "5"};
    // An ORDER BY counts as the text's own when it orders the outermost result, also inside
    // enclosing brackets or after a UNION. In a subquery, a window, a string, a dollar-quoted
    // string, a comment or a quoted alias it does not, and the key order is added. 'id + 0 AS id'
    // has the key's name but is a computed value, so it does not count as the key column.
    const QList<Case> cases = {
        {"shuffled", "SELECT * FROM shuffled WHERE id > 0", "id", byKey},
        {"shuffled", "SELECT * FROM shuffled ORDER BY name", "id", byName},
        {"shuffled", "(SELECT * FROM shuffled ORDER BY name);", "id", byName},
        {"shuffled", "SELECT * FROM shuffled UNION ALL SELECT * FROM shuffled WHERE false ORDER BY name", "id", byName},
        {"shuffled", "SELECT * FROM (SELECT * FROM shuffled ORDER BY name) AS s", "id", byKey},
        {"shuffled", "SELECT *, row_number() OVER (ORDER BY name) AS n FROM shuffled", "id", byKey},
        {"shuffled", "SELECT * FROM shuffled WHERE name <> 'x ORDER BY name'", "id", byKey},
        {"shuffled", "SELECT * FROM shuffled WHERE name <> $q$ ORDER BY name $q$", "id", byKey},
        {"shuffled", "SELECT * FROM shuffled /* ORDER BY name */ -- ORDER BY name", "id", byKey},
        {"shuffled", "SELECT id, name AS \"ORDER BY name\" FROM shuffled", "id", byKey},
        // The key column under another name orders by that name.
        {"shuffled", "WITH s AS (SELECT * FROM shuffled) SELECT id AS ident, name FROM s", "ident", byKey},
        // Without the key column, or with two columns of its name, the page keeps the query's order.
        {"shuffled", "SELECT name FROM shuffled", "name", {"c", "e", "a", "d", "b"}},
        {"shuffled", "SELECT s.*, s.id FROM shuffled s", "id", asStored},
        {"shuffled", "SELECT id + 0 AS id FROM shuffled", "id", asStored},
        // The header's sort comes first.
        {"shuffled", "SELECT * FROM shuffled", "id", byName, QStringLiteral("name")},
        {"Pairs", "SELECT * FROM \"Pairs\"", "note", {"z", "x", "y", "w"}},
        {"Pairs", "SELECT note, n FROM \"Pairs\"", "note", {"w", "x", "y", "z"}},
    };
    for (const Case &c : cases) {
        const QString query = QString::fromUtf8(c.query);
        const auto page = test::wait(driver_->findDocuments({.collection = QString::fromUtf8(c.table),
                                                             .filter = {{QStringLiteral("rawQuery"), text(query)}},
                                                             .limit = 300, .sortBy = c.sortBy}));
        QStringList order;
        for (int row = 0; row < int(page.rows.size()); ++row)
            order << page.rawValue(row, QString::fromUtf8(c.column)).value_or(DatabaseValue()).description();
        // Compared as joined standard strings, so a failure prints both orders in full next to the
        // query that caused them.
        EXPECT_EQ(order.join(u',').toStdString(), c.order.join(u',').toStdString()) << c.query;
    }
}

// Pages with skip and limit are separate queries, so they fit together only if the order stays
// fixed while rows are edited between them.
TEST_F(PostgreSQLTableDataTest, AnEditBetweenPagesOfAFilterTextLosesAndRepeatsNoRow)
{
    const QString table = freshTable(QStringLiteral("paged_edit"), QStringLiteral("id int PRIMARY KEY, v text"));
    // Ids above 100 leave 800 rows: two pages of 300 and a last one of 200.
    value(QStringLiteral("INSERT INTO paged_edit SELECT g, 'row ' || g FROM generate_series(1, 900) g"));
    const QString filter =
        PostgreSQLDriver::generateFilterQuery({FilterCondition(FilterConjunction::whereClause, QStringLiteral("id"),
                                                               FilterOperator::greaterThan, QStringLiteral("100"))},
                                              table, std::nullopt);
    const auto ids = [&](qint64 skip) {
        const auto page = test::wait(driver_->findDocuments(
            {.collection = table, .filter = {{QStringLiteral("rawQuery"), text(filter)}}, .skip = skip, .limit = 300}));
        QList<qint64> found;
        for (int row = 0; row < int(page.rows.size()); ++row)
            found << page.rawValue(row, QStringLiteral("id")).value_or(DatabaseValue()).description().toLongLong();
        return found;
    };
    QList<qint64> seen = ids(0);
    // value(0) gives 0 for an empty list, so a failed read ends the test here without reading past
    // the end.
    ASSERT_EQ(seen.value(0), 101);
    // The edited row's new version lands at the heap's end.
    test::wait(driver_->updateDocument(table, QStringLiteral("public"), {QStringLiteral("id"), DatabaseValue::ofInt64(101)},
                                       {{QStringLiteral("v"), text(QStringLiteral("changed"))}}));
    // In heap order, row 101 would now come last. Skipping 300 would then start at 402, losing row
    // 401, and row 101 would turn up again on the last page.
    const QList<qint64> second = ids(300);
    EXPECT_EQ(second.value(0), 401);
    seen << second << ids(600);
    QList<qint64> expected;
    for (qint64 id = 101; id <= 900; ++id)
        expected << id;
    // Comparing whole lists catches a lost row, a repeated row and a wrong order at once.
    EXPECT_EQ(seen, expected);
}

TEST_F(PostgreSQLTableDataTest, ASupersededPageReadDoesNotRun)
{
    // Covers both ways a page is read: straight from the table, and through a query text.
    for (const auto &filter : {DatabaseValue::Object{}, DatabaseValue::Object{{QStringLiteral("rawQuery"), text(QStringLiteral("SELECT * FROM thousand"))}}}) {
        FindDocumentsRequest request{.collection = QStringLiteral("thousand"), .filter = filter, .limit = 300};
        // Cancelled before the request is handed over, so the outcome does not depend on timing.
        request.cancellation.cancel();
        // Compares the end of the message, which leaves room for a prefix in front of the
        // superseded error.
        EXPECT_TRUE(errorOf(driver_->findDocuments(request)).message().endsWith(FindDocumentsRequest::supersededError().message()));
    }
    // The pool still serves.
    EXPECT_EQ(test::wait(driver_->findDocuments({.collection = QStringLiteral("thousand"), .limit = 300})).rows.size(), 300);
}

TEST_F(PostgreSQLTableDataTest, PagesAndReadOnlyPageQueries)
{
    const auto page4 = test::wait(driver_->findDocuments({.collection = QStringLiteral("thousand"), .skip = 900, .limit = 300}));
    // totalCount here is the number of rows the page returned, not the table's 1000: after
    // skipping 900, 100 are left.
    EXPECT_EQ(page4.totalCount, 100);
    ASSERT_EQ(page4.rows.size(), 100);
    // No sort was asked for; the first row is 901 because pages go by the primary key.
    EXPECT_EQ(page4.rawValue(0, QStringLiteral("id")), DatabaseValue::ofInt64(901));
    const auto sorted = test::wait(driver_->findDocuments(
        {.collection = QStringLiteral("thousand"), .limit = 2, .sortBy = QStringLiteral("id"), .ascending = false}));
    EXPECT_EQ(sorted.rawValue(0, QStringLiteral("id")), DatabaseValue::ofInt64(1000));
    // A filter on a plain field compares for equality: 'row 7' must not bring in 'row 70' or 'row
    // 700'.
    const auto filtered = test::wait(driver_->findDocuments(
        {.collection = QStringLiteral("thousand"), .filter = {{QStringLiteral("v"), text(QStringLiteral("row 7"))}}, .limit = 10}));
    EXPECT_EQ(filtered.totalCount, 1);

    // Returns the pending result unawaited, so a caller can take either its value or its error.
    // The default skip of 300 asks for the second page.
    const auto raw = [&](const QString &query, qint64 skip = 300) {
        return driver_->findDocuments({.collection = QStringLiteral("thousand"),
                                       .filter = {{QStringLiteral("rawQuery"), text(query)}}, .skip = skip, .limit = 300});
    };
    // One plain query is paged with the page's bounds, comments and a closing semicolon included.
    for (const QString &query : {QStringLiteral("SELECT * FROM thousand ORDER BY id"),
                                QStringLiteral("-- mine\n/* a /* nested */ note */ (SELECT id FROM thousand ORDER BY id); -- done"),
                                QStringLiteral("WITH t AS (SELECT id FROM thousand) SELECT id FROM t ORDER BY id")}) {
        // Skipping 300 must start at id 301. With a skip of 900 the last 100 rows remain, so index
        // 99 is id 1000.
        const auto page2 = test::wait(raw(query));
        ASSERT_EQ(page2.rows.size(), 300) << query.toStdString();
        EXPECT_EQ(page2.rawValue(0, QStringLiteral("id")), DatabaseValue::ofInt64(301)) << query.toStdString();
        const auto last = test::wait(raw(query, 900));
        ASSERT_EQ(last.rows.size(), 100) << query.toStdString();
        EXPECT_EQ(last.rawValue(99, QStringLiteral("id")), DatabaseValue::ofInt64(1000)) << query.toStdString();
    }
    // Several statements are not paged as one query: the first one's single row is shown although
    // the skip is 300, which would have skipped past it.
    const auto two = test::wait(raw(QStringLiteral("SELECT 1 AS a; SELECT 2 AS b")));
    EXPECT_EQ(two.rawValue(0, QStringLiteral("a")), DatabaseValue::ofInt64(1));
    // A text of white space alone counts as no query, so the table's own second page of 300 rows
    // is returned.
    EXPECT_EQ(test::wait(raw(QStringLiteral("  \n"))).totalCount, 300);
    // The writes are placed differently: alone, after a statement that changes or ends the
    // transaction, and inside a WITH, where the text as a whole still looks like a query. A
    // read-only transaction by itself would not stop a text that first ends it.
    for (const QString &query : {QStringLiteral("DELETE FROM thousand"), QStringLiteral("SET TRANSACTION READ WRITE; DELETE FROM thousand"),
                                QStringLiteral("COMMIT; DELETE FROM thousand"), QStringLiteral("SELECT 1; ROLLBACK; DELETE FROM thousand"),
                                QStringLiteral("WITH gone AS (DELETE FROM thousand RETURNING id) SELECT id FROM gone")}) {
        const auto error = errorOf(raw(query));
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Failed to find documents: "))) << error.message().toStdString();
    }
    EXPECT_EQ(errorOf(raw(QStringLiteral("DELETE FROM thousand"))).message(),
              QStringLiteral("Failed to find documents: The page query must be a read: it may not change the database"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM thousand")), QStringLiteral("1000"));
    // The pool still serves after the refused texts.
    EXPECT_EQ(test::wait(raw(QStringLiteral("SELECT count(*) AS n FROM thousand"), 0)).rawValue(0, QStringLiteral("n")),
              DatabaseValue::ofInt64(1000));
}

TEST_F(PostgreSQLTableDataTest, PageQueriesRunNothingButPlainReads)
{
    // The test's role is a superuser: the server would run programs and procedures for it.
    const QString victim = freshTable(QStringLiteral("page_victim"), QStringLiteral("id int PRIMARY KEY"));
    value(QStringLiteral("INSERT INTO page_victim SELECT generate_series(1, 5)"));
    value(QStringLiteral("CREATE OR REPLACE PROCEDURE page_wipe() LANGUAGE sql AS 'DELETE FROM page_victim'"));
    // Declared without a volatility, a function is volatile in PostgreSQL, which is the case the
    // refusal of page_take() below relies on.
    value(QStringLiteral("CREATE OR REPLACE FUNCTION page_take() RETURNS int LANGUAGE sql AS "
                         "'DELETE FROM page_victim WHERE id = 1 RETURNING id'"));
    // A folder the server's own user may write to: a program it ran would leave the marker.
    QTemporaryDir folder(QStringLiteral("/tmp/vorn-page-XXXXXX"));
    // Opens the folder to all users, because the server process usually runs under a different
    // account than the test.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777)));
    const QString marker = folder.filePath(QStringLiteral("ran"));

    const auto raw = [&](const QString &query) {
        return driver_->findDocuments({.collection = victim, .filter = {{QStringLiteral("rawQuery"), text(query)}}, .limit = 300});
    };
    // One message for the whole list below: these texts are refused for their kind, before the
    // server could give an error of its own for any of them.
    const QString refused = QStringLiteral("Failed to find documents: The page query must be a read: it may not change the database");
    // COMMIT AND CHAIN and ROLLBACK AND CHAIN end the transaction and open another at once, so
    // what follows would run outside the one the page began. COPY, DO, CALL and EXPLAIN ANALYZE
    // act without looking like a write at the first word. The semicolon inside the comment must
    // not be taken for the end of a statement.
    for (const QString &query : {
             QStringLiteral("COMMIT AND CHAIN; SET TRANSACTION READ WRITE; DROP TABLE page_victim; COMMIT AND CHAIN"),
             QStringLiteral("ROLLBACK AND CHAIN; DELETE FROM page_victim"),
             QStringLiteral("SELECT 1; COMMIT; DELETE FROM page_victim"),
             QStringLiteral("COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(marker),
             QStringLiteral("DO $$BEGIN DELETE FROM page_victim; END$$"),
             QStringLiteral("CALL page_wipe()"),
             QStringLiteral("SET default_transaction_read_only = off; DELETE FROM page_victim"),
             QStringLiteral("/* ; */ (WITH gone AS MATERIALIZED (DELETE FROM page_victim RETURNING id) SELECT id FROM gone)"),
             QStringLiteral("EXPLAIN ANALYZE DELETE FROM page_victim"),
         }) {
        const auto error = errorOf(raw(query));
        EXPECT_EQ(error.message(), refused) << query.toStdString();
    }
    // Counting the rows also shows that the DROP TABLE did not run, since the query would fail
    // without the table.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM page_victim")), QStringLiteral("5"));
    EXPECT_FALSE(QFile::exists(marker));

    // A write hidden in a (volatile) function is refused by its name, and a page that lifts the
    // session's read-only default leaves it lifted nowhere.
    EXPECT_TRUE(errorOf(raw(QStringLiteral("SELECT page_take()"))).message().endsWith(QStringLiteral("call page_take(): it can act outside the query")));
    EXPECT_TRUE(errorOf(raw(QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false)")))
                    .message()
                    .endsWith(QStringLiteral("A read may not call set_config(): it can act outside the query")));
    // Stable by its word, the function's body is read: the call in it is refused as in the text.
    value(QStringLiteral("CREATE OR REPLACE FUNCTION page_lift() RETURNS text STABLE LANGUAGE sql AS "
                         "$$SELECT set_config('default_transaction_read_only', 'off', false)$$"));
    // The message names set_config and not page_lift: the reason for the refusal lies in the body,
    // although the text mentions just the outer function.
    EXPECT_EQ(errorOf(raw(QStringLiteral("SELECT page_lift()"))).message(),
              QStringLiteral("Failed to find documents: A read may not call set_config(): it can act outside the query"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM page_victim")), QStringLiteral("5"));
    // The pool's connections stay writable for the editor's own texts.
    for (int i = 0; i < 3; ++i)
        test::wait(driver_->executeRawQuery(QStringLiteral("INSERT INTO page_victim VALUES (%1)").arg(10 + i), std::nullopt));
    // The new ids 10, 11 and 12 do not collide with the stored 1 to 5, so 5 + 3 rows are expected.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM page_victim")), QStringLiteral("8"));
}

// A name from the catalog names exactly its table, whatever it holds: a page opens, a row is
// edited, the table is renamed and deleted, and the table whose name lacks the odd part stays.
TEST_F(PostgreSQLTableDataTest, EveryCatalogNameOpensEditsRenamesAndDeletesItsOwnTable)
{
    // Each name below turns into this one, or close to it, when spaces or quotes are stripped. An
    // edit, rename or delete that went astray would therefore land here.
    freshTable(QStringLiteral("odd"), QStringLiteral("id int PRIMARY KEY, v text"));
    value(QStringLiteral("INSERT INTO odd VALUES (1, 'bystander')"));
    for (const QString &name : {QStringLiteral("odd "), QStringLiteral(" odd"), QStringLiteral("odd\u00A0"),
                                QStringLiteral("o\"dd"), QStringLiteral("o\"\"dd \"")}) {
        SCOPED_TRACE(name.toStdString());
        // Doubles the quotes within the name and wraps it, for the SQL written by hand here. The
        // driver calls get the raw name instead; passing them the quoted form would name a
        // different table.
        const QString quoted = PostgreSQLIdentifier::quote(name);
        freshTable(quoted, QStringLiteral("\"k ey\" int PRIMARY KEY, v text"));
        value(QStringLiteral("INSERT INTO %1 VALUES (1, 'a'), (2, 'b')").arg(quoted));
        // The key column has a space in its name, so the sort and the update below have to quote
        // columns as well as tables.
        const auto page = test::wait(driver_->findDocuments({.collection = name, .limit = 300, .sortBy = QStringLiteral("k ey")}));
        ASSERT_EQ(page.rows.size(), 2);
        test::wait(driver_->updateDocument(name, std::nullopt, DatabaseRecordID{QStringLiteral("k ey"), DatabaseValue::ofInt(2)},
                                           {{QStringLiteral("v"), text(QStringLiteral("B"))}}));
        EXPECT_EQ(value(QStringLiteral("SELECT string_agg(v, ',' ORDER BY \"k ey\") FROM %1").arg(quoted)), QStringLiteral("a,B"));
        // Clears what an interrupted run may have left, since the rename would fail on an existing
        // target.
        value(QStringLiteral("DROP TABLE IF EXISTS odd_renamed"));
        // The two names are treated differently: the old one is matched exactly, while the new one
        // counts as typed, so its leading space and line break are trimmed away.
        test::wait(driver_->renameCollection(std::nullopt, name, QStringLiteral(" odd_renamed\n")));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM odd_renamed")), QStringLiteral("2"));
        test::wait(driver_->renameCollection(std::nullopt, QStringLiteral("odd_renamed"), QStringLiteral("odd_back")));
        // Goes through SQL because the driver does not accept such a name as a rename target. The
        // odd name is needed again so that deleteCollection is tried on it.
        value(QStringLiteral("ALTER TABLE odd_back RENAME TO %1").arg(quoted));
        test::wait(driver_->deleteCollection(name, std::nullopt));
        // The name is compared as a string value in the catalog, so it needs a literal here and
        // not a quoted identifier.
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = %1").arg(PostgreSQLIdentifier::literal(name))),
                  QStringLiteral("0"));
    }
    // The plain table has lived through five rounds of edits, renames and deletes aimed at its
    // near namesakes.
    EXPECT_EQ(value(QStringLiteral("SELECT v FROM odd")), QStringLiteral("bystander"));
    // A typed new name is still checked.
    EXPECT_EQ(errorOf(driver_->renameCollection(std::nullopt, QStringLiteral("odd"), QStringLiteral("odd two"))).message(),
              QStringLiteral("Identifier contains invalid characters"));
    value(QStringLiteral("DROP TABLE odd"));
}

TEST_F(PostgreSQLTableDataTest, FilterTextsHoldWhenTheRoleTurnsStandardStringsOff)
{
    freshTable(QStringLiteral("scs_rows"), QStringLiteral("id int PRIMARY KEY, v text"));
    // After C++ and SQL escaping, the third value is a backslash, a quote and ' OR 1=1 -- ', the
    // same characters as the typed text below. The E'' form reads backslashes the same way under
    // either setting.
    value(QStringLiteral("INSERT INTO scs_rows VALUES (1, 'a'), (2, 'b'), (3, E'\\\\'' OR 1=1 -- ')"));
    // Roles belong to the whole server and outlive the database's tables, and CREATE ROLE has no
    // IF NOT EXISTS, hence the check in a block.
    value(QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'vorn_scs_off') THEN "
                         "CREATE ROLE vorn_scs_off LOGIN PASSWORD 'scs-off'; END IF; END$$"));
    // A role's setting takes effect when a session starts, so it must be in place before the
    // driver connects. The role does not own the table and needs the grant to read it.
    value(QStringLiteral("ALTER ROLE vorn_scs_off SET standard_conforming_strings = off; "
                         "GRANT SELECT ON scs_rows TO vorn_scs_off"));
    // A driver of its own, since the fixture's one is logged in under another role and would not
    // pick up the setting.
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri(database, QStringLiteral("vorn_scs_off"), QStringLiteral("scs-off"))));
    // With standard strings off, a backslash in a plain '...' literal escapes the next character.
    // A text that merely doubled the quote would become '\'' followed by OR 1=1 outside the
    // string, and the filter would match every row.
    const QString typed = QStringLiteral("\\' OR 1=1 -- ");
    // The typed text equals row 3 exactly, so the two operators split the table: 3 on one side, 1
    // and 2 on the other. A literal read wrongly shifts at least one of them.
    const struct {
        FilterOperator op;
        QStringList ids;
    } cases[] = {{FilterOperator::equals, {"3"}}, {FilterOperator::notEquals, {"1", "2"}}};
    for (const auto &c : cases) {
        const QString query = PostgreSQLDriver::generateFilterQuery(
            {FilterCondition(FilterConjunction::whereClause, QStringLiteral("v"), c.op, typed)}, QStringLiteral("scs_rows"),
            QStringLiteral("public"));
        const auto page = test::wait(driver.findDocuments(
            {.collection = QStringLiteral("scs_rows"), .filter = {{QStringLiteral("rawQuery"), text(query)}}, .limit = 300}));
        QStringList ids;
        for (int row = 0; row < int(page.rows.size()); ++row)
            ids << page.rawValue(row, QStringLiteral("id")).value_or(DatabaseValue()).description();
        // The test is about which rows match, not their order, so the ids are sorted before
        // comparing.
        ids.sort();
        EXPECT_EQ(ids, c.ids) << query.toStdString();
    }
    // Even where the session turned them off itself, the text holds.
    const auto results = test::wait(driver.executeRawQuery(
        QStringLiteral("SET standard_conforming_strings = off; ") +
            PostgreSQLDriver::generateFilterQuery(
                {FilterCondition(FilterConjunction::whereClause, QStringLiteral("v"), FilterOperator::equals, typed)},
                QStringLiteral("scs_rows"), QStringLiteral("public")),
        std::nullopt));
    // SET and the query each give a result, so the rows of the filter are at index 1.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].rows.size(), 1);
    test::wait(driver.disconnect());
}

} // namespace
} // namespace vorn
