/*
 * Drives the paging controls of a floating bar over a real Track table and checks page number,
 * label, refresh requests, pending edits and arrow colours. The fixture opens the table on its
 * first page and hosts a bar over it; tests then change page by key, by click or directly on the
 * bar. The page number changes before the new rows are in, so tests wait for settled() before
 * comparing the first row with SQLite. With edits pending, a page change first passes through a
 * dialog, and its answer decides whether the edits are committed, dropped or kept.
 */
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Shared/Palette.h"

#include <QScopeGuard>

using namespace vorn;
using namespace vorn::test;

namespace {

// chinook's Track (3,503 rows) in a SQLite copy, its first page loaded by a real data
// controller, the bar floating over the tab's content.
class TrackPagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tab.open(QStringLiteral("Track"));
        // The bar is built from the tab's instance, tab and controller, so the table has to be
        // open first.
        hosted = std::make_unique<HostedBar>(tab.instance, tab.tab, tab.controller, tab.center);
    }

    // Reads what is stored in the database, not the page the controller holds. The test:: prefix
    // is needed because this member hides the free function of the same name.
    QString sqliteValue(const char *sql) const { return test::sqliteValue(tab.path, sql); }
    QString firstRowName() const
    {
        // No result and a result without rows both give an empty string.
        const auto page = tab.controller->currentQueryResult();
        return page && !page->rows.isEmpty() ? page->rows.first().value(QStringLiteral("Name")).value->description() : QString();
    }
    // One changed cell of the page's first row, as the grid records it.
    void editFirstName(const QString &text)
    {
        const QString original = firstRowName();
        // Writes straight to the tracker, with no grid involved. Row 0 is the track with TrackId
        // 1, which the save tests look up afterwards.
        tab.controller->modificationTracker().updateCell(0, QStringLiteral("Name"), text, original, QStringLiteral("NVARCHAR(200)"));
        ASSERT_TRUE(tab.controller->modificationTracker().hasModifications());
    }

    IsolatedSettings settings;
    ChinookTab tab;
    // Declared last so that it is destroyed first, while the tab it was built from still exists.
    std::unique_ptr<HostedBar> hosted;
};

TEST_F(TrackPagingTest, ReadsTheRowCountAndFlashesThePageNumberOnCtrlRight)
{
    Pagination *pages = hosted->pagination();
    ASSERT_TRUE(pages);
    // The label counts the rows of the loaded page, not the table's 3,503.
    EXPECT_EQ(pages->labelText(), QStringLiteral("300 rows"));
    EXPECT_FALSE(pages->previousButton()->isEnabled());
    EXPECT_TRUE(pages->nextButton()->isEnabled());

    hosted->key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(hosted->bar->currentPage(), 2);
    EXPECT_EQ(pages->labelText(), QStringLiteral("Page 2"));
    ASSERT_EQ(hosted->calls.refreshes.size(), 1);
    EXPECT_EQ(hosted->calls.refreshes.first(), (BarCalls::Refresh{2, 300, false}));
    ASSERT_TRUE(hosted->settled());
    // Page 2 starts after (2 - 1) * 300 = 300 rows, hence the offset.
    EXPECT_EQ(firstRowName(), sqliteValue("SELECT Name FROM Track ORDER BY TrackId LIMIT 1 OFFSET 300"));

    // A second change within the flash keeps the number until 1.1 s after it.
    hosted->clock.advance(500);
    hosted->key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(pages->labelText(), QStringLiteral("Page 1"));
    // The first flash would have ended at 1100 ms. The clock now reads 1500, but only 1000 have
    // passed since the second change at 500; the next 100 complete its 1.1 s.
    hosted->clock.advance(1000);
    EXPECT_EQ(pages->labelText(), QStringLiteral("Page 1"));
    hosted->clock.advance(100);
    ASSERT_TRUE(hosted->settled());
    EXPECT_EQ(pages->labelText(), QStringLiteral("300 rows"));
    // On page 1 the previous key does nothing.
    hosted->key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(hosted->bar->currentPage(), 1);
    // One refresh for each of the two real page changes; the ignored key added none.
    EXPECT_EQ(hosted->calls.refreshes.size(), 2);
}

