#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"

#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"

#include "ui/Views/Documents/PostgreSQLTables.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWheelEvent>

using namespace vorn;
using namespace vorn::test;

namespace {

// Type and nullability are fixed, as the tests that use this helper tell columns apart by name
// alone.
DatabaseSchemaInfo column(const QString &name)
{
    DatabaseSchemaInfo info;
    info.columnName = name;
    info.dataType = QStringLiteral("integer");
    info.isNullable = QStringLiteral("YES");
    return info;
}

FilterCondition condition(const QString &field, FilterOperator op, const QString &value,
                          FilterConjunction conjunction = FilterConjunction::whereClause)
{
    return FilterCondition(conjunction, field, op, value);
}

// A bar in a window of its own, hosted as the table tab host does: conditions kept by the host
// and handed back, applied texts and reported heights recorded.
struct HostedBar {
    // Inside this body "columns" means the parameter, which has already been moved from; refresh
    // reads the member of that name. The window is marked before the first refresh, because the
    // bar's notifications are matched against its window.
    explicit HostedBar(QList<DatabaseSchemaInfo> columns = {column("a"), column("b")}) : columns(std::move(columns))
    {
        bar = new FilterBuilderWidget(&window);
        WindowEnvironment::markAsWindow(&window);
        window.resize(1200, 320);
        bar->setGeometry(0, 0, 1200, 300);
        window.show();
        refresh();
    }
    // The lambdas hold a pointer to this host, so the host has to stay where it is for as long as
    // the bar can call back.
    FilterBuilderWidget::Callbacks callbacks()
    {
        return {.onConditionsChange = [this](QList<FilterCondition> list) { conditions = std::move(list); },
                .generateFilterQuery = [this](QList<FilterCondition> list) {
                    // Without a generator the text just states how many conditions came in, which
                    // is enough for tests that need no real SQL.
                    return generate ? generate(list) : QStringLiteral("filter of %1").arg(list.size());
                },
                .onApplyFilter = [this](QString text) { applied << text; },
                .onLayoutInvalidated = [this] { ++layouts; },
                .onHeightChanged = [this](double height) { heights << height; }};
    }
    // Passes the host's current conditions back into the bar. A test that assigns conditions has
    // to call this before the bar knows of them.
    void refresh() { bar->update(columns, {}, tabID, conditions, callbacks()); }

