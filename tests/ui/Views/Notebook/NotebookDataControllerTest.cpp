/*
 * Tests the controller behind a notebook window: loading, editing and ordering blocks, view
 * models, reruns and publishing. Each test writes a notebook and blocks through the fixture's own
 * context, opens a controller on the same store, acts on it, and checks its lists, its signals and
 * often the rows in the file. The view models come from a recording factory that logs their calls
 * under the block's title, and its gate can hold refreshes open so that a test sees the state in
 * between. Fixture objects have to be saved before a controller is opened, since it reads from the
 * store.
 */
#include "Views/Notebook/NotebookDataController.h"

#include "Models/CachedQueryData.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/SilentAnalyticsService.h"

#include "support/TestSupport.h"
#include "ui/Views/Notebook/RecordingBlockViewModels.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;
using test::BlockViewModelRecorder;
using test::RecordingBlockViewModelFactory;
using test::RecordingQueryViewModel;

namespace {

// Keeps the block count of each publish event in order of arrival, so a test can check both how
// often it was sent and with what number.
class PublishingAnalytics final : public SilentAnalyticsService {
public:
    std::vector<qint64> published;
    void trackNotebookPublished(qint64 blockCount) override { published.push_back(blockCount); }
};

// Lets every posted continuation run: a gate's release resumes its waiters over several turns.
void settle()
{
    // A fixed number of turns and not a condition, because the callers go on to check that
    // something has not happened yet.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

// The spelling under which ids are looked up in the store's file and named as a source in chart
// and value configurations; comparing text there depends on the case of the letters.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// One text cell per column, rows of "v<row>".
QueryResult resultOf(const QString &column, int rows)
{
    // Built as a cached record first and converted, so the same rows can serve as a live result or
    // be turned back into a cache. For column n and 2 rows it holds v0 and v1.
    CachedQueryData data;
    data.columns = {{column, QStringLiteral("text"), std::nullopt, 0}};
    for (int i = 0; i < rows; ++i)
        data.rows.push_back({{column, QStringLiteral("v%1").arg(i)}});
    return data.toQueryResult();
}

// A real store in a temporary folder; notebooks and blocks are written through a context of
// their own, as another window would, and the controller reads them back from the file.
class NotebookDataControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
    }

    std::shared_ptr<Notebook> storeNotebook(bool published = false)
    {
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Revenue"), QString(), NotebookStatus::exploratory);
        notebook->setIsPublished(published);
        writer->insert(notebook);
        writer->save();
        return notebook;
    }
    // Saves at once with the values given. Flags set on the returned block afterwards, such as
    // hidden or inline, need another save of the writer before a controller is opened.
    std::shared_ptr<NotebookBlock> storeBlock(const QUuid &notebookId, NotebookBlockKind kind, qint64 sortOrder,
                                              qint64 dashboardSortOrder, const QString &title, const QString &config = {})
    {
        auto block = std::make_shared<NotebookBlock>(notebookId, kind, sortOrder);
        block->setDashboardSortOrder(dashboardSortOrder);
        block->setTitle(title);
        block->setConfigJSON(config);
        writer->insert(block);
        writer->save();
        return block;
    }
    // Loads before returning, so later writes through the fixture's context are not part of what
    // the test sees. The factory and the analytics are shared, so their records run on across
    // controllers opened in one test.
    std::unique_ptr<NotebookDataController> open(const QUuid &notebookId)
    {
        auto controller = std::make_unique<NotebookDataController>(
            notebookId, *container, NotebookDataControllerDependencies{.viewModels = factory, .analytics = analytics});
        controller->load();
        return controller;
    }
    // Reads the file with the sqlite3 tool, past the models and their contexts, so it sees what
    // was really saved and nothing that is still pending. Each row becomes one string; empty lines
    // are dropped, so a row with an empty value would be missing from the list.
    QStringList sqlite(const QString &sql) const
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {folder.filePath("store.sqlite"), sql});
        // An expectation and not an assertion, since a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(tool.waitForFinished(10000));
        return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    static QStringList titles(const std::vector<std::shared_ptr<NotebookBlock>> &blocks)
    {
        QStringList result;
        for (const auto &block : blocks)
            result << block->title();
        return result;
    }
    // The first match wins, so titles have to be distinct within a test. A missing title is
    // recorded as a failure along with the null result.
    static std::shared_ptr<NotebookBlock> named(const NotebookDataController &controller, const QString &title)
    {
        for (const auto &block : controller.blocks())
            if (block->title() == title)
                return block;
        ADD_FAILURE() << "no block " << title.toStdString();
        return nullptr;
    }

    // Members are destroyed from the last to the first: the writer goes before its container, and
    // both before the folder with the store file.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    std::shared_ptr<BlockViewModelRecorder> recorder = std::make_shared<BlockViewModelRecorder>();
    // The recorder has to be declared above the factory, whose initializer uses it.
    std::shared_ptr<RecordingBlockViewModelFactory> factory = std::make_shared<RecordingBlockViewModelFactory>(recorder);
    std::shared_ptr<PublishingAnalytics> analytics = std::make_shared<PublishingAnalytics>();
};

