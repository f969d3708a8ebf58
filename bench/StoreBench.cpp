// The persistent store against raw SQLite on the same rows, in the same run: recording and
// listing query history, inserting and fetching saved connections.
#include "BenchSupport.h"
#include "Models/Connection.h"
#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Services/QueryHistoryService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace vorn;

namespace {

constexpr int rows = 10000;

QString statement(int i)
{
    return QStringLiteral("SELECT id, name, total FROM invoices WHERE customer_id = %1 ORDER BY total DESC").arg(i);
}

struct Store {
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("bench.store")));
};

void BM_HistoryRecord10k(benchmark::State &state)
{
    if (!QueryHistoryEncryptionService::loadKeyMaterial()) {
        state.SkipWithError("no Secret Service (run under a D-Bus session with one)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        ModelContext context(*store.container);
        context.setAutosaveEnabled(false);
        QueryHistoryService service(context, QStringLiteral("BENCH"));
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            service.recordQuery({.query = statement(i), .databaseName = QStringLiteral("shop"), .executionDurationMs = 3});
        bench::drive(service.waitForRecords()); // written, each with its retention run
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_HistoryRecord10k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HistoryFetchNewest100WithSearch(benchmark::State &state)
{
    const auto material = QueryHistoryEncryptionService::loadKeyMaterial();
    if (!material) {
        state.SkipWithError("no Secret Service (run under a D-Bus session with one)");
        return;
    }
    Store store;
    ModelContext context(*store.container);
    context.setAutosaveEnabled(false);
    for (int i = 0; i < rows; ++i) {
        auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
            .connectionKeychainId = QStringLiteral("BENCH"),
            .encryptedQuery = QueryHistoryEncryptionService::encrypt(statement(i), QStringLiteral("BENCH"), *material),
            .queryType = QueryType::select, .databaseName = QStringLiteral("shop")});
        entry->setExecutedAt(QDateTime::currentDateTimeUtc().addSecs(-i));
        context.insert(entry);
    }
    context.save();
    for (auto _ : state) {
        ModelContext fresh(*store.container);
        QueryHistoryService service(fresh, QStringLiteral("BENCH"));
        auto page = service.fetchHistory({.limit = 100, .searchText = QStringLiteral("INVOICES")});
        benchmark::DoNotOptimize(page);
        if (page.size() != 100)
            state.SkipWithError("the page is not full");
    }
}
BENCHMARK(BM_HistoryFetchNewest100WithSearch)->Unit(benchmark::kMillisecond);

void BM_ConnectionsInsert10k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        ModelContext context(*store.container);
        context.setAutosaveEnabled(false);
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            context.insert(std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://u@db%1:5432/app").arg(i),
                                                        QStringLiteral("Connection %1").arg(i), ConnectionColor::blue,
                                                        ConnectionEnvironment::development, QStringLiteral("app")));
        context.save();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ConnectionsInsert10k)->Unit(benchmark::kMillisecond);

void BM_ConnectionsFetch10k(benchmark::State &state)
{
    Store store;
    {
        ModelContext context(*store.container);
        context.setAutosaveEnabled(false);
        for (int i = 0; i < rows; ++i)
            context.insert(std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://u@db%1:5432/app").arg(i),
                                                        QStringLiteral("Connection %1").arg(i), ConnectionColor::blue,
                                                        ConnectionEnvironment::development, QStringLiteral("app")));
        context.save();
    }
    for (auto _ : state) {
        ModelContext context(*store.container);
        auto all = context.fetch<Connection>();
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ConnectionsFetch10k)->Unit(benchmark::kMillisecond);

// --- raw SQLite on the same file layout, as the floor ---

