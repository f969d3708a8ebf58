/*
 * Checks how the SQLite driver reads and writes rows. Most tests create a small table, read a page
 * with findDocuments, take a row's key from that page and pass it to an update or delete. The
 * result is then read back with the sqlite3 command line tool, so that an error in the driver's
 * own reading cannot hide an error in its writing. The central rule is that an edit changes
 * exactly one row: a key that matches none or several is refused and the table stays as it was.
 * Page queries given as raw SQL may only read.
 */
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Drivers/SQLite/SQLiteTableData.h"
#include "SQLiteTestFiles.h"
#include "core/Database/ValuePrinters.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

const QString t = QStringLiteral("t");

DatabaseValue text(const char *value)
{
    return DatabaseValue::ofString(QString::fromUtf8(value));
}

class SQLiteDriverRowsTest : public ::testing::Test {
protected:
    // Creates rows.db from the script, connects the shared driver to it and returns the path, so
    // that a test can check the file from outside the driver.
    QString open(const char *script)
    {
        const QString file = files_.makeDatabase(QStringLiteral("rows.db"), script);
        wait(driver_.connect(SQLiteTestFiles::bookmark(file)));
        return file;
    }

    QueryResult page(FindDocumentsRequest request)
    {
        // A limit of 0 stands for "not given" here and becomes 300, so a test of 0 itself has to
        // call the driver directly. A negative limit is passed on unchanged.
        if (request.limit == 0)
            request.limit = 300;
        return wait(driver_.findDocuments(std::move(request)));
    }

    SQLiteTestFiles files_;
    SQLiteDriver driver_;
};

TEST_F(SQLiteDriverRowsTest, PagesChinookTracks)
{
    const QString copy = files_.chinookCopy();
    // Stops here if no copy of the sample database could be made, since the rest would only report
    // follow-up errors.
    ASSERT_FALSE(copy.isEmpty());
    wait(driver_.connect(SQLiteTestFiles::bookmark(copy)));

    const QueryResult first = page({.collection = QStringLiteral("Track"), .limit = 300, .sortBy = QStringLiteral("TrackId")});
    // totalCount is the number of rows in this page, not in the table, which is why it equals the
    // limit here.
    ASSERT_EQ(first.totalCount, 300);
    ASSERT_EQ(first.rows.size(), 300);
    ASSERT_EQ(first.columns.size(), 9);
    EXPECT_EQ(first.columns[0].name, u"TrackId");
    EXPECT_EQ(first.columns[0].dataType, u"INTEGER");
    EXPECT_EQ(first.columns[1].dataType, u"NVARCHAR(200)");
    EXPECT_EQ(first.columns[8].index, 8);
    EXPECT_EQ(first.rawValue(0, QStringLiteral("TrackId")), DatabaseValue::ofInt(1));
    EXPECT_EQ(first.rawValue(299, QStringLiteral("TrackId")), DatabaseValue::ofInt(300));
    EXPECT_EQ(first.rawValue(0, QStringLiteral("UnitPrice")), DatabaseValue::ofDouble(0.99));
    EXPECT_EQ(first.value(0, QStringLiteral("Name"))->dataType, u"NVARCHAR(200)");

    const qint64 tracks = SQLiteTestFiles::cli(copy, QStringLiteral("SELECT count(*) FROM Track")).toLongLong();
    // Start of the last page that has rows. With 650 tracks it is 649 / 300 * 300 = 600, which
    // leaves 50 rows. Subtracting 1 matters for an exact multiple: 600 tracks give 300, so the
    // last page is a full one and not an empty one.
    const qint64 lastSkip = (tracks - 1) / 300 * 300;
    const QueryResult last = page({.collection = QStringLiteral("Track"), .skip = lastSkip, .limit = 300,
                                   .sortBy = QStringLiteral("TrackId"), .ascending = true});
    EXPECT_EQ(last.totalCount, tracks - lastSkip);
    const QueryResult past = page({.collection = QStringLiteral("Track"), .skip = tracks, .limit = 300});
    EXPECT_EQ(past.totalCount, 0);
    // A page past the end has no columns either, so a caller cannot rely on it for the table's
    // header.
    EXPECT_TRUE(past.columns.isEmpty());

    const QueryResult descending = page({.collection = QStringLiteral("Track"), .limit = 1,
                                         .sortBy = QStringLiteral("TrackId"), .ascending = false});
    // Works because the sample's TrackId values run from 1 without gaps, so the highest one equals
    // the row count.
    EXPECT_EQ(descending.rawValue(0, QStringLiteral("TrackId")), DatabaseValue::ofInt(tracks));
}

