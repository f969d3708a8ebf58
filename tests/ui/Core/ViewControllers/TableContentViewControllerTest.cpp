#include "ui/Core/ViewControllers/TableContentTestSupport.h"

#include "ui/Views/Documents/GridTestSupport.h"

#include "Core/ViewControllers/FloatingBarContainer.h"
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/FloatingActionBar/Pagination.h"
#include "Views/Documents/FloatingActionBar/SchemaModeActionBar.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderRowView.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderView.h"
#include "Views/Documents/TabContent/SchemaMode/DefinitionModeView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Shared/Palette.h"

#include "Models/ConnectionInstance.h"
#include "Utilities/NotificationNames.h"

#include "core/DeployLink/ConvexDouble.h"

#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QGuiApplication>

using namespace vorn;
using namespace vorn::test;

namespace {

using Mode = DatabaseTab::ViewMode;

// Two table tabs of a chinook SQLite copy, each in its own host in one window; Artist shown.
class TableContentViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tabs = std::make_unique<HostedTabs>(chinook.instance, false);
        // Hiding a tab cancels its load: each loads while shown.
        genres = tabs->open(QStringLiteral("Genre"));
        ASSERT_TRUE(HostedTabs::waitLoaded(genres));
        artists = tabs->open(QStringLiteral("Artist"));
        ASSERT_TRUE(HostedTabs::waitLoaded(artists));
        ASSERT_TRUE(pumpUntil([&] { return artists->floatingBarHostingView() && genres->floatingBarHostingView(); }));
        // The grid takes the loaded page a turn after the data controller.
        ASSERT_TRUE(pumpUntil([&] {
            TableCoordinator *grid = artists->coordinator();
            return grid && !grid->cellState(0, grid->columnIndex(QStringLiteral("Name"))).text.isEmpty();
        }));
    }
    void TearDown() override { tabs.reset(); }

    static qsizetype rows(TableContentViewController *host) { return host->dataController()->currentQueryResult()->rows.size(); }

    IsolatedSettings settings;
    ChinookTab chinook;
    std::unique_ptr<HostedTabs> tabs;
    TableContentViewController *genres = nullptr;
    TableContentViewController *artists = nullptr;
};

} // namespace

// Command-V in one tab's grid adds the pasted rows to that tab only; a paste request that
// names another grid is ignored.
TEST_F(TableContentViewControllerTest, APasteReachesOnlyTheTabOfItsGrid)
{
    const qsizetype artistRows = rows(artists);
    const qsizetype genreRows = rows(genres);
    QGuiApplication::clipboard()->setText(QStringLiteral(R"([{"Name": "Pasted One"}, {"Name": "Pasted Two"}])"));
    CustomTableView *grid = artists->coordinator()->tableView();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return rows(artists) == artistRows + 2; }));
    EXPECT_EQ(rows(genres), genreRows);

    // The hidden tab's grid asks: only that tab takes the rows.
    auto *hiddenGrid = genres->coordinator()->tableView();
    NotificationCenter::shared().post(NotificationNames::didRequestPaste, hiddenGrid,
                                      {{QStringLiteral("tableView"), QVariant::fromValue(static_cast<QObject *>(hiddenGrid))}});
    ASSERT_TRUE(pumpUntil([&] { return rows(genres) == genreRows + 2; }));
    EXPECT_EQ(rows(artists), artistRows + 2);
    // Without the grid named, nobody acts.
    NotificationCenter::shared().post(NotificationNames::didRequestPaste, grid);
    settle(50);
    EXPECT_EQ(rows(artists), artistRows + 2);
}

