#include "BenchSupport.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Services/BookmarkManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

using namespace vorn;
using vorn::bench::drive;

namespace {

constexpr qint64 pageSize = 300;


// One file with a 1,000,000-row table, made once for the whole run.
class BigTable {
public:
    static const BigTable &shared()
    {
        static const BigTable table;
        return table;
    }
    const QString &path() const { return path_; }

private:
    BigTable() : path_(directory_.filePath(QStringLiteral("big.db")))
    {
        bench::writeBigSQLiteTable(path_);
    }

    QTemporaryDir directory_;
    QString path_;
};

std::unique_ptr<SQLiteDriver> connectedDriver()
{
    auto driver = std::make_unique<SQLiteDriver>();
    const QString path = BigTable::shared().path();
    const BookmarkManager &bookmarks = BookmarkManager::shared();
    drive(driver->connect(bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path)));
    return driver;
}

// The baseline: the same statement stepped with the plain C API, every cell read once.
qint64 plainLoop(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    qint64 rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(statement, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(statement, i)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, i));
                benchmark::DoNotOptimize(sqlite3_column_bytes(statement, i));
                break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

QByteArray pageSQL(qint64 offset)
{
    return QByteArray("SELECT * FROM \"big\" LIMIT ") + QByteArray::number(pageSize) + " OFFSET "
        + QByteArray::number(offset);
}

// One page of 300 rows at the given offset through the driver, as a table tab reads it. Wall
// time throughout: the driver's work runs on its actor thread while the caller waits.
void BM_DriverPage(benchmark::State &state)
{
    auto driver = connectedDriver();
    const qint64 offset = state.range(0);
    qint64 rows = 0;
    for (auto _ : state) {
        const QueryResult page =
            drive(driver->findDocuments({.collection = QStringLiteral("big"), .skip = offset, .limit = pageSize}));
        rows += page.totalCount;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_DriverPage)->Arg(0)->Arg(250'000)->Arg(500'000)->Arg(999'700)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainPage(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(BigTable::shared().path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = pageSQL(state.range(0));
    qint64 rows = 0;
    for (auto _ : state)
        rows += plainLoop(db, sql);
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PlainPage)->Arg(0)->Arg(250'000)->Arg(500'000)->Arg(999'700)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Every row of the table through the statement runner, as a query tab runs it.
void BM_DriverSelectAll(benchmark::State &state)
{
    auto driver = connectedDriver();
    qint64 rows = 0;
    for (auto _ : state) {
        const QList<QueryResult> results = drive(driver->executeRawQuery(QStringLiteral("SELECT * FROM big"), std::nullopt));
        rows += results.first().totalCount;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_DriverSelectAll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PlainSelectAll(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(BigTable::shared().path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    qint64 rows = 0;
    for (auto _ : state)
        rows += plainLoop(db, QByteArrayLiteral("SELECT * FROM big"));
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PlainSelectAll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BigTable::shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