    QWidget window;
    // A child of the window, which deletes it; nothing here deletes it directly.
    FilterBuilderWidget *bar = nullptr;
    QList<DatabaseSchemaInfo> columns;
    QUuid tabID = QUuid::createUuid();
    // One blank condition is the state of a tab without a filter, and it keeps the bar closed
    // until it is opened on purpose.
    QList<FilterCondition> conditions{condition(QString(), FilterOperator::equals, QString())};
    std::function<QString(QList<FilterCondition>)> generate;
    QList<QString> applied;
    QList<double> heights;
    int layouts = 0;
};

// One long sequence on a single bar: each step starts from the state and the recorded lists the
// previous step left, so inserting or moving a step changes the later numbers.
TEST(FilterBuilderBarTest, OperationSequence)
{
    IsolatedSettings settings;
    HostedBar host;
    auto &bar = *host.bar;
    // A blank condition keeps the bar closed; the first column fills the empty field.
    EXPECT_FALSE(bar.isShowingFilterBuilder());
    EXPECT_EQ(bar.resolvedHeight(), 0);
    EXPECT_EQ(host.conditions.first().field, "a");
    bar.showBuilder();
    EXPECT_EQ(host.heights.last(), 44);
    EXPECT_FALSE(bar.applyButton()->isControlEnabled());

    // Add Filter up to eight; the eighth disables it.
    for (int i = 0; i < 9; ++i)
        bar.addFilterRow();
    // One row was there already, so seven of the nine calls add a row and the last two change
    // nothing.
    EXPECT_EQ(bar.conditions().size(), 8);
    EXPECT_EQ(host.conditions.size(), 8);
    EXPECT_EQ(bar.rowViews().size(), 8);
    EXPECT_FALSE(bar.addButton()->isControlEnabled());
    // One row makes the bar 44 high and each further row adds 36: 44 + 7 * 36 = 296.
    EXPECT_EQ(host.heights.last(), 296);
    EXPECT_EQ(bar.rowViews().at(0)->conjunctionView()->title(), "where");
    EXPECT_EQ(bar.rowViews().at(1)->conjunctionView()->title(), "and");

    // Clear filters: one fresh row, the filter cleared, still open at 44.
    bar.clearFilters();
    EXPECT_EQ(bar.conditions().size(), 1);
    // Clearing applies an empty text by itself. It is the sole entry because opening the bar and
    // adding rows apply nothing.
    EXPECT_EQ(host.applied, QList<QString>{""});
    EXPECT_TRUE(bar.isShowingFilterBuilder());
    EXPECT_EQ(host.heights.last(), 44);
    EXPECT_FALSE(bar.applyButton()->isControlEnabled());

    // Deleting the only row clears the filter, closes the bar and says so.
    Posts closed(NotificationNames::filterBuilderDidClose);
    bar.addFilterRow();
    // Removes the first of two rows. The survivor was an "and" row and has to become "where",
    // since it now leads the filter.
    bar.deleteRow(0);
    EXPECT_EQ(bar.conditions().size(), 1);
    EXPECT_EQ(bar.rowViews().at(0)->conjunctionView()->title(), "where");
    EXPECT_TRUE(closed.received.isEmpty());
    bar.deleteRow(0);
    EXPECT_FALSE(bar.isShowingFilterBuilder());
    EXPECT_EQ(host.heights.last(), 0);
    // The first empty text came from clearing, the second from deleting the only row. Deleting one
    // of two rows in between applied nothing.
    EXPECT_EQ(host.applied, (QList<QString>{"", ""}));
    ASSERT_EQ(closed.received.size(), 1);
    EXPECT_EQ(closed.received[0].object, static_cast<const void *>(&host.window));
    EXPECT_EQ(closed.received[0].userInfo.value("tabID").toUuid(), host.tabID);
    // The closed bar still holds one condition, reset to the first column and equals, so it has a
    // row to show when it opens again.
    EXPECT_EQ(bar.conditions().first().field, "a");
    EXPECT_EQ(bar.conditions().first().filterOperator, FilterOperator::equals);

    // A complete condition from the host opens the bar without a layout request.
    const int layouts = host.layouts;
    host.conditions = {condition("b", FilterOperator::greaterThan, "3")};
    host.refresh();
    EXPECT_TRUE(bar.isShowingFilterBuilder());
    EXPECT_EQ(host.layouts, layouts);
    EXPECT_TRUE(bar.applyButton()->isControlEnabled());
    // A refresh with the same data reports no height again.
    const auto reported = host.heights.size();
    // Reporting an unchanged height could send host and bar round in circles, each update causing
    // the next.
    host.refresh();
    EXPECT_EQ(host.heights.size(), reported);
}

TEST(FilterBuilderBarTest, TheNullTestsNeedOnlyTheirField)
{
    HostedBar host;
    struct Case {
        FilterCondition condition;
        bool complete;
    };
    // Blank means empty or whitespace: " \t" leaves equals incomplete, while "0" is a real value.
    // The null tests ignore the value, so even "  \n" does no harm, but without a field they are
    // incomplete too.
    const QList<Case> cases{{condition("a", FilterOperator::isNull, ""), true},
                            {condition("a", FilterOperator::isNotNull, "  \n"), true},
                            {condition("a", FilterOperator::equals, " \t"), false},
                            {condition("a", FilterOperator::equals, "0"), true},
                            {condition("", FilterOperator::isNull, ""), false}};
    for (const Case &c : cases) {
        host.conditions = {c.condition};
        host.refresh();
        EXPECT_EQ(host.bar->hasValidCondition(), c.complete) << rawValue(c.condition.filterOperator).toStdString();
    }
}

TEST(FilterBuilderBarTest, TogglesOfOtherWindowsAndTabsAreIgnored)
{
    HostedBar host;
    QWidget otherWindow;
    auto &center = NotificationCenter::shared();
    // Posts through the shared center with a chosen window and info map, as the bar listens there
    // and decides by itself whether a toggle is meant for it.
    const auto toggle = [&](const void *object, QVariantMap info) { center.post(NotificationNames::toggleFilterBuilder, object, info); };
    toggle(&otherWindow, {{"tabID", host.tabID}});
    toggle(&host.window, {{"tabID", QUuid::createUuid()}});
    // The right id in the wrong form: the bar expects a QUuid in the map, and its text form does
    // not count.
    toggle(&host.window, {{"tabID", host.tabID.toString()}});
    toggle(&host.window, {});
    EXPECT_FALSE(host.bar->isShowingFilterBuilder());
    toggle(&host.window, {{"tabID", host.tabID}});
    EXPECT_TRUE(host.bar->isShowingFilterBuilder());
    EXPECT_EQ(host.heights.last(), 44);
    // Closing by the toggle keeps the conditions and posts nothing.
    Posts closed(NotificationNames::filterBuilderDidClose);
    host.bar->addFilterRow();
    toggle(&host.window, {{"tabID", host.tabID}});
    EXPECT_FALSE(host.bar->isShowingFilterBuilder());
    // Unlike deleting the only row, the toggle just hides the bar, so both conditions are still
    // there for the next opening.
    EXPECT_EQ(host.bar->conditions().size(), 2);
    EXPECT_TRUE(closed.received.isEmpty());
}

TEST(FilterBuilderBarTest, ValueFieldWidthIsClampedAndKept)
{
    // Has to exist before any bar is built, because the bar takes its starting width from the
    // settings.
    IsolatedSettings settings;
    struct Case {
        QVariant stored;
        double width;
    };
    // A missing, zero or negative width falls back to 200. A positive one is kept within 120 to
    // 640, so 1000 becomes 640, 50 becomes 120 and 130 stays.
    for (const Case &c : QList<Case>{{QVariant(), 200}, {0.0, 200}, {-5.0, 200}, {1000.0, 640}, {50.0, 120}, {130.0, 130}}) {
        // An invalid variant stands for "nothing stored". The key is then removed, so that no
        // leftover value is read instead.
        if (c.stored.isValid())
            QSettings().setValue(FilterBuilderWidget::valueFieldWidthKey, c.stored);
        else
            QSettings().remove(FilterBuilderWidget::valueFieldWidthKey);
        HostedBar host;
        EXPECT_EQ(host.bar->valueFieldWidth(), c.width) << c.stored.toString().toStdString();
    }
    HostedBar host;
    host.bar->showBuilder();
    // This bar starts from the 130 stored by the last case; 130 - 30 = 100 falls below the minimum
    // and is raised to 120.
    host.bar->handleDividerDrag(-30);
    EXPECT_EQ(host.bar->valueFieldWidth(), 120);
    // The divider reports each step; the release stores the width for later bars.
    FilterBuilderDragDivider *divider = host.bar->divider();
    // Counts from the clamped width, not from the 100 asked for: 120 + 80 = 200.
    host.bar->handleDividerDrag(80);
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(4, 4));
    // Built by hand so that the event states the left button as held during the move. The pointer
    // goes 3 pixels to the right here and back again in the next event, so the two steps cancel
    // out and the width is 200 at the release.
    QMouseEvent right(QEvent::MouseMove, QPointF(7, 4), divider->mapTo(&host.window, QPointF(7, 4)),
                      divider->mapToGlobal(QPointF(7, 4)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(divider, &right);
    QMouseEvent left(QEvent::MouseMove, QPointF(4, 4), divider->mapTo(&host.window, QPointF(4, 4)),
                     divider->mapToGlobal(QPointF(4, 4)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(divider, &left);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(host.bar->valueFieldWidth(), 200);
    // The release is what writes the setting; until then it still held the 130 from the loop
    // above.
    EXPECT_EQ(QSettings().value(FilterBuilderWidget::valueFieldWidthKey).toDouble(), 200);
    EXPECT_EQ(host.bar->rowViews().first()->valueField()->width(), 200);
}

// A tab narrower than the bar: the value field gives width back first, down to its minimum, and
// what still does not fit comes into view with an ordinary wheel. The user's width stays as set.
TEST(FilterBuilderBarTest, ANarrowTabShrinksTheValueFieldThenScrollsSideways)
{
    IsolatedSettings settings;
    HostedBar host;
    host.bar->showBuilder();
    // Gives the layout time to run in the event loop; widths read straight after opening or
    // resizing could be the old ones.
    QTest::qWait(20);
    FilterBuilderClearButton *clear = host.bar->clearButton();
    // The right edge of the clear button in the bar's own coordinates. A value beyond the bar's
    // width means that the button is out of view.
    const auto clearRight = [&] { return clear->mapTo(host.bar, QPoint(clear->width(), 0)).x(); };
    const auto valueWidth = [&] { return host.bar->rowViews().first()->valueField()->width(); };
    ASSERT_EQ(valueWidth(), 200);
    // The width at which everything just fits, with 10 to spare after the button. Taking 50 away
    // must come wholly out of the value field: 200 - 50 = 150.
    const int needed = clearRight() + 10;
    host.bar->resize(needed - 50, 300);
    QTest::qWait(20);
    EXPECT_EQ(valueWidth(), 150);
    EXPECT_LE(clearRight(), host.bar->width());

    host.bar->resize(420, 300);
    QTest::qWait(20);
    EXPECT_EQ(valueWidth(), 120);
    // Confirms that 420 is too narrow even with the field at its minimum; otherwise the scrolling
    // below would prove nothing.
    ASSERT_GT(clearRight(), 420);
    QWidget *viewport = host.bar->findChild<QScrollArea *>()->viewport();
    // Each event is one notch of a plain vertical wheel, with no sideways delta, which the bar has
    // to turn into sideways scrolling. Forty notches are meant to reach the end, where further
    // ones change nothing.
    for (int notch = 0; notch < 40; ++notch) {
        QWheelEvent wheel(QPointF(50, 10), viewport->mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_LE(clearRight(), 420);
    // The chosen width and the drawn width are separate: squeezing changes the drawn one alone,
    // which is why the field returns to 200 once there is room.
    EXPECT_EQ(host.bar->valueFieldWidth(), 200);
    host.bar->resize(1200, 300);
    QTest::qWait(20);
    EXPECT_EQ(valueWidth(), 200);
}

// A value typed in light stays readable once the appearance turns dark, and back.
TEST(FilterBuilderBarTest, TheValueFollowsTheAppearance)
{
    IsolatedSettings settings;
    // Pins the light appearance before the bar exists, so the result does not depend on the
    // system's setting.
    Palette::shared().setApplicationAppearance(false);
    HostedBar host;
    host.conditions = {condition(QStringLiteral("a"), FilterOperator::greaterThan, QStringLiteral("300000"))};
    host.refresh();
    host.bar->showBuilder();
    QTest::qWait(20);
    QLineEdit *field = host.bar->rowViews().first()->valueField()->textField();
    // The lightness of the darkest or lightest ink of the typed text, whichever stands out.
    const auto ink = [&](bool dark) {
        // Reads the colours from the painted field, since a palette value could be right while the
        // text is still drawn in the old colour.
        const QImage shot = field->grab().toImage();
        // The search starts from the end opposite to the ink: dark mode looks for the lightest
        // pixel starting at 0, light mode for the darkest starting at 255. The background lies
        // near the starting end and so does not win.
        int extreme = dark ? 0 : 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int l = shot.pixelColor(x, y).lightness();
                extreme = dark ? std::max(extreme, l) : std::min(extreme, l);
            }
        return extreme;
    };
    EXPECT_LT(ink(false), 80);
    Palette::shared().setApplicationAppearance(true);
    QTest::qWait(20);
    EXPECT_GT(ink(true), 180);
    Palette::shared().setApplicationAppearance(false);
    QTest::qWait(20);
    EXPECT_LT(ink(false), 80);
    // The palette is shared by the whole process, so the forced appearance is lifted again for the
    // tests that follow.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

TEST(FilterBuilderControlsTest, ActionRunsOnAReleaseInsideOnly)
{
    QWidget window;
    auto *button = new FilterBuilderPrimaryButton(QStringLiteral("Apply"), &window);
    button->move(20, 20);
    window.resize(300, 100);
    window.show();
    int runs = 0;
    button->onActivate = [&] { ++runs; };
    const QPoint inside(5, 5);
    // Sends a move with the left button held, in the button's own coordinates; a negative x lies
    // outside its left edge.
    const auto drag = [&](QPoint to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), button->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(button, &move);
    };
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(button->isPressed());
    drag(QPoint(-50, 5));
    // Leaving the button while holding lifts the pressed look, and coming back restores it. What
    // counts is where the release happens, so the first drag runs nothing and the second runs
    // once.
    EXPECT_FALSE(button->isPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-50, 5));
    EXPECT_EQ(runs, 0);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    drag(QPoint(-50, 5));
    drag(inside);
    EXPECT_TRUE(button->isPressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(runs, 1);
    // A disabled control ignores clicks.
    button->setControlEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(runs, 1);
}

TEST(FilterBuilderControlsTest, RowShowsItsConditionAndReportsEdits)
{
    QWidget window;
    auto *row = new FilterBuilderRowView(&window);
    window.resize(800, 60);
    window.show();
    QList<QString> values;
    int submits = 0;
    row->onValueChange = [&](QString text) { values << text; };
    row->onSubmit = [&] { ++submits; };
    // The flag marks the first row. It wins over the condition's own conjunction, so the title is
    // "where" although an "and" was passed.
    row->update(condition("", FilterOperator::greaterThanOrEquals, "", FilterConjunction::andClause), true, {column("a")});
    EXPECT_EQ(row->conjunctionView()->title(), "where");
    EXPECT_EQ(row->fieldButton()->title(), "Select field");
    EXPECT_EQ(row->operatorButton()->title(), "greater or equals");
    row->update(condition("a", FilterOperator::equals, "", FilterConjunction::orClause), false, {column("a")});
    EXPECT_EQ(row->conjunctionView()->title(), "or");
    QLineEdit *field = row->valueField()->textField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("42"));
    // Each keystroke reports the whole text so far, not just the new character.
    EXPECT_EQ(values, (QList<QString>{"4", "42"}));
    // The caret is put between the two digits on purpose: setting the text of a line edit moves
    // its caret to the end, so a needless rewrite would show up as 2.
    field->setCursorPosition(1);
    // A refresh with the text it shows leaves the caret where it is.
    row->update(condition("a", FilterOperator::equals, "42"), false, {column("a")});
    EXPECT_EQ(field->cursorPosition(), 1);
    // Tab leaves the field without submitting, so the focus has to return before Return is tried.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(submits, 0);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    QMenu *menu = row->presentOperatorMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 14);
    EXPECT_EQ(menu->actions().at(5)->text(), "greater or equals");
    // The check mark sits on the current operator, here equals, which is first in the menu.
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    menu->close();
    row->setValueFieldWidth(300);
    EXPECT_EQ(row->valueField()->width(), 300);
}

// The bar over a real data controller, applying through the engine's own filter text.
template <typename Fixture>
void applyThroughBar(Fixture &tab, HostedBar &host, const std::shared_ptr<TableDataController> &controller)
{
    // The lambda keeps its own shared pointer to the controller, so the generator stays usable for
    // as long as the host holds it.
    host.generate = [controller](QList<FilterCondition> list) {
        return controller->instance()->databaseService()->generateFilterQuery(list, controller->tab()->name(),
                                                                               controller->tab()->databaseSchema());
    };
    (void)tab;
    // Drops earlier texts, so that exactly one entry afterwards proves that this call applied the
    // filter once.
    host.applied.clear();
    host.bar->applyCurrentFilter();
    ASSERT_EQ(host.applied.size(), 1);
    const QString filter = host.applied.first();
    // An empty text means "no filter", and the controller expresses that as an absent value, not
    // as an empty string.
    controller->setCurrentActiveFilter(filter.isEmpty() ? std::nullopt : std::optional(filter));
    // Only starts the load, from the first page because the filter may have changed the rows. The
    // caller may read the result once the loading task is gone, which the wait below ensures.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .limit = TableDataController::pageSize,
                                         .filter = controller->currentActiveFilter()},
                                        true);
    EXPECT_TRUE(pumpUntil([&] { return !controller->hasLoadingTask(); }));
}

// Counts through a separate SQLite connection, so the expected number does not pass through the
// code under test. The statement has to yield a row with an integer in its first column.
qint64 sqliteCount(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    sqlite3_step(statement);
    const qint64 count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

TEST(FilterBuilderChinookTest, TheBarsConditionsFilterTheTrackTable)
{
    IsolatedSettings settings;
    ChinookTab chinook;
    chinook.open(QStringLiteral("Track"));
    // The columns come from the schema loaded by open, so the tab has to be opened before the bar
    // is built.
    HostedBar host(chinook.controller->cachedSchema()->columns);
    host.bar->showBuilder();
    FilterBuilderRowView *row = host.bar->rowViews().first();
    row->selectField(QStringLiteral("Milliseconds"));
    row->selectOperator(FilterOperator::greaterThan);
    QTest::keyClicks(row->valueField()->textField(), QStringLiteral("300000"));
    EXPECT_TRUE(host.bar->applyButton()->isControlEnabled());
    applyThroughBar(chinook, host, chinook.controller);
    const qint64 expected = sqliteCount(chinook.path, "SELECT count(*) FROM Track WHERE Milliseconds > 300000");
    auto page = chinook.controller->currentQueryResult();
    ASSERT_TRUE(page);
    // The expected count is capped at the page size, because the total of this result does not go
    // beyond one page even when more tracks match.
    EXPECT_EQ(page->totalCount, std::min<qint64>(expected, TableDataController::pageSize));
    // A matching count could still hide wrong rows, so every loaded row is checked against the
    // condition as well.
    for (qsizetype i = 0; i < page->rows.size(); ++i)
        ASSERT_GT(page->rawValue(i, "Milliseconds")->asInteger(), 300000);

    // A blank "is null" joins the filter on its field alone.
    host.bar->addFilterRow();
    FilterBuilderRowView *second = host.bar->rowViews().at(1);
    second->selectField(QStringLiteral("Composer"));
    second->selectOperator(FilterOperator::isNull);
    applyThroughBar(chinook, host, chinook.controller);
    page = chinook.controller->currentQueryResult();
    ASSERT_TRUE(page);
    const qint64 both = sqliteCount(chinook.path, "SELECT count(*) FROM Track WHERE Milliseconds > 300000 AND Composer IS NULL");
    EXPECT_EQ(page->totalCount, std::min<qint64>(both, TableDataController::pageSize));
    for (qsizetype i = 0; i < page->rows.size(); ++i)
        ASSERT_TRUE(page->rawValue(i, "Composer")->isNull());

    // Deleting the only row at the end shows every row again.
    host.bar->deleteRow(1);
    // With row 1 gone this is the only row left, and deleting it applies the empty text by itself,
    // without another apply step.
    host.bar->deleteRow(0);
    EXPECT_EQ(host.applied.last(), "");
}

TEST(FilterBuilderPostgreSQLTest, ABlankNullTestFiltersOnTheServer)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    PostgreSQLTables tables(QStringLiteral("filter"));
    // Every third person has no nick: the ids 3, 6 and so on up to 30, which makes 10 of the 30
    // rows.
    tables.create("DROP TABLE IF EXISTS filter_people;",
                  "CREATE TABLE filter_people(id integer PRIMARY KEY, nick text);"
                  "INSERT INTO filter_people SELECT g, CASE WHEN g % 3 = 0 THEN NULL ELSE 'n' || g END FROM generate_series(1, 30) g;");
    const QString table = tables.sql("filter_people");
    // Declared before the instance and the tab that are given it, so it is destroyed after them.
    NotificationCenter center;
    auto instance = tables.connect(center);
    ASSERT_TRUE(instance->isReady());
    std::shared_ptr<DatabaseTab> tab;
    auto controller = openTableTab(instance, center, table, tab);
    {
        // The inner block ends the bar's life before the instance disconnects.
        HostedBar host(controller->cachedSchema()->columns);
        host.conditions = {condition("nick", FilterOperator::isNull, "")};
        host.refresh();
        EXPECT_TRUE(host.bar->isShowingFilterBuilder());
        // The helper does not read its first argument, so a null pointer is enough to fill the
        // template parameter.
        ChinookTab *none = nullptr;
        applyThroughBar(none, host, controller);
        // An empty text here would mean that the condition was dropped because of its blank value,
        // and the page would then show everyone.
        EXPECT_FALSE(host.applied.first().isEmpty());
        const auto page = controller->currentQueryResult();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->totalCount, tables.query("SELECT count(*) FROM filter_people WHERE nick IS NULL").toLongLong());
    }
    test::wait(instance->disconnect());
}

} // namespace