// Ctrl+E flips content and schema in the shown tab only; pending cell edits survive the trip,
// and a fresh grid shows them. Definition mode is left with Ctrl+E, never entered.
TEST_F(TableContentViewControllerTest, ModeSwitchesKeepPendingEditsAndActOnlyInTheShownTab)
{
    auto &tracker = artists->dataController()->modificationTracker();
    const int name = artists->coordinator()->columnIndex(QStringLiteral("Name"));
    const QString original = artists->coordinator()->cellState(0, name).text;
    tracker.updateCell(0, QStringLiteral("Name"), QStringLiteral("Edited"), original, QStringLiteral("NVARCHAR(120)"));

    struct Press {
        Qt::KeyboardModifiers modifiers;
        bool consumed;
    };
    for (const Press press : {Press{Qt::ControlModifier | Qt::ShiftModifier, false}, Press{Qt::ControlModifier | Qt::AltModifier, false},
                              Press{Qt::NoModifier, false}}) {
        EXPECT_EQ(tabs->window->consumes(Qt::Key_E, press.modifiers), press.consumed);
        EXPECT_EQ(artists->tab()->viewMode(), Mode::content);
    }

    EXPECT_TRUE(tabs->window->consumes(Qt::Key_E, Qt::ControlModifier));
    settle();
    EXPECT_EQ(artists->tab()->viewMode(), Mode::schema);
    EXPECT_EQ(genres->tab()->viewMode(), Mode::content) << "the hidden tab has no live shortcut";
    EXPECT_EQ(artists->coordinator(), nullptr);
    EXPECT_NE(qobject_cast<SchemaModeView *>(artists->currentContentView()), nullptr);

    EXPECT_TRUE(tabs->window->consumes(Qt::Key_E, Qt::ControlModifier));
    settle();
    ASSERT_NE(artists->coordinator(), nullptr);
    // The fresh grid shows its page once it has taken it, which a loaded machine can hold past the settle.
    EXPECT_TRUE(pumpUntil([&] { return artists->coordinator()->cellState(0, name).text == QStringLiteral("Edited"); }));
    EXPECT_TRUE(artists->coordinator()->cellState(0, name).isModified);
    EXPECT_TRUE(tracker.hasModifications());

    // The action bar's mode switch and Ctrl+E drive the same mode.
    artists->floatingBarHostingView()->bar()->inputs().setTabViewMode(Mode::definition);
    settle();
    EXPECT_NE(qobject_cast<DefinitionModeView *>(artists->currentContentView()), nullptr);
    EXPECT_EQ(artists->floatingBarHostingView()->bar()->tabViewMode(), Mode::definition);
    EXPECT_TRUE(tabs->window->consumes(Qt::Key_E, Qt::ControlModifier));
    settle();
    EXPECT_EQ(artists->tab()->viewMode(), Mode::schema);
}

// Command-F makes the filter bar in the shown tab only; the grid moves below it.
TEST_F(TableContentViewControllerTest, CommandFMakesTheFilterBarInItsOwnTabOnly)
{
    EXPECT_EQ(artists->filterBarView(), nullptr);
    EXPECT_EQ(artists->contentArea()->y(), 0) << "no empty strip above the grid";
    EXPECT_TRUE(tabs->window->consumes(Qt::Key_F, Qt::ControlModifier));
    settle();
    ASSERT_NE(artists->filterBarView(), nullptr);
    EXPECT_TRUE(artists->filterBarView()->isShowingFilterBuilder());
    EXPECT_EQ(genres->filterBarView(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return artists->contentArea()->y() > 0; }));
    EXPECT_EQ(artists->contentArea()->y(), artists->filterBarView()->height());
    EXPECT_EQ(artists->floatingBarHostingView()->geometry(), artists->contentArea()->geometry());
    // The grid was made before its first page: its column headers came later and show all the same.
    ASSERT_NE(artists->coordinator()->headerView(), nullptr);
    EXPECT_TRUE(artists->coordinator()->headerView()->isVisible());
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        screenshot(tabs->window.get(), QStringLiteral("table-tab"));
    }
    Palette::shared().setApplicationAppearance(false);

    // A toggle for another tab, or without a tab, makes nothing.
    NotificationCenter::shared().post(NotificationNames::toggleFilterBuilder, nullptr, {{QStringLiteral("tabID"), QVariant::fromValue(QUuid::createUuid())}});
    NotificationCenter::shared().post(NotificationNames::toggleFilterBuilder, nullptr);
    settle();
    EXPECT_EQ(genres->filterBarView(), nullptr);

    // The bar toggles itself from now on; closed, it gives the grid its room back.
    EXPECT_TRUE(tabs->window->consumes(Qt::Key_F, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return artists->contentArea()->y() == 0; }));
    EXPECT_FALSE(artists->measuredFilterBarHeight().has_value());
    EXPECT_FALSE(artists->filterBarView()->isShowingFilterBuilder());

    // The action bar's filter button is the same toggle.
    auto *content = qobject_cast<ContentModeActionBar *>(artists->floatingBarHostingView()->bar()->modeBar());
    ASSERT_NE(content, nullptr);
    for (const bool open : {true, false}) {
        QTest::mouseClick(content->filterButton(), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return (artists->contentArea()->y() > 0) == open; })) << open;
        EXPECT_EQ(artists->filterBarView()->isShowingFilterBuilder(), open);
    }
}