// ---- Loading

TEST_F(NotebookDataControllerTest, DashboardPositionsAreBackfilledOnlyWhenEveryBlockSitsAtZero)
{
    struct Case {
        std::vector<qint64> dashboardOrders; // by sortOrder
        std::vector<qint64> storedAfterLoad;
        int saves;
        QStringList dashboard;
    };
    // Three blocks at 0 become 0, 1, 2 in one save. A single position other than 0 is enough to
    // leave all of them as stored. One block alone at 0 already has the number it would be given,
    // so there is nothing to save.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 1, 2}, 1, {"b0", "b1", "b2"}},
        // Two at 0 keep their notebook order, then the third.
        {{0, 3, 0}, {0, 3, 0}, 0, {"b0", "b2", "b1"}},
        {{0}, {0}, 0, {"b0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dashboardOrders.size());
        // The cases share one store, each with a notebook of its own, which is why the query at
        // the end filters by notebook id.
        auto notebook = storeNotebook();
        // Stored out of notebook order: the load sorts by sortOrder.
        for (qsizetype i = qsizetype(c.dashboardOrders.size()) - 1; i >= 0; --i)
            storeBlock(notebook->id(), NotebookBlockKind::text, i, c.dashboardOrders[size_t(i)], QStringLiteral("b%1").arg(i));

        int saves = 0;
        // Connected after the blocks are stored, so the writer's own saves are not counted and
        // what remains comes from the load.
        auto counting = QObject::connect(&container->changes(), &StoreChanges::didSave, [&] { ++saves; });
        auto controller = open(notebook->id());
        QCoreApplication::processEvents(); // an autosave would land here
        // The lambda refers to a counter that ends with this pass of the loop, while the container
        // lives on and will signal the saves of the next one.
        QObject::disconnect(counting);

        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(titles(controller->cachedDashboardBlocks()), c.dashboard);
        QStringList stored;
        for (qint64 order : c.storedAfterLoad)
            stored << QString::number(order);
        EXPECT_EQ(sqlite(QStringLiteral("SELECT dashboardSortOrder FROM NotebookBlock WHERE notebookId = '%1' ORDER BY sortOrder")
                             .arg(idText(notebook->id()))),
                  stored);
    }
}

TEST_F(NotebookDataControllerTest, PublishedNotebookOpensOnItsDashboardReadOnly)
{
    auto published = storeNotebook(true);
    auto draft = storeNotebook(false);
    auto hidden = storeBlock(published->id(), NotebookBlockKind::chart, 0, 0, "hidden");
    hidden->setIsHiddenInDashboard(true);
    writer->save();
    storeBlock(published->id(), NotebookBlockKind::text, 1, 1, "shown");

    auto onDashboard = open(published->id());
    EXPECT_EQ(onDashboard->viewMode(), NotebookViewMode::dashboard);
    EXPECT_TRUE(onDashboard->isViewingPublished());
    EXPECT_TRUE(onDashboard->isDashboardPublished());
    // Hiding affects the dashboard list alone; the notebook's list still holds the block.
    EXPECT_EQ(titles(onDashboard->blocks()), QStringList({"hidden", "shown"}));
    EXPECT_EQ(titles(onDashboard->cachedDashboardBlocks()), QStringList({"shown"}));

    auto notebook = open(draft->id());
    EXPECT_EQ(notebook->viewMode(), NotebookViewMode::notebook);
    EXPECT_FALSE(notebook->isViewingPublished());
    // Previewing a draft must not make it count as published.
    notebook->setIsPublishPreviewing(true);
    EXPECT_FALSE(notebook->isDashboardPublished());
}

TEST_F(NotebookDataControllerTest, MissingNotebookReadsDefaultsAndStillShowsItsBlocks)
{
    // No notebook is stored under this id, so the block belongs to one that does not exist.
    const QUuid orphanId = QUuid::createUuid();
    storeBlock(orphanId, NotebookBlockKind::text, 0, 0, "left behind");
    auto controller = open(orphanId);
    EXPECT_EQ(controller->notebook(), nullptr);
    EXPECT_EQ(controller->title(), "Untitled Notebook");
    EXPECT_EQ(controller->status(), NotebookStatus::exploratory);
    EXPECT_FALSE(controller->isPublished());
    EXPECT_EQ(titles(controller->blocks()), QStringList({"left behind"}));
    // With no notebook to add to, the call leaves the list as it was: the one orphan block.
    controller->addTextBlock();
    EXPECT_EQ(controller->blocks().size(), 1u);
}

TEST_F(NotebookDataControllerTest, ConnectionsAreListedMostRecentlyOpenedFirst)
{
    const QDateTime ten = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
    // The earlier time is stored first, so a list in the order of insertion would fail: 11:00 has
    // to come before 10:00.
    for (const auto &[name, openedAt] : {std::pair{"morning", ten}, std::pair{"late", ten.addSecs(3600)}}) {
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, "postgresql://u@h/db", name, ConnectionColor::blue,
                                                       ConnectionEnvironment::development, std::nullopt);
        connection->setLastOpenedAt(openedAt);
        writer->insert(connection);
    }
    writer->save();
    auto controller = open(storeNotebook()->id());
    ASSERT_EQ(controller->connections().size(), 2u);
    EXPECT_EQ(controller->connections()[0]->name(), "late");
    EXPECT_EQ(controller->connections()[1]->name(), "morning");
}