TEST_F(SQLiteDriverRowsTest, CellsKeepTheirStorageClass)
{
    // Columns i, n and untyped have no declared type, so SQLite stores their values exactly as
    // given.
    open("CREATE TABLE t(id INTEGER PRIMARY KEY, i, r REAL, s TEXT, b BLOB, n, untyped);"
         "INSERT INTO t VALUES (1, 42, 2.5, 'x', x'00ff10', NULL, -7);");
    const QueryResult result = page({.collection = t});
    ASSERT_EQ(result.totalCount, 1);
    EXPECT_EQ(result.rawValue(0, QStringLiteral("i")), DatabaseValue::ofInt(42));
    EXPECT_EQ(result.rawValue(0, QStringLiteral("r")), DatabaseValue::ofDouble(2.5));
    EXPECT_EQ(result.rawValue(0, QStringLiteral("s")), text("x"));
    // The length is passed explicitly because the data starts with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(result.rawValue(0, QStringLiteral("b")), DatabaseValue::ofData(QByteArray("\x00\xff\x10", 3)));
    EXPECT_EQ(result.rawValue(0, QStringLiteral("n")), DatabaseValue::null());
    EXPECT_EQ(result.value(0, QStringLiteral("untyped"))->value, DatabaseValue::ofInt(-7));
    EXPECT_EQ(result.value(0, QStringLiteral("untyped"))->dataType, u"");
    EXPECT_EQ(result.columns[2].dataType, u"REAL");

    const QueryResult computed = page({.collection = t,
                                       .filter = {{QStringLiteral("rawQuery"), text("SELECT i + 1 AS next FROM t")}}});
    ASSERT_EQ(computed.columns.size(), 1);
    // A computed column has no declaration and is reported as TEXT, while a table column without a
    // type is reported as an empty string. The name describes only the column: the cell is still
    // the integer 43.
    EXPECT_EQ(computed.columns[0].dataType, u"TEXT");
    EXPECT_EQ(computed.rawValue(0, QStringLiteral("next")), DatabaseValue::ofInt(43));
}

TEST_F(SQLiteDriverRowsTest, FiltersBindTheirValues)
{
    // The name in row 3 contains quotes and an OR, so it would change the meaning of a condition
    // if it were pasted into the SQL text.
    open("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, flag INTEGER, note);"
         "INSERT INTO t VALUES (1, 'O''Brien', 1, NULL), (2, 'Smith', 0, 'x'), (3, 'x'' OR ''1''=''1', 1, NULL);");
    // Runs a filter and returns the ids of the matching rows. Sorting by id keeps the expected
    // lists in a fixed order.
    const auto ids = [&](DatabaseValue::Object filter) {
        QList<qint64> found;
        const QueryResult result = page({.collection = t, .filter = std::move(filter), .sortBy = QStringLiteral("id")});
        for (qsizetype i = 0; i < result.rawRows.size(); ++i)
            found.append(result.rawValue(i, QStringLiteral("id"))->asInteger());
        return found;
    };
    EXPECT_EQ(ids({{QStringLiteral("name"), text("O'Brien")}}), QList<qint64>{1});
    // Several entries must all hold. True matches the stored integer 1, and null has to become IS
    // NULL, because an equals comparison with NULL matches nothing.
    EXPECT_EQ(ids({{QStringLiteral("flag"), DatabaseValue::ofBool(true)}, {QStringLiteral("note"), DatabaseValue::null()}}),
              (QList<qint64>{1, 3}));
    // Finds only the row that literally holds this text. If the value were read as SQL, all three
    // rows would come back.
    EXPECT_EQ(ids({{QStringLiteral("name"), text("x' OR '1'='1")}}), QList<qint64>{3});
    // A blank raw query counts as no filter, so the whole table is read.
    EXPECT_EQ(ids({{QStringLiteral("rawQuery"), text("  \n")}}), (QList<qint64>{1, 2, 3}));
    // The closing semicolon is accepted, although the query still has to be limited to one page.
    EXPECT_EQ(ids({{QStringLiteral("rawQuery"), text("SELECT * FROM t WHERE id > 1;")}}), (QList<qint64>{2, 3}));
    EXPECT_EQ(ids({}).size(), 3);
    // A negative limit means no limit, so all three rows come back.
    EXPECT_EQ(page({.collection = t, .limit = -1}).totalCount, 3);

    const auto where = SQLiteTableData::buildWhereClause({{QStringLiteral("a\"b"), DatabaseValue::null()}});
    // A quote inside a column name is doubled, so the name cannot end early.
    EXPECT_EQ(where.text, u"\"a\"\"b\" IS NULL");
    // A single space is a possible column name and is quoted like any other. Only an empty name
    // drops the clause, and a missing direction means ascending.
    EXPECT_EQ(SQLiteTableData::buildOrderByClause(QStringLiteral(" "), std::nullopt), u"ORDER BY \" \" ASC");
    EXPECT_EQ(SQLiteTableData::buildOrderByClause(QString(), false), u"");
}

