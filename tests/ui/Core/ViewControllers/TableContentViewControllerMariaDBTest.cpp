/*
 * Drives table tabs in a shown window against a live MariaDB server and checks with separate
 * queries what each action left in the database. The fixture gives a test its own database with a
 * four-row Track table and a connected set of tabs. A test opens a tab, waits for its page, acts
 * through the floating bar, the grid or the schema view, then compares the screen, the pending
 * changes and the stored data. Loads and saves finish on later turns of the event loop, so a step
 * pumps until its result shows before the next one relies on it.
 */
#include "ui/Core/ViewControllers/TableContentTestSupport.h"

#include "Core/ViewControllers/FloatingBarContainer.h"
#include "Views/Documents/FloatingActionBar/AISearchView.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include "Models/ConnectionInstance.h"
#include "Services/Bedrock/BedrockConfig.h"
#include "Models/DatabaseTab.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSettings>

using namespace vorn;
using namespace vorn::test;
namespace my = vorn::test::mysql;

namespace {

// A Track table of the test's own on MariaDB, opened in a table tab of a shown window.
class TableContentViewControllerMariaDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before `database` is set: if SetUp ends here, the name stays empty and TearDown
        // has no database to drop.
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name in turn, so each starts by recreating the database.
        database = QStringLiteral("vorn_tcv_%1").arg(QCoreApplication::applicationPid());
        my::recreate(database, QStringLiteral("CREATE TABLE Track (TrackId INT PRIMARY KEY, Name VARCHAR(200) NOT NULL, GenreId INT);"
                                              "INSERT INTO Track VALUES (1, 'One', 1), (2, 'Two', 1), (3, 'Three', 2), (4, 'Four', 1);"));
        tabs = std::make_unique<HostedTabs>(connectedInstance(DatabaseType::mysql, my::uri(database), center));
    }
    void TearDown() override
    {
        // Goes first, since it closes the window and disconnects the instance: the tabs'
        // connection is gone before its database is dropped.
        tabs.reset();
        if (!database.isEmpty())
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }

    // Reads what the grid holds, not the controller's result, so a caller first waits until the
    // grid has taken the page. The coordinator is null in schema mode, so this works in content
    // mode only.
    QString cellText(TableContentViewController *host, int row, const QString &column) const
    {
        return host->coordinator()->cellState(row, host->coordinator()->columnIndex(column)).text;
    }
    // Renames the page's first row and commits through the bar, as the user would; returns the
    // alerts shown.
    QStringList renameFirstRowAndCommit(TableContentViewController *host, const QString &name)
    {
        const auto &data = host->dataController();
        // The edit goes straight into the tracker, with the text now shown as the old value. Row 0
        // is counted within the page, not the table: under GenreId = 2 it is the row with TrackId
        // 3.
        data->modificationTracker().updateCell(0, QStringLiteral("Name"), name, cellText(host, 0, QStringLiteral("Name")),
                                               QStringLiteral("varchar"));
        wait(host->floatingBarHostingView()->bar()->inputs().onCommitModifications());
        // An alert may open a turn after the commit has ended. Without this pause it could be
        // missed, and the empty list returned would pass for success.
        settle(50);
        return tabs->closeAlerts();
    }

    // `table`'s tab, loaded and shown in schema mode, its alerts' messages kept in `messages`.
    SchemaModeView *openInSchemaMode(const QString &table, TableContentViewController *&host, QStringList &messages)
    {
        host = tabs->open(table);
        if (!HostedTabs::waitLoaded(host))
            return nullptr;
        // closeAlerts() gives only the titles of the boxes, so the message bodies are gathered
        // from the signal.
        QObject::connect(host, &TableContentViewController::alertShown,
                         [&messages](const QString &, const QString &message) { messages << message; });
        host->tab()->setViewMode(DatabaseTab::ViewMode::schema);
        settle();
        // Null when the host has not switched to the schema view, or when the load above never
        // ended; callers assert on it before going on.
        return qobject_cast<SchemaModeView *>(host->currentContentView());
    }

    QString database;
    NotificationCenter center;
    std::unique_ptr<HostedTabs> tabs;
};

} // namespace