// Applying a filter reads page 1 filtered; applying an empty one clears it and reads page 1 whole.
TEST_F(TableContentViewControllerTest, ApplyingAndClearingTheFilterReturnsToPageOne)
{
    const auto &data = artists->dataController();
    data->setFilterConditions({FilterCondition(FilterConjunction::whereClause, QStringLiteral("Name"), FilterOperator::equals,
                                               QStringLiteral("AC/DC"))});
    settle();
    ASSERT_NE(artists->filterBarView(), nullptr) << "an active condition brings the bar";
    artists->filterBarView()->applyCurrentFilter();
    ASSERT_TRUE(pumpUntil([&] { return data->currentActiveFilter() && HostedTabs::loaded(artists) && rows(artists) == 1; }));
    artists->filterBarView()->clearFilters();
    ASSERT_TRUE(pumpUntil([&] { return !data->currentActiveFilter() && HostedTabs::loaded(artists) && rows(artists) == 275; }));
}

// The bar's page is the page on screen: a load of page 1 it did not ask for (a new filter)
// takes its arrows back to page 1, instead of leaving them a page further on.
TEST_F(TableContentViewControllerTest, TheBarsPageFollowsThePageOnScreen)
{
    const auto &data = artists->dataController();
    FloatingActionBar *bar = artists->floatingBarHostingView()->bar();
    bar->setCurrentPage(2);
    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 2, .limit = 100}, true);
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(artists) && data->loadedPage() == 2; }));
    EXPECT_EQ(bar->currentPage(), 2);
    data->setFilterConditions({FilterCondition(FilterConjunction::whereClause, QStringLiteral("Name"), FilterOperator::equals,
                                               QStringLiteral("AC/DC"))});
    settle();
    ASSERT_NE(artists->filterBarView(), nullptr);
    artists->filterBarView()->applyCurrentFilter();
    ASSERT_TRUE(pumpUntil([&] { return data->currentActiveFilter() && HostedTabs::loaded(artists) && rows(artists) == 1; }));
    EXPECT_EQ(data->loadedPage(), 1);
    EXPECT_EQ(bar->currentPage(), 1);
}

// A new page or a new order is shown from its first row; reading the same page again keeps the
// place the user scrolled to.
TEST_F(TableContentViewControllerTest, ANewPageOrSortIsShownFromItsFirstRow)
{
    const auto &data = artists->dataController();
    TableCoordinator *grid = artists->coordinator();
    QScrollBar *bar = grid->tableView()->verticalScrollBar();
    const auto scrollDown = [&] {
        bar->setValue(bar->maximum());
        return bar->value() > 0;
    };
    const auto firstName = [&] { return grid->cellState(0, grid->columnIndex(QStringLiteral("Name"))).text; };
    ASSERT_TRUE(pumpUntil(scrollDown)) << "the grid lays its rows out a turn after it takes them";
    const int scrolled = bar->value();
    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1}, true);
    ASSERT_TRUE(HostedTabs::waitLoaded(artists));
    settle();
    EXPECT_EQ(bar->value(), scrolled);

    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 2, .limit = 100}, true);
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(artists) && data->loadedPage() == 2; }));
    settle();
    EXPECT_EQ(bar->value(), 0);

    ASSERT_TRUE(pumpUntil(scrollDown)) << "the grid lays its rows out a turn after it takes them";
    QHeaderView *header = grid->tableView()->horizontalHeader();
    const int name = grid->columnIndex(QStringLiteral("Name"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2, header->height() / 2));
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(artists) && firstName() == QStringLiteral("A Cor Do Som"); }));
    settle();
    EXPECT_EQ(bar->value(), 0);
}