TEST_F(NotebookDataControllerTest, NotebookFieldsStampAndSaveWhileWindowStateStaysUnsaved)
{
    auto notebook = storeNotebook();
    const QDateTime before = notebook->updatedAt();
    auto controller = open(notebook->id());

    int saves = 0;
    QObject::connect(&container->changes(), &StoreChanges::didSave, [&] { ++saves; });
    QSignalSpy titleSpy(controller.get(), &NotebookDataController::titleChanged);
    controller->setTitle("Quarterly");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(titleSpy.count(), 1);
    // Not strictly later, because both times may fall within the same clock tick.
    EXPECT_GE(controller->notebook()->updatedAt(), before);
    EXPECT_EQ(sqlite("SELECT title FROM Notebook"), QStringList({"Quarterly"}));

    QSignalSpy modeSpy(controller.get(), &NotebookDataController::viewModeChanged);
    // The draft already opened in this mode, so setting it again must not signal.
    controller->setViewMode(NotebookViewMode::notebook);
    EXPECT_EQ(modeSpy.count(), 0);
    controller->setViewMode(NotebookViewMode::dashboard);
    // Gives a save put off to the event loop the chance to run before the count is checked; it
    // stays at the one save made by the title.
    QCoreApplication::processEvents();
    EXPECT_EQ(modeSpy.count(), 1);
    EXPECT_EQ(saves, 1);
}

// ---- Block editing

