/*
 * Times loading a table page through TableDataController against the same query sent straight to
 * the driver box, then times committing 1,000 edited cells. Both benchmarks use one Workspace
 * built on first use, so the state one leaves behind, such as the loaded page, is what the next
 * one finds. Building it turns the event loop, so main creates the application object first and
 * closes the workspace before that object goes.
 */
#include "BenchSupport.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Protocols/DatabaseDriverBox.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkManager.h"
#include "Services/DatabaseService.h"
#include "Services/TableDataController.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

using namespace vorn;
using vorn::bench::drive;

namespace {

// One file with a 1,000,000-row table, and a connection instance with one tab on it, made once
// for the whole run and closed before the application object goes.
class Workspace {
public:
    static Workspace &shared()
    {
        if (!slot())
            slot().reset(new Workspace);
        return *slot();
    }
    static void close() { slot().reset(); }

    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<TableDataController> controller;

private:
    static std::unique_ptr<Workspace> &slot()
    {
        // A function-local static would otherwise be destroyed after main returns, when the
        // application object is already gone; close() empties it earlier.
        static std::unique_ptr<Workspace> workspace;
        return workspace;
    }

    Workspace() : path_(directory_.filePath(QStringLiteral("big.db")))
    {
        bench::writeBigSQLiteTable(path_);
        const BookmarkManager &bookmarks = BookmarkManager::shared();
        auto connection = std::make_shared<Connection>(DatabaseType::sqlite,
                                                       bookmarks.encodeBookmark(bookmarks.createBookmarkData(path_), path_),
                                                       QStringLiteral("bench"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        instance = std::make_shared<ConnectionInstance>(
            connection, ConnectionInstance::Dependencies{nullptr, {.analytics = AnalyticsService::shared()}});
        drive(instance->connect());
        // Without a ready connection there is nothing to measure, so the whole run ends here.
        if (!instance->isReady())
            std::abort();
        instance->createNewTab(QStringLiteral("big"));
        // The tab has to exist before this line, because back() on an empty list is invalid.
        controller = std::make_shared<TableDataController>(instance, instance->tabs().back());
        drive(controller->loadDocuments({.forceFetch = true, .fetchSchema = true}));
        // The load can return before the schema is cached. Waiting here keeps that work out of the
        // first timed page, and WaitForMoreEvents sleeps between events instead of spinning.
        while (!controller->cachedSchema())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Must stay declared before path_, whose initializer asks this directory for the file name.
    QTemporaryDir directory_;
    QString path_;
};

// A page of 300 rows through the tab's controller (service, driver, cache and row identities)
// against the same page straight from the driver box it calls, the two interleaved.
void BM_ControllerPageAgainstDriverPage(benchmark::State &state)
{
    auto &workspace = Workspace::shared();
    // Pages count from 1, so the driver query below skips (page - 1) * pageSize rows: none for
    // page 1, and 999 * 300 = 299,700 for page 1,000.
    const qint64 page = state.range(0);
    const auto box = workspace.instance->databaseService()->currentDriverBox();
    const auto throughController = [&] {
        drive(workspace.controller->loadDocuments({.forceFetch = true, .page = page}));
        benchmark::DoNotOptimize(workspace.controller->cachedDocuments()->rawRows.size());
    };
    const auto fromDriver = [&] {
        const auto rows = drive(box->findDocuments({.collection = QStringLiteral("big"),
                                                    .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(QString())}},
                                                    .skip = (page - 1) * TableDataController::pageSize,
                                                    .limit = TableDataController::pageSize}));
        benchmark::DoNotOptimize(rows.rawRows.size());
    };
    bench::interleave(state, "page " + std::to_string(page) + " of 300 rows: controller / driver box", 1.2, 200,
                      throughController, fromDriver);
}
// Wall-clock time is used because CPU time of the main thread would leave out work it merely waits
// for.
BENCHMARK(BM_ControllerPageAgainstDriverPage)->Arg(1)->Arg(1'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 edited cells of page 1 (300 rows) written by one commit, which ends by reloading page 1.
void BM_CommitThousandCells(benchmark::State &state)
{
    auto &workspace = Workspace::shared();
    auto &controller = *workspace.controller;
    // The shared controller may still hold page 1,000 from the page benchmark, and the row numbers
    // edited below are positions in the loaded page.
    drive(controller.loadDocuments({.forceFetch = true, .page = 1}));
    qint64 round = 0;
    for (auto _ : state) {
        // Recording the edits is kept out of the measurement, which covers the commit and its
        // reload.
        state.PauseTiming();
        ++round;
        auto &tracker = controller.modificationTracker();
        int cells = 0;
        // With 300 rows, rows 0 to 99 give four cells each (400) and rows 100 to 299 give three
        // (600), which makes exactly 1,000.
        for (qint64 row = 0; row < TableDataController::pageSize && cells < 1'000; ++row)
            for (const char *column : {"name", "qty", "note", "price"}) {
                if (cells == 1'000 || (row >= 100 && QByteArray(column) == "price"))
                    continue;
                // Round 1 writes 1000 to 1999 and round 2 writes 2000 to 2999, so a cell never
                // gets the value the preceding round gave it, and each commit has real changes to
                // write.
                tracker.updateCell(row, QString::fromLatin1(column), QString::number(round * 1000 + cells), QString(), QString());
                ++cells;
            }
        state.ResumeTiming();
        drive(controller.commitModifications());
    }
    state.SetItemsProcessed(state.iterations() * 1'000);
}
BENCHMARK(BM_CommitThousandCells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printComparisons();
    benchmark::Shutdown();
    // Has to run while app is still in scope, since the connection and controller are released
    // here.
    Workspace::close();
    return 0;
}