// The label is 60 wide at least and widens for a page number that needs more room.
TEST_F(TrackPagingTest, ALongPageNumberIsShownWhole)
{
    Pagination *pages = hosted->pagination();
    ASSERT_TRUE(pages);
    hosted->bar->setCurrentPage(3);
    ASSERT_EQ(pages->labelText(), QStringLiteral("Page 3"));
    const int narrow = pages->label()->sizeHint().width();
    hosted->bar->setCurrentPage(33333334);
    ASSERT_EQ(pages->labelText(), QStringLiteral("Page 33333334"));
    // The comparison is strict because a width that took no account of the text would come out
    // equal.
    EXPECT_GT(pages->label()->sizeHint().width(), narrow);
}

TEST_F(TrackPagingTest, APageKeyInATextFieldMovesTheCaretByWordInstead)
{
    QLineEdit field(&hosted->window);
    field.setText(QStringLiteral("one two"));
    field.show();
    field.setFocus();
    // setText leaves the caret at the end, where a move to the right would have no effect to
    // observe.
    field.setCursorPosition(0);
    QTest::keyClick(&field, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(hosted->bar->currentPage(), 1);
    EXPECT_GT(field.cursorPosition(), 0);
}

TEST_F(TrackPagingTest, LeavingAPageWithAnEditAsksAndSaveCommitsBeforeMovingOn)
{
    editFirstName(QStringLiteral("Renamed by the bar"));
    hosted->pagination()->nextButton()->click();
    ASSERT_TRUE(hosted->pagination()->unsavedChangesDialog());
    EXPECT_EQ(hosted->pagination()->unsavedChangesDialog()->text(), QStringLiteral("Do you want to save it?"));
    // While the question is open the page has not changed yet.
    EXPECT_EQ(hosted->bar->currentPage(), 1);

    ASSERT_TRUE(hosted->answer(QStringLiteral("Save")));
    // The move waits for the commit, so the event loop has to run before page 2 shows.
    ASSERT_TRUE(pumpUntil([&] { return hosted->bar->currentPage() == 2; }));
    EXPECT_EQ(sqliteValue("SELECT Name FROM Track WHERE TrackId = 1"), QStringLiteral("Renamed by the bar"));
    EXPECT_FALSE(tab.controller->modificationTracker().hasModifications());
    ASSERT_TRUE(hosted->settled());
    EXPECT_EQ(firstRowName(), sqliteValue("SELECT Name FROM Track ORDER BY TrackId LIMIT 1 OFFSET 300"));
}

TEST_F(TrackPagingTest, ASaveWhoseCommitFailsStaysOnThePageWithTheEdit)
{
    // Aborts every update of Track inside SQLite, so the edit is accepted by the tracker and fails
    // only at the commit.
    tab.exec("CREATE TRIGGER bar_refuses BEFORE UPDATE ON Track BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END;");
    editFirstName(QStringLiteral("Never stored"));
    hosted->pagination()->nextButton()->click();
    ASSERT_TRUE(hosted->answer(QStringLiteral("Save")));
    // The commit has answered and the turn of the page waiting on it is taken: run or dropped.
    ASSERT_TRUE(pumpUntil([&] {
        return hosted->calls.commits == 1 && !tab.controller->isProcessingUpdates() && !hosted->pagination()->hasPendingPageAction();
    }));
    // Page 1 is also the starting value, so this check tells something only once the wait above is
    // over.
    EXPECT_EQ(hosted->bar->currentPage(), 1);
    EXPECT_TRUE(tab.controller->modificationTracker().hasModifications());
    EXPECT_TRUE(tab.controller->showingErrorAlert());
    EXPECT_NE(sqliteValue("SELECT Name FROM Track WHERE TrackId = 1"), QStringLiteral("Never stored"));
}

TEST_F(TrackPagingTest, DontSaveDropsTheEditsAndCancelKeepsThem)
{
    editFirstName(QStringLiteral("Dropped"));
    // Marks a different row from the edited one, so both a changed cell and a deletion are
    // pending.
    tab.controller->modificationTracker().markAsDeleted(1);
    hosted->pagination()->nextButton()->click();
    ASSERT_TRUE(hosted->answer(QStringLiteral("Cancel")));
    EXPECT_EQ(hosted->bar->currentPage(), 1);
    EXPECT_TRUE(tab.controller->modificationTracker().hasModifications());
    EXPECT_TRUE(hosted->calls.refreshes.isEmpty());

    // Cancel kept the edits, so the same click asks again.
    hosted->pagination()->nextButton()->click();
    ASSERT_TRUE(hosted->answer(QStringLiteral("Don't Save")));
    // With nothing to commit, the page changes within the answer itself and no pumping is needed.
    EXPECT_EQ(hosted->bar->currentPage(), 2);
    EXPECT_FALSE(tab.controller->modificationTracker().hasModifications());
    EXPECT_FALSE(tab.controller->modificationTracker().hasPendingDeletions());
    EXPECT_EQ(hosted->calls.commits, 0);
    EXPECT_EQ(sqliteValue("SELECT count(*) FROM Track"), QStringLiteral("3503"));
}

TEST_F(TrackPagingTest, ACellBeingTypedInIsRecordedBeforeThePageIsLeft)
{
    // The grid of the tab, with the bar over it, and a cell in editing.
    ShownGrid grid(tab.options());
    tab.host(*grid.coordinator);
    // A second bar, separate from the fixture's, sharing the tab's tracker. The grid's window is
    // its parent and deletes it.
    auto *over = new FloatingActionBar({.tabID = tab.tab->id(), .tableName = tab.tab->name(), .instance = tab.instance,
                                        .modificationTracker = &tab.controller->modificationTracker(),
                                        .notificationCenter = &tab.center},
                                       &grid.window);
    over->setViewState(tab.controller->viewState());
    over->show();
    const int name = grid.coordinator->columnIndex(QStringLiteral("Name"));
    grid.click(0, name);
    grid.doubleClick(0, name);
    // The editor may open after the double click returns, and the keys below go to whichever
    // widget has focus by then.
    ASSERT_TRUE(pumpUntil([] { return TextCellView::currentEditingCell() != nullptr; }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" typed"));
    // Typing alone records nothing, so the modification found after the click must come from
    // leaving the page.
    ASSERT_FALSE(tab.controller->modificationTracker().hasModifications());

    auto *content = qobject_cast<ContentModeActionBar *>(over->modeBar());
    ASSERT_TRUE(content);
    content->pagination()->nextButton()->click();
    // Checked without pumping: the cell's text has to reach the tracker during the click, or the
    // bar would see no edits to ask about.
    EXPECT_TRUE(tab.controller->modificationTracker().hasModifications());
    EXPECT_TRUE(content->pagination()->unsavedChangesDialog());
    EXPECT_EQ(over->currentPage(), 1);
}

} // namespace

TEST_F(TrackPagingTest, TheArrowsTakeTheColoursOfANewAppearance)
{
    Pagination *pages = hosted->pagination();
    ASSERT_TRUE(pages);
    // The palette is shared by the whole process, so the override is lifted however the test ends.
    const auto restore = qScopeGuard([] { Palette::shared().setApplicationAppearance(std::nullopt); });
    // Light, dark and light again covers the switch in both directions.
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        // Previous is disabled on page 1, next enabled.
        EXPECT_EQ(pages->previousButton()->currentLabelColor(),
                  Palette::withOpacity(Palette::color(NamedColor::label, dark), 0.3));
        // Colours are read right after the switch, with no event loop turn between. The enabled
        // arrow has the full label colour, the disabled one the same colour at 0.3 opacity.
        EXPECT_EQ(pages->nextButton()->currentLabelColor(), Palette::color(NamedColor::label, dark));
    }
}