TEST_F(NotebookDataControllerTest, ScriptedEditingKeepsBothOrdersEqualToIndexAlsoAfterReopening)
{
    auto notebook = storeNotebook();
    auto controller = open(notebook->id());
    // Has to follow each addition directly: with two untitled blocks, the first in the list would
    // get the title, whichever was meant.
    auto retitle = [&](const QString &title) {
        // The block just made is the one without a title.
        for (const auto &block : controller->blocks())
            if (block->title().isEmpty()) {
                block->setTitle(title);
                controller->updateBlock(*block);
                return;
            }
        ADD_FAILURE() << "no new block";
    };
    // Run after each edit that changes the notebook's order, to show that the numbers match the
    // positions without gaps or repeats.
    auto expectNotebookOrder = [&] {
        for (size_t i = 0; i < controller->blocks().size(); ++i)
            EXPECT_EQ(controller->blocks()[i]->sortOrder(), qint64(i)) << controller->blocks()[i]->title().toStdString();
    };

    controller->addTextBlock();
    retitle("text");
    controller->addQueryBlock();
    retitle("query");
    controller->addChartBlock();
    retitle("chart");
    controller->addSingleValueBlock();
    retitle("value");
    auto value = named(*controller, "value");
    // The fourth block to be added gets 3 in both orders, and starts with a height and width of
    // its own kind.
    EXPECT_EQ(value->sortOrder(), 3);
    EXPECT_EQ(value->dashboardSortOrder(), 3);
    EXPECT_EQ(value->blockHeight(), 120);
    EXPECT_EQ(value->blockWidthFraction(), 0.25);
    EXPECT_EQ(named(*controller, "query")->blockHeight(), 380);

    controller->insertTextBlock(0);
    retitle("intro");
    EXPECT_EQ(titles(controller->blocks()), QStringList({"intro", "text", "query", "chart", "value"}));
    EXPECT_EQ(named(*controller, "intro")->blockHeight(), 140);
    EXPECT_EQ(named(*controller, "intro")->dashboardSortOrder(), 4); // last on the dashboard
    expectNotebookOrder();

    // The target counts the list before the block is taken out: intro goes in front of chart, then
    // at 3, and so ends at index 2.
    controller->moveBlock(0, 3);
    EXPECT_EQ(titles(controller->blocks()), QStringList({"text", "query", "intro", "chart", "value"}));
    expectNotebookOrder();

    auto query = named(*controller, "query");
    // Given a cached result so that the copy can be seen to leave it behind while it keeps the
    // kind and the height.
    query->setCachedResultJSON(*CachedQueryData::from(resultOf("n", 2)).jsonText());
    controller->updateBlock(*query);
    controller->duplicateBlock(*query);
    // The copy stands right after its original and has no title yet, hence the empty string.
    EXPECT_EQ(titles(controller->blocks()), QStringList({"text", "query", "", "intro", "chart", "value"}));
    auto copy = controller->blocks()[2];
    EXPECT_EQ(copy->blockType(), NotebookBlockKind::query);
    EXPECT_EQ(copy->blockHeight(), 380);
    EXPECT_TRUE(copy->cachedResultJSON().isEmpty());
    retitle("copy");
    expectNotebookOrder();

    controller->toggleBlockDashboardVisibility(*named(*controller, "chart"));
    // Dashboard order follows the order of creation, so intro and copy come last, although both
    // stand before chart in the notebook.
    EXPECT_EQ(titles(controller->cachedDashboardBlocks()), QStringList({"text", "query", "value", "intro", "copy"}));

    controller->deleteBlock(*named(*controller, "text"));
    EXPECT_EQ(titles(controller->blocks()), QStringList({"query", "copy", "intro", "chart", "value"}));
    expectNotebookOrder();
    const QStringList dashboard = titles(controller->cachedDashboardBlocks());
    EXPECT_EQ(dashboard, QStringList({"query", "value", "intro", "copy"}));
    // Deleting text closes the gap it left: the four visible blocks are numbered 0 to 3 again.
    for (size_t i = 0; i < controller->cachedDashboardBlocks().size(); ++i)
        EXPECT_EQ(controller->cachedDashboardBlocks()[i]->dashboardSortOrder(), qint64(i));
    // The renumbering passes over the hidden block, so its position can equal that of a visible
    // one: chart and intro are both at 2 here.
    const qint64 hiddenPosition = named(*controller, "chart")->dashboardSortOrder();

    // Closed before the file is read, so the rows below are what is left once the window is gone.
    controller.reset();
    EXPECT_EQ(sqlite("SELECT title || ' ' || sortOrder || ' ' || isHiddenInDashboard FROM NotebookBlock ORDER BY sortOrder"),
              QStringList({"query 0 0", "copy 1 0", "intro 2 0", "chart 3 1", "value 4 0"}));

    auto reopened = open(notebook->id());
    EXPECT_EQ(titles(reopened->blocks()), QStringList({"query", "copy", "intro", "chart", "value"}));
    EXPECT_EQ(titles(reopened->cachedDashboardBlocks()), dashboard);
    EXPECT_EQ(named(*reopened, "chart")->dashboardSortOrder(), hiddenPosition);
    EXPECT_TRUE(named(*reopened, "chart")->isHiddenInDashboard());

    // Shown again, the block returns at its old dashboard position, after the block that took
    // the same position and comes before it in the notebook.
    ASSERT_EQ(hiddenPosition, named(*reopened, "intro")->dashboardSortOrder());
    reopened->toggleBlockDashboardVisibility(*named(*reopened, "chart"));
    EXPECT_EQ(titles(reopened->cachedDashboardBlocks()), QStringList({"query", "value", "intro", "chart", "copy"}));
}

