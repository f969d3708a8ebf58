/*
 * Checks what the SQLite driver reports about a database's structure: its tables and views,
 * columns, keys, indexes, and the prompt text built from them. The tests share one SQL script,
 * which is loaded into a new file and connected before each test. Expected results are spelled out
 * in full, so a change to the script usually means changing several lists and prompt texts below.
 */
#include "Drivers/SQLite/SQLiteDriver.h"
#include "SQLiteTestFiles.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

// The names are chosen for their edge cases. AUTOINCREMENT makes SQLite add its own
// sqlite_sequence table. In a LIKE pattern the underscore of sqlite_ matches any character and
// case is ignored, so a careless filter would also hide sqlitedata and "SQLite view".
const char *fixture =
    "CREATE TABLE parent(x, y, PRIMARY KEY (x, y));"
    "CREATE TABLE child(id INTEGER PRIMARY KEY, a, b, code TEXT UNIQUE, label TEXT NOT NULL DEFAULT 'n/a', plain,"
    "  FOREIGN KEY (a, b) REFERENCES parent(x, y));"
    "CREATE INDEX child_expr ON child(lower(label), a);"
    "CREATE TABLE kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
    "CREATE VIEW child_view AS SELECT id FROM child;"
    "CREATE TABLE seq(id INTEGER PRIMARY KEY AUTOINCREMENT);"
    "CREATE TABLE sqlitedata(x);"
    "CREATE VIEW \"SQLite view\" AS SELECT 1;"
    "INSERT INTO seq DEFAULT VALUES;";

class SQLiteDriverCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wait(driver_.connect(SQLiteTestFiles::bookmark(files_.makeDatabase(QStringLiteral("catalog.db"), fixture))));
    }
    SQLiteTestFiles files_;
    // Declared after files_, so the driver is destroyed first, while the object that made its file
    // still exists.
    SQLiteDriver driver_;
};

TEST_F(SQLiteDriverCatalogTest, ListsTablesAndViewsWithoutSQLitesOwn)
{
    QStringList listed;
    for (const CollectionHandle &c : wait(driver_.listCollections(std::nullopt))) {
        listed.append(c->name() + u':' + c->type());
        // SQLite collections carry no schema here, although getSchema reports main.
        EXPECT_FALSE(c->schema().has_value());
    }
    // sqlite_sequence is SQLite's own; sqlitedata and "SQLite view" are the user's.
    EXPECT_EQ(listed, (QStringList{"SQLite view:view", "child:table", "child_view:view", "kv:table", "parent:table",
                                   "seq:table", "sqlitedata:table"}));
}

TEST_F(SQLiteDriverCatalogTest, DescribesCompositeKeysAndDefaults)
{
    const auto child = wait(driver_.getSchema(QStringLiteral("child"), std::nullopt));
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->tableName, u"child");
    EXPECT_EQ(child->schemaName, u"main");
    ASSERT_EQ(child->totalCount, 6);
    const DatabaseSchemaInfo *a = child->column(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    // Positions count from 0: id is 0 and a is 1.
    EXPECT_EQ(a->ordinalPosition, 1);
    // The composite foreign key is split by column: a points to parent(x) and b to parent(y), each
    // with its own constraint named from the column, the table and the referenced column.
    EXPECT_EQ(a->foreignKey, u"parent(x)");
    ASSERT_EQ(a->constraints.size(), 1);
    EXPECT_EQ(a->constraints[0].name, u"FK_a_parent_x");
    EXPECT_EQ(a->constraints[0].type, ConstraintType::foreignKey);
    EXPECT_EQ(a->constraints[0].referencedColumns, QStringList{"x"});
    EXPECT_EQ(child->column(QStringLiteral("b"))->constraints[0].name, u"FK_b_parent_y");
    const DatabaseSchemaInfo *label = child->column(QStringLiteral("label"));
    EXPECT_EQ(label->isNullable, u"NO");
    // The default stays an SQL expression, so a text default keeps its quotes.
    EXPECT_EQ(label->columnDefault, QStringLiteral("'n/a'"));
    EXPECT_EQ(label->dataType, u"TEXT");
    const DatabaseSchemaInfo *plain = child->column(QStringLiteral("plain"));
    // A column declared without a type gives an empty string, not a guessed type.
    EXPECT_EQ(plain->dataType, u"");
    EXPECT_EQ(plain->isNullable, u"YES");
    EXPECT_TRUE(child->column(QStringLiteral("id"))->isPrimaryKey());

    const auto parent = wait(driver_.getSchema(QStringLiteral("parent"), std::nullopt));
    EXPECT_TRUE(parent->column(QStringLiteral("x"))->isPrimaryKey());
    EXPECT_TRUE(parent->column(QStringLiteral("y"))->isPrimaryKey());

    // Only the key's own columns are marked, wherever they stand among the others.
    wait(driver_.executeRawQuery(QStringLiteral("CREATE TABLE order_items(note TEXT, order_id INTEGER NOT NULL, line_no INTEGER, "
                                                "item_id INTEGER, PRIMARY KEY (order_id, item_id))"),
                                 std::nullopt));
    const auto items = wait(driver_.getSchema(QStringLiteral("order_items"), std::nullopt));
    ASSERT_EQ(items->columns.size(), 4);
    QStringList keyed;
    for (const DatabaseSchemaInfo &column : items->columns)
        if (column.isPrimaryKey())
            keyed.append(column.columnName);
    // Listed in table column order, with line_no left out although it stands between the two key
    // columns.
    EXPECT_EQ(keyed, (QStringList{"order_id", "item_id"}));
    EXPECT_TRUE(items->column(QStringLiteral("line_no"))->constraints.isEmpty());

    // An unknown table is not an error: the result is present but has no columns. Only a blank
    // name fails.
    const auto missing = wait(driver_.getSchema(QStringLiteral("nothing"), std::nullopt));
    EXPECT_EQ(missing->totalCount, 0);
    EXPECT_EQ(errorOf(driver_.getSchema(QStringLiteral("  "), std::nullopt)).message(), u"Identifier cannot be empty");
}

