/*
 * Runs schema changes through a connected SQLiteDriver and checks them in a real database file.
 * Each test starts from a new one-row table, changes columns, indexes or tables through the
 * driver, then reads the outcome back with SQLiteTestFiles::cli instead of the driver under test.
 * Calls expected to succeed go through wait, and expected failures through errorOf, whose message,
 * code or query is compared. Refused changes are mostly paired with a check that the table still
 * reads as it did before.
 */
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"
#include "Drivers/SQLite/SQLiteSchemaEditor.h"
#include "SQLiteTestFiles.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

// The table most calls pass to the driver. The SQL in SetUp and the default argument of tableInfo
// spell the same name out on their own, so the three have to change together.
const QString t = QStringLiteral("t");

// Describes a column the way the driver receives it. Leaving defaultValue out means no default at
// all, which differs from a blank string. A non-empty formatType takes precedence over type: REAL
// with formatType NUMERIC reads back as NUMERIC.
DatabaseSchemaInfo column(const char *name, const char *type, const char *nullable,
                          std::optional<QString> defaultValue = std::nullopt, const char *formatType = "")
{
    DatabaseSchemaInfo info;
    info.columnName = QString::fromUtf8(name);
    info.dataType = QString::fromUtf8(type);
    info.formatType = QString::fromUtf8(formatType);
    info.isNullable = QString::fromUtf8(nullable);
    info.columnDefault = std::move(defaultValue);
    return info;
}

class SQLiteDriverSchemaChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The row matters: SQLite refuses to add a NOT NULL column without a non-null default to a
        // table that holds rows. Column a is free to be renamed or dropped, while b carries the
        // constraint and default that the modify tests try to change.
        file_ = files_.makeDatabase(QStringLiteral("schema.db"),
                                    "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b INTEGER NOT NULL DEFAULT 0);"
                                    "INSERT INTO t(a) VALUES ('x');");
        wait(driver_.connect(SQLiteTestFiles::bookmark(file_)));
    }
    // name|type|notnull|default for each column, from the sqlite3 tool.
    QString tableInfo(const QString &table = QStringLiteral("t")) const
    {
        return SQLiteTestFiles::cli(file_, QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%1')").arg(table));
    }

    // Declared ahead of driver_ because members are destroyed in reverse order: the driver goes
    // away while the object that made its database still exists.
    SQLiteTestFiles files_;
    SQLiteDriver driver_;
    QString file_;
};

TEST_F(SQLiteDriverSchemaChangesTest, AddColumnWritesTypeNullabilityAndDefault)
{
    struct Case {
        DatabaseSchemaInfo column;
        const char *suffix;
        const char *readBack;
    };
    // With nullability NO and no default, a TEXT column gets DEFAULT '' so that SQLite accepts it
    // on a table with rows. A default of only blanks counts as none, so c3 has an empty suffix.
    // The last case gives "no" in lower case and ends up nullable; its name also shows that a
    // space and a double quote survive quoting.
    const QList<Case> cases = {
        {column("c1", "TEXT", "NO"), " NOT NULL DEFAULT ''", "c1|TEXT|1|''"},
        {column("c2", "INTEGER", "NO", QStringLiteral("0")), " NOT NULL DEFAULT 0", "c2|INTEGER|1|0"},
        {column("c3", "TEXT", "YES", QStringLiteral(" \t")), "", "c3|TEXT|0|"},
        {column("c4", "REAL", "YES", QStringLiteral("1.5"), "NUMERIC"), " DEFAULT 1.5", "c4|NUMERIC|0|1.5"},
        {column("c 5\"", "BLOB", "no"), "", "c 5\"|BLOB|0|"},
    };
    for (const Case &c : cases) {
        // The suffix check covers the generated text, the read-back what SQLite stored. Columns
        // pile up on the same table from case to case, so each case needs a name of its own.
        EXPECT_EQ(SQLiteSchemaEditor::columnSuffix(c.column), QString::fromUtf8(c.suffix));
        wait(driver_.addColumn(t, std::nullopt, c.column));
        EXPECT_TRUE(tableInfo().endsWith(QString::fromUtf8(c.readBack))) << tableInfo().toStdString();
    }
    // Column a is already there, so SQLite itself rejects this one. The error then carries the
    // ALTER statement that was run, which ends at the type because a nullable column without a
    // default has an empty suffix.
    const DatabaseError error = errorOf(driver_.addColumn(t, std::nullopt, column("a", "TEXT", "YES")));
    EXPECT_EQ(error.message(), u"Failed to add column 'a': SQLITE_ERROR: duplicate column name: a");
    EXPECT_EQ(error.query(), QStringLiteral("ALTER TABLE \"t\" ADD COLUMN \"a\" TEXT"));

    // A default is one expression in SQLite's quoting; a second clause or statement is refused
    // and nothing changes.
    const QString before = tableInfo();
    // In "[x], d" the comma follows a bracket-quoted name, so the check has to find where the
    // bracket closes and still see the separator behind it.
    for (const char *value : {"0, d INTEGER", "0; DROP TABLE t", "[x], d"})
        EXPECT_EQ(errorOf(driver_.addColumn(t, std::nullopt, column("d", "TEXT", "YES", QString::fromUtf8(value)))).message(),
                  u"The default must be a single value or expression")
            << value;
    EXPECT_EQ(tableInfo(), before);
    // Commas and semicolons inside quotes belong to the literal, so this default is one value.
    // Reusing the name d works because none of the refused attempts created it.
    wait(driver_.addColumn(t, std::nullopt, column("d", "TEXT", "YES", QStringLiteral("'a, b; c'"))));
    EXPECT_TRUE(tableInfo().endsWith(u"d|TEXT|0|'a, b; c'")) << tableInfo().toStdString();
}