struct RawDatabase {
    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    RawDatabase()
    {
        sqlite3_open(folder.filePath(QStringLiteral("raw.db")).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE h (pk INTEGER PRIMARY KEY AUTOINCREMENT, entryId TEXT, connectionKeychainId TEXT, "
                     "encryptedQuery TEXT, queryType TEXT, querySource TEXT, databaseType TEXT, databaseName TEXT, "
                     "schemaName TEXT, tableName TEXT, executedAt INTEGER, executionDurationMs INTEGER, rowsAffected INTEGER, "
                     "wasSuccessful INTEGER, errorMessage TEXT, wasSanitized INTEGER);"
                     "CREATE TABLE c (pk INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, databaseType TEXT, color TEXT, "
                     "environment TEXT, url TEXT, defaultDatabase TEXT, createdAt INTEGER, lastOpenedAt INTEGER, updatedAt INTEGER, "
                     "hostname TEXT, port TEXT, username TEXT, sslMode TEXT, keychainId TEXT);",
                     nullptr, nullptr, nullptr);
    }
    ~RawDatabase() { sqlite3_close(db); }
};

void insertRawHistory(sqlite3 *db, sqlite3_stmt *insert, int i, bool ownTransaction)
{
    if (ownTransaction)
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
    const QByteArray text = QByteArray("c2VjcmV0IHN0YXRlbWVudCB0ZXh0IG9mIHRoZSBzYW1lIHNpemU=").repeated(2);
    sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, "BENCH", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 4, QDateTime::currentMSecsSinceEpoch() - i * 1000);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    if (ownTransaction)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

const char *rawHistoryInsert = "INSERT INTO h (entryId, connectionKeychainId, encryptedQuery, queryType, querySource, databaseType, "
                               "databaseName, executedAt, wasSuccessful, wasSanitized) "
                               "VALUES (?1, ?2, ?3, 'SELECT', 'sql_editor', 'postgres', 'shop', ?4, 1, 0)";

void BM_RawHistoryInsert10kOneTransactionEach(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RawDatabase raw;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(raw.db, rawHistoryInsert, -1, &insert, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            insertRawHistory(raw.db, insert, i, true);
        sqlite3_finalize(insert);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RawHistoryInsert10kOneTransactionEach)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawHistorySelectNewest100(benchmark::State &state)
{
    RawDatabase raw;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(raw.db, rawHistoryInsert, -1, &insert, nullptr);
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i)
        insertRawHistory(raw.db, insert, i, false);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "SELECT pk, entryId, connectionKeychainId, encryptedQuery, queryType, querySource, databaseType, "
                       "databaseName, schemaName, tableName, executedAt, executionDurationMs, rowsAffected, wasSuccessful, "
                       "errorMessage, wasSanitized FROM h WHERE connectionKeychainId = ?1 ORDER BY executedAt DESC LIMIT 100",
                       -1, &select, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(select, 1, "BENCH", -1, SQLITE_STATIC);
        int count = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 3))));
            ++count;
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(count);
    }
    sqlite3_finalize(select);
}
BENCHMARK(BM_RawHistorySelectNewest100)->Unit(benchmark::kMillisecond);

void BM_RawConnectionsInsert10k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RawDatabase raw;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(raw.db,
                           "INSERT INTO c (name, databaseType, color, environment, url, defaultDatabase, createdAt, "
                           "lastOpenedAt, updatedAt, keychainId) VALUES (?1, 'postgres', 'blue', 'Development', ?2, 'app', ?3, ?3, ?3, ?4)",
                           -1, &insert, nullptr);
        state.ResumeTiming();
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = QStringLiteral("Connection %1").arg(i).toUtf8();
            const QByteArray url = QStringLiteral("postgresql://u@db%1:5432/app").arg(i).toUtf8();
            const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, url.constData(), int(url.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, QDateTime::currentMSecsSinceEpoch());
            sqlite3_bind_text(insert, 4, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RawConnectionsInsert10k)->Unit(benchmark::kMillisecond);

void BM_RawConnectionsSelect10k(benchmark::State &state)
{
    RawDatabase raw;
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO c (name, databaseType, color, environment, url, defaultDatabase, createdAt, "
                                              "lastOpenedAt, updatedAt, keychainId) VALUES ('Connection %1', 'postgres', 'blue', "
                                              "'Development', 'postgresql://u@db%1:5432/app', 'app', 1, 1, 1, '%2')")
                                   .arg(i)
                                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                                   .toUtf8();
        sqlite3_exec(raw.db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT pk, name, databaseType, color, environment, url, defaultDatabase, createdAt, lastOpenedAt, "
                               "updatedAt, hostname, port, username, sslMode, keychainId FROM c ORDER BY pk", -1, &select, nullptr);
    for (auto _ : state) {
        int count = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The text columns a model object holds, decoded as the store decodes them.
            for (int column : {1, 2, 3, 4, 5, 6, 14})
                benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column))));
            ++count;
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(count);
    }
    sqlite3_finalize(select);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RawConnectionsSelect10k)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN()