// Past the last column the header shows the same backdrop as behind its titles, in both appearances.
TEST_F(TableContentViewControllerTest, TheHeaderPastTheLastColumnFollowsTheAppearance)
{
    TableCoordinator *grid = artists->coordinator();
    // The grid makes its header once it has the loaded page, a turn after the data controller.
    ASSERT_TRUE(pumpUntil([&] { return grid->headerView() && grid->headerView()->length() > 0; }));
    CustomTableHeaderView *header = grid->headerView();
    const int end = header->length() - header->offset();
    ASSERT_LT(end + 40, header->width()) << "the window leaves room past the last column";
    for (const bool dark : {false, true}) {
        // As the application does on every change of appearance.
        Palette::shared().setApplicationAppearance(dark);
        QApplication::setPalette(Palette::widgetPalette(dark));
        settle();
        const QImage image = header->grab().toImage();
        // Near the top, where no title, icon or divider is drawn.
        const QColor behindTitles = image.pixelColor(header->sectionViewportPosition(0) + 3, 2);
        const QColor pastTheEnd = image.pixelColor(end + 30, 2);
        EXPECT_EQ(pastTheEnd.name().toStdString(), behindTitles.name().toStdString()) << (dark ? "dark" : "light");
        EXPECT_EQ(behindTitles.lightness() < 128, dark);
        screenshot(tabs->window.get(), QStringLiteral("table-header"));
    }
    Palette::shared().setApplicationAppearance(false);
    QApplication::setPalette(Palette::widgetPalette(false));
}

// Schema mode shows what is read after it opened: the indexes fetched on the way in, and the
// table's columns and indexes read again once a structure change is saved.
TEST_F(TableContentViewControllerTest, SchemaModeShowsTheColumnsAndIndexesReadAfterItOpened)
{
    TableContentViewController *albums = tabs->open(QStringLiteral("Album"));
    ASSERT_TRUE(HostedTabs::waitLoaded(albums));
    const auto &data = albums->dataController();
    ASSERT_FALSE(data->cachedIndexes()) << "no index is read before schema mode";
    albums->tab()->setViewMode(Mode::schema);
    settle();
    auto *view = qobject_cast<SchemaModeView *>(albums->currentContentView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return data->cachedIndexes().has_value(); }));
    ASSERT_TRUE(pumpUntil([&] { return view->indexRowCount() == 1; })) << "the indexes arrive after the view was made";
    EXPECT_EQ(view->indexText(0, SchemaModeView::indexName), "IFK_AlbumArtistId");

    // A new column and a new index, saved: shown as the table's own, no longer pending.
    data->handleNewField();
    settle();
    auto &tracker = data->schemaModificationTracker();
    tracker.trackIndexAddition({.name = QStringLiteral("IX_AlbumTitle"), .tableName = QStringLiteral("Album"),
                                .columns = {QStringLiteral("Title")}});
    ASSERT_EQ(view->columnRowCount(), 4);
    ASSERT_EQ(view->indexRowCount(), 2);
    wait(data->commitSchemaModifications());
    ASSERT_FALSE(data->showingErrorAlert());
    ASSERT_FALSE(tracker.hasModifications());
    EXPECT_TRUE(pumpUntil([&] { return view->columnRowCount() == 4 && view->indexRowCount() == 2; }));
    EXPECT_EQ(view->columnText(3, SchemaModeView::columnName), "new_column");
    QStringList indexes;
    for (int row = 0; row < view->indexRowCount(); ++row)
        indexes << view->indexText(row, SchemaModeView::indexName);
    indexes.sort();
    EXPECT_EQ(indexes, (QStringList{"IFK_AlbumArtistId", "IX_AlbumTitle"}));
}