// A column type is one type: a second clause or statement behind it is refused before anything
// runs (SQLite would run the first statement of such a text and drop the rest unseen).
TEST_F(SQLiteDriverSchemaChangesTest, AColumnTypeIsOneType)
{
    struct Case {
        const char *type;
        const char *readBack; // nullptr: refused
    };
    // Brackets, commas in parentheses, spaces and quoted names are all part of one type. Comments
    // are refused along with separators, even though they add no second clause.
    const Case cases[] = {
        {"VARCHAR(20)", "c0|VARCHAR(20)|0|"},
        {"NUMERIC(12,3)", "c1|NUMERIC(12,3)|0|"},
        {"DOUBLE PRECISION", "c2|DOUBLE PRECISION|0|"},
        {"\"my type\"", "c3|my type|0|"},
        {"TEXT, d INTEGER", nullptr},
        {"INTEGER; DROP TABLE t", nullptr},
        {"[x], d", nullptr},
        {"INTEGER -- note", nullptr},
        {"INTEGER /* note */", nullptr},
    };
    // Counts accepted columns only, which keeps the names in step with the readBack texts: four
    // accepted types give c0 to c3, and every refused case then tries c4. An accepted case added
    // at the end would have to expect c4.
    int added = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("c") + QString::number(added);
        const QString before = tableInfo();
        if (!c.readBack) {
            // The type can reach the statement through dataType or through formatType, so the same
            // text is tried in both places and must be refused in both.
            for (const DatabaseSchemaInfo &refused : {column(name.toUtf8().constData(), c.type, "YES"),
                                                      column(name.toUtf8().constData(), "TEXT", "YES", std::nullopt, c.type)})
                EXPECT_EQ(errorOf(driver_.addColumn(t, std::nullopt, refused)).message(), u"The type must be a single type") << c.type;
            EXPECT_EQ(tableInfo(), before) << c.type;
            continue;
        }
        wait(driver_.addColumn(t, std::nullopt, column(name.toUtf8().constData(), c.type, "YES")));
        EXPECT_TRUE(tableInfo().endsWith(QString::fromUtf8(c.readBack))) << tableInfo().toStdString();
        ++added;
    }
}

