/*
 * Runs MySQLDriver against a live MySQL server and checks what it reads, writes, refuses and logs.
 * A test fills a fresh database through the fixture's `open`, acts through the fixture's driver,
 * and then compares the outcome with what a helper session outside the driver sees through `read`.
 * That split matters: a wrong write cannot be hidden by the driver's own decoding, and a row the
 * driver has not committed stays invisible to `read`. Page tests go through `findDocuments`,
 * either with column filters or with a SQL text under the filter key `rawQuery`. Chinook is the
 * exception to the private databases, as it is shared and must be left unchanged.
 */
#include "Drivers/MySQL/MySQLConnection.h"
#include "Drivers/MySQL/MySQLDriver.h"
#include "Drivers/MySQL/MySQLFilterBuilder.h"
#include "Drivers/MySQL/MySQLValues.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/ErrorOf.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QTimeZone>

#include <mysqld_error.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

using namespace vorn;
namespace my = vorn::test::mysql;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Each test works in a database of its own on the TLS server, over TLS.
class MySQLDriverDataTest : public ::testing::Test {
protected:
    // The server check comes before the name is set, and TearDown looks at both the name and the
    // skip state, so a test that had no server sends no DROP.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        // MySQL allows 64 characters in a database name. The prefix takes 8 and the test name is
        // cut to 40, so the result is at most 48 and still leaves room for a suffix such as
        // `_new`. Two tests whose names agree in their first 40 characters would share a database,
        // so keep the beginnings distinct.
        database = QStringLiteral("vorn_my_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(40);
    }
    void TearDown() override
    {
        // An empty name means there is nothing to drop. The Chinook test clears `database` for
        // this reason, since it works on a shared database.
        if (!database.isEmpty() && !::testing::Test::IsSkipped())
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }
    // The database is recreated before the driver connects because the connection URI names it.
    // `sql` may hold several statements and runs outside the driver, so the setup does not depend
    // on the code under test.
    void open(const QString &sql)
    {
        my::recreate(database, sql);
        test::wait(driver.connect(my::uri(database, "ssl-mode=require")));
    }
    // Reads one page through the driver and waits for it. The default limit of 300 is larger than
    // the small tables made here, so a call without `skip` and `limit` returns such a table whole.
    QueryResult page(const QString &table, DatabaseValue::Object filter = {}, qint64 skip = 0, qint64 limit = 300)
    {
        return test::wait(driver.findDocuments({.collection = table, .filter = std::move(filter), .skip = skip, .limit = limit}));
    }
    // Sends a complete SQL text as the page's source. The filter object carries it under the key
    // `rawQuery`, where other keys are column names compared with a value.
    QueryResult raw(const QString &table, const QString &query)
    {
        return page(table, {{"rawQuery", DatabaseValue::ofString(query)}});
    }
    // Runs outside the driver's session, so it sees committed data only. Cells come back joined by
    // tabs and rows by newlines, and the output of several statements follows on: two counts of 2
    // read as "2\n2".
    QString read(const QString &sql) { return my::run(sql, database); }

    // Set in SetUp; an empty value tells TearDown to leave the server alone.
    QString database;
    // The clock is fixed so that prompts which end in the current date can be compared as exact
    // text: this value prints as 2025-01-31T09:30:00Z.
    MySQLDriver driver{{.clock = [] { return QDateTime(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc()); }}};
};

} // namespace

// Writes one row holding a hard case for each column type, checks it first through the independent
// session and then through a driver page, and finally uses the key from that page to update the
// row. Checking in this order tells a fault in writing from a fault in reading.
TEST_F(MySQLDriverDataTest, EachTypeIsWrittenAndReadBackExactly)
{
    // Dates are written from their UTC fields, whatever the machine's zone.
    const QByteArray zone = qgetenv("TZ");
    // Tokyo is nine hours ahead of UTC, so a date converted through local time would be stored as
    // 12:04:05 instead of 03:04:05.
    qputenv("TZ", "Asia/Tokyo");
    // The C library keeps its own copy of the zone rules; without this call a changed TZ might not
    // reach local time conversions.
    tzset();
    open("CREATE TABLE v (id BINARY(16) PRIMARY KEY, big BIGINT UNSIGNED, amount DECIMAL(20,2), at DATETIME(6), "
         "doc JSON, size ENUM('small','medium','large'), flags SET('a','b','c'), bytes BLOB, label VARCHAR(20), n INT)");
    // Mostly zero bytes, with 0xFF at index 3 and 0x80 at index 15. A binding that stops at the
    // first NUL, or that treats the key as UTF-8, would not give the expected hex 000000FF…80.
    QByteArray id(16, '\0');
    id[3] = char(0xff);
    id[15] = char(0x80);
    // The literal is split after \x00 because a hex escape takes as many hex digits as follow, and
    // a, b and c are hex digits too. The explicit size of 6 is needed as the data holds a NUL,
    // where a length found by scanning would end at 2.
    const QByteArray bytes("\xff\xfe\x00" "abc", 6);
    // The 678 milliseconds come back as .678000, since a DATETIME(6) column prints six fractional
    // digits.
    const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    // The numbers travel as decimal strings because neither fits a native type:
    // 18446744073709551615 is the largest unsigned 64-bit value and overflows a signed one, while
    // the 20 digits of the amount exceed what a double can hold.
    test::wait(driver.createDocument("v", std::nullopt,
                                     {{"id", DatabaseValue::ofData(id)},
                                      {"big", DatabaseValue::ofDecimalString("18446744073709551615")},
                                      {"amount", DatabaseValue::ofDecimalString("123456789012345678.10")},
                                      {"at", DatabaseValue::ofDate(DatabaseDate::fromDateTime(at))},
                                      {"doc", DatabaseValue::ofString(R"({"a": [1, 2]})")},
                                      {"size", DatabaseValue::ofString("medium")},
                                      {"flags", DatabaseValue::ofString("a,c")},
                                      {"bytes", DatabaseValue::ofData(bytes)},
                                      {"label", DatabaseValue::ofString("żółw 🐢")},
                                      {"n", DatabaseValue::null()}}));
    qputenv("TZ", zone);
    // Applies the restored zone before the checks, so that the rest of the process does not go on
    // with Tokyo rules.
    tzset();
    // HEX shows binary columns byte for byte whatever the session's character set, and `n IS NULL`
    // prints 1, which tells a stored NULL from the text "NULL".
    EXPECT_EQ(read("SELECT HEX(id), big, amount, at, size, flags, HEX(bytes), label, n IS NULL FROM v"),
              "000000FF000000000000000000000080\t18446744073709551615\t123456789012345678.10\t2024-01-02 03:04:05.678000\t"
              "medium\ta,c\tFFFE00616263\tżółw 🐢\t1");

    const QueryResult rows = page("v");
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(my::cell(rows, 0, "big"), "18446744073709551615");
    EXPECT_EQ(my::cell(rows, 0, "amount"), "123456789012345678.10");
    EXPECT_EQ(my::cell(rows, 0, "at"), "2024-01-02 03:04:05.678000");
    EXPECT_EQ(my::cell(rows, 0, "size"), "medium");
    EXPECT_EQ(my::cell(rows, 0, "flags"), "a,c");
    EXPECT_EQ(my::cell(rows, 0, "label"), "żółw 🐢");
    EXPECT_EQ(my::cell(rows, 0, "n"), "<none>");
    EXPECT_EQ(rows.value(0, "n")->dataType, "nil");
    // A decimal is handed over as text, which is what keeps the trailing zero of .10.
    EXPECT_EQ(rows.value(0, "amount")->dataType, "string");
    EXPECT_EQ(rows.value(0, "amount")->format, "text");
    // Binary strings stay bytes, never text with replacement characters.
    EXPECT_EQ(rows.value(0, "bytes")->value->asData(), bytes);
    EXPECT_EQ(rows.value(0, "id")->value->asData(), id);
    EXPECT_EQ(rows.value(0, "id")->dataType, "binary");
    // The page's column list carries the catalog's type name, so column 1 (`big`) is "bigint". The
    // cell labels come from the result instead and may use other words for the same column.
    EXPECT_EQ(rows.columns.at(1).dataType, "bigint");

    // The binary key addresses its row, and the row is written back whole.
    const auto key = rows.rowKey(0);
    // The assertion stops the test here when the page has no row key, before the key is
    // dereferenced below.
    ASSERT_TRUE(key);
    test::wait(driver.updateDocument("v", std::nullopt, *key, {{"label", DatabaseValue::ofString("changed")}}));
    EXPECT_EQ(read("SELECT label, HEX(bytes) FROM v"), "changed\tFFFE00616263");
}