TEST_F(SQLiteDriverRowsTest, TheHeaderSortOrdersAFilteredPage)
{
    // The titles do not follow the ids, so sorting by the wrong column gives a different result.
    open("CREATE TABLE t(id INTEGER PRIMARY KEY, \"Title\" TEXT);"
         "INSERT INTO t VALUES (1, 'b'), (2, 'd'), (3, 'a'), (4, 'c'), (5, 'e');");
    // The condition id > 1 leaves out row 1, and with it the title b.
    const QString filter = SQLiteDriver::generateFilterQuery(
        {FilterCondition(FilterConjunction::whereClause, QStringLiteral("id"), FilterOperator::greaterThan, QStringLiteral("1"))}, t);
    const auto titles = [&](bool ascending, qint64 skip) {
        const QueryResult result = page({.collection = t, .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(filter)}},
                                         .skip = skip, .limit = 2, .sortBy = QStringLiteral("Title"), .ascending = ascending});
        QStringList found;
        for (qsizetype i = 0; i < result.rawRows.size(); ++i)
            found << result.rawValue(i, QStringLiteral("Title"))->description();
        return found;
    };
    // The order applies to the whole filtered set d, a, c, e before the page is cut: a, c and then
    // d, e. Sorting after cutting would take d and a first and show a, d instead.
    EXPECT_EQ(titles(true, 0), (QStringList{"a", "c"}));
    EXPECT_EQ(titles(true, 2), (QStringList{"d", "e"}));
    EXPECT_EQ(titles(false, 0), (QStringList{"e", "d"}));
}

TEST_F(SQLiteDriverRowsTest, ASupersededPageReadDoesNotRun)
{
    open("CREATE TABLE t(id INTEGER PRIMARY KEY);");
    // Runs once as a plain table read and once as a raw query, so cancellation is checked for both
    // ways of asking for a page.
    for (const auto &filter : {DatabaseValue::Object{}, DatabaseValue::Object{{QStringLiteral("rawQuery"), text("SELECT * FROM t")}}}) {
        FindDocumentsRequest request{.collection = t, .filter = filter, .limit = 300};
        // Cancelled before the call, so the outcome does not depend on timing.
        request.cancellation.cancel();
        EXPECT_EQ(errorOf(driver_.findDocuments(request)).message(), FindDocumentsRequest::supersededError().message());
    }
}

TEST_F(SQLiteDriverRowsTest, AnEditChangesExactlyOneRow)
{
    const QString file = open("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
                              "INSERT INTO t VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30);");
    const QueryResult before = page({.collection = t, .sortBy = QStringLiteral("id")});
    // Row indexes start at 0, so in id order this is the row with id 2.
    const auto id = before.recordID(1);
    ASSERT_TRUE(id.has_value());
    wait(driver_.updateDocument(t, std::nullopt, *id, {{QStringLiteral("name"), text("B")}}));
    // Reads the whole table, so a change to a neighbouring row would show as well.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT id, name, n FROM t ORDER BY id")),
              u"1|a|10\n2|B|20\n3|c|30");

    // A key read as text still finds its INTEGER PRIMARY KEY row.
    wait(driver_.updateDocument(t, std::nullopt, {QStringLiteral("id"), text("3")}, {{QStringLiteral("n"), DatabaseValue::ofInt(31)}}));
    wait(driver_.deleteDocument(t, std::nullopt, {QStringLiteral("id"), DatabaseValue::ofInt(1)}));
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT id, name, n FROM t ORDER BY id")),
              u"2|B|20\n3|c|31");
}