TEST_F(SQLiteDriverSchemaChangesTest, ModifyRenamesOnlyAndRefusesWhatSQLiteCannotAlter)
{
    // Type, nullability and default match the stored column, so only the name differs and a rename
    // is enough.
    wait(driver_.modifyColumn(t, std::nullopt, QStringLiteral("a"), column("renamed", "TEXT", "YES")));
    EXPECT_EQ(tableInfo(), u"id|INTEGER|0|\nrenamed|TEXT|0|\nb|INTEGER|1|0");
    // Nothing differs here: "integer" matches the stored INTEGER regardless of case, and the
    // default is the same. The call has to succeed without being taken for a type change.
    wait(driver_.modifyColumn(t, std::nullopt, QStringLiteral("b"), column("b", "integer", "NO", QStringLiteral("0"))));

    struct Case {
        DatabaseSchemaInfo change;
        const char *message;
    };
    // The second case combines a new name with changes SQLite cannot make. The message lists both
    // differing properties, and the rename to b2 must not go through on its own; the table
    // comparison after the loop would show it.
    const QList<Case> cases = {
        {column("b", "TEXT", "NO", QStringLiteral("0")),
         "SQLite cannot change the type of column 'b' in place; nothing was changed"},
        {column("b2", "INTEGER", "YES", QStringLiteral("1")),
         "SQLite cannot change the nullability, default of column 'b' in place; nothing was changed"},
    };
    for (const Case &c : cases) {
        const DatabaseError error = errorOf(driver_.modifyColumn(t, std::nullopt, QStringLiteral("b"), c.change));
        EXPECT_EQ(error.code(), DatabaseError::Code::notImplemented);
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(tableInfo(), u"id|INTEGER|0|\nrenamed|TEXT|0|\nb|INTEGER|1|0");
    // The missing column is reported under its old name, not under the requested new one.
    EXPECT_EQ(errorOf(driver_.modifyColumn(t, std::nullopt, QStringLiteral("zz"), column("y", "TEXT", "YES"))).message(),
              u"Failed to modify column 'zz': no such column");
}

TEST_F(SQLiteDriverSchemaChangesTest, DropsColumnsAndManagesIndexes)
{
    DatabaseIndexInfo index;
    index.name = QStringLiteral("t_ab");
    index.columns = {QStringLiteral("b"), QStringLiteral("a")};
    index.isUnique = true;
    wait(driver_.createIndex(t, std::nullopt, index));
    // sqlite_master keeps the text of the CREATE statement, so this shows the quoting and that
    // columns stay in the order given, b before a, which is not the table's order.
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 't_ab'")),
              u"CREATE UNIQUE INDEX \"t_ab\" ON \"t\" (\"b\", \"a\")");

    // SQLite will not drop a column that an index still uses. Only the start and end of the
    // message are compared, as the text between them comes from SQLite.
    const DatabaseError used = errorOf(driver_.dropColumn(t, std::nullopt, QStringLiteral("a")));
    EXPECT_EQ(used.code(), DatabaseError::Code::operationFailed);
    EXPECT_TRUE(used.message().startsWith(u"Failed to drop column 'a': SQLITE_ERROR: error in index t_ab"));
    EXPECT_TRUE(used.message().endsWith(u". Note: DROP COLUMN requires SQLite 3.35+"));
    EXPECT_EQ(used.query(), QStringLiteral("ALTER TABLE \"t\" DROP COLUMN \"a\""));

    // Index names are unique within a SQLite schema, so the table argument plays no part: a table
    // that does not exist still lets the index be dropped. Column a can be dropped only after
    // this.
    wait(driver_.dropIndex(QStringLiteral("t_ab"), QStringLiteral("ignored"), std::nullopt));
    wait(driver_.dropColumn(t, std::nullopt, QStringLiteral("a")));
    EXPECT_EQ(tableInfo(), u"id|INTEGER|0|\nb|INTEGER|1|0");

    index.columns.clear();
    EXPECT_EQ(errorOf(driver_.createIndex(t, std::nullopt, index)).message(), u"Cannot create index without columns");
    EXPECT_EQ(errorOf(driver_.dropIndex(QStringLiteral("none"), t, std::nullopt)).message(),
              u"Failed to drop index 'none': SQLITE_ERROR: no such index: none");
}

// SQLite would read "Nope" as the text 'Nope' and index that, leaving an index that fails every
// later ALTER of the table.
TEST_F(SQLiteDriverSchemaChangesTest, AnIndexOnAMissingColumnFailsNamingItAndCreatesNothing)
{
    DatabaseIndexInfo index;
    index.name = QStringLiteral("t_nope");
    index.columns = {QStringLiteral("a"), QStringLiteral("Nope")};
    const DatabaseError error = errorOf(driver_.createIndex(t, std::nullopt, index));
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(error.message(), u"Failed to create index 't_nope': SQLITE_ERROR: no such column: Nope");
    EXPECT_EQ(error.query(), QStringLiteral("CREATE INDEX \"t_nope\" ON \"t\" (\"a\", \"Nope\")"));
    // Zero is exact because an INTEGER PRIMARY KEY is the rowid itself and needs no automatic
    // index. The drop of column a that follows would fail if an index on it had been left behind.
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")), u"0");
    wait(driver_.dropColumn(t, std::nullopt, QStringLiteral("a")));

    // Names still match columns as SQLite matches them, in any case.
    index.columns = {QStringLiteral("B")};
    // The name t_nope is free again because the failed attempt created nothing. The index was
    // asked for on "B" and reads back as the stored name b.
    wait(driver_.createIndex(t, std::nullopt, index));
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT name FROM pragma_index_info('t_nope')")), u"b");
    // Statements the user runs keep SQLite's own reading of double quotes.
    wait(driver_.executeRawQuery(QStringLiteral("CREATE TABLE legacy(x CHECK (x <> \"text\"))"), std::nullopt));
}