// Refresh in schema mode, the bar's button or Ctrl+R, reads the indexes again with the columns:
// an index made or dropped elsewhere comes and goes.
TEST_F(TableContentViewControllerTest, RefreshInSchemaModeReadsTheIndexesAgain)
{
    TableContentViewController *albums = tabs->open(QStringLiteral("Album"));
    ASSERT_TRUE(HostedTabs::waitLoaded(albums));
    albums->tab()->setViewMode(Mode::schema);
    settle();
    auto *view = qobject_cast<SchemaModeView *>(albums->currentContentView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return view->indexRowCount() == 1; }));
    auto *bar = qobject_cast<SchemaModeActionBar *>(albums->floatingBarHostingView()->bar()->modeBar());
    ASSERT_NE(bar, nullptr);
    const auto indexNames = [&] {
        QStringList names;
        for (int row = 0; row < view->indexRowCount(); ++row)
            names << view->indexText(row, SchemaModeView::indexName);
        names.sort();
        return names;
    };

    chinook.exec("CREATE INDEX IX_AlbumTitle ON Album(Title); ALTER TABLE Album ADD COLUMN Year INTEGER");
    ASSERT_TRUE(pumpUntil([&] { return bar->refreshButton()->isEnabled(); }));
    bar->refreshButton()->click();
    EXPECT_TRUE(pumpUntil([&] { return indexNames() == QStringList{"IFK_AlbumArtistId", "IX_AlbumTitle"}; })) << indexNames().join(", ").toStdString();
    EXPECT_TRUE(pumpUntil([&] { return view->columnRow("Year") == 3; }));

    chinook.exec("DROP INDEX IFK_AlbumArtistId");
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(albums) && bar->refreshButton()->isEnabled(); }));
    EXPECT_TRUE(tabs->window->consumes(Qt::Key_R, Qt::ControlModifier));
    EXPECT_TRUE(pumpUntil([&] { return indexNames() == QStringList{"IX_AlbumTitle"}; })) << indexNames().join(", ").toStdString();
}

// The header's name follows the tracker: Discard shows the table's name again, and after a saved
// rename the header, and the next rename, start from the new name.
TEST_F(TableContentViewControllerTest, TheSchemaHeaderShowsTheTablesNameAfterADiscardOrASavedRename)
{
    genres->tab()->setViewMode(Mode::schema);
    tabs->show(genres);
    auto *view = qobject_cast<SchemaModeView *>(genres->currentContentView());
    ASSERT_NE(view, nullptr);
    auto *bar = qobject_cast<SchemaModeActionBar *>(genres->floatingBarHostingView()->bar()->modeBar());
    ASSERT_NE(bar, nullptr);
    const auto &data = genres->dataController();
    auto &tracker = data->schemaModificationTracker();
    const auto rename = [&](const QString &name) {
        view->renameField()->selectAll();
        QTest::keyClicks(view->renameField(), name);
        QTest::keyClick(view->renameField(), Qt::Key_Return);
        settle();
    };

    rename(QStringLiteral("Genres"));
    ASSERT_TRUE(tracker.tableRename());
    ASSERT_TRUE(bar->discardButton());
    bar->discardButton()->click();
    settle();
    EXPECT_FALSE(tracker.tableRename());
    EXPECT_EQ(view->renameField()->text(), "Genre");

    rename(QStringLiteral("Genres"));
    wait(data->commitSchemaModifications());
    ASSERT_FALSE(data->showingErrorAlert());
    ASSERT_EQ(genres->tab()->name(), "Genres");
    EXPECT_EQ(view->renameField()->text(), "Genres");
    // Back to the old name: a rename of the table as it is now.
    rename(QStringLiteral("Genre"));
    ASSERT_TRUE(tracker.tableRename());
    EXPECT_EQ(tracker.tableRename()->oldName, "Genres");
    ASSERT_TRUE(bar->discardButton());
    bar->discardButton()->click();
    settle();
    EXPECT_EQ(view->renameField()->text(), "Genres");
}