TEST_F(SQLiteDriverRowsTest, KeysThatMatchNoRowOrManyRowsChangeNothing)
{
    const QString file = open("CREATE TABLE t(kind TEXT, name TEXT);"
                              "INSERT INTO t VALUES ('x', 'a'), ('x', 'b'), ('y', 'c');");
    // No _id or id column: the table tab addresses rows by the first column, which repeats.
    const QueryResult rows = page({.collection = t});
    const auto id = rows.recordID(0);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->columnName, u"kind");
    // Matches the rows a and b, so neither a delete nor an update may go through with it.
    const DatabaseRecordID repeated{QStringLiteral("kind"), text("x")};

    const DatabaseError deleteMany = errorOf(driver_.deleteDocument(t, std::nullopt, repeated));
    EXPECT_EQ(deleteMany.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(deleteMany.message(),
              u"No row was deleted: 2 rows have \"kind\" = x; a row must be addressed by a unique key");
    const DatabaseError updateMany =
        errorOf(driver_.updateDocument(t, std::nullopt, repeated, {{QStringLiteral("name"), text("z")}}));
    EXPECT_TRUE(updateMany.message().startsWith(u"No row was updated: 2 rows have"));
    const DatabaseError missed =
        errorOf(driver_.deleteDocument(t, std::nullopt, {QStringLiteral("kind"), text("nope")}));
    // A key without a match is reported as an error too, so an edit of a row that has since gone
    // does not look like a success.
    EXPECT_EQ(missed.message(), u"No row was deleted: no row has \"kind\" = nope");
    // All three rows are unchanged after the refused calls.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT kind, name FROM t ORDER BY rowid")),
              u"x|a\nx|b\ny|c");

    // The rowid addresses one row of such a table.
    wait(driver_.deleteDocument(t, std::nullopt, {QStringLiteral("rowid"), DatabaseValue::ofInt(2)}));
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT name FROM t ORDER BY rowid")), u"a\nc");
    // Inside an open transaction the guard rolls back only its own write.
    wait(driver_.executeRawQuery(QStringLiteral("BEGIN"), std::nullopt));
    // Now c and d both have kind y, so the delete below matches two rows and must be refused.
    wait(driver_.createDocument(t, std::nullopt, {{QStringLiteral("kind"), text("y")}, {QStringLiteral("name"), text("d")}}));
    errorOf(driver_.deleteDocument(t, std::nullopt, {QStringLiteral("kind"), text("y")}));
    wait(driver_.executeRawQuery(QStringLiteral("COMMIT"), std::nullopt));
    // Row d survived the refused delete and reached the file with COMMIT. If the refusal had
    // rolled back the whole transaction, d would be missing.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT name FROM t ORDER BY rowid")), u"a\nc\nd");
}