// Every cell of a page, read in place from the stored result, is what decoding that cell alone
// gives, with its column's labels: texts of every kind, bytes, unsigned and signed limits, dates
// and times, bits, NULL in each column; the same on the raw page path, with the columns a raw
// page lacks listed without a value. The page stays whole on another thread and after its driver
// is gone, and a row changed in one copy changes no other.
TEST_F(MySQLDriverDataTest, APageReadsEachCellAsTheServerSentIt)
{
    // Row 1 holds limits and multi-byte text, row 2 zeros and empty strings beside NULLs, row 3 a
    // tab, a NUL and a byte order mark inside text, plus the other ends of the date and time
    // ranges. The doubled backslash in 'tab\\there' leaves \t for the server to turn into a tab.
    // 0x610062 is "a", NUL, "b".
    open("CREATE TABLE v (id INT PRIMARY KEY, u BIGINT UNSIGNED, i BIGINT, s VARCHAR(40), b VARBINARY(16), blob_ BLOB,"
         " d DECIMAL(30,10), f DOUBLE, at DATETIME(6), day DATE, span TIME, yr YEAR, bits BIT(8), j JSON,"
         " e ENUM('x','y'), c CHAR(3) CHARACTER SET latin1, n INT NULL);"
         "INSERT INTO v VALUES"
         " (1, 18446744073709551615, -9223372036854775808, 'żółw 🐢', 0x00FF80, X'', -12345678901234567890.0123456789,"
         "  -1.5e-300, '2024-02-29 23:59:59.999999', '0001-01-01', '-838:59:59', 1901, b'11111111', '{\"a\": [1, null]}',"
         "  'y', 'é', NULL),"
         " (2, 0, 9223372036854775807, '', '', NULL, 0, 0, NULL, NULL, '00:00:00', NULL, b'0', 'null', NULL, '', 7),"
         " (3, NULL, NULL, CONCAT('tab\\there', CHAR(0 USING utf8mb4), _utf8mb4 0xEFBBBF), NULL, 0x610062, NULL, NULL,"
         "  '1970-01-01 00:00:00', '9999-12-31', '838:59:59', 2155, NULL, NULL, 'x', NULL, NULL)");
    // Must stay in the order of the CREATE TABLE columns: the reference cells come from SELECT *
    // and are looked up by position, while the page's cells are looked up by these names.
    const QStringList names{"id", "u", "i", "s", "b", "blob_", "d", "f", "at", "day", "span", "yr", "bits", "j", "e", "c", "n"};
    // Each cell decoded alone from the blocking client's stored result, row after row.
    struct Expected {
        // Empty stands for SQL NULL, which is different from a present but empty text or byte
        // string.
        std::optional<DatabaseValue> value;
        QueryResultStore::Labels labels;
    };
    QList<QList<Expected>> expected;
    {
        // The reference comes from a plain client session with no driver page involved, so the
        // comparison tests how a page stores and finds its cells. Both sides share MySQLValues,
        // which is why some literal values are checked as well further down.
        MYSQL *mysql = my::openSession(database);
        const char *sql = "SELECT * FROM v ORDER BY id";
        ASSERT_EQ(mysql_real_query(mysql, sql, qsizetype(std::strlen(sql))), 0) << mysql_error(mysql);
        MYSQL_RES *result = mysql_store_result(mysql);
        const MYSQL_FIELD *fields = mysql_fetch_fields(result);
        ASSERT_EQ(mysql_num_fields(result), unsigned(names.size()));
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            // The lengths belong to the row fetched last, so they must be asked for again after
            // each fetch. They cannot be replaced by strlen: the cell 0x610062 has length 3, but
            // scanning would stop at 1.
            const unsigned long *lengths = mysql_fetch_lengths(result);
            QList<Expected> cells;
            for (unsigned c = 0; c < mysql_num_fields(result); ++c) {
                // The client library gives a null pointer for NULL and a valid pointer with length
                // 0 for an empty string. In row 2 `s` is the second case and `blob_` the first,
                // and they must not be mixed up.
                if (!row[c])
                    cells.append({std::nullopt, MySQLValues::nullLabels()});
                else
                    cells.append({MySQLValues::decode(fields[c], row[c], lengths[c]), MySQLValues::labels(fields[c])});
            }
            expected.append(cells);
        }
        // Frees the row buffers, so `fields`, `row` and `lengths` may not be used after this
        // point. The result goes before the session that produced it.
        mysql_free_result(result);
        mysql_close(mysql);
    }
    ASSERT_EQ(expected.size(), 3);
    // The exact value: same case, and the same code units or bytes.
    const auto same = [](const std::optional<DatabaseValue> &a, const std::optional<DatabaseValue> &b) {
        // Two missing values are equal; a missing one never equals a present one, not even an
        // empty text.
        if (!a || !b)
            return !a && !b;
        // Without this check a byte string and a text with the same content could pass as equal.
        if (a->kind() != b->kind())
            return false;
        if (a->kind() == DatabaseValue::Kind::Data)
            return a->asData() == b->asData();
        return a->asText().size() == b->asText().size() && a->asText() == b->asText();
    };
    // Compares a three-row page with the reference. `read` lists the columns the page's query
    // selected and hides the fixture method of that name inside the lambda. A failing ASSERT
    // leaves only this lambda, so the test body goes on after a failed check. The page must be
    // ordered by id, because row r is compared with reference row r.
    const auto check = [&](const QueryResult &page, const QStringList &read) {
        ASSERT_EQ(page.rows.size(), 3);
        ASSERT_EQ(page.rawRows.size(), 3);
        EXPECT_EQ(page.totalCount, 3);
        for (qsizetype r = 0; r < 3; ++r) {
            // A row lists all 17 table columns even if the query selected four of them, so that a
            // grid built from the table's columns finds an entry for each.
            EXPECT_EQ(page.rows.at(r).size(), names.size()) << r;
            for (qsizetype c = 0; c < names.size(); ++c) {
                // Adds the row number and column name to a failure, since the assertions below run
                // for 51 cells from the same lines.
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(r).arg(names[c]).toStdString());
                const std::optional<QueryRowInfo> cell = page.value(r, names[c]);
                ASSERT_TRUE(cell);
                const QueryColumnInfo *column = page.column(names[c]);
                ASSERT_TRUE(column);
                if (!read.contains(names[c])) {
                    // A column the result lacks: listed without a value and with its catalog type;
                    // the raw row leaves it out.
                    EXPECT_FALSE(cell->value);
                    EXPECT_EQ(cell->dataType, column->dataType);
                    EXPECT_FALSE(page.rawRows.at(r).contains(names[c]));
                    continue;
                }
                const Expected &want = expected[r][c];
                EXPECT_TRUE(same(cell->value, want.value)) << (cell->value ? cell->value->description().toStdString() : "none");
                EXPECT_EQ(cell->dataType, want.labels.dataType);
                EXPECT_EQ(cell->format, want.labels.format);
                // A NULL that was read is present in the raw row without a value, while a column
                // that was not selected is absent from it. The `contains` check is what separates
                // the two, as `value` with an empty default gives the same answer for both.
                ASSERT_TRUE(page.rawRows.at(r).contains(names[c]));
                EXPECT_TRUE(same(page.rawRows.at(r).value(names[c], std::nullopt), want.value));
            }
            // The row key is an object keyed by column name, here with the single entry `id`. It
            // exists on the raw page too because that query selects the key column.
            const auto key = page.rowKey(r);
            ASSERT_TRUE(key) << r;
            EXPECT_TRUE(same(key->value.asObject().value("id"), expected[r][0].value)) << r;
        }
    };
    QueryResult whole;
    {
        // A driver of its own, gone before its page is read.
        MySQLDriver other;
        test::wait(other.connect(my::uri(database, "ssl-mode=require")));
        // Sorted by id to line up with the reference, which was read with ORDER BY id.
        whole = test::wait(other.findDocuments({.collection = "v", .limit = 300, .sortBy = QStringLiteral("id"), .ascending = true}));
    }
    check(whole, names);
    // Bytes keep every byte, texts every code unit (the NUL and the BOM included).
    EXPECT_EQ(whole.value(0, "b")->value->asData(), QByteArray("\x00\xff\x80", 3));
    EXPECT_EQ(whole.value(2, "blob_")->value->asData(), QByteArray("a\0b", 3));
    // The bytes EF BB BF are the UTF-8 form of U+FEFF, so the text must end with a NUL and that
    // one code unit. A decoder that drops a leading or trailing mark, or stops at NUL, fails here.
    EXPECT_EQ(whole.value(2, "s")->value->asText(), QStringLiteral("tab\there") + QChar(0) + QChar(0xFEFF));
    EXPECT_EQ(whole.value(0, "u")->value->asText(), "18446744073709551615");
    // Four of the 17 columns are selected, so for the other 13 the check takes the branch for
    // columns the result lacks. `n` is among the four, which covers NULL in a column that was
    // read.
    check(raw("v", "SELECT id, s, b, n FROM v ORDER BY id"), {"id", "s", "b", "n"});

    // Another thread reads the same cells from the same page.
    QStringList here;
    // One list per thread, so the two threads share nothing but the page they read.
    QStringList there;
    const auto describe = [](const QueryResult &page, QStringList *out) {
        for (qsizetype r = 0; r < page.rows.size(); ++r)
            for (const QueryRowInfo &cell : page.rows.at(r))
                out->append(cell.value ? cell.value->description() + u'/' + cell.dataType : QStringLiteral("<none>"));
    };
    // Both threads walk the page at the same time. The join has to come before the comparison,
    // which reads the list the other thread fills.
    std::thread reader([&] { describe(whole, &there); });
    describe(whole, &here);
    reader.join();
    EXPECT_EQ(here, there);

    // A changed row is the copy's own.
    QueryResult copy = whole;
    // Replaces one cell in the copy's row. The full check of `whole` at the end would catch a
    // change that leaked through storage shared between the copies.
    copy.rows[0].insert("s", QueryRowInfo{.value = DatabaseValue::ofString("changed"), .dataType = "string"});
    EXPECT_EQ(copy.value(0, "s")->value->asText(), "changed");
    EXPECT_EQ(whole.value(0, "s")->value->asText(), "żółw 🐢");
    // Repeated after the copy was edited, to show that the original page still gives its old cells
    // and keys.
    check(whole, names);
}

