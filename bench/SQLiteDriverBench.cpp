#include "BenchSupport.h"
#include "Concurrency/Actor.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Services/BookmarkManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using vorn::bench::drive;

namespace {

constexpr qint64 pageSize = 300;


constexpr double timeGoal = 1.5;
constexpr double memoryGoal = 1.3;
const char *const fileVariable = "VORN_BENCH_SQLITE_FILE";

// One file with a 1,000,000-row table, made once for the whole run; the children that measure
// memory read the parent's.
class BigTable {
public:
    static const BigTable &shared()
    {
        static const BigTable table;
        return table;
    }
    const QString &path() const { return path_; }

private:
    BigTable()
    {
        if (qEnvironmentVariableIsSet(fileVariable)) {
            path_ = qEnvironmentVariable(fileVariable);
            return;
        }
        path_ = directory_.filePath(QStringLiteral("big.db"));
        bench::writeBigSQLiteTable(path_);
        qputenv(fileVariable, QFile::encodeName(path_));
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

// What the anchor keeps of each cell, as compactly as plain C++ holds a result: a type byte and
// eight bytes a cell, texts and blobs behind their length, all in blocks that never move (so no
// growth copies the whole).
class HeldRows {
public:
    void add(unsigned char type, std::int64_t payload)
    {
        place(&type, sizeof type);
        place(&payload, sizeof payload);
    }
    // Where the bytes went, as an offset into the blocks.
    std::int64_t addBytes(const char *data, int length)
    {
        const std::int64_t at = used_;
        place(&length, sizeof length);
        place(data, size_t(length));
        return at;
    }

private:
    static constexpr size_t blockSize = 1 << 20;
    void place(const void *data, size_t length)
    {
        if (length > free_) {
            const size_t size = std::max(blockSize, length);
            blocks_.push_back(std::unique_ptr<char[]>(new char[size])); // left unfilled, as it is written
            next_ = blocks_.back().get();
            free_ = size;
        }
        if (length)
            std::memcpy(next_, data, length);
        next_ += length;
        free_ -= length;
        used_ += std::int64_t(length);
    }
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;
    size_t free_ = 0;
    std::int64_t used_ = 0;
};

// The baseline: the same statement stepped with the plain C API, every cell read once and kept,
// since a driver's result keeps its rows while the C API hands each row over only until the next
// step.
qint64 plainLoop(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    qint64 rows = 0;
    const int columns = sqlite3_column_count(statement);
    HeldRows held;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const int type = sqlite3_column_type(statement, i);
            std::int64_t payload = 0;
            switch (type) {
            case SQLITE_INTEGER: payload = sqlite3_column_int64(statement, i); break;
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(statement, i);
                std::memcpy(&payload, &value, sizeof value);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, i));
                payload = held.addBytes(data, sqlite3_column_bytes(statement, i));
                break;
            }
            default: break;
            }
            held.add(static_cast<unsigned char>(type), payload);
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(held);
    return rows;
}

QByteArray pageSQL(qint64 offset)
{
    return QByteArray("SELECT * FROM \"big\" LIMIT ") + QByteArray::number(pageSize) + " OFFSET "
        + QByteArray::number(offset);
}

sqlite3 *openPlain()
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(BigTable::shared().path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

const QString selectAll = QStringLiteral("SELECT * FROM big");

// One page of 300 rows at the given offset through the driver, as a table tab reads it, against
// the page's SELECT stepped with the C API. The driver's page also reads the table's declared
// types (PRAGMA table_info), which the anchor does not.
void BM_Page(benchmark::State &state)
{
    auto driver = connectedDriver();
    sqlite3 *db = openPlain();
    const qint64 offset = state.range(0);
    const QByteArray sql = pageSQL(offset);
    bench::interleave(
        state, "SQLite findDocuments 300 rows at offset " + std::to_string(offset), timeGoal, 200,
        [&] {
            const QueryResult page =
                drive(driver->findDocuments({.collection = QStringLiteral("big"), .skip = offset, .limit = pageSize}));
            benchmark::DoNotOptimize(page.totalCount);
        },
        [&] { plainLoop(db, sql); });
    sqlite3_close(db);
}
BENCHMARK(BM_Page)->Arg(0)->Arg(999'700)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What bounds the short page: the same page against the plain page plus one empty hop onto an
// actor and back, the fixed cost of every driver call.
void BM_PageBeyondOneHop(benchmark::State &state)
{
    auto driver = connectedDriver();
    sqlite3 *db = openPlain();
    Actor actor(QStringLiteral("hop"));
    const QByteArray sql = pageSQL(0);
    bench::interleave(
        state, "SQLite findDocuments 300 rows, against plain + one actor hop", 0, 200,
        [&] {
            const QueryResult page =
                drive(driver->findDocuments({.collection = QStringLiteral("big"), .skip = 0, .limit = pageSize}));
            benchmark::DoNotOptimize(page.totalCount);
        },
        [&] {
            plainLoop(db, sql);
            benchmark::DoNotOptimize(drive(actor.run([] { return 1; })));
        });
    sqlite3_close(db);
}
BENCHMARK(BM_PageBeyondOneHop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Every row of the table through the statement runner, as a query tab runs it.
qint64 driverSelectAll(SQLiteDriver &driver)
{
    const QList<QueryResult> results = drive(driver.executeRawQuery(selectAll, std::nullopt));
    return results.first().totalCount;
}

void BM_SelectAll(benchmark::State &state)
{
    auto driver = connectedDriver();
    sqlite3 *db = openPlain();
    bench::interleave(
        state, "SQLite executeRawQuery SELECT * of 1,000,000 rows", timeGoal, 3, [&] { driverSelectAll(*driver); },
        [&] { plainLoop(db, selectAll.toUtf8()); });
    sqlite3_close(db);
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SelectAllPeakMemory(benchmark::State &state)
{
    bench::compareMemory(state, "SQLite executeRawQuery SELECT * of 1,000,000 rows", memoryGoal, 3,
                         "sqlite_select_all_driver", "sqlite_select_all_plain");
}
BENCHMARK(BM_SelectAllPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const bool registered = [] {
    bench::memorySides()["sqlite_select_all_driver"] = [] {
        auto driver = connectedDriver();
        driverSelectAll(*driver);
    };
    bench::memorySides()["sqlite_select_all_plain"] = [] {
        sqlite3 *db = openPlain();
        plainLoop(db, selectAll.toUtf8());
        sqlite3_close(db);
    };
    return true;
}();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BigTable::shared();
    if (bench::runMemorySideIfAsked())
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printComparisons();
    benchmark::Shutdown();
    return 0;
}
