/*
 * Checks that the row keys a result page carries equal what decoding each key cell directly gives,
 * across integer, text, binary, composite and nullable keys. The test fills one small table per
 * key type, then reads each table twice over one raw client session: first to decode the key cells
 * by hand, then to build a page from the same statement. Values are compared by position, so both
 * reads need the same fixed row order. Afterwards the strings are changed one at a time to show
 * that none of them writes into another's text.
 */
#include "Drivers/MySQL/MySQLConnection.h"
#include "Drivers/MySQL/MySQLResultBuilder.h"
#include "Drivers/MySQL/MySQLValues.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <cstring>
#include <stdexcept>

using namespace vorn;
namespace my = vorn::test::mysql;

namespace {

// Owns a raw client session from construction to destruction, so the session also closes when a
// read throws or an assertion leaves the test early.
struct Connection {
    MYSQL *mysql;
    explicit Connection(const QString &database) : mysql(my::openSession(database)) {}
    ~Connection() { mysql_close(mysql); }
    MySQLResult read(const char *sql) const
    {
        // The statement goes out with its byte length, and a failure is thrown with the server's
        // own message, so a broken query ends the test rather than looking like an empty result.
        if (mysql_real_query(mysql, sql, qsizetype(std::strlen(sql))) != 0)
            throw std::runtime_error(mysql_error(mysql));
        // Storing the result fetches all rows to the client at once. That frees the session for
        // its next statement and lets the result be walked while nothing more is read from the
        // server.
        return MySQLResult(mysql_store_result(mysql));
    }
};

// The exact value: same case, and the same code units or bytes.
bool same(const DatabaseValue &a, const DatabaseValue &b)
{
    // A differing kind fails even where the texts would agree, such as a number 5 against a text
    // '5'.
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == DatabaseValue::Kind::Data)
        return a.asData() == b.asData();
    return a.asText().size() == b.asText().size() && a.asText() == b.asText();
}

} // namespace

// A page's key values are each cell's own value, as decoding the cell alone gives it, whatever
// the key's type and text; the keys that share one block of text stay values of their own.
TEST(MySQLPageKeysTest, KeyValuesAreTheCellsOwnValues)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    const QString database = QStringLiteral("vorn_my_page_keys");
    // The rows sit at the edges of their types: 18446744073709551615 does not fit a signed 64-bit
    // integer, 0x00FF80 holds a zero byte and is not valid UTF-8, one text begins with a byte
    // order mark, and the unique key holds a NULL.
    my::recreate(database,
                 "CREATE TABLE n (id INT PRIMARY KEY, v INT); INSERT INTO n VALUES (-7, 1), (0, 2), (42, 3), (2147483647, 4);"
                 "CREATE TABLE b (id BIGINT UNSIGNED PRIMARY KEY); INSERT INTO b VALUES (18446744073709551615), (1);"
                 "CREATE TABLE t (id VARCHAR(20) PRIMARY KEY); INSERT INTO t VALUES ('a'), (''), ('żółw 🐢'),"
                 " (CONCAT(_utf8mb4 0xEFBBBF, 'bom')), ('tab\\there'), ('x y');"
                 "CREATE TABLE y (id VARBINARY(8) PRIMARY KEY); INSERT INTO y VALUES (0x00FF80), (0x61), ('');"
                 "CREATE TABLE c (a INT, b VARCHAR(10), v INT, PRIMARY KEY (a, b)); INSERT INTO c VALUES (1, 'é', 0), (1, 'f', 0), (2, '', 0);"
                 "CREATE TABLE u (id INT NULL UNIQUE, v INT); INSERT INTO u VALUES (NULL, 1), (5, 2);");
    // Every statement has an ORDER BY, since the two reads are matched by index. Table `u` sorts
    // by `v` because its key column contains the NULL.
    const struct {
        const char *table;
        const char *sql;
        TableKey key;
    } cases[] = {
        {"n", "SELECT * FROM n ORDER BY id", {TableKey::Kind::primaryKey, {"id"}}},
        {"b", "SELECT * FROM b ORDER BY id", {TableKey::Kind::primaryKey, {"id"}}},
        {"t", "SELECT * FROM t ORDER BY id", {TableKey::Kind::primaryKey, {"id"}}},
        {"y", "SELECT * FROM y ORDER BY id", {TableKey::Kind::primaryKey, {"id"}}},
        {"c", "SELECT * FROM c ORDER BY a, b", {TableKey::Kind::primaryKey, {"a", "b"}}},
        {"u", "SELECT * FROM u ORDER BY v", {TableKey::Kind::uniqueKey, {"id"}}},
    };
    const Connection connection(database);
    for (const auto &sample : cases) {
        SCOPED_TRACE(sample.table);
        // What each key cell decodes to alone, row after row.
        QList<DatabaseValue> expected;
        {
            const MySQLResult result = connection.read(sample.sql);
            const MYSQL_FIELD *fields = mysql_fetch_fields(result.get());
            while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
                // The lengths belong to the row fetched last, so they are asked for again after
                // each fetch. They are needed because a cell may contain zero bytes.
                const unsigned long *lengths = mysql_fetch_lengths(result.get());
                // Key columns form the outer loop, so a composite key comes out in key order
                // within each row: table `c` gives 1, 'é', 1, 'f', 2, ''.
                for (const QString &column : sample.key.columns)
                    for (unsigned i = 0; i < mysql_num_fields(result.get()); ++i)
                        if (QByteArrayView(fields[i].name) == column.toUtf8())
                            expected.append(MySQLValues::decode(fields[i], row[i], lengths[i]));
            }
        }
        QList<DatabaseValue> keys;
        {
            // Only the first key column is described, and as "int" for every table, so the keys
            // must come out right even where this list disagrees with the result.
            const QList<QueryColumnInfo> columns{{sample.key.columns.first(), "int", std::nullopt, 0}};
            const QueryResult page = MySQLResultBuilder::buildPage(connection.read(sample.sql), columns, sample.key, sample.table);
            EXPECT_EQ(page.rowKeyColumns, sample.key.columns);
            keys = page.rowKeyValues.toList();
        }
        // The page and its stored result are gone: the keys hold their own texts.
        ASSERT_EQ(keys.size(), expected.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(same(keys[i], expected[i])) << i << ": " << keys[i].description().toStdString() << " against "
                                                    << expected[i].description().toStdString();
            if (keys[i].kind() == DatabaseValue::Kind::String) {
                const QString &text = keys[i].asText();
                // The code unit just past the text must be zero, which code that takes utf16() as
                // a terminated string relies on.
                EXPECT_EQ(text.utf16()[text.size()], u'\0') << i;
            }
        }
        // Changing one key's text changes no other.
        QList<QString> texts;
        // Keys of another kind stand in as empty strings, which keeps the indexes of both lists
        // aligned.
        for (const DatabaseValue &key : std::as_const(keys))
            texts.append(key.kind() == DatabaseValue::Kind::String ? key.asText() : QString());
        // This copy is implicitly shared until the first write through texts[i], which gives
        // `texts` a list of its own and leaves the old values here.
        const QList<QString> before = texts;
        keys.clear();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            texts[i].append(QStringLiteral("-changed-and-longer"));
            // Only later entries are compared, because the earlier ones have been changed already.
            // If two keys shared writable storage, growing the first would run into the text of
            // the next.
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                EXPECT_EQ(texts[j], before[j]) << i << " changed " << j;
        }
    }
    my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
}