TEST_F(SQLiteDriverRowsTest, TheTableKeyIsThePrimaryKeyElseAUniqueNotNullKeyElseTheRowid)
{
    // Each table leads to a different key. In coded, n is unique but may be NULL, so it does not
    // identify a row and the key over region and code is used. In shadow a user column has taken
    // the name rowid.
    open("CREATE TABLE pair(b TEXT, a INTEGER, v TEXT, PRIMARY KEY (a, b));"
         "CREATE TABLE coded(n TEXT UNIQUE, code TEXT NOT NULL, region TEXT NOT NULL, v TEXT, UNIQUE (region, code));"
         "CREATE TABLE plain(kind TEXT, name TEXT);"
         "CREATE TABLE shadow(rowid TEXT, kind TEXT);"
         "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
         "CREATE VIEW seen AS SELECT kind FROM plain;"
         "INSERT INTO plain VALUES ('x', 'a'), ('x', 'b');"
         "INSERT INTO coded VALUES (NULL, 'c1', 'eu', 'one'), (NULL, 'c1', 'us', 'two');");
    struct Case {
        const char *table;
        TableKey key;
    };
    // Key columns come in table order, not in the order of the constraint: pair declares (a, b)
    // but lists b first. shadow falls back to _rowid_, another SQLite name for the same value. A
    // view has no rowid, so it has no key.
    const QList<Case> cases = {
        {"pair", {TableKey::Kind::primaryKey, {QStringLiteral("b"), QStringLiteral("a")}}},
        {"coded", {TableKey::Kind::uniqueKey, {QStringLiteral("code"), QStringLiteral("region")}}},
        {"plain", {TableKey::Kind::rowid, {QStringLiteral("rowid")}}},
        {"shadow", {TableKey::Kind::rowid, {QStringLiteral("_rowid_")}}},
        {"kv", {TableKey::Kind::primaryKey, {QStringLiteral("k")}}},
        {"seen", {TableKey::Kind::none, {}}},
    };
    for (const Case &c : cases) {
        const TableKey key = wait(driver_.getTableKey(QString::fromUtf8(c.table), std::nullopt));
        EXPECT_EQ(key.kind, c.key.kind) << c.table;
        EXPECT_EQ(key.columns, c.key.columns) << c.table;
    }

    // A unique key's rows are written by all of its columns, in which they differ.
    const QueryResult coded = page({.collection = QStringLiteral("coded"), .sortBy = QStringLiteral("v")});
    // Sorted by v, index 1 is the row 'two' of region us. Both rows have code c1, so a key of code
    // alone would match two rows and be refused.
    wait(driver_.updateDocument(QStringLiteral("coded"), std::nullopt, *coded.rowKey(1), {{QStringLiteral("v"), text("TWO")}}));
    EXPECT_EQ(SQLiteTestFiles::cli(files_.path(QStringLiteral("rows.db")), QStringLiteral("SELECT v FROM coded ORDER BY region")),
              u"one\nTWO");

    // The rowid of a keyless table comes with each row without being shown.
    const QueryResult plain = page({.collection = QStringLiteral("plain")});
    // Only kind and name are listed, so the rowid that was read along must also be kept out of the
    // column positions.
    ASSERT_EQ(plain.columns.size(), 2);
    EXPECT_EQ(plain.columns[0].name, u"kind");
    EXPECT_EQ(plain.columns[0].index, 0);
    EXPECT_FALSE(plain.rows[1].contains(u"rowid"));
    // The key is an object from column name to value, even with a single column.
    EXPECT_EQ(plain.rowKey(1), (DatabaseRecordID{QStringLiteral("rowid"),
                                                 DatabaseValue::ofObject({{QStringLiteral("rowid"), DatabaseValue::ofInt(2)}})}));
    // The table has two rows, so index 2 is past the end and gives no key.
    EXPECT_FALSE(plain.rowKey(2));
}

TEST_F(SQLiteDriverRowsTest, PageQueriesOnlyReadOneStatementAPageAtATime)
{
    const QString file = open("CREATE TABLE events(id INTEGER PRIMARY KEY, name TEXT);"
                              "INSERT INTO events(name) VALUES ('a'), ('b'), ('c'), ('d'), ('e');");
    // Returns the pending result without waiting, so the same helper serves the calls that succeed
    // and those that must fail.
    const auto query = [&](const char *text, qint64 skip, qint64 limit) {
        return driver_.findDocuments({.collection = QStringLiteral("events"),
                                      .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QString::fromUtf8(text))}},
                                      .skip = skip,
                                      .limit = limit});
    };
    const auto names = [](const QueryResult &result) {
        QStringList found;
        for (qsizetype i = 0; i < result.rawRows.size(); ++i)
            found.append(result.rawValue(i, QStringLiteral("name"))->asText());
        return found;
    };
    // The semicolon and the comment after it must not get in the way when the query is cut into
    // pages.
    const char *ordered = "SELECT * FROM events ORDER BY id DESC; -- newest first\n";
    // The query's own ORDER BY holds across pages: e, d and then c, b.
    EXPECT_EQ(names(wait(query(ordered, 0, 2))), (QStringList{QStringLiteral("e"), QStringLiteral("d")}));
    const QueryResult second = wait(query(ordered, 2, 2));
    EXPECT_EQ(names(second), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    // Its rows keep their keys: they come straight from the table's key column.
    EXPECT_EQ(second.rowKey(0)->value.asObject().value(QStringLiteral("id")), DatabaseValue::ofInt(3));
    // Here id is the result of an expression that only shares the column's name. It gives no key,
    // because such a value need not identify a stored row.
    EXPECT_FALSE(wait(query("SELECT name, id + 0 AS id FROM events", 0, 5)).rowKey(0));

    struct Refusal {
        const char *text;
        const char *message;
    };
    // The first two are single statements that write, and neither lower case nor leading spaces
    // hide that. Two statements are refused even if both only read. A comment alone contains no
    // statement, so it fails by the same rule.
    const QList<Refusal> refusals = {
        {"DELETE FROM events", "The page query must be a read: it may not change the database"},
        {"  update events set name = 'x'  ", "The page query must be a read: it may not change the database"},
        {"SELECT * FROM events; DELETE FROM events", "The page query must be a single statement"},
        {"SELECT 1; SELECT 2", "The page query must be a single statement"},
        {"-- nothing but a comment", "The page query must be a single statement"},
    };
    for (const Refusal &r : refusals) {
        const DatabaseError error = errorOf(query(r.text, 0, 300));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << r.text;
        EXPECT_EQ(error.message(), QString::fromUtf8(r.message)) << r.text;
    }
    // Counts the rows not named x, so 5 proves both that nothing was deleted and that the update
    // did not run.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT count(*) FROM events WHERE name <> 'x'")), u"5");
}

