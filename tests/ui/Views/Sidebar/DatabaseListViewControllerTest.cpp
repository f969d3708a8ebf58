/*
 * Drives the sidebar list with collections, searches, tabs, mouse and keys, and checks what it
 * shows, selects and opens. Collections and tabs go in through a connection instance and searches
 * through the view model; results are read back from the controller's rows and cells and from the
 * outline view's selection, hover and pixels. Model changes are followed by settle() before the
 * next read. Row numbers count visible rows from the top: sorted tables and views, then the
 * Functions group, then its routines while it is open. The rename field is also tested alone,
 * without a controller.
 */
#include "Views/Sidebar/DatabaseListViewController.h"
#include "Views/Sidebar/HoverTrackingOutlineView.h"
#include "Views/Sidebar/InlineRenameView.h"
#include "Views/Sidebar/SidebarRowCell.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "Models/CachedCollectionWrapper.h"
#include "Shared/StyledButton.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace vorn;
using namespace vorn::test;
using Row = DatabaseListViewController::Row;

namespace {

// With only a name this gives a table in "public"; passing std::nullopt gives a collection with no
// schema. Each call makes a new handle, so two lists built from the same arguments are equal in
// content but share no pointers.
CollectionHandle listed(const QString &name, const QString &type = QStringLiteral("table"),
                        std::optional<QString> schema = QStringLiteral("public"))
{
    return std::make_shared<CachedCollectionWrapper>(name, type, std::move(schema));
}

// An outline over an instance on database "db" whose collections the test sets.
struct Outline {
    // Members are built in declaration order, so the instance and view model exist before the list
    // that is given them, and the list before its window. Destruction runs in reverse: the window
    // goes before the view model and the instance.
    Outline()
        : instance(offlineInstance()), viewModel(std::make_unique<SidebarViewModel>(nullptr, instance)),
          list(new DatabaseListViewController(instance, viewModel.get())), window(std::make_unique<TestWindow>(list, QSize(300, 400)))
    {
        // The name has to match the key that setCollections() files its list under.
        instance->databaseService()->setConnectedDatabase(std::make_shared<PlainDatabaseWrapper>(QStringLiteral("db")));
    }
    // Replaces the whole list for "db" rather than adding to it, and settles, so callers can read
    // rows as soon as it returns.
    void setCollections(QList<CollectionHandle> collections)
    {
        instance->setCollections({{QStringLiteral("db"), std::move(collections)}});
        settle();
    }
    HoverTrackingOutlineView *outline() const { return list->outlineView(); }
    // In viewport coordinates, so it can be passed as it is to mouse events sent to the viewport.
    // It depends on the current rows and must be asked again after the list changes.
    QPoint centreOf(int row) const { return outline()->rectOfRow(row).center(); }

    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<SidebarViewModel> viewModel;
    DatabaseListViewController *list;
    std::unique_ptr<TestWindow> window;
};

// More rows than the window shows: t00 to t39.
QList<CollectionHandle> manyTables()
{
    QList<CollectionHandle> many;
    // Two-digit padding makes name order equal number order, so row 1 is t01 and row 10 is t10.
    // Unpadded, t10 would sort between t1 and t2.
    for (int i = 0; i < 40; ++i)
        many << listed(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    return many;
}

// Turns a row into "name@schema", or the bare name when it has no schema, so "users@a" and "users"
// stay distinct. The row's type is left out.
QStringList names(const QList<Row> &rows)
{
    QStringList list;
    for (const auto &row : rows)
        list << row.name + (row.schema ? QStringLiteral("@") + *row.schema : QString());
    return list;
}

// Separators take a place in the list, so a title's position here is also its index in
// menu->actions(), which the tests use to trigger an entry.
QStringList titles(const QMenu *menu)
{
    QStringList list;
    for (auto *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return list;
}

} // namespace

TEST(DatabaseListViewControllerTest, RebuildingSortsFiltersAndSplitsTheListedCollections)
{
    // The text in what names the failing case in the test output.
    struct Case {
        const char *what;
        QList<CollectionHandle> listed;
        QString search;
        QStringList tables;
        QStringList functions;
    };
    // In the first case "ORD" finds "orders", "Ördner" and the function but not "customers", and
    // the stored order of the two tables is reversed by sorting. In the second, b, a, A, C becomes
    // a, A, b, C: "a" precedes "A" only because it was stored first, so the sort must be stable.
    // In the last, schemas b, a and none stay in stored order, so the schema is no sort key.
    const QList<Case> cases{
        {"search ignores case and diacritics",
         {listed("customers"), listed("Ördner"), listed("orders"), listed("order_items(x)", "function")},
         "ORD",
         {"orders@public", "Ördner@public"},
         {"order_items(x)@public"}},
        {"names equal but for case keep their stored order",
         {listed("b"), listed("a"), listed("A"), listed("C")},
         "",
         {"a@public", "A@public", "b@public", "C@public"},
         {}},
        {"only exact function and procedure are routines",
         {listed("f()", "function"), listed("p()", "procedure"), listed("F()", "FUNCTION"), listed("v", "view")},
         "",
         {"F()@public", "v@public"},
         {"f()@public", "p()@public"}},
        {"a name in two schemas is listed twice",
         {listed("users", "table", "b"), listed("users", "table", "a"), listed("users", "table", std::nullopt)},
         "",
         {"users@b", "users@a", "users"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Outline outline;
        // Set before the collections arrive, so a list that comes in under an existing search must
        // be filtered too.
        outline.viewModel->setSearchText(c.search);
        outline.setCollections(c.listed);
        EXPECT_EQ(names(outline.list->tables()), c.tables);
        EXPECT_EQ(names(outline.list->functions()), c.functions);
    }
}

TEST(DatabaseListViewControllerTest, TheOutlineShowsTheGroupAfterTheTablesAndReloadsOnlyOnChange)
{
    Outline outline;
    QSignalSpy resets(outline.outline()->model(), &QAbstractItemModel::modelReset);
    // Functions only: the list is the one group row, collapsed, muted, with no icon.
    outline.setCollections({listed("f(integer)", "function"), listed("p()", "procedure")});
    ASSERT_EQ(outline.outline()->numberOfRows(), 1);
    EXPECT_EQ(outline.list->rowAt(0), Row::functionsGroup());
    const auto group = outline.list->cellFor(Row::functionsGroup());
    EXPECT_EQ(group->title(), QStringLiteral("Functions"));
    EXPECT_TRUE(group->isMuted());
    EXPECT_FALSE(group->symbol().has_value());
    EXPECT_EQ(group->disclosureSymbol(), Symbol("chevron.right"));
    // The chevron shows only while the pointer is over the sidebar.
    EXPECT_TRUE(group->isDisclosureHidden);
    outline.list->setSidebarHovered(true);
    // Asked for again, since group holds the answer from before the hover.
    EXPECT_FALSE(outline.list->cellFor(Row::functionsGroup())->isDisclosureHidden);

    // A click toggles the group and never selects it.
    QTest::mouseClick(outline.outline()->viewport(), Qt::LeftButton, {}, outline.centreOf(0));
    EXPECT_TRUE(outline.list->functionsExpanded());
    // The group row plus its two routines.
    EXPECT_EQ(outline.outline()->numberOfRows(), 3);
    EXPECT_EQ(outline.list->cellFor(Row::functionsGroup())->disclosureSymbol(), Symbol("chevron.down"));
    EXPECT_TRUE(outline.outline()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(outline.list->cellFor(*outline.list->rowAt(1))->symbol(), Symbol("f.cursive"));
    EXPECT_EQ(outline.list->cellFor(*outline.list->rowAt(2))->symbol(), Symbol("gearshape"));

    // Tables come first; the view has its eye. A search that hides every function removes the
    // group, and clearing it brings the group back open.
    outline.setCollections({listed("f(integer)", "function"), listed("p()", "procedure"), listed("users"), listed("active", "view")});
    // "active" was stored after "users", so its place at row 0 comes from sorting.
    EXPECT_EQ(outline.list->rowAt(0)->name, QStringLiteral("active"));
    EXPECT_EQ(outline.list->cellFor(*outline.list->rowAt(0))->symbol(), Symbol("eye.fill"));
    EXPECT_EQ(outline.list->cellFor(*outline.list->rowAt(1))->symbol(), Symbol("table"));
    EXPECT_EQ(outline.list->rowAt(2), Row::functionsGroup());
    outline.viewModel->setSearchText(QStringLiteral("user"));
    settle();
    EXPECT_EQ(outline.outline()->numberOfRows(), 1);
    outline.viewModel->setSearchText(QString());
    settle();
    // Two tables, the group and its two routines. A group that came back collapsed would give 3,
    // so the open state has to outlive the group's removal by the search.
    EXPECT_EQ(outline.outline()->numberOfRows(), 5);

    // An equal list, of new handles, reloads nothing and keeps the selection.
    outline.instance->createNewTab(QStringLiteral("users"), std::nullopt, std::nullopt, QStringLiteral("public"));
    settle();
    ASSERT_EQ(outline.outline()->selectionModel()->selectedIndexes().size(), 1);
    // Counted only now, so that the resets caused by the earlier lists and searches don't matter.
    const qsizetype before = resets.size();
    // The handles are new, so the lists must be compared by content. A model reset would also
    // clear the selection, which is why both are checked.
    outline.setCollections({listed("f(integer)", "function"), listed("p()", "procedure"), listed("users"), listed("active", "view")});
    EXPECT_EQ(resets.size(), before);
    EXPECT_EQ(outline.outline()->selectionModel()->selectedIndexes().size(), 1);

    // A search that matches nothing says so, even with nothing connected.
    outline.viewModel->setSearchText(QStringLiteral("zzz"));
    settle();
    // isHidden() reads the label's own state and doesn't depend on whether its parents are on
    // screen.
    EXPECT_FALSE(outline.list->emptyStateLabel()->isHidden());
    EXPECT_EQ(outline.list->emptyStateLabel()->text(), QStringLiteral("No results"));
}

TEST(DatabaseListViewControllerTest, TheSelectionFollowsTheSelectedTabByNameAndSchemaExactly)
{
    Outline outline;
    // The three names are equal but for case, so they keep this order as rows 0 to 2. The wanted
    // users@a is row 1: matching by name alone would stop at row 0, and ignoring case could take
    // "Users" at row 2.
    outline.setCollections({listed("users", "table", "b"), listed("users", "table", "a"), listed("Users", "table", "a"),
                            listed("f(integer)", "function", "a")});
    // Gives nothing when no row is selected, and otherwise the row behind the first selected
    // index.
    const auto selectedRow = [&]() -> std::optional<Row> {
        const auto selected = outline.outline()->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return std::nullopt;
        return outline.list->rowAt(outline.outline()->rowForIndex(selected.first()));
    };
    outline.instance->createNewTab(QStringLiteral("users"), std::nullopt, std::nullopt, QStringLiteral("a"));
    settle();
    EXPECT_EQ(selectedRow(), Row::table(QStringLiteral("users"), QStringLiteral("a"), QStringLiteral("table")));
    // The tab's schema changing moves the highlight with it.
    outline.instance->selectedTab()->setDatabaseSchema(QStringLiteral("b"));
    settle();
    EXPECT_EQ(selectedRow(), Row::table(QStringLiteral("users"), QStringLiteral("b"), QStringLiteral("table")));

    // A function tab inside the collapsed group leaves the highlight where it was.
    outline.instance->createFunctionEditorTab(QStringLiteral("f(integer)"), QStringLiteral("body"), QStringLiteral("1"),
                                              QStringLiteral("a"));
    settle();
    // The group is never opened in this test, so the function has no visible row to highlight. The
    // query tab below differs: it clears the selection.
    EXPECT_EQ(selectedRow()->schema, QStringLiteral("b"));

    // A query tab matches no row.
    outline.instance->createSQLEditorTab(QStringLiteral("SELECT 1"));
    settle();
    EXPECT_EQ(selectedRow(), std::nullopt);
}

TEST(DatabaseListViewControllerTest, TheHoveredRowFollowsThePointerAndTheWheel)
{
    Outline outline;
    outline.setCollections(manyTables());
    auto *view = outline.outline();
    auto *viewport = view->viewport();
    // A y of 44 lies in row 1, ten points below 34.
    const QPoint pointer(40, 34 + 10);
    QTest::mouseMove(viewport, pointer);
    EXPECT_EQ(view->hoveredRow(), 1);

    // The list scrolls under the still pointer: the highlight moves to the row now under it.
    QWheelEvent wheel(QPointF(pointer), QPointF(viewport->mapToGlobal(pointer)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle delta of -120 is one wheel notch down. No mouse move is sent, so the hovered row
    // must be worked out again from the scroll itself.
    QApplication::sendEvent(viewport, &wheel);
    settle();
    const int offset = view->verticalScrollBar()->value();
    // Without real scrolling the next check would hold for a highlight that never moved.
    ASSERT_GT(offset, 0);
    // Viewport y plus the scroll offset is the y within the whole list, and dividing by the row
    // height gives the row. The offset is read from the bar because the distance of one notch
    // depends on platform settings.
    EXPECT_EQ(view->hoveredRow(), (pointer.y() + offset) / HoverTrackingOutlineView::rowHeightPoints);
    view->verticalScrollBar()->setValue(0);
    // No settle() comes between, so the hovered row has to be updated at once when the bar's value
    // changes.
    EXPECT_EQ(view->hoveredRow(), 1);

    // Hovered and selected is one highlight, not a darker one.
    outline.instance->createNewTab(QStringLiteral("t01"), std::nullopt, std::nullopt, QStringLiteral("public"));
    settle();
    EXPECT_DOUBLE_EQ(view->highlightOpacity(1), 0.5);
    // Taken while row 1 is both hovered and selected, so it must come before the pointer moves to
    // row 3.
    const QImage image = viewport->grab().toImage();
    QTest::mouseMove(viewport, outline.centreOf(3));
    EXPECT_EQ(view->hoveredRow(), 3);
    const QImage hoveredOnly = viewport->grab().toImage();
    // The same spot in both rows, near the left edge at mid-height: row 1 hovered and selected
    // against row 3 only hovered.
    EXPECT_EQ(image.pixelColor(QPoint(6, outline.centreOf(1).y())), hoveredOnly.pixelColor(QPoint(6, outline.centreOf(3).y())));
    EXPECT_DOUBLE_EQ(view->highlightOpacity(2), 0);

    // Leaving the list, or pointing below its end, hovers nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(view->hoveredRow(), -1);
    outline.setCollections({listed("only")});
    // One row ends well above y 200, so the pointer is inside the viewport but over no row.
    QTest::mouseMove(viewport, QPoint(40, 200));
    EXPECT_EQ(view->hoveredRow(), -1);
}

TEST(DatabaseListViewControllerTest, TheScrollPositionIsReportedOnlyWhenItCrossesTwentyPoints)
{
    Outline outline;
    outline.setCollections(manyTables());
    QList<bool> reports;
    outline.list->onScrolledFromTopChanged = [&reports](bool scrolled) { reports << scrolled; };
    auto *bar = outline.outline()->verticalScrollBar();
    // 20 reports nothing, 21 reports true, 60 is still past the limit, 20 reports false and 0 adds
    // nothing. The limit itself therefore counts as being at the top. The forty rows give the bar
    // enough range to reach 60 without clamping.
    for (int value : {20, 21, 60, 20, 0})
        bar->setValue(value);
    EXPECT_EQ(reports, (QList<bool>{true, false}));
}

TEST(DatabaseListViewControllerTest, TheRenameFieldSubmitsOnlyAChangedName)
{
    // In committed, std::nullopt means that Return cancels, while an empty string means that an
    // empty name is committed.
    struct Case {
        const char *what;
        QString typed;
        const char *button;
        std::optional<QString> committed;
    };
    // The typed text is trimmed before it is compared with "users": "  users  " is unchanged and
    // offers Cancel, while " people " differs and commits as "people".
    const QList<Case> cases{
        {"spaces added at the ends are no change", QStringLiteral("  users  "), "Cancel", std::nullopt},
        {"an empty field commits", QString(), "Save", QString()},
        {"a new name commits trimmed", QStringLiteral(" people "), "Save", QStringLiteral("people")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QString> committed;
        int cancels = 0;
        InlineRenameView field(QStringLiteral("users"), [&](const QString &name) { committed = name; }, [&] { ++cancels; });
        field.textField()->setText(c.typed);
        EXPECT_EQ(field.shownButton()->text(), QString::fromUtf8(c.button));
        QTest::keyClick(field.textField(), Qt::Key_Return);
        EXPECT_EQ(committed, c.committed);
        // Return leads to one outcome, a commit or a cancel. The test is on whether the optional
        // holds a value, so the empty name counts as a commit.
        EXPECT_EQ(cancels, c.committed ? 0 : 1);
        if (c.committed) {
            // After a commit the button is off and another Return cancels.
            EXPECT_TRUE(field.isRenaming());
            EXPECT_FALSE(field.shownButton()->isEnabled());
            QTest::keyClick(field.textField(), Qt::Key_Return);
            EXPECT_EQ(cancels, 1);
        }
    }
    // Escape cancels a changed name too.
    int cancels = 0;
    // FAIL() makes the test fail if Escape ever commits.
    InlineRenameView field(QStringLiteral("users"), [](const QString &) { FAIL(); }, [&] { ++cancels; });
    field.textField()->setText(QStringLiteral("other"));
    QTest::keyClick(field.textField(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST(DatabaseListViewControllerTest, TheContextMenuActsOnTheClickedRowWithoutSelectingIt)
{
    Outline outline;
    // Rows 0 and 1 are users in a and b, and row 2 is the collapsed group. The function becomes
    // row 3 once the group is opened.
    outline.setCollections({listed("users", "table", "a"), listed("users", "table", "b"), listed("f(integer, text)", "function", "a")});
    outline.instance->createNewTab(QStringLiteral("users"), std::nullopt, std::nullopt, QStringLiteral("a"));
    settle();
    auto *view = outline.outline();
    const auto selection = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(selection.size(), 1);

    // The selected tab's own table offers no new tab; its namesake in another schema does.
    std::unique_ptr<QMenu> own(view->menuForPoint(outline.centreOf(0)));
    // The menu is kept, as its Rename entry is triggered further down.
    EXPECT_EQ(titles(own.get()), (QStringList{"Open in New Tab (off)", "-", "Copy Name", "-", "Rename", "Delete"}));
    std::unique_ptr<QMenu> other(view->menuForPoint(outline.centreOf(1)));
    EXPECT_EQ(titles(other.get()).first(), QStringLiteral("Open in New Tab"));

    // A right click on the other row shows its menu and leaves the selection alone.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, outline.centreOf(1));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, outline.centreOf(1));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, outline.centreOf(1), view->viewport()->mapToGlobal(outline.centreOf(1)));
    // The context menu event is sent by hand after the press and release. The call returns with
    // the menu still open, which lets the test look at it.
    QApplication::sendEvent(view->viewport(), &menuEvent);
    ASSERT_NE(view->shownMenu(), nullptr);
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), selection);
    view->shownMenu()->close();

    // The group row and the space below the last row have no menu.
    EXPECT_EQ(view->menuForPoint(outline.centreOf(2)), nullptr);
    EXPECT_EQ(view->menuForPoint(outline.centreOf(5)), nullptr);

    // Copy Name copies a routine's listed name whole.
    view->expand(view->model()->index(2, 0));
    std::unique_ptr<QMenu> function(view->menuForPoint(outline.centreOf(3)));
    EXPECT_EQ(titles(function.get()), (QStringList{"Open in Editor", "-", "Copy Name", "-", "Delete"}));
    // Entry 2 is Copy Name, as the separator at 1 counts.
    function->actions().at(2)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("f(integer, text)"));

    // Rename puts the field in the row; an unchanged or empty name sends nothing and brings the row back.
    own->actions().at(4)->trigger();
    ASSERT_NE(outline.list->inlineRenameHost(), nullptr);
    // While the field stands in the row, the row has no cell of its own.
    EXPECT_EQ(outline.list->cellFor(*outline.list->rowAt(0)), std::nullopt);
    auto *field = qobject_cast<InlineRenameView *>(outline.list->inlineRenameHost());
    ASSERT_NE(field, nullptr);
    field->textField()->clear();
    // The rename field itself does commit an empty name, as its own test shows, so ignoring it
    // here is up to the controller.
    QTest::keyClick(field->textField(), Qt::Key_Return);
    settle();
    // The end of a rename shows in three places: no row is being renamed, no widget sits in row 0,
    // and its cell is back.
    EXPECT_EQ(outline.list->renamingRow(), std::nullopt);
    EXPECT_EQ(view->indexWidget(view->model()->index(0, 0)), nullptr);
    EXPECT_TRUE(outline.list->cellFor(*outline.list->rowAt(0)).has_value());
}

// From the keyboard: Tab gives the outline its first row with the ring, the arrows move it,
// Return opens the table under it; a click takes the ring away and leaves the selection.
TEST(DatabaseListViewControllerTest, TheKeysWalkTheTablesAndReturnOpensOne)
{
    Outline outline;
    outline.setCollections({listed("albums"), listed("artists"), listed("tracks")});
    auto *view = outline.outline();
    // The focus reason matters: focus by Tab shows the ring, while the click further down takes it
    // away and keeps the focus.
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_TRUE(view->ringsCurrentRow());
    EXPECT_EQ(view->rowForIndex(view->currentIndex()), 0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->rowForIndex(view->currentIndex()), 1);
    // The arrows move only the current row; no tab opens until Return.
    EXPECT_FALSE(outline.instance->selectedTab());
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    ASSERT_TRUE(outline.instance->selectedTab());
    EXPECT_EQ(outline.instance->selectedTab()->name(), QStringLiteral("artists"));
    EXPECT_TRUE(view->ringsCurrentRow());
    const QPoint ringEdge(2, outline.centreOf(1).y());
    // Sampled at the row's left edge while the ring is drawn, to compare with the same pixel after
    // the click.
    const QColor ringed = view->viewport()->grab().toImage().pixelColor(ringEdge);

    // Clicks the row whose table is already open, so the selected tab should stay "artists" while
    // the ring goes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, outline.centreOf(1));
    settle();
    EXPECT_TRUE(view->hasFocus());
    EXPECT_FALSE(view->ringsCurrentRow());
    EXPECT_NE(view->viewport()->grab().toImage().pixelColor(ringEdge), ringed);
    EXPECT_EQ(outline.instance->selectedTab()->name(), QStringLiteral("artists"));
}