// Reads a known catalog rather than tables made on the spot: database and table lists, a foreign
// key, indexes, table keys, then paging over tables big enough to need several pages. The exact
// counts below depend on the Chinook data and change if that data does.
TEST_F(MySQLDriverDataTest, ChinookCatalogPagingAndKeys)
{
    my::ensureChinook();
    // Chinook is shared with other tests. With the name cleared, TearDown drops nothing.
    database.clear();
    test::wait(driver.connect(my::uri("vorn_test", "ssl-mode=require")));
    const auto databases = test::wait(driver.listDatabases());
    // Looked up by name, not by position, as the server also holds databases of tests that may be
    // running at the same time.
    const auto chinook = std::find_if(databases.begin(), databases.end(), [](const auto &d) { return d->name() == "Chinook"; });
    ASSERT_NE(chinook, databases.end());
    EXPECT_EQ((*chinook)->tableCount(), 11);
    // The plain listing gives the table count but leaves the size unset.
    EXPECT_FALSE((*chinook)->size());
    // Other tests create and drop their databases meanwhile: the metadata is read for Chinook,
    // which none of them touches.
    const auto described = test::wait(driver.getDatabaseMetadata());
    const auto chinookAgain = std::find_if(described.begin(), described.end(), [](const auto &d) { return d->name() == "Chinook"; });
    ASSERT_NE(chinookAgain, described.end());
    EXPECT_EQ((*chinookAgain)->tableCount(), 11);

    // The failed switch must leave the connection usable, as the next line switches on the same
    // driver.
    EXPECT_THROW(test::wait(driver.switchDatabase("vorn_no_such_database")), DatabaseError);
    test::wait(driver.switchDatabase("Chinook"));
    QStringList tables;
    for (const auto &table : test::wait(driver.listCollections(std::nullopt))) {
        tables << table->name();
        EXPECT_EQ(table->type(), "table");
    }
    EXPECT_EQ(tables.size(), 11);
    EXPECT_TRUE(tables.contains("Track"));

    const auto schema = test::wait(driver.getSchema("Track", std::nullopt));
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->schemaName, "Chinook");
    ASSERT_EQ(schema->columns.size(), 9);
    const DatabaseSchemaInfo *album = schema->column("AlbumId");
    ASSERT_TRUE(album);
    ASSERT_EQ(album->constraints.size(), 1);
    EXPECT_EQ(album->constraints[0].referencedTable, "Album");
    EXPECT_EQ(album->constraints[0].referencedColumns, QStringList{"AlbumId"});
    EXPECT_EQ(album->constraints[0].onDelete, "no action");
    // `foreignKey` holds the name of the constraint, not the table or column it points to; those
    // are in the constraint itself.
    EXPECT_EQ(album->foreignKey, album->constraints[0].name);
    EXPECT_FALSE(album->isPrimaryKey());
    EXPECT_TRUE(schema->column("TrackId")->isPrimaryKey());
    // Nullability is kept as the catalog's words "YES" and "NO", not as a bool.
    EXPECT_EQ(schema->column("Name")->isNullable, "NO");
    EXPECT_EQ(schema->column("Composer")->isNullable, "YES");

    const auto indexes = test::wait(driver.getIndexes("Track", std::nullopt));
    const auto primary = std::find_if(indexes.begin(), indexes.end(), [](const auto &i) { return i.name == "PRIMARY"; });
    ASSERT_NE(primary, indexes.end());
    EXPECT_TRUE(primary->isPrimaryKey);
    EXPECT_TRUE(primary->isUnique);
    EXPECT_EQ(primary->columns, QStringList{"TrackId"});
    EXPECT_EQ(primary->indexType, IndexType::btree);
    EXPECT_EQ(indexes.size(), 4);

    // The key's columns are compared as a list, so for a composite key such as that of
    // PlaylistTrack their order counts as well.
    EXPECT_EQ(test::wait(driver.getTableKey("Track", std::nullopt)), (TableKey{TableKey::Kind::primaryKey, {"TrackId"}}));
    EXPECT_EQ(test::wait(driver.getTableKey("PlaylistTrack", std::nullopt)),
              (TableKey{TableKey::Kind::primaryKey, {"PlaylistId", "TrackId"}}));

    // Skips eleven full pages, 3300 rows, and gets the last 203 of the table's 3503. `totalCount`
    // is 203 as well: it counts the rows of this page, not those of the table.
    const QueryResult twelfth = page("Track", {}, 11 * 300, 300);
    EXPECT_EQ(twelfth.rows.size(), 203);
    EXPECT_EQ(twelfth.totalCount, 203);
    EXPECT_EQ(twelfth.columns.size(), 9);
    EXPECT_EQ(twelfth.rowKeyColumns, QStringList{"TrackId"});
    // The sort must be applied before the limit. Cutting to three rows first and ordering them
    // afterwards could miss the last name of the album.
    const auto sorted = test::wait(driver.findDocuments(
        {.collection = "Track", .filter = {{"AlbumId", DatabaseValue::ofInt(1)}}, .limit = 3, .sortBy = "Name", .ascending = false}));
    ASSERT_EQ(sorted.rows.size(), 3);
    EXPECT_EQ(my::cell(sorted, 0, "Name"), "Spellbound");

    // A raw page keeps the table's columns: a missing one is listed without a value and with its
    // catalog type (the raw row leaves it out), extra ones are dropped.
    const QueryResult projected = raw("Genre", "SELECT 1 AS x, Name FROM Genre ORDER BY GenreId LIMIT 2");
    ASSERT_EQ(projected.rows.size(), 2);
    EXPECT_EQ(my::cell(projected, 0, "Name"), "Rock");
    const auto genre = projected.value(1, "GenreId");
    ASSERT_TRUE(genre);
    EXPECT_FALSE(genre->value);
    EXPECT_EQ(genre->dataType, "int");
    EXPECT_EQ(projected.rows.at(0).keys(), (QList<QString>{"GenreId", "Name"}));
    EXPECT_EQ(projected.rawRows.at(0).keys(), QList<QString>{"Name"});
    EXPECT_EQ(projected.columns.at(0).dataType, "int");
    EXPECT_FALSE(projected.value(0, "x"));
    // The key column GenreId was not read, so the page names no key columns: its rows could not be
    // told apart for an edit.
    EXPECT_TRUE(projected.rowKeyColumns.isEmpty());

    // A raw page is bounded by the page, in the text's own order, and a join whose columns
    // share names reads too.
    const QueryResult third = page("Track", {{"rawQuery", DatabaseValue::ofString("SELECT * FROM Track WHERE AlbumId < 200 ORDER BY TrackId DESC;")}},
                                   600, 300);
    ASSERT_EQ(third.rows.size(), 300);
    EXPECT_EQ(third.totalCount, 300);
    // The expected first row comes from the same query with OFFSET 600, so the check holds
    // whatever ids the table has. The next line confirms that the descending order of the text
    // survives the paging.
    EXPECT_EQ(my::cell(third, 0, "TrackId"),
              my::run("SELECT TrackId FROM Track WHERE AlbumId < 200 ORDER BY TrackId DESC LIMIT 1 OFFSET 600", "Chinook"));
    EXPECT_GT(my::cell(third, 0, "TrackId").toInt(), my::cell(third, 299, "TrackId").toInt());
    // Both tables have an ArtistId column. MySQL refuses a derived table with two columns of one
    // name, so this text cannot simply be wrapped in SELECT * FROM (…). Ordered by AlbumId,
    // skipping ten rows makes album 11 the first.
    const QueryResult joined =
        page("Album", {{"rawQuery", DatabaseValue::ofString("SELECT a.*, r.* FROM Album a JOIN Artist r ON r.ArtistId = a.ArtistId "
                                                            "ORDER BY a.AlbumId")}},
             10, 5);
    ASSERT_EQ(joined.rows.size(), 5);
    EXPECT_EQ(my::cell(joined, 0, "AlbumId"), "11");
    EXPECT_EQ(my::cell(joined, 0, "ArtistId"), my::run("SELECT ArtistId FROM Album WHERE AlbumId = 11", "Chinook"));
}

