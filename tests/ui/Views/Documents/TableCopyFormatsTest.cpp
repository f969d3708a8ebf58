#include "ui/Views/Documents/GridTestSupport.h"

#include <QClipboard>

#include <cmath>

using namespace vorn;
using namespace vorn::test;

namespace {

QueryResult users(const QString &table = QStringLiteral("users"))
{
    Q_UNUSED(table);
    return page({{"id", "integer"}, {"name", "text"}, {"note", "text"}},
                {{DatabaseValue::ofInt(1), DatabaseValue::ofString("Ann"), DatabaseValue::null()},
                 {DatabaseValue::ofInt(2), DatabaseValue::ofString("Bo|b"), DatabaseValue::ofString("x<y")}});
}

class TableCopyFormatsTest : public ::testing::Test {
protected:
    // Selects rows with the mouse (Ctrl adds) in the order given, then runs a copy command.
    QString copy(ShownGrid &grid, QList<int> rows, void (TableCoordinator::*command)())
    {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        bool first = true;
        for (int row : rows) {
            grid.click(row, 0, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
        (grid.coordinator.get()->*command)();
        return QApplication::clipboard()->text();
    }

    IsolatedSettings settings;
};

TEST_F(TableCopyFormatsTest, TheWorkedExampleInAllSevenFormats)
{
    ShownGrid grid({.queryResult = users(), .tableName = QStringLiteral("users"), .showPaddingRows = true});
    struct Case {
        void (TableCoordinator::*command)();
        const char *text;
    };
    const QList<Case> cases{
        {&TableCoordinator::copyRowsAsPlainText, "1\tAnn\tNULL\n2\tBo|b\tx<y"},
        {&TableCoordinator::copyRowsAsCSV, "1,Ann,NULL\n2,Bo|b,x<y"},
        {&TableCoordinator::copyRowsAsCSVWithHeader, "id,name,note\n1,Ann,NULL\n2,Bo|b,x<y"},
        {&TableCoordinator::copyRowsAsMarkdown, "| id | name | note |\n| --- | --- | --- |\n| 1 | Ann | NULL |\n| 2 | Bo\\|b | x<y |\n"},
        {&TableCoordinator::copyRowsAsHTML,
         "<table>\n  <thead>\n    <tr><th>id</th><th>name</th><th>note</th></tr>\n  </thead>\n  <tbody>\n"
         "    <tr><td>1</td><td>Ann</td><td>NULL</td></tr>\n    <tr><td>2</td><td>Bo|b</td><td>x&lt;y</td></tr>\n"
         "  </tbody>\n</table>"},
        {&TableCoordinator::copyRowsAsJSON,
         "[\n  {\n    \"id\" : 1,\n    \"name\" : \"Ann\",\n    \"note\" : null\n  },\n"
         "  {\n    \"id\" : 2,\n    \"name\" : \"Bo|b\",\n    \"note\" : \"x<y\"\n  }\n]"},
        {&TableCoordinator::copyRowsAsInsertStatement,
         "INSERT INTO \"users\" (\"id\", \"name\", \"note\") VALUES (1, 'Ann', NULL);\n"
         "INSERT INTO \"users\" (\"id\", \"name\", \"note\") VALUES (2, 'Bo|b', 'x<y');"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copy(grid, {1, 0}, c.command), QString::fromUtf8(c.text));
    // Only padding rows selected: nothing is copied.
    grid.table()->selectionModel()->clearSelection();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    grid.click(3, 0);
    grid.coordinator->copyRowsAsCSV();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(TableCopyFormatsTest, RowsGoInIndexOrderAndNamesWithQuotesStayIdentifiers)
{
    QList<QList<std::optional<DatabaseValue>>> rows;
    for (int i = 0; i < 6; ++i)
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofInt(i), DatabaseValue::ofString(QStringLiteral("O'Hara"))};
    ShownGrid grid({.queryResult = page({{"id", "integer"}, {"na\"me", "text"}}, rows), .tableName = QStringLiteral("we\"ird")});
    EXPECT_EQ(copy(grid, {5, 1, 3}, &TableCoordinator::copyRowsAsPlainText), "1\tO'Hara\n3\tO'Hara\n5\tO'Hara");
    EXPECT_EQ(copy(grid, {5}, &TableCoordinator::copyRowsAsInsertStatement),
              "INSERT INTO \"we\"\"ird\" (\"id\", \"na\"\"me\") VALUES (5, 'O''Hara');");
    // The user's column order plays no part.
    grid.table()->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(copy(grid, {2}, &TableCoordinator::copyRowsAsCSVWithHeader), "id,\"na\"\"me\"\n2,O'Hara");
}

// A text copied as an INSERT literal stays one literal on its engine: MySQL and MariaDB read a
// backslash as an escape, so there backslashes are doubled too; other engines' output only
// doubles quotes.
TEST_F(TableCopyFormatsTest, InsertLiteralsHoldQuotesAndBackslashesOnEveryEngine)
{
    struct Value {
        const char *text;
        const char *standard;
        const char *mysql;
    };
    const QList<Value> values{
        {"O'Hara", "'O''Hara'", "'O''Hara'"},
        {"C:\\temp\\new", "'C:\\temp\\new'", "'C:\\\\temp\\\\new'"},
        {"ends in \\", "'ends in \\'", "'ends in \\\\'"},
        {"\\'); DROP TABLE victim; -- ", "'\\''); DROP TABLE victim; -- '", "'\\\\''); DROP TABLE victim; -- '"},
    };
    QList<QList<std::optional<DatabaseValue>>> rows;
    for (const Value &value : values)
        rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofString(QString::fromUtf8(value.text))};
    QList<std::optional<DatabaseType>> engines{std::nullopt};
    for (const DatabaseType engine : allDatabaseTypes)
        engines << engine;
    for (const auto &engine : engines) {
        SCOPED_TRACE(engine ? rawValue(*engine).toStdString() : "no engine");
        ShownGrid grid({.queryResult = page({{"v", "text"}}, rows), .tableName = QStringLiteral("t"),
                        .databaseType = [engine] { return engine; }});
        for (int row = 0; row < values.size(); ++row) {
            const Value &value = values.at(row);
            EXPECT_EQ(copy(grid, {row}, &TableCoordinator::copyRowsAsInsertStatement),
                      QStringLiteral("INSERT INTO \"t\" (\"v\") VALUES (%1);")
                          .arg(QString::fromUtf8(engine == DatabaseType::mysql ? value.mysql : value.standard)))
                << value.text;
        }
    }
}

TEST_F(TableCopyFormatsTest, ValuesByKind)
{
    DatabaseValue::Object object{{"b", DatabaseValue::ofString("a/b")}, {"a", DatabaseValue::ofArray({DatabaseValue::null(), DatabaseValue::ofBool(true)})}};
    const QueryResult result = page({{"d", "double"}, {"flag", "boolean"}, {"when", "timestamp"}, {"bytes", "bytea"}, {"doc", "jsonb"}, {"missing", "text"}},
                                    {{DatabaseValue::ofDouble(2.0), DatabaseValue::ofBool(true),
                                      DatabaseValue::ofDate(DatabaseDate::fromDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC))),
                                      DatabaseValue::ofData("hi"), DatabaseValue::ofObject(object), std::nullopt}});
    ShownGrid grid({.queryResult = result, .tableName = QStringLiteral("t")});
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsInsertStatement),
              "INSERT INTO \"t\" (\"d\", \"flag\", \"when\", \"bytes\", \"doc\", \"missing\") VALUES "
              "(2, TRUE, '2024-05-06T07:08:09Z', 'aGk=', '{a: [NULL, true], b: a/b}', NULL);");
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsJSON),
              "[\n  {\n    \"bytes\" : \"aGk=\",\n    \"d\" : 2,\n    \"doc\" : {\n      \"a\" : [\n        null,\n        true\n      ],\n"
              "      \"b\" : \"a\\/b\"\n    },\n    \"flag\" : true,\n    \"missing\" : null,\n    \"when\" : \"2024-05-06T07:08:09Z\"\n  }\n]");
}

TEST_F(TableCopyFormatsTest, ANumberWithoutJSONFormCopiesNothing)
{
    ShownGrid grid({.queryResult = page({{"x", "double"}}, {{DatabaseValue::ofDouble(std::nan(""))}}), .tableName = QStringLiteral("t")});
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsJSON), "before");
    EXPECT_EQ(copy(grid, {0}, &TableCoordinator::copyRowsAsPlainText), "nan");
}

} // namespace