TEST_F(SQLiteDriverRowsTest, AnObjectKeyNamesTheRowByEveryColumn)
{
    const QString file = open("CREATE TABLE pair(a INTEGER, b TEXT, v TEXT, PRIMARY KEY (a, b));"
                              "INSERT INTO pair VALUES (1, 'x', 'one'), (1, 'y', 'two'), (2, 'x', 'three');"
                              "CREATE TABLE plain(kind TEXT, name TEXT);"
                              "INSERT INTO plain VALUES ('x', 'a'), ('x', 'b'), ('x', 'c');");
    // The rows of pair share values in a and in b, so only both columns together name one row.
    const QueryResult rows = page({.collection = QStringLiteral("pair"), .sortBy = QStringLiteral("v")});
    ASSERT_EQ(rows.rowKeyColumns, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Sorted by v: one, three, two.
    wait(driver_.updateDocument(QStringLiteral("pair"), std::nullopt, *rows.rowKey(2), {{QStringLiteral("v"), text("TWO")}}));
    wait(driver_.deleteDocument(QStringLiteral("pair"), std::nullopt, *rows.rowKey(0)));
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT a, b, v FROM pair ORDER BY a, b")), u"1|y|TWO\n2|x|three");

    const QueryResult plain = page({.collection = QStringLiteral("plain")});
    // All three rows have kind x, so only the rowid in the key tells them apart.
    wait(driver_.updateDocument(QStringLiteral("plain"), std::nullopt, *plain.rowKey(1), {{QStringLiteral("name"), text("B")}}));
    wait(driver_.deleteDocument(QStringLiteral("plain"), std::nullopt, *plain.rowKey(2)));
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT kind, name FROM plain ORDER BY rowid")), u"x|a\nx|B");
    // The key still holds rowid 3 after the row has gone, so a second delete finds nothing and
    // says so.
    EXPECT_EQ(errorOf(driver_.deleteDocument(QStringLiteral("plain"), std::nullopt, *plain.rowKey(2))).message(),
              u"No row was deleted: no row has \"rowid\" = 3");
}

TEST_F(SQLiteDriverRowsTest, KeysWithoutAffinityMatchTheirStoredClass)
{
    // Without a declared type SQLite converts nothing on comparison, so the integer 42, the text
    // '42' and the blob are three different keys.
    const QString file = open("CREATE TABLE t(id, v); INSERT INTO t VALUES (42, 'a'), ('42', 'b'), (x'2a', 'c');");
    const QueryResult rows = page({.collection = t, .sortBy = QStringLiteral("v")});
    // Changes each row through its own key. The value has to be bound in the class it was read in:
    // the integer 42 sent as text would match the second row and not the first.
    for (qsizetype i = 0; i < rows.rawRows.size(); ++i)
        wait(driver_.updateDocument(t, std::nullopt, *rows.recordID(i),
                                    {{QStringLiteral("v"), DatabaseValue::ofString(rows.rawValue(i, QStringLiteral("v"))->asText().toUpper())}}));
    // Each row has its own letter in upper case and its id is still of the class it had before.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT typeof(id), v FROM t ORDER BY rowid")),
              u"integer|A\ntext|B\nblob|C");
}