// Builds filter texts with `generateFilterQuery`, runs them as raw pages and compares the ids
// found. The table and column names contain a backtick, and the values contain quotes, backslashes
// and comment marks, so faulty quoting shows up as a syntax error or as the wrong ids.
TEST_F(MySQLDriverDataTest, FiltersRunOnTheServerOnAwkwardNames)
{
    // A backtick inside a quoted name is written twice. The four backslashes become two in the SQL
    // text and one in the stored value, so row 2 holds `back\`.
    open("CREATE TABLE `we``ird` (id INT PRIMARY KEY, `na``me` VARCHAR(20));"
         "INSERT INTO `we``ird` VALUES (1, 'O''Brien'), (2, 'back\\\\'), (3, 'Obama'), (4, 'x_y'), (5, NULL), "
         "(6, 'semi; -- x'), (7, 'a;#b'), (8, 'c; /* d */')");
    const QString table = QStringLiteral("we`ird");
    const QString field = QStringLiteral("na`me");
    // Returns the matching ids joined by commas. ORDER BY is appended to the generated text, which
    // works only as long as that text does not end in a semicolon.
    const auto ids = [&](FilterOperator op, const QString &value) {
        const QString sql = MySQLDriver::generateFilterQuery({FilterCondition(FilterConjunction::whereClause, field, op, value)}, table);
        QStringList found;
        const QueryResult result = raw(table, sql + " ORDER BY id");
        for (qsizetype row = 0; row < result.rows.size(); ++row)
            found << my::cell(result, row, "id");
        return found.join(u',');
    };
    EXPECT_EQ(ids(FilterOperator::equals, "O'Brien"), "1");
    EXPECT_EQ(ids(FilterOperator::equals, "back\\"), "2");
    // Needs the quote in the prefix to match literally: row 3, Obama, shares only the first
    // letter.
    EXPECT_EQ(ids(FilterOperator::startsWith, "O'B"), "1");
    // A backslash is special twice here, in a MySQL string literal and again in a LIKE pattern.
    // Escaping it for one level alone would not match row 2.
    EXPECT_EQ(ids(FilterOperator::endsWith, "\\"), "2");
    // The percent sign stays a wildcard and case is ignored, so a small "o" finds both O'Brien and
    // Obama.
    EXPECT_EQ(ids(FilterOperator::ilike, "o%"), "1,3");
    // The list is split at the comma and the blank after it does not become part of the second
    // value, or row 4 would be missing.
    EXPECT_EQ(ids(FilterOperator::isIn, "Obama, x_y"), "3,4");
    EXPECT_EQ(ids(FilterOperator::isNull, ""), "5");
    // The underscore matches one arbitrary character, and "x_y" is the only three-character value
    // of that shape in the table.
    EXPECT_EQ(ids(FilterOperator::like, "x_y"), "4");
    // A value whose semicolon reads like the statement's end followed by a comment.
    EXPECT_EQ(ids(FilterOperator::equals, "semi; -- x"), "6");
    EXPECT_EQ(ids(FilterOperator::equals, "a;#b"), "7");
    EXPECT_EQ(ids(FilterOperator::equals, "c; /* d */"), "8");
    // The page's own filter entries, as literals.
    const QueryResult byName = page(table, {{field, DatabaseValue::ofString("back\\")}});
    ASSERT_EQ(byName.rows.size(), 1);
    EXPECT_EQ(my::cell(byName, 0, "id"), "2");
}

// A name from the catalog names exactly its table: a page opens, a row is edited, the table is
// renamed and deleted.
TEST_F(MySQLDriverDataTest, EveryCatalogNameOpensEditsRenamesAndDeletesItsOwnTable)
{
    // The plain table `odd` is a decoy. Trimming " odd" or the name with the no-break space would
    // lead to it, so an edit, rename or deletion that changes the name's spelling would hit this
    // table instead.
    open(QStringLiteral("CREATE TABLE odd (id INT PRIMARY KEY); INSERT INTO odd VALUES (1)"));
    for (const QString &name : {QStringLiteral("o`dd"), QStringLiteral("o\"dd"), QStringLiteral(" odd"), QStringLiteral("odd\u00A0")}) {
        SCOPED_TRACE(name.toStdString());
        const QString quoted = MySQLFilterBuilder::quoteIdentifier(name);
        // QString::arg replaces each occurrence of %1, so one argument names the table in both
        // statements. The key column has a blank in its name to test the quoting of columns too.
        read(QStringLiteral("CREATE TABLE %1 (`k ey` INT PRIMARY KEY, v VARCHAR(5)); INSERT INTO %1 VALUES (1, 'a'), (2, 'b')").arg(quoted));
        ASSERT_EQ(page(name).rows.size(), 2);
        // The page's table has two rows, and only the second may change: the "a,B" below shows
        // that the key was applied.
        test::wait(driver.updateDocument(name, std::nullopt, DatabaseRecordID{QStringLiteral("k ey"), DatabaseValue::ofInt(2)},
                                         {{QStringLiteral("v"), DatabaseValue::ofString(QStringLiteral("B"))}}));
        EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY `k ey`) FROM %1").arg(quoted)), QStringLiteral("a,B"));
        test::wait(driver.renameCollection(std::nullopt, name, QStringLiteral("odd_renamed")));
        EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM odd_renamed")), QStringLiteral("2"));
        // Gives the table its odd name back outside the driver, so that `deleteCollection` is
        // tested with that name and not with the simple one.
        read(QStringLiteral("RENAME TABLE odd_renamed TO %1").arg(quoted));
        test::wait(driver.deleteCollection(name, std::nullopt));
    }
    // Only the decoy is left, so each deletion hit its own table and none hit `odd`.
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(table_name) FROM information_schema.tables WHERE table_schema = DATABASE()")),
              QStringLiteral("odd"));
}

TEST_F(MySQLDriverDataTest, TheHeaderSortOrdersAFilteredPage)
{
    open("CREATE TABLE `So``rted` (id INT PRIMARY KEY, `Title` VARCHAR(20));"
         "INSERT INTO `So``rted` VALUES (1, 'b'), (2, 'd'), (3, 'a'), (4, 'c'), (5, 'e')");
    const QString table = QStringLiteral("So`rted");
    // The condition id > 1 removes the row with title b, so the expected lists hold four titles. A
    // sort that lost the filter would bring b back.
    const QString filter = MySQLDriver::generateFilterQuery(
        {FilterCondition(FilterConjunction::whereClause, "id", FilterOperator::greaterThan, "1")}, table);
    // Combines a raw text with the request's own sort. The stored titles are in neither ascending
    // nor descending order, so a sort that is ignored is noticed in both directions.
    const auto titles = [&](const QString &query, bool ascending) {
        const QueryResult result = test::wait(driver.findDocuments(
            {.collection = table, .filter = {{"rawQuery", DatabaseValue::ofString(query)}}, .limit = 300,
             .sortBy = QStringLiteral("Title"), .ascending = ascending}));
        QStringList found;
        for (qsizetype row = 0; row < result.rows.size(); ++row)
            found << my::cell(result, row, "Title");
        return found.join(u',');
    };
    EXPECT_EQ(titles(filter, true), "a,c,d,e");
    EXPECT_EQ(titles(filter, false), "e,d,c,a");
    // The header's order wins over the text's own; a closing comment or semicolon keeps it whole.
    EXPECT_EQ(titles(filter + " ORDER BY id; -- mine", true), "a,c,d,e");
    // A read that cannot stand in the page's derived table is refused as such, not as a write.
    for (const char *text : {"SHOW TABLES", "/* mine */ SHOW COLUMNS FROM `So``rted`", "EXPLAIN SELECT 1"})
        EXPECT_EQ(test::errorOf(driver.findDocuments({.collection = table, .filter = {{"rawQuery", DatabaseValue::ofString(text)}},
                                                      .limit = 300, .sortBy = QStringLiteral("Title")}))
                      .message(),
                  "The page query must be a SELECT, WITH, TABLE or VALUES query: its rows cannot be paged otherwise")
            << text;
}

// Covers a plain page and a raw one, since both have to look at the cancellation. The request is
// cancelled before it is handed over, which makes the outcome independent of timing.
TEST_F(MySQLDriverDataTest, ASupersededPageReadDoesNotRun)
{
    open("CREATE TABLE t (id INT PRIMARY KEY); INSERT INTO t VALUES (1)");
    for (const auto &filter : {DatabaseValue::Object{}, DatabaseValue::Object{{"rawQuery", DatabaseValue::ofString("SELECT * FROM t")}}}) {
        FindDocumentsRequest request{.collection = "t", .filter = filter, .limit = 300};
        request.cancellation.cancel();
        EXPECT_EQ(test::errorOf(driver.findDocuments(request)).message(), FindDocumentsRequest::supersededError().message());
    }
    // The driver still serves a page after refusing two, so a superseded read leaves nothing
    // behind that blocks the next one.
    EXPECT_EQ(page("t").rows.size(), 1);
}