TEST_F(NotebookDataControllerTest, MovesOutsideTheirRangeDoNothingAndSaveNothing)
{
    auto notebook = storeNotebook();
    for (int i = 0; i < 4; ++i)
        storeBlock(notebook->id(), NotebookBlockKind::text, i, i, QString(QChar('a' + i)));
    struct Case {
        qsizetype from, to;
        QStringList order;
        bool saves;
    };
    // Targets are gaps in the list before the move. From 0 to 3, a is set in front of d: b c a d.
    // From 1 to 2, b would go in front of c, where it already stands. A target of 5 with four
    // blocks, or a start of -1, is ignored and not brought into range.
    const std::vector<Case> cases = {
        {0, 3, {"b", "c", "a", "d"}, true},
        {3, 0, {"d", "a", "b", "c"}, true},
        {1, 2, {"a", "b", "c", "d"}, false}, // renumbered to the same values: nothing to write
        {1, 1, {"a", "b", "c", "d"}, false},
        {0, 5, {"a", "b", "c", "d"}, false},
        {-1, 0, {"a", "b", "c", "d"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        auto controller = open(notebook->id());
        int saves = 0;
        // Connected after the load and cut off before the order is restored, so the move alone is
        // counted. The check asks whether anything was saved, not how often.
        auto counting = QObject::connect(&container->changes(), &StoreChanges::didSave, [&] { ++saves; });
        controller->moveBlock(c.from, c.to);
        QObject::disconnect(counting);
        EXPECT_EQ(titles(controller->blocks()), c.order);
        EXPECT_EQ(saves > 0, c.saves);
        // Put the store back for the next case.
        for (size_t i = 0; i < controller->blocks().size(); ++i)
            controller->blocks()[i]->setSortOrder(controller->blocks()[i]->title().at(0).unicode() - 'a');
        // The letters give back the first numbers, a as 0 to d as 3. They have to be saved,
        // because the next case opens a new controller that reads them from the store.
        controller->saveContext();
    }
}

TEST_F(NotebookDataControllerTest, RowFlagsFollowDeletesAndNeighbourMoves)
{
    // Notebook rows: a | b c (c inline) | d (notebookInline of d false).
    struct Case {
        const char *name;
        // Blocks are picked by index in the starting order, a at 0 to d at 3.
        std::function<void(NotebookDataController &)> act;
        QStringList order; // title and notebookInline after the act
    };
    // Deleting b makes c the first of its row, so its flag is cleared. Moving c up in front of b
    // keeps the flag and so puts it in the row of a; moving it down past d clears it. When b moves
    // up past a, c must not slip into the row of a, so it is cleared too. At either end of the
    // list a move changes nothing.
    const std::vector<Case> cases = {
        {"delete a row's first block", [](NotebookDataController &c) { c.deleteBlock(*c.blocks()[1]); }, {"a 0", "c 0", "d 0"}},
        {"delete an inline block", [](NotebookDataController &c) { c.deleteBlock(*c.blocks()[2]); }, {"a 0", "b 0", "d 0"}},
        {"move an inline block down", [](NotebookDataController &c) { c.moveBlockDown(*c.blocks()[2]); }, {"a 0", "b 0", "d 0", "c 0"}},
        {"move an inline block up", [](NotebookDataController &c) { c.moveBlockUp(*c.blocks()[2]); }, {"a 0", "c 1", "b 0", "d 0"}},
        {"move a row's first block up", [](NotebookDataController &c) { c.moveBlockUp(*c.blocks()[1]); }, {"b 0", "a 0", "c 0", "d 0"}},
        {"first block up", [](NotebookDataController &c) { c.moveBlockUp(*c.blocks()[0]); }, {"a 0", "b 0", "c 1", "d 0"}},
        {"last block down", [](NotebookDataController &c) { c.moveBlockDown(*c.blocks()[3]); }, {"a 0", "b 0", "c 1", "d 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new notebook for each case, so the flags changed by one do not reach the next.
        auto notebook = storeNotebook();
        for (int i = 0; i < 4; ++i) {
            auto block = storeBlock(notebook->id(), NotebookBlockKind::text, i, i, QString(QChar('a' + i)));
            block->setNotebookInline(i == 2);
        }
        writer->save();
        auto controller = open(notebook->id());
        c.act(*controller);
        QStringList order;
        for (const auto &block : controller->blocks())
            order << QStringLiteral("%1 %2").arg(block->title()).arg(int(block->notebookInline()));
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(NotebookDataControllerTest, DeletingADashboardRowStartPromotesTheNextDashboardBlock)
{
    // Notebook order a b c; dashboard order a c b, with c inline after a on the dashboard and b
    // inline in the notebook order only.
    auto notebook = storeNotebook();
    auto a = storeBlock(notebook->id(), NotebookBlockKind::text, 0, 0, "a");
    auto b = storeBlock(notebook->id(), NotebookBlockKind::text, 1, 2, "b");
    auto c = storeBlock(notebook->id(), NotebookBlockKind::text, 2, 1, "c");
    // Both blocks are inline on the dashboard, but the one after a is b in the notebook and c on
    // the dashboard. Promoting the wrong neighbour would therefore clear the flag of b.
    b->setDashboardInline(true);
    c->setDashboardInline(true);
    writer->save();
    auto controller = open(notebook->id());
    controller->deleteBlock(*named(*controller, "a"));
    EXPECT_FALSE(named(*controller, "c")->dashboardInline());
    EXPECT_TRUE(named(*controller, "b")->dashboardInline());
    EXPECT_EQ(titles(controller->cachedDashboardBlocks()), QStringList({"c", "b"}));
    // The positions close up after the delete: c goes from 1 to 0 and b from 2 to 1.
    EXPECT_EQ(named(*controller, "c")->dashboardSortOrder(), 0);
    EXPECT_EQ(named(*controller, "b")->dashboardSortOrder(), 1);

    // Moves within the dashboard order alone; the notebook's order was b c before and has to stay
    // so.
    controller->moveDashboardBlock(1, 0);
    EXPECT_EQ(titles(controller->cachedDashboardBlocks()), QStringList({"b", "c"}));
    EXPECT_EQ(titles(controller->blocks()), QStringList({"b", "c"}));
}

// ---- View models, reruns, publishing

TEST_F(NotebookDataControllerTest, EachBlockHasOneViewModelUntilItIsDeleted)
{
    auto notebook = storeNotebook();
    storeBlock(notebook->id(), NotebookBlockKind::chart, 0, 0, "chart");
    auto controller = open(notebook->id());
    auto chart = controller->blocks()[0];
    auto first = controller->chartViewModel(chart);
    EXPECT_EQ(controller->chartViewModel(chart), first);
    // Watches the view model without keeping it alive. The test's own strong pointer has to be
    // dropped before the delete, or it would hold the object and the check below would fail.
    std::weak_ptr<ChartBlockViewModelInterface> weak = first;
    first.reset();
    controller->deleteBlock(*chart);
    EXPECT_TRUE(weak.expired()) << "a deleted block's view model (and its session) goes with it";

    // A closed window leaves no view model, and so no session, behind.
    controller->addQueryBlock();
    // Nothing but the controller holds this view model, so it not having expired shows that the
    // controller keeps it.
    std::weak_ptr<QueryBlockViewModelInterface> query = controller->queryViewModel(controller->blocks()[0]);
    ASSERT_FALSE(query.expired());
    controller.reset();
    EXPECT_TRUE(query.expired());
}

TEST_F(NotebookDataControllerTest, QueryResultPrefersTheLiveResultAndFallsBackToTheCachedRows)
{
    auto notebook = storeNotebook();
    QueryBlockConfig config;
    // Of the query blocks here only this one names its output, which is what later makes it a data
    // source.
    config.outputName = "orders";
    auto live = storeBlock(notebook->id(), NotebookBlockKind::query, 0, 0, "live", QString::fromStdString(config.toJson().dump()));
    auto cached = storeBlock(notebook->id(), NotebookBlockKind::query, 1, 1, "cached");
    auto unnamed = storeBlock(notebook->id(), NotebookBlockKind::query, 2, 2, "unnamed");
    auto chart = storeBlock(notebook->id(), NotebookBlockKind::chart, 3, 3, "chart");
    live->saveCachedResult(CachedQueryData::from(resultOf("stale", 1)));
    // One row more than is read back: 501 go in and 500 come out below.
    cached->saveCachedResult(CachedQueryData::from(resultOf("kept", 501)));
    chart->saveCachedResult(CachedQueryData::from(resultOf("wrong kind", 1)));
    writer->save();

    auto controller = open(notebook->id());
    // Before anything ran in this window, the cached record serves.
    ASSERT_TRUE(controller->queryResult(live->id()));
    EXPECT_EQ(controller->queryResult(live->id())->columns[0].name, "stale");
    EXPECT_TRUE(controller->availableQueryDataSources().empty()) << "a cached record is no data source";

    for (const auto &title : {"live", "unnamed"}) {
        // The cast holds because open() hands the controller the recording factory.
        auto viewModel = std::static_pointer_cast<RecordingQueryViewModel>(controller->queryViewModel(named(*controller, title)));
        // Set before the run, as the result that executeQuery is to deliver in place of a
        // database.
        viewModel->nextResult = resultOf("fresh", 3);
        test::wait(viewModel->executeQuery());
    }
    auto result = controller->queryResult(live->id());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->columns[0].name, "fresh");
    EXPECT_EQ(result->rows.size(), 3);

    auto fromCache = controller->queryResult(cached->id());
    ASSERT_TRUE(fromCache);
    EXPECT_EQ(fromCache->columns[0].name, "kept");
    EXPECT_EQ(fromCache->rows.size(), 500);

    // The chart has a cached record as well, but results are given for query blocks only; an
    // unknown id gives nothing either.
    EXPECT_FALSE(controller->queryResult(chart->id()));
    EXPECT_FALSE(controller->queryResult(QUuid::createUuid()));

    const auto sources = controller->availableQueryDataSources();
    ASSERT_EQ(sources.size(), 1u) << "the unnamed block's output is not offered";
    EXPECT_EQ(sources[0].blockId, live->id());
    EXPECT_EQ(sources[0].outputName, "orders");
    EXPECT_EQ(sources[0].result.rows.size(), 3);
}

TEST_F(NotebookDataControllerTest, OnlyBlocksDrawingOnTheUpdatedQueryFetchAgain)
{
    auto notebook = storeNotebook();
    auto query = storeBlock(notebook->id(), NotebookBlockKind::query, 0, 0, "query");
    auto other = storeBlock(notebook->id(), NotebookBlockKind::query, 1, 1, "other query");
    auto chartOn = [](const QString &source) {
        ChartBlockConfig config;
        config.sourceQueryBlockId = source;
        return QString::fromStdString(config.toJson().dump());
    };
    auto valueOn = [](const QString &source) {
        SingleValueBlockConfig config;
        config.sourceQueryBlockId = source;
        return QString::fromStdString(config.toJson().dump());
    };
    storeBlock(notebook->id(), NotebookBlockKind::chart, 2, 2, "dependent chart", chartOn(idText(query->id())));
    // Source ids are compared letter by letter: this chart names the same block in lower case and
    // is left out of the expected log.
    storeBlock(notebook->id(), NotebookBlockKind::chart, 3, 3, "lowercase chart", chartOn(idText(query->id()).toLower()));
    storeBlock(notebook->id(), NotebookBlockKind::chart, 4, 4, "other chart", chartOn(idText(other->id())));
    storeBlock(notebook->id(), NotebookBlockKind::singleValue, 5, 5, "dependent value", valueOn(idText(query->id())));
    storeBlock(notebook->id(), NotebookBlockKind::singleValue, 6, 6, "other value", valueOn(idText(other->id())));
    storeBlock(notebook->id(), NotebookBlockKind::chart, 7, 7, "unshown chart", chartOn(idText(query->id())));

    auto controller = open(notebook->id());
    for (const auto &block : controller->blocks()) {
        // Left without a view model on purpose: it names the right query, yet there is nothing to
        // refresh, and the update must not create one.
        if (block->title() == "unshown chart")
            continue;
        switch (block->blockType()) {
        case NotebookBlockKind::chart: controller->chartViewModel(block); break;
        case NotebookBlockKind::singleValue: controller->singleValueViewModel(block); break;
        case NotebookBlockKind::query: controller->queryViewModel(block); break;
        case NotebookBlockKind::text: break;
        }
    }

    // The road of a rerun: the query block runs, stores its result and tells the controller.
    auto viewModel = test::wait(controller->rerunQueryBlock(query->id()));
    ASSERT_TRUE(viewModel);
    EXPECT_TRUE(viewModel->queryResult());
    // The whole log is compared, so a fetch too many fails as well. The query runs first, then the
    // chart renews its schema before its data, then the value fetches; blocks on the other query
    // do not appear.
    EXPECT_EQ(recorder->log, QStringList({"query: executeQuery", "dependent chart: refreshQuerySourceSchema",
                                          "dependent chart: fetchChartData", "dependent value: fetchSingleValue"}));
    // A block that is no query has nothing to rerun, so the result is null.
    EXPECT_EQ(test::wait(controller->rerunQueryBlock(named(*controller, "dependent chart")->id())), nullptr);
}

TEST_F(NotebookDataControllerTest, RerunOfAQueryNamingAConnectionReconnects)
{
    auto notebook = storeNotebook();
    QueryBlockConfig config;
    // A connection named in the configuration is what turns the rerun from executeQuery, seen in
    // the test above, into reconnectAndRefresh.
    config.connectionKeychainId = "ABC";
    storeBlock(notebook->id(), NotebookBlockKind::query, 0, 0, "connected", QString::fromStdString(config.toJson().dump()));
    auto controller = open(notebook->id());
    // No view model was asked for before, so the rerun has to make one itself.
    EXPECT_TRUE(test::wait(controller->rerunQueryBlock(controller->blocks()[0]->id())));
    EXPECT_EQ(recorder->log, QStringList({"connected: reconnectAndRefresh"}));
}

TEST_F(NotebookDataControllerTest, RunAllRecordsItsEndOnlyAfterEveryRefreshHasEnded)
{
    auto notebook = storeNotebook();
    storeBlock(notebook->id(), NotebookBlockKind::chart, 0, 0, "chart 1");
    storeBlock(notebook->id(), NotebookBlockKind::chart, 1, 1, "chart 2");
    storeBlock(notebook->id(), NotebookBlockKind::singleValue, 2, 2, "value");
    storeBlock(notebook->id(), NotebookBlockKind::query, 3, 3, "query");
    storeBlock(notebook->id(), NotebookBlockKind::text, 4, 4, "text");
    auto controller = open(notebook->id());
    // Run all reaches blocks through their view models, so one is made for each of the first four;
    // the text block has none.
    controller->chartViewModel(controller->blocks()[0]);
    controller->chartViewModel(controller->blocks()[1]);
    controller->singleValueViewModel(controller->blocks()[2]);
    controller->queryViewModel(controller->blocks()[3]);

    // With the gate closed each refresh is logged and then waits, which lets the test look at a
    // run that is half done.
    recorder->gated = true;
    controller->rerunAllQueries();
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_EQ(recorder->waiting(), 4) << "all four refreshes start at once";
    EXPECT_EQ(recorder->log, QStringList({"chart 1: reconnectAndRefresh", "chart 2: reconnectAndRefresh",
                                          "value: reconnectAndRefresh", "query: reconnectAndRefresh"}));

    // Three of the four refreshes end. The last one still has to keep the flag on and the time of
    // the refresh unset.
    recorder->release(3);
    settle();
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_FALSE(controller->lastRefreshedAt());

    // Taken just before the last release, so a time recorded at the start of the run would be too
    // early to pass.
    const QDateTime before = QDateTime::currentDateTime();
    recorder->release();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(controller->lastRefreshedAt());
    EXPECT_GE(*controller->lastRefreshedAt(), before.addMSecs(-1));
    // The time has to reach the store and not just the open window.
    EXPECT_EQ(sqlite("SELECT lastRefreshedAt IS NOT NULL FROM Notebook"), QStringList({"1"}));
}

TEST_F(NotebookDataControllerTest, OverlappingRunsKeepRefreshingUntilTheLastOneEnds)
{
    auto notebook = storeNotebook();
    storeBlock(notebook->id(), NotebookBlockKind::chart, 0, 0, "chart");
    auto controller = open(notebook->id());
    controller->chartViewModel(controller->blocks()[0]);
    QSignalSpy refreshing(controller.get(), &NotebookDataController::isRefreshingChanged);

    recorder->gated = true;
    controller->rerunAllQueries();
    // The second run starts while the first is waiting and is not merged with it: the one chart is
    // refreshed twice, hence two waiting.
    controller->rerunAllQueries();
    ASSERT_EQ(recorder->waiting(), 2);

    recorder->release(1); // the first run ends, the second still goes on
    settle();
    EXPECT_TRUE(controller->isRefreshing());
    // The end of the first run must not record a time while another is still going.
    EXPECT_FALSE(controller->lastRefreshedAt());

    recorder->release();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(controller->lastRefreshedAt());
    // The overlap shows as a single period of refreshing: the second start and the first end send
    // no signal.
    EXPECT_EQ(refreshing.count(), 2) << "on once, off once";
}

TEST_F(NotebookDataControllerTest, RunAllWithoutViewModelsEndsAtOnce)
{
    auto notebook = storeNotebook();
    storeBlock(notebook->id(), NotebookBlockKind::text, 0, 0, "text");
    auto controller = open(notebook->id());
    QSignalSpy refreshing(controller.get(), &NotebookDataController::isRefreshingChanged);
    // With no view models there is nothing to wait for, but the run still has a start and an end:
    // two signals and a recorded time.
    controller->rerunAllQueries();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_TRUE(controller->lastRefreshedAt());
}

TEST_F(NotebookDataControllerTest, PublishingShowsTheDashboardReadOnlyAndCountsEveryBlock)
{
    auto notebook = storeNotebook();
    auto hidden = storeBlock(notebook->id(), NotebookBlockKind::chart, 0, 0, "hidden");
    // The hidden block has to count in the published number, which is therefore 2 and not 1.
    hidden->setIsHiddenInDashboard(true);
    writer->save();
    storeBlock(notebook->id(), NotebookBlockKind::text, 1, 1, "text");
    const QDateTime before = notebook->updatedAt();
    auto controller = open(notebook->id());
    // Opened first, so that the check below shows publishing to close it.
    controller->setIsRightSidebarVisible(true);

    controller->publishDashboard();
    EXPECT_TRUE(controller->isPublished());
    EXPECT_TRUE(controller->isViewingPublished());
    EXPECT_FALSE(controller->isRightSidebarVisible());
    // Publishing switches to the published view but leaves the stored mode of the window as it
    // was.
    EXPECT_EQ(controller->viewMode(), NotebookViewMode::notebook);
    EXPECT_GE(controller->notebook()->updatedAt(), before);
    // One entry in the list also shows that the event was sent once.
    EXPECT_EQ(analytics->published, std::vector<qint64>({2}));
    EXPECT_EQ(sqlite("SELECT isPublished FROM Notebook"), QStringList({"1"}));
}

TEST_F(NotebookDataControllerTest, RefreshOperationsReloadOnlyAnExistingViewModel)
{
    auto notebook = storeNotebook();
    storeBlock(notebook->id(), NotebookBlockKind::chart, 0, 0, "chart");
    storeBlock(notebook->id(), NotebookBlockKind::query, 1, 1, "query");
    auto controller = open(notebook->id());
    controller->chartViewModel(controller->blocks()[0]);
    controller->refreshChartViewModel(controller->blocks()[0]->id(), ChartBlockConfig{});
    controller->refreshQueryViewModel(controller->blocks()[1]->id()); // none made yet
    controller->refreshSingleValueViewModel(controller->blocks()[0]->id()); // not that kind
    // Of the three calls only the first finds a view model of its kind. The others leave no trace
    // in the log, so neither made a view model run anything.
    EXPECT_EQ(recorder->log, QStringList({"chart: reloadConfig"}));
}

} // namespace
