// The persistent store against raw SQLite on the same rows, in the same run: recording and
// listing query history, inserting and fetching saved connections, and the CPU that recording
// one history entry costs beside one insert. The history needs a Secret Service (a D-Bus session
// with one, as scripts/test starts).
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

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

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
                     "hostname TEXT, port TEXT, username TEXT, sslMode TEXT, keychainId TEXT);"
                     // The index the store keeps for the history's listing and its pruning.
                     "CREATE INDEX h_connectionKeychainId_executedAt ON h (connectionKeychainId, executedAt);",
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


// --- recording one entry, weighed against one insert ---
//
// What recording one query-history entry costs, against one SQLite insert of a history row in
// its own transaction, the two sides interleaved round by round in one run. Goal: at most
// 0.2 ms of CPU per entry in all, none of it on the GUI thread beyond handing the entry over.

constexpr int roundsOfEach = 25;
constexpr int entriesPerRound = 40;

double cpuMicroseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// A statement with secrets for every record: redaction has work to do.
QString sensitiveStatement(int i)
{
    return QStringLiteral("UPDATE users SET password = 'hunter%1', name = 'n' WHERE id = %1 AND card = '4111 1111 1111 1111'")
        .arg(i);
}

struct Figures {
    std::vector<double> values;
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double median() const
    {
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// A store already holding `stored` entries of the connection, as after some use.
struct StoreWithHistory {
    explicit StoreWithHistory(int stored) : context(*store.container)
    {
        context.setAutosaveEnabled(false);
        const auto material = QueryHistoryEncryptionService::loadKeyMaterial();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < stored; ++i) {
            auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
                .connectionKeychainId = QStringLiteral("BENCH"),
                .encryptedQuery = QueryHistoryEncryptionService::encrypt(sensitiveStatement(i), QStringLiteral("BENCH"), *material),
                .queryType = QueryType::update, .databaseName = QStringLiteral("shop")});
            entry->setExecutedAt(now.addSecs(-stored + i));
            context.insert(entry);
        }
        context.save();
    }

    Store store;
    ModelContext context;
    QueryHistoryService service{context, QStringLiteral("BENCH")};
};

// Per entry, in microseconds of CPU: the whole process for the record (every thread, from the
// hand-over until it is written and its retention run done) and the GUI thread alone; the
// whole process for the raw insert.
void BM_HistoryRecordAgainstOneInsert(benchmark::State &state)
{
    if (!QueryHistoryEncryptionService::loadKeyMaterial()) {
        state.SkipWithError("no Secret Service (run under a D-Bus session with one)");
        return;
    }
    const int stored = int(state.range(0));
    StoreWithHistory history(stored);
    RawDatabase raw;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(raw.db, rawHistoryInsert, -1, &insert, nullptr);
    // Warm: the writer's context and key material, the compiled expressions, the statements.
    for (int i = 0; i < 5; ++i) {
        history.service.recordQuery({.query = sensitiveStatement(i), .source = QuerySource::sqlEditor});
        insertRawHistory(raw.db, insert, i, true);
    }
    bench::drive(history.service.waitForRecords());

    Figures record, gui, inserts;
    int next = 0;
    for (auto _ : state) {
        for (int round = 0; round < roundsOfEach; ++round) {
            const double processStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            double onGui = 0;
            for (int i = 0; i < entriesPerRound; ++i) {
                const QueryHistoryService::Record entry{.query = sensitiveStatement(++next),
                                                        .source = QuerySource::sqlEditor,
                                                        .databaseName = QStringLiteral("shop"),
                                                        .executionDurationMs = 3,
                                                        .rowsAffected = 1};
                const double guiStart = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
                history.service.recordQuery(entry);
                onGui += cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
            }
            bench::drive(history.service.waitForRecords());
            record.values.push_back((cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / entriesPerRound);
            gui.values.push_back(onGui / entriesPerRound);

            const double rawStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            for (int i = 0; i < entriesPerRound; ++i)
                insertRawHistory(raw.db, insert, i, true);
            inserts.values.push_back((cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - rawStart) / entriesPerRound);
        }
    }
    sqlite3_finalize(insert);
    state.counters["record_us_min"] = record.min();
    state.counters["record_us_median"] = record.median();
    state.counters["gui_us_median"] = gui.median();
    state.counters["insert_us_min"] = inserts.min();
    state.counters["insert_us_median"] = inserts.median();
    std::printf("history record with %d stored: %.1f us CPU per entry (min), %.1f (median), goal <= 200 (%s); "
                "GUI thread %.1f us (median, the hand-over); one SQLite insert %.1f us (min), %.1f (median); "
                "record / insert %.1fx (median)\n",
                stored, record.min(), record.median(), record.median() <= 200 ? "met" : "NOT met", gui.median(),
                inserts.min(), inserts.median(), record.median() / inserts.median());
}
BENCHMARK(BM_HistoryRecordAgainstOneInsert)->Arg(100)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN()