// Goes through tables with a composite primary key, with a unique key and with no key. An update
// or deletion has to give the whole key, must find its row and otherwise reports an error instead
// of passing quietly.
TEST_F(MySQLDriverDataTest, WritesAddressExactlyOneRowByTheTableKey)
{
    // In `uniq` the column `other` is unique but may be NULL, and MySQL allows many NULLs in a
    // unique index, so only `code` can name a row. `loose` holds two identical rows that no
    // condition could tell apart.
    open("CREATE TABLE keyed (a INT, b VARCHAR(5), v INT, PRIMARY KEY (a, b));"
         "CREATE TABLE uniq (code VARCHAR(5) NOT NULL, other INT UNIQUE, v INT, UNIQUE KEY (code));"
         "CREATE TABLE loose (v INT);"
         "INSERT INTO keyed VALUES (1, 'x', 10), (1, 'y', 20), (2, 'x', 30);"
         "INSERT INTO uniq VALUES ('A', 1, 1), ('B', 2, 2); INSERT INTO loose VALUES (1), (1)");
    EXPECT_EQ(test::wait(driver.getTableKey("uniq", std::nullopt)), (TableKey{TableKey::Kind::uniqueKey, {"code"}}));
    EXPECT_EQ(test::wait(driver.getTableKey("loose", std::nullopt)).kind, TableKey::Kind::none);

    const QueryResult rows = page("keyed");
    ASSERT_EQ(rows.rowKeyColumns, (QStringList{"a", "b"}));
    // Row 1 of the page is (1, 'y'). The same update is sent again below, and MySQL normally
    // counts changed rows, which would be 0 the second time. The driver has to count matched rows,
    // or an edit that changes nothing would look like a lost row.
    test::wait(driver.updateDocument("keyed", std::nullopt, *rows.rowKey(1), {{"v", DatabaseValue::ofInt(21)}}));
    EXPECT_EQ(read("SELECT v FROM keyed ORDER BY a, b"), "10\n21\n30");
    // An unchanged value still counts its row.
    test::wait(driver.updateDocument("keyed", std::nullopt, *rows.rowKey(1), {{"v", DatabaseValue::ofInt(21)}}));

    // Part of the key, a row that is gone, a table without a key: refused, nothing changed.
    EXPECT_EQ(test::errorOf(driver.updateDocument("keyed", std::nullopt, {"a", DatabaseValue::ofInt(1)},
                                                  {{"v", DatabaseValue::ofInt(0)}}))
                  .message(),
              "A row of \"keyed\" must be addressed by its primary key (\"a\", \"b\")");
    // Deletes (2, 'x') and then tries again with the same key. The second attempt matches nothing
    // and has to fail with the condition named in its message.
    test::wait(driver.deleteDocument("keyed", std::nullopt, *rows.rowKey(2)));
    EXPECT_THAT(test::errorOf(driver.deleteDocument("keyed", std::nullopt, *rows.rowKey(2))).message().toStdString(),
                StartsWith("No row was deleted: no row has `a` = 2"));
    EXPECT_EQ(test::errorOf(driver.deleteDocument("loose", std::nullopt, {"v", DatabaseValue::ofInt(1)})).message(),
              TableKey::noKeyMessage("loose"));
    // A table that is not there is the server's error, not a table without a key.
    EXPECT_THAT(test::errorOf(driver.deleteDocument("gone", std::nullopt, {"id", DatabaseValue::ofInt(1)})).message().toStdString(),
                HasSubstr("doesn't exist"));
    EXPECT_THAT(test::errorOf(driver.updateDocument("gone", std::nullopt, {"id", DatabaseValue::ofInt(1)},
                                                    {{"v", DatabaseValue::ofInt(0)}}))
                    .message()
                    .toStdString(),
                HasSubstr("doesn't exist"));
    // Of three keyed rows one was deleted, and `loose` still has both of its rows, so none of the
    // refused calls wrote anything.
    EXPECT_EQ(read("SELECT COUNT(*) FROM keyed; SELECT COUNT(*) FROM loose"), "2\n2");
    // A request without changes is refused with a message of its own, even though its key is
    // valid.
    EXPECT_EQ(test::errorOf(driver.updateDocument("keyed", std::nullopt, *rows.rowKey(0), {})).message(),
              "No changes detected to update");

    // A unique NOT NULL key names its row; the plain value form works for a one-column key.
    test::wait(driver.updateDocument("uniq", std::nullopt, {"code", DatabaseValue::ofString("B")}, {{"v", DatabaseValue::ofInt(9)}}));
    EXPECT_EQ(read("SELECT code, v FROM uniq ORDER BY code"), "A\t1\nB\t9");

    // An empty document inserts a row of defaults; a refused value says why and inserts nothing.
    test::wait(driver.createDocument("loose", std::nullopt, {}));
    // Two rows were there before; the empty document added the third.
    EXPECT_EQ(read("SELECT COUNT(*) FROM loose"), "3");
    EXPECT_THAT(test::errorOf(driver.createDocument("keyed", std::nullopt,
                                                    {{"a", DatabaseValue::ofString("not a number")}, {"b", DatabaseValue::ofString("z")}}))
                    .message()
                    .toStdString(),
                HasSubstr("Incorrect integer value"));
    EXPECT_EQ(read("SELECT COUNT(*) FROM keyed"), "2");
}

// Checks which texts a page accepts. Writes are refused by the driver, a text that is not a single
// valid read is left to the server's parser, and in the end the table and the user's open
// transaction must be as they were.
TEST_F(MySQLDriverDataTest, RawPagesOnlyRead)
{
    open("CREATE TABLE t (id INT PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 1), (2, 2)");
    EXPECT_EQ(raw("t", "SELECT * FROM t WHERE v = 2").rows.size(), 1);
    // COMMIT changes no row itself but would end a transaction the user has open, so it is refused
    // together with the writes.
    for (const char *text : {"DELETE FROM t", "DROP TABLE t", "COMMIT", "UPDATE t SET v = 0"})
        EXPECT_EQ(test::errorOf(driver.findDocuments({.collection = "t", .filter = {{"rawQuery", DatabaseValue::ofString(text)}}}))
                      .message(),
                  "The page query must be a read: it may not change the database")
            << text;
    // The text begins with a read, so the driver's own message does not apply. The server rejects
    // the whole text as one statement, and the DELETE in it does not run.
    EXPECT_THAT(test::errorOf(driver.findDocuments({.collection = "t", .filter = {{"rawQuery", DatabaseValue::ofString("SELECT 1; DELETE FROM t")}}}))
                    .message()
                    .toStdString(),
                HasSubstr("SQL syntax"));
    // A text that is no statement, as a condition typed alone, would change nothing: it gets the
    // server's own syntax error.
    for (const char *text : {"v > 1", "v = 1; DELETE FROM t"})
        EXPECT_THAT(test::errorOf(driver.findDocuments({.collection = "t", .filter = {{"rawQuery", DatabaseValue::ofString(text)}}}))
                        .message()
                        .toStdString(),
                    HasSubstr("SQL syntax"))
            << text;
    // Two rows with the sum 1 + 2 = 3: neither the DELETE nor the UPDATE texts above had an
    // effect.
    EXPECT_EQ(read("SELECT COUNT(*), SUM(v) FROM t"), "2\t3");

    // A transaction the user opened is neither committed nor ended by a page.
    test::wait(driver.executeRawQuery("BEGIN; INSERT INTO t VALUES (3, 3)", std::nullopt));
    // The page sees the third row before it is committed, so it runs in the session that holds the
    // transaction.
    EXPECT_EQ(raw("t", "SELECT * FROM t").rows.size(), 3);
    test::wait(driver.executeRawQuery("ROLLBACK", std::nullopt));
    // Had the page committed the transaction, ROLLBACK would have come too late and the count
    // would be 3.
    EXPECT_EQ(read("SELECT COUNT(*) FROM t"), "2");
    EXPECT_EQ(page("t").rows.size(), 2);
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the log and its
// lock live at namespace scope.
QMutex loggedLock;
QString logged;
// Every message, whatever its level and thread: the driver logs on its actor's thread.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QMutexLocker locker(&loggedLock);
    // The newline ends each message, so that the test can split the log and compare whole
    // messages.
    logged += message + u'\n';
}
} // namespace

// Captures the log while a filtered page and a typed query both look for the same text, then
// checks that this text appears nowhere and that both row counts do.
TEST_F(MySQLDriverDataTest, PagesNeverLogTheValuesTheyAskFor)
{
    open("CREATE TABLE t (id INT PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'secret-value'), (2, 'other')");
    // Cleared before the handler is installed, while nothing else writes to the string yet.
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const auto filtered = page("t", {{"v", DatabaseValue::ofString("secret-value")}});
    const auto typed = raw("t", "SELECT * FROM t WHERE v = 'secret-value'");
    // A page's row count is written after the page is handed back, before the driver's next call.
    test::wait(driver.clearSchemaCache(QStringLiteral("t"), std::nullopt));
    // The old handler goes back before the assertions and before the lock below is taken. A
    // message logged by this thread while it holds the lock would otherwise wait for itself, as
    // QMutex is not recursive.
    qInstallMessageHandler(previous);
    EXPECT_EQ(filtered.rows.size(), 1);
    EXPECT_EQ(typed.rows.size(), 1);
    const QMutexLocker locker(&loggedLock);
    EXPECT_FALSE(logged.contains(u"secret-value")) << logged.toStdString();
    // What they do log: the count of each page's rows.
    EXPECT_EQ(logged.split(u'\n').count(QStringLiteral("MySQL query returned 1 rows")), 2) << logged.toStdString();
}

