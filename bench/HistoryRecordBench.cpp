// What recording one query-history entry costs, against one SQLite insert of the same row in
// its own transaction, the two sides interleaved round by round in one run. Goal: at most
// 0.2 ms of CPU per entry in all, none of it on the GUI thread beyond handing the entry over.
//
// Run under a D-Bus session with a Secret Service (scripts/test starts one; the history needs
// its key material).
#include "BenchSupport.h"
#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Services/QueryHistoryService.h"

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

constexpr int roundsOfEach = 25;
constexpr int entriesPerRound = 40;

double cpuMicroseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

QString statement(int i)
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
struct HistoryStore {
    explicit HistoryStore(int stored)
    {
        container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("bench.store")));
        context = std::make_unique<ModelContext>(*container);
        context->setAutosaveEnabled(false);
        const auto material = QueryHistoryEncryptionService::loadKeyMaterial();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < stored; ++i) {
            auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
                .connectionKeychainId = QStringLiteral("BENCH"),
                .encryptedQuery = QueryHistoryEncryptionService::encrypt(statement(i), QStringLiteral("BENCH"), *material),
                .queryType = QueryType::update, .databaseName = QStringLiteral("shop")});
            entry->setExecutedAt(now.addSecs(-stored + i));
            context->insert(entry);
        }
        context->save();
        service = std::make_unique<QueryHistoryService>(*context, QStringLiteral("BENCH"));
    }

    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<QueryHistoryService> service;
};

// The floor: the same row, already enciphered, inserted by hand in a file set up as the store's.
struct RawInsert {
    RawInsert()
    {
        sqlite3_open(folder.filePath(QStringLiteral("raw.db")).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "CREATE TABLE h (pk INTEGER PRIMARY KEY AUTOINCREMENT, entryId TEXT, connectionKeychainId TEXT, "
                     "encryptedQuery TEXT, queryType TEXT, querySource TEXT, databaseType TEXT, databaseName TEXT, "
                     "schemaName TEXT, tableName TEXT, executedAt INTEGER, executionDurationMs INTEGER, rowsAffected INTEGER, "
                     "wasSuccessful INTEGER, errorMessage TEXT, wasSanitized INTEGER)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO h (entryId, connectionKeychainId, encryptedQuery, queryType, querySource, databaseType, "
                           "databaseName, tableName, executedAt, executionDurationMs, rowsAffected, wasSuccessful, wasSanitized) "
                           "VALUES (?1, 'BENCH', ?2, 'UPDATE', 'sql_editor', 'postgres', 'shop', 'users', ?3, 3, 1, 1, 1)",
                           -1, &insert, nullptr);
    }
    ~RawInsert()
    {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    void once(const QByteArray &text)
    {
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, QDateTime::currentMSecsSinceEpoch());
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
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
    HistoryStore history(stored);
    RawInsert raw;
    const QByteArray enciphered =
        QueryHistoryEncryptionService::encrypt(statement(0), QStringLiteral("BENCH"), *QueryHistoryEncryptionService::loadKeyMaterial())
            ->toUtf8();
    // Warm: the writer's context and key material, the compiled expressions, the statements.
    for (int i = 0; i < 5; ++i) {
        history.service->recordQuery({.query = statement(i), .source = QuerySource::sqlEditor});
        raw.once(enciphered);
    }
    bench::drive(history.service->waitForRecords());

    Figures record, gui, insert;
    int next = 0;
    for (auto _ : state) {
        for (int round = 0; round < roundsOfEach; ++round) {
            const double processStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            double onGui = 0;
            for (int i = 0; i < entriesPerRound; ++i) {
                const QueryHistoryService::Record entry{.query = statement(++next),
                                                        .source = QuerySource::sqlEditor,
                                                        .databaseName = QStringLiteral("shop"),
                                                        .executionDurationMs = 3,
                                                        .rowsAffected = 1};
                const double guiStart = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
                history.service->recordQuery(entry);
                onGui += cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
            }
            bench::drive(history.service->waitForRecords());
            record.values.push_back((cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / entriesPerRound);
            gui.values.push_back(onGui / entriesPerRound);

            const double rawStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            for (int i = 0; i < entriesPerRound; ++i)
                raw.once(enciphered);
            insert.values.push_back((cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - rawStart) / entriesPerRound);
        }
    }
    state.counters["record_us_min"] = record.min();
    state.counters["record_us_median"] = record.median();
    state.counters["gui_us_median"] = gui.median();
    state.counters["insert_us_min"] = insert.min();
    state.counters["insert_us_median"] = insert.median();
    std::printf("history record with %d stored: %.1f us CPU per entry (min), %.1f (median), goal <= 200; "
                "GUI thread %.1f us (median, the hand-over); one SQLite insert %.1f us (min), %.1f (median); "
                "record / insert %.1fx (median)\n",
                stored, record.min(), record.median(), gui.median(), insert.min(), insert.median(),
                record.median() / insert.median());
}
BENCHMARK(BM_HistoryRecordAgainstOneInsert)->Arg(100)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN()