TEST_F(SQLiteDriverRowsTest, BlobsRoundTripByteForByte)
{
    const QString file = open("CREATE TABLE t(id INTEGER PRIMARY KEY, payload BLOB);");
    QByteArray bytes;
    // 37 is odd, so i * 37 runs through all 256 byte values before it repeats: 0, 37, 74 and so
    // on. The data therefore includes zero bytes and bytes that are not valid text.
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 37) & 0xff));
    wait(driver_.createDocument(t, std::nullopt, {{QStringLiteral("id"), DatabaseValue::ofInt(1)},
                                                  {QStringLiteral("payload"), DatabaseValue::ofData(bytes)}}));
    // Read into a cell first, so the update below writes back what the driver delivered and not
    // the original array.
    const QueryResult read = page({.collection = t});
    const auto cell = read.rawValue(0, QStringLiteral("payload"));
    ASSERT_TRUE(cell.has_value());
    ASSERT_EQ(cell->kind(), DatabaseValue::Kind::Data);
    EXPECT_EQ(cell->asData(), bytes);
    // Written back unchanged, it stays a BLOB with the same bytes.
    wait(driver_.updateDocument(t, std::nullopt, *read.recordID(0), {{QStringLiteral("payload"), *cell}}));
    // The comparison is made inside SQLite, which answers 1 for equal, so the long hex text does
    // not have to come back through the tool.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT typeof(payload), length(payload), hex(payload) = '")
                                             + QString::fromLatin1(bytes.toHex().toUpper()) + QStringLiteral("' FROM t")),
              u"blob|4096|1");
}

TEST_F(SQLiteDriverRowsTest, InsertsBindEveryKindInSortedColumnOrder)
{
    const QString file = open("CREATE TABLE t(a, b, c, d, e, f, g);");
    // The fields are given out of column order, so a value bound to the wrong place would show up
    // in the row below.
    wait(driver_.createDocument(t, std::nullopt,
                                {{QStringLiteral("g"), DatabaseValue::ofUuid(QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}")))},
                                 {QStringLiteral("b"), DatabaseValue::ofDouble(1.5)},
                                 {QStringLiteral("a"), DatabaseValue::ofBool(true)},
                                 {QStringLiteral("c"), DatabaseValue::ofDate(DatabaseDate::fromUnixSeconds(1714571100.7))},
                                 {QStringLiteral("d"), DatabaseValue::ofDecimalString(QStringLiteral("1.10"))},
                                 {QStringLiteral("e"), DatabaseValue::ofArray({DatabaseValue::ofInt(1), text("x")})},
                                 {QStringLiteral("f"), DatabaseValue::null()}}));
    // The columns have no type, so the output shows what was bound. True is stored as the integer
    // 1, the date loses its fraction of 0.7 seconds, the decimal keeps its final zero, and the
    // UUID is upper case without braces.
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT a, typeof(a), b, c, d, e, typeof(f), g FROM t")),
              u"1|integer|1.5|2024-05-01T13:45:00Z|1.10|[1, x]|null|12345678-9ABC-DEF0-1234-56789ABCDEF0");

    EXPECT_EQ(errorOf(driver_.createDocument(t, std::nullopt, {})).message(), u"Cannot insert an empty document.");
    // An update without changes is refused as an error and not treated as done.
    EXPECT_EQ(errorOf(driver_.updateDocument(t, std::nullopt, {QStringLiteral("a"), DatabaseValue::ofInt(1)}, {})).message(),
              u"No changes detected to update");
    const DatabaseError emptyTable =
        errorOf(driver_.deleteDocument(QStringLiteral(" \n"), std::nullopt, {QStringLiteral("a"), DatabaseValue::ofInt(1)}));
    // A blank table name and a blank key column give the same message but different codes, so code
    // that tells them apart must look at the code.
    EXPECT_EQ(emptyTable.code(), DatabaseError::Code::configurationError);
    EXPECT_EQ(emptyTable.message(), u"Identifier cannot be empty");
    const DatabaseError emptyKey = errorOf(driver_.deleteDocument(t, std::nullopt, {QStringLiteral(" "), DatabaseValue::ofInt(1)}));
    EXPECT_EQ(emptyKey.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(emptyKey.message(), u"Identifier cannot be empty");
    EXPECT_EQ(errorOf(driver_.createDocument(QStringLiteral("nope"), std::nullopt, {{QStringLiteral("a"), DatabaseValue::ofInt(1)}}))
                  .message(),
              u"Failed to create document: SQLITE_ERROR: no such table: nope");
    // A failed read passes on SQLite's message as it is, while a failed insert puts "Failed to
    // create document" in front of it.
    EXPECT_EQ(errorOf(driver_.findDocuments({.collection = QStringLiteral("nope"), .limit = 1})).message(),
              u"SQLITE_ERROR: no such table: nope");
}

} // namespace
} // namespace vorn