// Runs scripts with `executeRawQuery`, which returns a list with a result for each statement. The
// cases cover a semicolon inside a literal, statements without rows, an empty script and a failure
// in the middle.
TEST_F(MySQLDriverDataTest, StatementsGiveOneResultEachAndStopAtTheFirstFailure)
{
    open("CREATE TABLE t (id INT PRIMARY KEY, v INT); INSERT INTO t VALUES (1, 1)");
    // The semicolon inside the quoted text must not split the statement, and the blank lines after
    // the last one must not add a third result.
    const auto two = test::wait(driver.executeRawQuery("SELECT 1 AS a; SELECT 'it''s; fine' AS b;\n\n", std::nullopt));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(my::cell(two[0], 0, "a"), "1");
    EXPECT_EQ(my::cell(two[1], 0, "b"), "it's; fine");
    // These labels come from the result's own type, so an integer is "long"; a page of a table
    // takes "int" from the catalog instead.
    EXPECT_EQ(two[0].columns.at(0).dataType, "long");

    const auto mixed = test::wait(driver.executeRawQuery("UPDATE t SET v = 2; SELECT id, NULL AS n, t.id FROM t", std::nullopt));
    ASSERT_EQ(mixed.size(), 2);
    // A write still takes its place in the list, with no columns and a count of 0 even though it
    // changed a row. Results therefore line up with the statements of the script.
    EXPECT_TRUE(mixed[0].columns.isEmpty());
    EXPECT_EQ(mixed[0].totalCount, 0);
    // Two of the three columns are called `id`; both must stay in the column list.
    ASSERT_EQ(mixed[1].columns.size(), 3);
    EXPECT_EQ(mixed[1].columns[0].dataType, "long");
    EXPECT_EQ(mixed[1].columns[1].dataType, "null");
    EXPECT_EQ(mixed[1].value(0, "n")->dataType, "nil");

    // A script with nothing to run gives one result rather than an empty list.
    EXPECT_EQ(test::wait(driver.executeRawQuery(" ; ; -- nothing", std::nullopt)).size(), 1);
    // The first update stays, the misspelled SELECT fails, and the last update must not run. That
    // is why `v` ends at 3 and not at 2 or 4.
    const DatabaseError failed =
        test::errorOf(driver.executeRawQuery("UPDATE t SET v = 3; SELECT * FORM t; UPDATE t SET v = 4", std::nullopt));
    EXPECT_EQ(failed.code(), DatabaseError::Code::operationFailed);
    EXPECT_THAT(failed.message().toStdString(), StartsWith("Failed to execute statement: You have an error in your SQL syntax"));
    EXPECT_EQ(read("SELECT v FROM t"), "3");
}

namespace {

// Each result as the server's own client prints it in batch mode: the column names, then each
// row, cells tab-separated; a result without rows prints nothing.
QStringList printed(const QList<QueryResult> &results)
{
    // One text per result, including "" for those without rows, so a comparison also checks the
    // number and order of the results.
    QStringList texts;
    for (const QueryResult &result : results) {
        QStringList lines;
        // Column names are printed only when there are rows, so an empty SELECT looks the same as
        // an UPDATE here.
        if (!result.rows.isEmpty()) {
            QStringList names;
            for (const QueryColumnInfo &column : result.columns)
                names << column.name;
            lines << names.join(u'\t');
            for (qsizetype row = 0; row < result.rows.size(); ++row) {
                QStringList cells;
                // Cells are looked up by name, so the scripts compared through this function need
                // distinct column names within a result.
                for (const QString &name : std::as_const(names))
                    cells << my::cell(result, row, name);
                lines << cells.join(u'\t');
            }
        }
        texts << lines.join(u'\n');
    }
    return texts;
}

// Procedures that send no result set, one, two, and one before failing.
const QString procedures = QStringLiteral(
    "CREATE TABLE t (id INT PRIMARY KEY);"
    "CREATE PROCEDURE none() SET @x = 1;"
    "CREATE PROCEDURE one() SELECT 1 AS a;"
    "CREATE PROCEDURE two() BEGIN SELECT 1 AS a; SELECT 'x' AS b, 2 AS c UNION ALL SELECT 'y', 3; END;"
    "CREATE PROCEDURE fails() BEGIN SELECT 1 AS a; SELECT * FROM missing; END;");

} // namespace