// A sort or a saved edit shows page 1 again: the bar's page goes back to 1 with it, so its next
// page is page 2, not the one after the page the user left.
TEST_F(TableContentViewControllerTest, TheBarsPageFollowsTheTabBackToPageOne)
{
    TableContentViewController *tracks = tabs->open(QStringLiteral("Track"));
    ASSERT_TRUE(HostedTabs::waitLoaded(tracks));
    ASSERT_TRUE(pumpUntil([&] { return tracks->floatingBarHostingView() != nullptr; }));
    FloatingActionBar *bar = tracks->floatingBarHostingView()->bar();
    const auto &data = tracks->dataController();
    const auto pagination = [&] {
        auto *content = qobject_cast<ContentModeActionBar *>(bar->modeBar());
        return content ? content->pagination() : nullptr;
    };
    const auto toPageTwo = [&] {
        ASSERT_TRUE(pagination());
        pagination()->nextButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(tracks) && data->loadedPage() == 2; }));
        settle();
        ASSERT_EQ(bar->currentPage(), 2);
    };

    toPageTwo();
    data->setSortColumn(QStringLiteral("Name"));
    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = data->currentActiveFilter()}, true);
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(tracks) && data->loadedPage() == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return bar->currentPage() == 1; })) << "after a sort";

    toPageTwo();
    data->modificationTracker().updateCell(0, QStringLiteral("Composer"), QStringLiteral("Paged"), QString(), QStringLiteral("NVARCHAR(220)"));
    wait(data->commitModifications());
    ASSERT_FALSE(data->showingErrorAlert());
    ASSERT_EQ(data->loadedPage(), 1);
    EXPECT_TRUE(pumpUntil([&] { return bar->currentPage() == 1; })) << "after a commit";
    EXPECT_FALSE(pagination()->previousButton()->isEnabled());

    // Leaving page 2 with an edit and saving it first still moves on to page 3.
    toPageTwo();
    data->modificationTracker().updateCell(0, QStringLiteral("Composer"), QStringLiteral("Paged again"), QString(),
                                           QStringLiteral("NVARCHAR(220)"));
    pagination()->nextButton()->click();
    ASSERT_TRUE(pagination()->unsavedChangesDialog());
    QAbstractButton *save = nullptr;
    for (QAbstractButton *button : pagination()->unsavedChangesDialog()->buttons())
        if (button->text() == QStringLiteral("Save"))
            save = button;
    ASSERT_TRUE(save);
    save->click();
    EXPECT_TRUE(pumpUntil([&] { return HostedTabs::loaded(tracks) && data->loadedPage() == 3 && bar->currentPage() == 3; }))
        << "page " << data->loadedPage() << ", the bar's " << bar->currentPage();
    EXPECT_FALSE(data->modificationTracker().hasModifications());
}

// A row added and saved is put into editing once: a later read of the table (here a sort) leaves
// the grid's cells alone, so what the user types next edits no row.
TEST_F(TableContentViewControllerTest, ARowAddedOnceIsNotPutIntoEditingByLaterReads)
{
    const auto &data = artists->dataController();
    data->handleNewRecord();
    ASSERT_TRUE(pumpUntil([] { return TextCellView::currentEditingCell() != nullptr; })) << "the new row is edited";
    TextCellView::exitCurrentEditMode();
    const qint64 added = rows(artists) - 1;
    data->modificationTracker().updateCell(added, QStringLiteral("Name"), QStringLiteral("Added Once"), QString(),
                                           QStringLiteral("NVARCHAR(120)"));
    wait(data->commitModifications());
    ASSERT_FALSE(data->showingErrorAlert());
    ASSERT_TRUE(HostedTabs::waitLoaded(artists));
    settle();
    EXPECT_EQ(TextCellView::currentEditingCell(), nullptr) << "after the commit's read";
    TextCellView::exitCurrentEditMode();

    data->setSortColumn(QStringLiteral("Name"));
    data->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = data->currentActiveFilter()}, true);
    ASSERT_TRUE(HostedTabs::waitLoaded(artists));
    settle();
    EXPECT_EQ(TextCellView::currentEditingCell(), nullptr) << "after a sort";
    TextCellView::exitCurrentEditMode();
    EXPECT_FALSE(data->modificationTracker().hasModifications());
}