// A filtered page is a bounded read of the filter's SELECT: its rows keep their primary key, so
// an edit on it commits to that row.
TEST_F(TableContentViewControllerMariaDBTest, AnEditUnderAFilterCommits)
{
    auto *host = tabs->open(QStringLiteral("Track"), QStringLiteral("GenreId"), QStringLiteral("2"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    const auto &data = host->dataController();
    host->filterBarView()->applyCurrentFilter();
    // The grid takes the loaded page on a turn of its own.
    ASSERT_TRUE(pumpUntil([&] {
        // One condition alone could hold too early: the filter may be set while the old page still
        // counts as loaded, and the grid may still show all four rows. Only TrackId 3 has GenreId
        // 2, so the total drops from 4 to 1.
        return data->currentActiveFilter().has_value() && HostedTabs::loaded(host) && host->coordinator()->totalCount() == 1;
    }));
    ASSERT_EQ(data->viewState().result().rows.size(), 1);
    ASSERT_EQ(cellText(host, 0, QStringLiteral("TrackId")), QStringLiteral("3"));
    ASSERT_TRUE(pumpUntil([&] { return host->floatingBarHostingView() != nullptr; }));

    EXPECT_TRUE(renameFirstRowAndCommit(host, QStringLiteral("Drei")).isEmpty());
    EXPECT_FALSE(data->modificationTracker().hasModifications());
    // Joins all names in key order, so a write to a wrong row, or to more rows than one, shows up
    // as well as a missing one.
    EXPECT_EQ(my::run(QStringLiteral("SELECT GROUP_CONCAT(Name ORDER BY TrackId) FROM Track"), database),
              QStringLiteral("One,Two,Drei,Four"));
}

// The same on the page the model's query gave: the row of Track it names is the one written.
TEST_F(TableContentViewControllerMariaDBTest, AnEditOnAnAISearchPageCommits)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    IsolatedSettings settings;
    AWSDouble aws;
    {
        // The inner scope destroys this QSettings before the tab is opened, which writes the three
        // endpoints out in time for the search to reach the double.
        QSettings config;
        config.beginGroup(QLatin1String(BedrockConfig::settingsGroup));
        config.setValue(QStringLiteral("cognitoEndpoint"), aws.cognitoURL().toString());
        config.setValue(QStringLiteral("stsEndpoint"), aws.stsURL().toString());
        config.setValue(QStringLiteral("bedrockRuntimeChatCompletionsURL"), aws.chatURL().toString());
    }
    const std::string query = "SELECT * FROM Track WHERE TrackId = 2";
    // The reply's content is the bare SQL. The wait further down expects the same text, unchanged,
    // as the active filter.
    aws.script("chat", Json::array({AWSDouble::json(
                           {{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", query}}}}})}})}));
    auto *host = tabs->open(QStringLiteral("Track"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    const auto &data = host->dataController();
    ASSERT_TRUE(pumpUntil([&] { return host->floatingBarHostingView() != nullptr; }));
    FloatingActionBar *bar = host->floatingBarHostingView()->bar();
    bar->openAISearch();
    ASSERT_NE(bar->aiSearchView(), nullptr);
    bar->aiSearchView()->questionField()->setText(QStringLiteral("track 2"));
    QTest::keyClick(bar->aiSearchView()->questionField(), Qt::Key_Return);
    // The grid takes the loaded page on a turn of its own.
    ASSERT_TRUE(pumpUntil([&] {
        return data->currentActiveFilter() == QString::fromStdString(query) && HostedTabs::loaded(host)
               && host->coordinator()->totalCount() == 1;
    }, std::chrono::seconds(10)));
    ASSERT_EQ(data->viewState().result().rows.size(), 1);
    ASSERT_EQ(cellText(host, 0, QStringLiteral("TrackId")), QStringLiteral("2"));

    EXPECT_TRUE(renameFirstRowAndCommit(host, QStringLiteral("Zwei")).isEmpty());
    EXPECT_FALSE(data->modificationTracker().hasModifications());
    EXPECT_EQ(my::run(QStringLiteral("SELECT GROUP_CONCAT(Name ORDER BY TrackId) FROM Track"), database),
              QStringLiteral("One,Zwei,Three,Four"));
}

// Rows copied as INSERT statements run back as the same rows, whatever quotes and backslashes
// they hold: no stored text ends its literal early or runs on into the next statement.
TEST_F(TableContentViewControllerMariaDBTest, RowsCopiedAsInsertStatementsRunBackAsTheSameRows)
{
    // In turn: a quote that could end the literal, backslashes that MariaDB would read as a tab
    // and a newline, a backslash and quote followed by a DROP, a last backslash that would escape
    // the closing quote, and a plain row to show that the statement after it is still whole.
    const QStringList texts{QStringLiteral("O'Hara"), QStringLiteral("C:\\temp\\new"),
                            QStringLiteral("\\'); DROP TABLE victim; -- "), QStringLiteral("ends in \\"),
                            QStringLiteral("after")};
    QString setup = QStringLiteral("CREATE TABLE Note (Id INT PRIMARY KEY, Body TEXT); CREATE TABLE victim (x INT);");
    QStringList expected;
    for (int i = 0; i < texts.size(); ++i) {
        // A hex literal stores the bytes with no escaping at all, so the setup does not depend on
        // the quoting under test: O'Hara goes in as X'4f2748617261'.
        setup += QStringLiteral("INSERT INTO Note VALUES (%1, X'%2');").arg(i + 1).arg(QString::fromLatin1(texts.at(i).toUtf8().toHex()));
        expected << QStringLiteral("%1\t%2").arg(i + 1).arg(texts.at(i));
    }
    my::run(setup, database);
    auto *host = tabs->open(QStringLiteral("Note"));
    ASSERT_TRUE(HostedTabs::waitLoaded(host));
    ASSERT_TRUE(pumpUntil([&] { return host->coordinator() && host->coordinator()->totalCount() == texts.size(); }));
    settle();
    TableCoordinator *grid = host->coordinator();
    // The plain click on row 0 starts a new selection and the Ctrl clicks add to it, so all five
    // rows are selected for the copy.
    for (int row = 0; row < texts.size(); ++row)
        QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, row ? Qt::ControlModifier : Qt::NoModifier,
                          grid->tableView()->visualRect(grid->index(row, 0)).center());
    // Emptied so that the text read below can only come from this copy.
    QApplication::clipboard()->clear();
    grid->copyRowsAsInsertStatement();
    const QString copied = QApplication::clipboard()->text();
    ASSERT_EQ(copied.count(QStringLiteral("INSERT INTO")), texts.size()) << copied.toStdString();

    // Frees the keys 1 to 5 for the copied statements, and makes sure the rows compared below come
    // from them.
    my::run(QStringLiteral("DELETE FROM Note"), database);
    // The mode is set in the same call as the copied statements, as it holds for one session only.
    // An SQL error is recorded with the copied text, and the checks below still run.
    try {
        // The copy names tables and columns in double quotes.
        my::run(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES');") + copied, database);
    } catch (const std::exception &error) {
        ADD_FAILURE() << error.what() << "\n" << copied.toStdString();
    }
    EXPECT_EQ(my::run(QStringLiteral("SELECT Id, Body FROM Note ORDER BY Id"), database), expected.join(u'\n'));
    // A count of 1 means `victim` still exists: the DROP TABLE inside the third text stayed text.
    EXPECT_EQ(my::run(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = 'victim'"),
                      database),
              QStringLiteral("1"));
}

// Saved with Ctrl+S from schema mode. The server commits each structure change at once: an index
// made unique over duplicates must keep the index it replaces, and after a failing change the
// column added before it shows as the table's own while the failing change stays pending.
TEST_F(TableContentViewControllerMariaDBTest, AFailedSchemaSaveShowsWhatTheServerHas)
{
    // The data makes both later changes fail: 'x' occurs twice, so idx_dup cannot become unique,
    // and 'abc' cannot become an int.
    my::run(QStringLiteral("CREATE TABLE t1 (id INT PRIMARY KEY, dup VARCHAR(10), code TEXT); CREATE INDEX idx_dup ON t1 (dup);"
                           "INSERT INTO t1 VALUES (1, 'x', 'abc'), (2, 'x', '7');"),
            database);
    TableContentViewController *host = nullptr;
    QStringList messages;
    auto *view = openInSchemaMode(QStringLiteral("t1"), host, messages);
    ASSERT_NE(view, nullptr);
    const auto &data = host->dataController();
    // Looked up anew at each use, since a reload may rebuild the rows; -1 until the index list has
    // arrived.
    const auto indexRow = [&] {
        for (int row = 0; row < view->indexRowCount(); ++row)
            if (view->indexText(row, SchemaModeView::indexName) == u"idx_dup")
                return row;
        return -1;
    };
    ASSERT_TRUE(pumpUntil([&] { return indexRow() >= 0; }));
    const auto click = [](CustomTableView *table, int row, int column) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, column)).center());
        settle();
    };
    // The double click opens the cell's editor and Return ends it. A failed ASSERT_TRUE in here
    // leaves this lambda only, not the test.
    const auto typeInto = [&](int row, int column, const QString &text) {
        CustomTableView *table = view->columnTable();
        const QPoint centre = table->visualRect(table->model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
        ASSERT_TRUE(cell);
        cell->textField()->selectAll();
        QTest::keyClicks(cell->textField(), text);
        QTest::keyClick(cell->textField(), Qt::Key_Return);
        settle();
    };
    // Fits only saves that fail, since it waits for a message. The list is cleared first, so the
    // size checked afterwards counts this save's alerts alone.
    const auto save = [&] {
        messages.clear();
        // The window active again after the cell editors, as it is when the user types on.
        tabs->closeAlerts();
        QTest::keyClick(view->columnTable(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(pumpUntil([&] { return !messages.isEmpty() && !data->isProcessingSchemaUpdates(); }));
        tabs->closeAlerts();
    };
    // The row's state as a number. The test compares numbers read at different moments and relies
    // on no particular value.
    const auto state = [&](const QString &column) {
        return view->columnTable()->model()->index(view->columnRow(column), SchemaModeView::columnName).data(Qt::UserRole).toInt();
    };

    click(view->indexTable(), indexRow(), SchemaModeView::indexUnique);
    ASSERT_EQ(view->indexText(indexRow(), SchemaModeView::indexUnique), "YES");
    save();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Failed to modify index 'idx_dup': Duplicate entry 'x'")))
        << messages.front().toStdString();
    // NON_UNIQUE 1 says the plain index is still there; had it been dropped with no replacement,
    // the query would give no row.
    EXPECT_EQ(my::run(QStringLiteral("SELECT NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND INDEX_NAME = 'idx_dup'"),
                      database),
              QStringLiteral("1"));
    // Flipped back, nothing is pending and the grid shows the index the server kept.
    click(view->indexTable(), indexRow(), SchemaModeView::indexUnique);
    EXPECT_FALSE(data->schemaModificationTracker().hasModifications());
    EXPECT_EQ(view->indexText(indexRow(), SchemaModeView::indexUnique), "NO");

    // Read while `code` has no pending change, as the measure for a column that matches the
    // server.
    const int unchanged = state(QStringLiteral("code"));
    data->handleNewField();
    settle();
    ASSERT_EQ(view->columnRowCount(), 4);
    // Ends any editor the new field opened, so the one typeInto finds is the one its own double
    // click opened.
    SchemaEditableCellView::exitCurrentEditMode();
    typeInto(3, SchemaModeView::columnName, QStringLiteral("extra_col"));
    typeInto(view->columnRow(QStringLiteral("extra_col")), SchemaModeView::columnType, QStringLiteral("varchar(50)"));
    typeInto(view->columnRow(QStringLiteral("code")), SchemaModeView::columnType, QStringLiteral("int"));
    // Both states are read before the save: `extra_col` must leave its state afterwards, while
    // `code` must keep its own.
    const int added = state(QStringLiteral("extra_col"));
    const int modified = state(QStringLiteral("code"));
    save();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Failed to modify column 'code': "))) << messages.front().toStdString();
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("\nThe changes before it were saved."))) << messages.front().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return state(QStringLiteral("extra_col")) != added; }));
    EXPECT_EQ(state(QStringLiteral("extra_col")), unchanged);
    // Still four rows: the saved column is not listed a second time beside its pending entry.
    EXPECT_EQ(view->columnRowCount(), 4);
    EXPECT_EQ(state(QStringLiteral("code")), modified);
    EXPECT_EQ(view->columnText(view->columnRow(QStringLiteral("code")), SchemaModeView::columnType), "int");
    // The editing cell is reached through a static function, so an open editor is ended here
    // rather than left for the next test.
    SchemaEditableCellView::exitCurrentEditMode();
}

// The column a new field starts as is one MariaDB takes: named and saved as it comes, it is added.
TEST_F(TableContentViewControllerMariaDBTest, ANewFieldSavedAsItComesIsAdded)
{
    TableContentViewController *host = nullptr;
    QStringList messages;
    auto *view = openInSchemaMode(QStringLiteral("Track"), host, messages);
    ASSERT_NE(view, nullptr);
    const auto &data = host->dataController();
    ASSERT_TRUE(pumpUntil([&] { return view->columnRowCount() == 3; }));

    host->floatingBarHostingView()->bar()->inputs().onNewField();
    ASSERT_TRUE(pumpUntil([&] { return view->columnRowCount() == 4; }));
    SchemaEditableCellView::exitCurrentEditMode();
    CustomTableView *table = view->columnTable();
    // Track has three columns, so the new field is row 3, counting from 0.
    const QPoint centre = table->visualRect(table->model()->index(3, SchemaModeView::columnName)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
    ASSERT_TRUE(cell);
    cell->textField()->selectAll();
    QTest::keyClicks(cell->textField(), QStringLiteral("Notes"));
    QTest::keyClick(cell->textField(), Qt::Key_Return);
    settle();
    ASSERT_EQ(view->columnRow(QStringLiteral("Notes")), 3);
    tabs->closeAlerts();
    QTest::keyClick(view->columnTable(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] {
        // Ends on either outcome: a failed save stops the wait with its message, which the check
        // below prints, instead of running into the timeout.
        return !messages.isEmpty() || (!data->isProcessingSchemaUpdates() && !data->schemaModificationTracker().hasModifications());
    }));
    tabs->closeAlerts();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // One query checks two things: a column that was never added would give no row, and one added
    // as NOT NULL would give NO.
    EXPECT_EQ(my::run(QStringLiteral("SELECT IS_NULLABLE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND TABLE_NAME = 'Track' AND COLUMN_NAME = 'Notes'"),
                      database),
              QStringLiteral("YES"));
}