// MySQL ends a CALL with a status of its own after the result sets. CALL two() must give two
// results and not three, while CALL none(), which has nothing but that status, gives a single
// empty one.
TEST_F(MySQLDriverDataTest, ACallGivesEachOfItsResultSetsAndTheScriptGoesOn)
{
    open(procedures);
    // What `mariadb < script` prints, result by result; "" for a statement without rows.
    const struct {
        // The statements after a CALL are part of the check: they run only if everything the
        // procedure sent has been read from the connection first.
        const char *script;
        QStringList printed;
    } cases[] = {
        {"CREATE PROCEDURE fresh() SELECT 1 AS a; CALL fresh(); SELECT 2 AS b;", {"", "a\n1", "b\n2"}},
        {"CALL one()", {"a\n1"}},
        {"CALL two()", {"a\n1", "b\tc\nx\t2\ny\t3"}},
        {"CALL none(); SELECT @x AS x", {"", "x\n1"}},
        {"CALL two(); CALL one(); SELECT 3 AS d", {"a\n1", "b\tc\nx\t2\ny\t3", "a\n1", "d\n3"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printed(test::wait(driver.executeRawQuery(c.script, std::nullopt))), c.printed) << c.script;

    // The client prints the first result set, then the error; the session answers the next text.
    EXPECT_EQ(test::errorOf(driver.executeRawQuery("CALL fails(); SELECT 2 AS b", std::nullopt)).message(),
              "Failed to execute statement: Table '" + database + ".missing' doesn't exist");
    // If part of the failed call's output were still unread, the client library would refuse this
    // query as out of sync.
    EXPECT_EQ(printed(test::wait(driver.executeRawQuery("SELECT 3 AS c", std::nullopt))), QStringList{"c\n3"});
}

// Opens a transaction, inserts a row and calls a procedure in one script, then checks from inside
// and outside the session that the transaction is still open, before ending it with COMMIT or
// ROLLBACK.
TEST_F(MySQLDriverDataTest, ATransactionOutlivesACallInsideIt)
{
    open(procedures);
    // `failure`: the procedure fails after its first result set, and only its own statement is
    // undone.
    const struct {
        const char *call;
        // The two empty texts at the front belong to BEGIN and INSERT; the results of the call
        // follow them. Left empty for the failing call, which gives an error and no list.
        QStringList printed;
        // Part of the expected error, or nullptr if the call succeeds.
        const char *failure;
        const char *end;
        // The row count another session sees after `end`: 1 after COMMIT, 0 after ROLLBACK, also
        // when the call has failed.
        QString kept;
    } cases[] = {
        {"CALL two()", {"", "", "a\n1", "b\tc\nx\t2\ny\t3"}, nullptr, "COMMIT", "1"},
        {"CALL one()", {"", "", "a\n1"}, nullptr, "ROLLBACK", "0"},
        {"CALL fails()", {}, "missing' doesn't exist", "ROLLBACK", "0"},
    };
    for (const auto &c : cases) {
        // Removes the row that the COMMIT case leaves, so each case starts from an empty table. It
        // runs in another session, after the driver's previous transaction has ended.
        read("DELETE FROM t");
        const QString script = QStringLiteral("BEGIN; INSERT INTO t VALUES (1); ") + QString::fromUtf8(c.call);
        if (c.failure)
            EXPECT_THAT(test::errorOf(driver.executeRawQuery(script, std::nullopt)).message().toStdString(), HasSubstr(c.failure));
        else
            EXPECT_EQ(printed(test::wait(driver.executeRawQuery(script, std::nullopt))), c.printed) << c.call;
        // The next text runs in the same transaction and sees its uncommitted row.
        EXPECT_EQ(printed(test::wait(driver.executeRawQuery("SELECT COUNT(*) AS n FROM t", std::nullopt))), QStringList{"n\n1"})
            << c.call;
        // The other session sees 0 rows while the driver's own sees 1. Together the two counts
        // show that the row exists and is still uncommitted, so the call neither committed nor
        // rolled back.
        EXPECT_EQ(read("SELECT COUNT(*) FROM t"), "0") << c.call;
        test::wait(driver.executeRawQuery(c.end, std::nullopt));
        EXPECT_EQ(read("SELECT COUNT(*) FROM t"), c.kept) << c.call << " " << c.end;
    }
}

// Works on MySQLConnection directly. Its `query` returns a single stored result, so for a call
// with several it has to keep the first and read the others off the connection.
TEST_F(MySQLDriverDataTest, AStoredQueryOfACallReadsPastItsOtherResults)
{
    open(procedures);
    auto connection = test::wait(MySQLConnection::open(MySQLConnectionInfo::parse(my::uri(database)), MySQLConnection::TLS{}, database));
    const MySQLResult first = test::wait(connection->query("CALL two()"));
    ASSERT_TRUE(first);
    // The first result set of `two` has one row and the second has two, so the count shows which
    // one was kept.
    EXPECT_EQ(mysql_num_rows(first.get()), 1u);
    // A failure after the first result set is the statement's.
    try {
        // The first result set arrives without trouble and the error comes after it. Returning as
        // soon as the first one is there would hide the failure.
        test::wait(connection->query("CALL fails()"));
        ADD_FAILURE() << "CALL fails() succeeded";
    } catch (const MySQLClientError &error) {
        EXPECT_EQ(error.code(), unsigned(ER_NO_SUCH_TABLE)) << error.message().toStdString();
    }
    // Proves that the connection can be used again after the failed call, with nothing left over
    // from it.
    EXPECT_EQ(mysql_num_rows(test::wait(connection->query("SELECT 1 UNION SELECT 2")).get()), 2u);
    test::wait(connection->close());
}

// Follows one table through added, changed, renamed and dropped columns, an index, a failed batch
// and its own renaming. The steps build on each other, so moving one changes what later checks
// expect.
TEST_F(MySQLDriverDataTest, SchemaChangesOnTheServer)
{
    open("CREATE TABLE t (id INT NOT NULL AUTO_INCREMENT COMMENT 'the id', "
         "name VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_bin NULL, PRIMARY KEY (id))");
    DatabaseSchemaInfo column;
    column.columnName = "qty";
    column.formatType = "int";
    column.isNullable = "NO";
    column.columnDefault = "0";
    test::wait(driver.addColumn("t", std::nullopt, column));

    // Changing nullability keeps auto-increment and comment; a same-type change keeps the collation.
    auto schema = *test::wait(driver.getSchema("t", std::nullopt));
    DatabaseSchemaInfo id = *schema.column("id");
    id.isNullable = "NO";
    id.columnDefault.reset();
    test::wait(driver.modifyColumn("t", std::nullopt, "id", id));
    DatabaseSchemaInfo name = *schema.column("name");
    name.isNullable = "NO";
    name.columnDefault.reset();
    test::wait(driver.modifyColumn("t", std::nullopt, "name", name));
    // Columns that hold no text have a NULL collation, which IFNULL turns into "-" to keep the
    // expected text readable.
    EXPECT_EQ(read("SELECT COLUMN_NAME, EXTRA, COLUMN_COMMENT, IFNULL(COLLATION_NAME, '-'), IS_NULLABLE FROM "
                   "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't' ORDER BY ORDINAL_POSITION"),
              "id\tauto_increment\tthe id\t-\tNO\nname\t\t\tlatin1_bin\tNO\nqty\t\t\t-\tNO");

    // Widening a latin1 column keeps its character set and collation.
    name.formatType = "varchar(40)";
    test::wait(driver.modifyColumn("t", std::nullopt, "name", name));
    EXPECT_EQ(read("SELECT COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't' AND COLUMN_NAME = 'name'"),
              "varchar(40)\tlatin1\tlatin1_bin");

    // A default is one expression: a second clause is refused and nothing is sent, not even
    // a rename.
    DatabaseSchemaInfo sneaky;
    // The comma outside quotes would start another action of the ALTER statement. The second
    // attempt also asks for the new name `qty2`, so a rename sent before the default is checked
    // would show in the column list.
    sneaky.columnName = "d";
    sneaky.formatType = "int";
    sneaky.columnDefault = "0, DROP COLUMN name";
    EXPECT_EQ(test::errorOf(driver.addColumn("t", std::nullopt, sneaky)).message(), "The default must be a single value or expression");
    sneaky.columnName = "qty2";
    EXPECT_EQ(test::errorOf(driver.modifyColumn("t", std::nullopt, "qty", sneaky)).message(),
              "The default must be a single value or expression");
    EXPECT_EQ(read("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                   "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't'"),
              "id,name,qty");
    // The comma is now inside a quoted literal, so this is one value and must be accepted. The
    // insert that follows leaves `qty2` out, which shows that the whole text became the default.
    sneaky.columnDefault = "'a, b'";
    sneaky.formatType = "varchar(9)";
    test::wait(driver.addColumn("t", std::nullopt, sneaky));
    test::wait(driver.executeRawQuery("INSERT INTO t (name) VALUES ('n')", std::nullopt));
    EXPECT_EQ(read("SELECT qty2 FROM t"), "a, b");
    test::wait(driver.dropColumn("t", std::nullopt, "qty2"));
    test::wait(driver.executeRawQuery("DELETE FROM t", std::nullopt));

    // A rename whose redefinition fails keeps the new name and names the old one.
    DatabaseSchemaInfo renamed = column;
    renamed.columnName = "amount";
    renamed.formatType = "no_such_type";
    const DatabaseError failed = test::errorOf(driver.modifyColumn("t", std::nullopt, "qty", renamed));
    EXPECT_THAT(failed.message().toStdString(), StartsWith("Failed to modify column 'qty': "));
    EXPECT_FALSE(failed.query());
    EXPECT_EQ(read("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'amount'"), "1");

    DatabaseIndexInfo index;
    index.name = "by_name";
    index.columns = {"name", "amount"};
    index.isUnique = true;
    test::wait(driver.createIndex("t", std::nullopt, index));
    const auto indexes = test::wait(driver.getIndexes("t", std::nullopt));
    // The new index and the primary key, in this order; the positions are used in the checks that
    // follow.
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes[0].name, "by_name");
    EXPECT_EQ(indexes[0].columns, (QStringList{"name", "amount"}));
    EXPECT_TRUE(indexes[0].isUnique);
    EXPECT_FALSE(indexes[0].isPrimaryKey);
    EXPECT_TRUE(indexes[1].isPrimaryKey);
    const DatabaseError duplicate = test::errorOf(driver.createIndex("t", std::nullopt, index));
    EXPECT_THAT(duplicate.message().toStdString(), StartsWith("Failed to create index 'by_name': Duplicate key name"));
    // The error carries the statement that failed, with table, index and columns quoted. The
    // failed column change above carries none.
    EXPECT_EQ(duplicate.query(), "CREATE UNIQUE INDEX `by_name` ON `t` (`name`, `amount`)");
    // The index goes before its column is dropped, so that the DROP COLUMN step tests the column
    // alone.
    test::wait(driver.dropIndex("by_name", "t", std::nullopt));
    test::wait(driver.dropColumn("t", std::nullopt, "amount"));
    EXPECT_THAT(test::errorOf(driver.dropColumn("t", std::nullopt, "amount")).message().toStdString(),
                StartsWith("Failed to drop column 'amount': "));

    // Structure changes commit at once: a failed batch between BEGIN and ROLLBACK keeps the
    // statements before the failure.
    EXPECT_THROW(test::wait(driver.executeRawQuery("BEGIN; ALTER TABLE t ADD COLUMN kept INT; ALTER TABLE t ADD COLUMN id INT",
                                                   std::nullopt)),
                 DatabaseError);
    test::wait(driver.executeRawQuery("ROLLBACK", std::nullopt));
    // The third statement fails because `id` exists already. ROLLBACK cannot take back `kept`, as
    // MySQL commits an ALTER TABLE when it runs.
    EXPECT_TRUE(test::wait(driver.getSchema("t", std::nullopt))->column("kept"));

    test::wait(driver.renameCollection(std::nullopt, "t", "t`2"));
    EXPECT_EQ(read("SHOW TABLES"), "t`2");
    test::wait(driver.deleteCollection("t`2", std::nullopt));
    EXPECT_EQ(read("SHOW TABLES"), "");
    EXPECT_EQ(test::errorOf(driver.createCollection("x")).message(), "Support for creating tables not yet implemented");
    // TearDown knows nothing of this second database, so the check that reads its collation also
    // drops it in the same call.
    test::wait(driver.createDatabase(database + "_new", {.charset = "utf8mb4", .collation = "utf8mb4_bin"}));
    EXPECT_EQ(my::run(QStringLiteral("SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1_new'; "
                                     "DROP DATABASE `%1_new`")
                          .arg(database)),
              "utf8mb4_bin");
}

// A column type is one type: a comma would add another ALTER action (and drop a column with its
// data), a semicolon another statement. Such a text is refused before anything is sent, the
// rename of a changed column included; every real type goes through.
TEST_F(MySQLDriverDataTest, AColumnTypeIsOneTypeOrNothingIsSent)
{
    open("CREATE TABLE t1 (id INT PRIMARY KEY, amount INT, extra_col INT); INSERT INTO t1 VALUES (1, 2, 3)");
    // The table's columns as one text, "name type" joined by commas. Comparing it whole shows an
    // added, dropped, renamed or retyped column alike.
    const auto columns = [&] {
        return read("SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE) ORDER BY ORDINAL_POSITION SEPARATOR ', ') "
                    "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't1'");
    };
    struct Case {
        const char *type;
        // MySQL stores some types under another name: numeric(12,3) appears as decimal(12,3) and
        // double precision as double. A character set is not part of this text, so the last
        // accepted case is checked by its collation after the loop.
        const char *catalogType; // nullptr: refused
    };
    const Case cases[] = {
        {"varchar(20)", "varchar(20)"},
        {"numeric(12,3)", "decimal(12,3)"},
        {"decimal(10,2) unsigned", "decimal(10,2) unsigned"},
        {"enum('a','b,c')", "enum('a','b,c')"},
        {"set('x','y;z')", "set('x','y;z')"},
        {"double precision", "double"},
        {"varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "varchar(20)"},
        {"int, DROP COLUMN extra_col, ADD COLUMN zz int", nullptr},
        {"int; DROP TABLE t1", nullptr},
        {"enum('a'), DROP COLUMN extra_col", nullptr},
        {"int) , DROP COLUMN extra_col, ADD COLUMN zz (int", nullptr},
        {"int -- , DROP COLUMN extra_col", nullptr},
        {"int /*!, DROP COLUMN extra_col */", nullptr},
        {"int # , DROP COLUMN extra_col", nullptr},
    };
    // Grows by one column for each accepted type, so a refused type is compared with everything
    // that stands at that moment.
    QString expected = columns();
    // Counts accepted types only. They get the names c0 to c6, so the one with the character set,
    // the seventh, ends as `c6_changed`.
    int added = 0;
    for (const Case &c : cases) {
        DatabaseSchemaInfo column;
        column.columnName = QStringLiteral("c") + QString::number(added);
        column.formatType = QString::fromUtf8(c.type);
        if (!c.catalogType) {
            // Asks for a new name together with the refused type. If the rename were sent before
            // the type is checked, `amount2` would appear in the column list.
            DatabaseSchemaInfo amount = column;
            amount.columnName = "amount2";
            for (const DatabaseError &error : {test::errorOf(driver.addColumn("t1", std::nullopt, column)),
                                               test::errorOf(driver.modifyColumn("t1", std::nullopt, "amount", amount))}) {
                EXPECT_EQ(error.code(), DatabaseError::Code::configurationError) << c.type;
                EXPECT_EQ(error.message(), "The type must be a single type") << c.type;
            }
            EXPECT_EQ(columns(), expected) << c.type;
            continue;
        }
        test::wait(driver.addColumn("t1", std::nullopt, column));
        // Changed under a new name, as the schema mode sends a loaded column's edit.
        const QString name = column.columnName;
        // Sends the type a second time, now as a modification, so each accepted type passes
        // through both ways of writing a column. For the second case the list then gains
        // "c1_changed decimal(12,3)".
        column.columnName = name + "_changed";
        test::wait(driver.modifyColumn("t1", std::nullopt, name, column));
        expected += ", " + column.columnName + u' ' + QString::fromUtf8(c.catalogType);
        EXPECT_EQ(columns(), expected) << c.type;
        ++added;
    }
    EXPECT_EQ(read("SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                   "AND TABLE_NAME = 't1' AND COLUMN_NAME = 'c6_changed'"),
              "utf8mb4_bin");
    // The value is still 3, so the column was not dropped and created again in between.
    EXPECT_EQ(read("SELECT extra_col FROM t1"), "3");
}

// Structure changes commit at once, so a changed index is replaced in one statement: when the
// server cannot build the new one, the old one stays.
TEST_F(MySQLDriverDataTest, AnIndexTheServerCannotRebuildStaysAsItWas)
{
    // Two rows share the value 'x', which a plain index accepts and a unique one does not.
    open("CREATE TABLE t1 (id INT PRIMARY KEY, dup VARCHAR(10)); CREATE INDEX idx_dup ON t1 (dup);"
         "INSERT INTO t1 VALUES (1, 'x'), (2, 'x')");
    EXPECT_FALSE(driver.structureChangesAreTransactional());
    const QString indexes = "SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                            "AND TABLE_NAME = 't1' AND INDEX_NAME <> 'PRIMARY' ORDER BY INDEX_NAME";
    DatabaseIndexInfo unique{.name = "idx_dup", .columns = {"dup"}, .isUnique = true};
    // Dropping and adding are two actions of one ALTER TABLE, so the duplicate value makes both
    // fail together. As two statements, the drop would already be in force when the new index
    // fails.
    const DatabaseError failed = test::errorOf(driver.replaceIndex("t1", std::nullopt, "idx_dup", unique));
    EXPECT_THAT(failed.message().toStdString(), StartsWith("Failed to modify index 'idx_dup': Duplicate entry 'x'"));
    EXPECT_EQ(failed.query(), "ALTER TABLE `t1` DROP INDEX `idx_dup`, ADD UNIQUE INDEX `idx_dup` (`dup`)");
    // NON_UNIQUE is 1 for the old index, which still stands; after the data is corrected it
    // becomes 0 under the new name.
    EXPECT_EQ(read(indexes), "idx_dup\t1");

    // Once the data allows it, renamed and made unique at once.
    read("UPDATE t1 SET dup = 'y' WHERE id = 2");
    unique.name = "idx_dup_unique";
    test::wait(driver.replaceIndex("t1", std::nullopt, "idx_dup", unique));
    EXPECT_EQ(read(indexes), "idx_dup_unique\t0");
}

// Compares the texts built for the assistant with the table's real columns and the fixed clock,
// then repeats the calls with a missing table, without a database and without a connection.
TEST_F(MySQLDriverDataTest, PromptsNameTheTableAndTheTime)
{
    open("CREATE TABLE orders (id INT NOT NULL PRIMARY KEY, note VARCHAR(9) DEFAULT 'x', state ENUM('a','b'))");
    // The types appear without length or values. A nullable column with no default shows DEFAULT
    // NULL, while a NOT NULL column without one shows nothing after it.
    EXPECT_EQ(test::wait(driver.buildSchemaPrompt("orders")),
              "Table: orders\nSchema: " + database + "\nColumns:\nid: int NOT NULL\nnote: varchar NULL DEFAULT 'x'\nstate: enum NULL DEFAULT NULL");
    // A missing table gives the heading with no columns under it. Without a current database,
    // further down, the text is a different one.
    EXPECT_EQ(test::wait(driver.buildSchemaPrompt("missing")), "Table: missing\nSchema: " + database + "\nColumns:\n");
    EXPECT_EQ(test::wait(driver.getSchema("orders", std::nullopt))->column("state")->enumValues, (QStringList{"a", "b"}));

    const QString system = test::wait(driver.buildSystemPrompt("orders", std::nullopt));
    EXPECT_TRUE(system.startsWith("You are a MySQL query assistant. Your primary task is to convert natural language user "
                                  "queries into valid MySQL SQL queries.\n\nCore Responsibilities: \n"));
    EXPECT_TRUE(system.contains("The current table schema is:\nTable: orders\nSchema: " + database + "\nColumns:\nid: int NOT NULL\n"));
    EXPECT_TRUE(system.contains("DEFAULT NULL\n\n# Output Format\n"));
    EXPECT_TRUE(system.endsWith("modifying queries.\n\nCurrent Date: 2025-01-31T09:30:00Z"));

    const QString command = test::wait(driver.buildAICommandPromptSystemPrompt("ignored"));
    EXPECT_TRUE(command.contains("<available_tables>\n- orders (table)\n</available_tables>\n"));
    EXPECT_TRUE(command.contains("(e.g., FROM `users`, `users`.`created_at`)"));
    EXPECT_TRUE(command.endsWith("</examples>\n\nCurrent date: 2025-01-31T09:30:00Z"));
    // The table is dropped through a raw script, and the next prompt must no longer list it.
    test::wait(driver.executeRawQuery("DROP TABLE orders", std::nullopt));
    EXPECT_TRUE(test::wait(driver.buildAICommandPromptSystemPrompt({})).contains("<available_tables>\n\n</available_tables>"));

    // No current database, and no connection at all.
    MySQLDriver bare{{.clock = [] { return QDateTime(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc()); }}};
    test::wait(bare.connect(my::uri("", "ssl-mode=require")));
    EXPECT_EQ(test::errorOf(bare.getSchema("orders", std::nullopt)).message(), "No database selected");
    EXPECT_EQ(test::wait(bare.buildSchemaPrompt("orders")), "No schema found for orders\n");
    test::wait(bare.disconnect());
    // Without a connection the prompt is still built, with a note in place of the table list,
    // instead of failing.
    EXPECT_TRUE(test::wait(bare.buildAICommandPromptSystemPrompt({}))
                    .contains("<available_tables>\nNo tables available (connection error)\n</available_tables>"));
}

// A table's columns are read from the catalog for its first page only, until its description is
// cleared, it is renamed or dropped, or another database is chosen: the session's SELECT count
// tells the page's own statement from a catalog read.
TEST_F(MySQLDriverDataTest, PagesReadTheirTablesColumnsOnce)
{
    open("CREATE TABLE t (id int PRIMARY KEY, a text); INSERT INTO t VALUES (1, 'x');");
    // Com_select counts the SELECT statements of one session, so it has to be read through the
    // driver. SHOW is not counted, so asking for the value does not change it.
    const auto selects = [&] {
        const auto results = test::wait(driver.executeRawQuery("SHOW SESSION STATUS LIKE 'Com_select'", std::nullopt));
        return my::cell(results.at(0), 0, "Value").toLongLong();
    };
    // Gives the number of SELECTs one page costs: 2 if the columns are read from the catalog
    // first, 1 if they are known already.
    const auto selectsOfAPage = [&] {
        const qint64 before = selects();
        EXPECT_EQ(page("t").rows.size(), 1);
        return selects() - before;
    };
    EXPECT_EQ(selectsOfAPage(), 2);
    EXPECT_EQ(selectsOfAPage(), 1);
    test::wait(driver.clearSchemaCache("t", std::nullopt));
    EXPECT_EQ(selectsOfAPage(), 2);
    // Choosing the database that is already current counts as a switch too, and the columns are
    // read again.
    test::wait(driver.switchDatabase(database));
    EXPECT_EQ(selectsOfAPage(), 2);
    // Renamed away and back, so the name and the columns are the same as before. The description
    // must be read again all the same, and the last check shows that it is then kept.
    test::wait(driver.renameCollection(std::nullopt, "t", "u"));
    test::wait(driver.renameCollection(std::nullopt, "u", "t"));
    EXPECT_EQ(selectsOfAPage(), 2);
    EXPECT_EQ(selectsOfAPage(), 1);
}