TEST_F(SQLiteDriverCatalogTest, ListsAutomaticAndExplicitIndexes)
{
    // Renders each index as one line, such as "kv_index[a,b] unique pk", and sorts the lines so
    // that the order in which the driver returns indexes does not matter.
    const auto describe = [&](const char *table) {
        QStringList out;
        for (const DatabaseIndexInfo &index : wait(driver_.getIndexes(QString::fromLatin1(table), std::nullopt)))
            out.append(QStringLiteral("%1[%2]%3%4")
                           .arg(index.name, index.columns.join(u','), index.isUnique ? QStringLiteral(" unique") : QString(),
                                index.isPrimaryKey ? QStringLiteral(" pk") : QString()));
        out.sort();
        return out;
    };
    // The INTEGER PRIMARY KEY is the rowid itself and so has no index. In child_expr only the
    // plain column a is listed, because lower(label) is an expression without a column name.
    EXPECT_EQ(describe("child"),
              (QStringList{"child_expr[a]", "sqlite_autoindex_child_1[code] unique"}));
    EXPECT_EQ(describe("parent"), QStringList{"sqlite_autoindex_parent_1[x,y] unique pk"});
    EXPECT_EQ(describe("kv"), QStringList{"sqlite_autoindex_kv_1[k] unique pk"});
    // AUTOINCREMENT does not change this: the key is still the rowid, so there is no index to
    // list.
    EXPECT_TRUE(describe("seq").isEmpty());
}

TEST_F(SQLiteDriverCatalogTest, PromptsDescribeTheFile)
{
    const QString prompt = wait(driver_.buildSystemPrompt(QStringLiteral("child"), std::nullopt));
    EXPECT_TRUE(prompt.startsWith(u"You are a SQLite query assistant. Your primary task"));
    // Two spaces follow the colon where the declared type is empty, as in "a:  NULL". The id is
    // shown as NULL because the script does not declare it NOT NULL.
    EXPECT_TRUE(prompt.contains(u"The current table schema is:\nTable: child\nSchema: main\nColumns:\nid: INTEGER NULL\n"
                                u"a:  NULL\nb:  NULL\ncode: TEXT NULL\nlabel: TEXT NOT NULL DEFAULT 'n/a'\nplain:  NULL\n\n"
                                u"# Output Format\n"));
    // The clock changes between runs, so only the UTC format and its place at the end are checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nCurrent Date: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(prompt)
                    .hasMatch());

    const QString command = wait(driver_.buildAICommandPromptSystemPrompt(QStringLiteral("ignored")));
    EXPECT_TRUE(command.contains(u"<available_tables>\n- SQLite view (view)\n- child (table)\n- child_view (view)\n"
                                 u"- kv (table)\n- parent (table)\n- seq (table)\n- sqlitedata (table)\n</available_tables>\n"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\nCurrent date: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(command)
                    .hasMatch());

    const QString missing = wait(driver_.buildSystemPrompt(QStringLiteral("nothing"), std::nullopt));
    // For an unknown table the prompt is still built, with its name and an empty column list.
    EXPECT_TRUE(missing.contains(u"The current table schema is:\nTable: nothing\nSchema: main\nColumns:\n\n\n# Output"));

    // Without a connection both prompts still succeed and carry a notice where the tables or
    // columns would be, so a caller gets usable text instead of an error.
    SQLiteDriver unconnected;
    EXPECT_TRUE(wait(unconnected.buildAICommandPromptSystemPrompt(QString()))
                    .contains(u"<available_tables>\nNo tables available (connection error)\n</available_tables>"));
    EXPECT_TRUE(wait(unconnected.buildSystemPrompt(QStringLiteral("t"), std::nullopt))
                    .contains(u"The current table schema is:\nNo schema found for t\n\n\n# Output"));
}

} // namespace
} // namespace vorn