TEST_F(SQLiteDriverSchemaChangesTest, RenamesAndDropsTables)
{
    // The typed new name is trimmed; the old one is the table's name as stored.
    wait(driver_.renameCollection(std::nullopt, t, QStringLiteral(" we\"ird ")));
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")),
              u"we\"ird");
    // After trimming, a blank new name is empty and is rejected as a configuration error.
    EXPECT_EQ(errorOf(driver_.renameCollection(std::nullopt, QStringLiteral("we\"ird"), QStringLiteral(" "))).code(),
              DatabaseError::Code::configurationError);
    wait(driver_.deleteCollection(QStringLiteral("we\"ird"), std::nullopt));
    // Deleting a table that is already gone is an error, not a silent success.
    EXPECT_EQ(errorOf(driver_.deleteCollection(QStringLiteral("we\"ird"), std::nullopt)).message(),
              u"Failed to delete table: SQLITE_ERROR: no such table: we\"ird");
    const DatabaseError create = errorOf(driver_.createCollection(QStringLiteral("x")));
    EXPECT_EQ(create.code(), DatabaseError::Code::notImplemented);
    EXPECT_EQ(create.message(), u"Support for creating tables not yet implemented");
}

TEST_F(SQLiteDriverSchemaChangesTest, ANameWithBlanksAtItsEndsNamesThatTableOnly)
{
    // The names differ from t only by a leading or trailing space, a no-break space, or a quote
    // and a letter. Trimming any of the first three would lead to the fixture's own table.
    for (const QString &name : {QStringLiteral("t "), QStringLiteral("t\u00A0"), QStringLiteral(" t"), QStringLiteral("t\"q")}) {
        SQLiteTestFiles::cli(file_, QStringLiteral("CREATE TABLE %1(id INTEGER PRIMARY KEY, x); INSERT INTO %1 VALUES (1, 1), (2, 2)")
                                        .arg(SQLiteIdentifier::quote(name)));
        // Two rows tell this table from t, which has one.
        EXPECT_EQ(wait(driver_.findDocuments({.collection = name, .limit = 10})).rows.size(), 2) << name.toStdString();
        // Changes x from 2 to 20 in the second row only, hence "1,20" below.
        wait(driver_.updateDocument(name, std::nullopt, DatabaseRecordID{QStringLiteral("id"), DatabaseValue::ofInt(2)},
                                    {{QStringLiteral("x"), DatabaseValue::ofInt(20)}}));
        EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT group_concat(x) FROM %1").arg(SQLiteIdentifier::quote(name))), u"1,20");
        wait(driver_.renameCollection(std::nullopt, name, QStringLiteral("moved")));
        // Frees the name "moved" for the next round of the loop.
        wait(driver_.deleteCollection(QStringLiteral("moved"), std::nullopt));
    }
    // t itself, with its one row, was never touched.
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'")),
              u"t");
    EXPECT_EQ(SQLiteTestFiles::cli(file_, QStringLiteral("SELECT count(*) FROM t")), u"1");
    // Blanks are kept as part of a name, but a name made of nothing else counts as empty.
    EXPECT_EQ(errorOf(driver_.deleteCollection(QStringLiteral(" \n"), std::nullopt)).message(), u"Identifier cannot be empty");
}

// Schema changes in SQLite take part in transactions, so a ROLLBACK must undo an added column. The
// refused modifyColumn sits in between to show that a failure leaves the open transaction alone;
// its error is not examined here. Had a driver call committed on its own, the column extra would
// still be there at the end.
TEST_F(SQLiteDriverSchemaChangesTest, ARolledBackBatchLeavesTheTableAsItWas)
{
    const QString before = tableInfo();
    wait(driver_.executeRawQuery(QStringLiteral("BEGIN"), std::nullopt));
    wait(driver_.addColumn(t, std::nullopt, column("extra", "TEXT", "YES")));
    errorOf(driver_.modifyColumn(t, std::nullopt, QStringLiteral("a"), column("a", "BLOB", "YES")));
    wait(driver_.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(tableInfo(), before);
}

} // namespace
} // namespace vorn