// A pasted row keeps its values through the grid's editing: an undone edit, an edit typed back
// and an editor left unchanged each leave the pasted text in the insert, as the cell shows it.
// A cell of a row added empty goes back to no value.
TEST_F(TableContentViewControllerTest, APastedRowIsSavedWithTheValuesItShows)
{
    const auto &data = artists->dataController();
    TableCoordinator *grid = artists->coordinator();
    const int id = grid->columnIndex(QStringLiteral("ArtistId"));
    const int name = grid->columnIndex(QStringLiteral("Name"));
    const qint64 first = rows(artists);
    grid->tableView()->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("801\tX\n802\tP\n803\tQ"));
    QTest::keyClick(grid->tableView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return rows(artists) == first + 3; }));
    settle();

    const auto field = [] { return TextCellView::currentEditingCell() ? TextCellView::currentEditingCell()->textField() : nullptr; };
    const auto key = [](int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    };
    // Double-clicks the cell, types over its text (none: leaves it) and ends with Return.
    const auto edit = [&](qint64 row, int column, std::optional<QString> text) {
        const QPoint at = grid->tableView()->visualRect(grid->index(int(row), column)).center();
        QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->tableView()->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(pumpUntil([&] { return field() != nullptr; }));
        if (text) {
            QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field(), *text);
        }
        key(Qt::Key_Return);
    };

    edit(first + 1, name, std::nullopt);
    edit(first + 2, name, QStringLiteral("R"));
    edit(first + 2, name, QStringLiteral("Q"));
    edit(first, name, QStringLiteral("Y"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->cellState(int(first), name).text, "X");

    data->handleNewRecord();
    ASSERT_TRUE(pumpUntil([&] { return rows(artists) == first + 4 && field() != nullptr; }));
    TextCellView::exitCurrentEditMode();
    edit(first + 3, id, QStringLiteral("804"));
    edit(first + 3, name, QStringLiteral("N"));
    key(Qt::Key_Z, Qt::ControlModifier);

    wait(data->commitModifications());
    // The host turns a failed write into an alert.
    settle();
    EXPECT_TRUE(tabs->closeAlerts().isEmpty());
    EXPECT_FALSE(data->modificationTracker().hasModifications());
    QStringList stored;
    sqlite3 *db = nullptr;
    sqlite3_open(chinook.path.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ArtistId, quote(Name) FROM Artist WHERE ArtistId > 800 ORDER BY ArtistId", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        stored << QStringLiteral("%1 %2").arg(sqlite3_column_int(statement, 0)).arg(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    EXPECT_EQ(stored, (QStringList{"801 'X'", "802 'P'", "803 'Q'", "804 NULL"}));
}

// A Convex table without validators declares only _id and _creationTime: its filter bar offers
// the fields its documents hold, as the grid shows them, and not those two alone.
TEST(TableContentViewControllerConvexTest, TheFilterBarOffersTheFieldsOfATableWithoutValidators)
{
    VORN_REQUIRE_CONVEX();
    IsolatedSettings settings;
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    const QString table = ConvexDouble::unique("fields");
    ConvexDouble::addDocuments(table, {DeployLink::ConvexEncodable::Map{{"author", "ada"}, {"body", "hi"}}});
    auto connection = std::make_shared<Connection>(DatabaseType::convex, QString(), QStringLiteral("test"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    connection->setPassword(ConvexDouble::devToken());
    const auto instance = instanceOf(connection);
    wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    HostedTabs tabs(instance);
    instance->createNewTab(table);
    TableContentViewController *host = tabs.host(instance->selectedTab());
    ASSERT_TRUE(pumpUntil([&] { return HostedTabs::loaded(host) && host->dataController()->cachedSchema(); }));
    EXPECT_TRUE(tabs.window->consumes(Qt::Key_F, Qt::ControlModifier));
    settle();
    ASSERT_NE(host->filterBarView(), nullptr);
    ASSERT_FALSE(host->filterBarView()->rowViews().isEmpty());
    QMenu *menu = host->filterBarView()->rowViews().front()->presentFieldMenu();
    ASSERT_NE(menu, nullptr);
    QStringList fields;
    for (const QAction *action : menu->actions())
        fields << action->text();
    menu->close();
    for (const char *field : {"author", "body", "_id"})
        EXPECT_TRUE(fields.contains(QString::fromUtf8(field))) << field << " not in " << fields.join(u',').toStdString();
}
