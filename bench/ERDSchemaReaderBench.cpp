// The ER diagram of a generated schema of 300 tables and 600 foreign keys: the layered layout
// alone, the layout with the canvas's first paint, the 300 table descriptions the reader needs
// from PostgreSQL, and the whole generation (listing, reads, links, layout), on the server
// scripts/test starts (set VORN_TEST_PG_* as it does). The schema is made once per server.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/AnalyticsService.h"
#include "Services/ERDSchemaReader.h"
#include "Views/Canvas/CanvasView.h"
#include "WidgetBenchSupport.h"

#include "../tests/core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <benchmark/benchmark.h>

#include <QWheelEvent>

#include <random>

namespace {

using namespace vorn;
using bench::drive;
namespace pg = vorn::test::postgres;

constexpr int tableCount = 300;
constexpr int keyCount = 600;
const QString database = QStringLiteral("vorn_bench_erd");

// Table i references two earlier tables, picked by a fixed seed, so the graph has depth and
// crossings; the first tables reference nothing.
std::vector<std::pair<int, int>> generatedKeys(int tableCount = ::tableCount, int keyCount = ::keyCount)
{
    std::mt19937 random(48);
    std::vector<std::pair<int, int>> keys;
    for (int table = 2; keys.size() < size_t(keyCount); table = table + 1 >= tableCount ? 2 : table + 1) {
        std::uniform_int_distribution<int> earlier(0, table - 1);
        keys.emplace_back(table, earlier(random));
    }
    return keys;
}

QString tableName(int index) { return QStringLiteral("t%1").arg(index, 3, 10, QLatin1Char('0')); }

// Goals: the diagram's reads within 2x one catalog query through libpq, a table's description
// within 2x the statements psql sends to describe it, 3,000 cards laid out and first drawn in
// under 2 s, and a frame while panning or zooming in under 1/30 s.
constexpr double readGoal = 2.0;
constexpr double describeGoal = 2.0;
constexpr double firstDrawSeconds = 2.0;
constexpr double frameSeconds = 1.0 / 30;

bool haveServer(benchmark::State &state)
{
    if (pg::env("VORN_TEST_PG_URI").isEmpty()) {
        state.SkipWithError("VORN_TEST_PG_URI is not set: start the server as scripts/test does");
        return false;
    }
    pg::ensureDatabase(database, [](PGconn *connection) {
        QString sql;
        std::vector<QStringList> columns(tableCount);
        for (const auto &[from, to] : generatedKeys())
            columns[size_t(from)] << QStringLiteral("ref%1_%2 integer REFERENCES %3(id)")
                                          .arg(columns[size_t(from)].size())
                                          .arg(to)
                                          .arg(tableName(to));
        for (int table = 0; table < tableCount; ++table) {
            QStringList all{QStringLiteral("id integer PRIMARY KEY"), QStringLiteral("name text"),
                            QStringLiteral("created timestamptz")};
            all << columns[size_t(table)];
            sql += QStringLiteral("CREATE TABLE %1 (%2);").arg(tableName(table), all.join(QStringLiteral(", ")));
        }
        pg::exec(connection, sql);
    });
    return true;
}

// The generated schema as the reader would describe it, without a server: cards with their
// columns, one link per key, and the link maps the layout takes.
struct GeneratedDiagram {
    CanvasDocument document;
    ERDSchemaReader::NodeLinks outgoing, incoming;
};

GeneratedDiagram generatedDiagram(int tableCount = ::tableCount, int keyCount = ::keyCount)
{
    GeneratedDiagram diagram;
    std::vector<QList<ERDColumnInfo>> columns(static_cast<size_t>(tableCount));
    for (auto &list : columns)
        list = {{.name = QStringLiteral("id"), .dataType = QStringLiteral("integer"), .isPrimaryKey = true},
                {.name = QStringLiteral("name"), .dataType = QStringLiteral("text"), .isNullable = true},
                {.name = QStringLiteral("created"), .dataType = QStringLiteral("timestamptz"), .isNullable = true}};
    const auto keys = generatedKeys(tableCount, keyCount);
    for (const auto &[from, to] : keys)
        columns[size_t(from)].append({.name = QStringLiteral("ref%1_%2").arg(columns[size_t(from)].size() - 3).arg(to),
                                      .dataType = QStringLiteral("integer"), .isForeignKey = true, .isNullable = true});
    auto &nodes = diagram.document.nodes;
    for (int table = 0; table < tableCount; ++table) {
        CanvasNode node;
        node.size = QSizeF(CanvasNode::tableCardWidth, CanvasNode::tableCardHeight(int(columns[size_t(table)].size())));
        node.kind = ERDTableData{.schemaName = QStringLiteral("public"), .tableName = tableName(table),
                                 .columns = columns[size_t(table)]};
        nodes.append(node);
    }
    std::vector<int> written(static_cast<size_t>(tableCount), 0);
    for (const auto &[from, to] : keys) {
        CanvasEdge edge;
        edge.sourceNodeId = nodes[from].id;
        edge.sourcePort = QStringLiteral("ref%1_%2").arg(written[size_t(from)]++).arg(to);
        edge.targetNodeId = nodes[to].id;
        edge.targetPort = QStringLiteral("id");
        diagram.document.edges.append(edge);
        diagram.outgoing[nodes[from].id].insert(nodes[to].id);
        diagram.incoming[nodes[to].id].insert(nodes[from].id);
    }
    return diagram;
}

void BM_ERDLayout_300Tables600Keys(benchmark::State &state)
{
    const GeneratedDiagram diagram = generatedDiagram();
    const QList<CanvasNode> &nodes = diagram.document.nodes;
    const auto &outgoing = diagram.outgoing;
    const auto &incoming = diagram.incoming;
    for (auto _ : state) {
        QList<CanvasNode> laidOut = nodes;
        ERDSchemaReader::layoutNodesHierarchical(laidOut, outgoing, incoming);
        benchmark::DoNotOptimize(laidOut.data());
    }
}

// Layout, then the canvas's first paint of the diagram in a 1400 × 900 view at the least zoom,
// where the most cards and links are drawn.
void BM_ERDLayoutAndFirstPaint_300Tables600Keys(benchmark::State &state)
{
    const GeneratedDiagram diagram = generatedDiagram();
    CanvasView view;
    view.resize(1400, 900);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CanvasDocument document = diagram.document;
        ERDSchemaReader::layoutNodesHierarchical(document.nodes, diagram.outgoing, diagram.incoming);
        document.viewport.zoomLevel = 0.25;
        view.setDocument(std::move(document));
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The reads alone: one description per table straight from the driver, its cache cleared first.
void BM_PostgreSQLGetSchema_300Tables(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    for (auto _ : state) {
        for (int table = 0; table < tableCount; ++table) {
            state.PauseTiming();
            drive(driver.clearSchemaCache(tableName(table), QStringLiteral("public")));
            state.ResumeTiming();
            auto description = drive(driver.getSchema(tableName(table), QStringLiteral("public")));
            benchmark::DoNotOptimize(description);
        }
    }
    drive(driver.disconnect());
}

// A connected instance over the bench database, as a connection window holds one.
std::shared_ptr<ConnectionInstance> connectedInstance()
{
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("bench"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared()};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    drive(instance->connect());
    return instance;
}

// The whole generation through a connection instance and its database service.
void BM_ERDGenerate_PostgreSQL300Tables(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto instance = connectedInstance();
    for (auto _ : state) {
        CanvasDocument document = drive(ERDSchemaReader::generateERD(*instance, QStringLiteral("public")));
        if (document.nodes.size() != tableCount || document.edges.size() != keyCount) {
            state.SkipWithError("the generated schema did not read back whole");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    drive(instance->disconnect());
}

// The anchor of the diagram's reads: one catalog query through libpq that returns every column
// of the schema's tables and views with its type, nullability, primary key and the column it
// references, every cell read once.
const char *const catalogQuery = R"SQL(SELECT c.relname, a.attnum, a.attname, format_type(a.atttypid, a.atttypmod),
    a.attnotnull, pk.conname, fk.conname, rc.relname, ra.attname
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
LEFT JOIN pg_constraint pk ON pk.conrelid = c.oid AND pk.contype = 'p' AND a.attnum = ANY(pk.conkey)
LEFT JOIN pg_constraint fk ON fk.conrelid = c.oid AND fk.contype = 'f' AND a.attnum = ANY(fk.conkey)
LEFT JOIN pg_class rc ON rc.oid = fk.confrelid
LEFT JOIN pg_attribute ra ON ra.attrelid = fk.confrelid AND ra.attnum = fk.confkey[array_position(fk.conkey, a.attnum)]
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'f', 'p')
ORDER BY c.relname, a.attnum)SQL";

void readEveryCell(PGresult *result)
{
    size_t bytes = 0;
    for (int row = 0; row < PQntuples(result); ++row)
        for (int column = 0; column < PQnfields(result); ++column)
            bytes += size_t(PQgetlength(result, row, column)) + size_t(*PQgetvalue(result, row, column) != 0);
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
}

void BM_ERDGenerate_PostgreSQL300TablesAgainstOneCatalogQuery(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto instance = connectedInstance();
    auto anchor = pg::connectWithoutTLS(database);
    bool whole = true;
    bench::interleave(
        state, "ER diagram of 300 tables, 600 keys (PostgreSQL)", readGoal, 10,
        [&] {
            const CanvasDocument document = drive(ERDSchemaReader::generateERD(*instance, QStringLiteral("public")));
            whole = whole && document.nodes.size() == tableCount && document.edges.size() == keyCount;
        },
        [&] { readEveryCell(PQexec(anchor.get(), catalogQuery)); });
    if (!whole)
        state.SkipWithError("the generated schema did not read back whole");
    drive(instance->disconnect());
}

// One table's description against what psql sends for \d: the table's oid, its columns with
// types, defaults and nullability, its keys and its foreign keys, one statement after another.
void psqlDescribe(PGconn *connection, const char *table)
{
    const char *name[] = {table};
    PGresult *found = PQexecParams(connection,
                                   "SELECT c.oid FROM pg_catalog.pg_class c LEFT JOIN pg_catalog.pg_namespace n ON n.oid = "
                                   "c.relnamespace WHERE c.relname OPERATOR(pg_catalog.~) ('^(' || $1 || ')$') COLLATE "
                                   "pg_catalog.default AND pg_catalog.pg_table_is_visible(c.oid)",
                                   1, nullptr, name, nullptr, nullptr, 0);
    const QByteArray oid(PQgetvalue(found, 0, 0));
    PQclear(found);
    const char *relation[] = {oid.constData()};
    for (const char *sql : {
             "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), (SELECT "
             "pg_catalog.pg_get_expr(d.adbin, d.adrelid, true) FROM pg_catalog.pg_attrdef d WHERE d.adrelid = a.attrelid "
             "AND d.adnum = a.attnum AND a.atthasdef), a.attnotnull, (SELECT c.collname FROM pg_catalog.pg_collation c, "
             "pg_catalog.pg_type t WHERE c.oid = a.attcollation AND t.oid = a.atttypid AND a.attcollation <> "
             "t.typcollation) AS attcollation, a.attidentity, a.attgenerated FROM pg_catalog.pg_attribute a WHERE "
             "a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
             "SELECT c2.relname, i.indisprimary, i.indisunique, pg_catalog.pg_get_indexdef(i.indexrelid, 0, true), "
             "pg_catalog.pg_get_constraintdef(con.oid, true) FROM pg_catalog.pg_class c, pg_catalog.pg_class c2, "
             "pg_catalog.pg_index i LEFT JOIN pg_catalog.pg_constraint con ON (conrelid = i.indrelid AND conindid = "
             "i.indexrelid AND contype IN ('p','u','x')) WHERE c.oid = $1 AND c.oid = i.indrelid AND i.indexrelid = c2.oid "
             "ORDER BY i.indisprimary DESC, c2.relname",
             "SELECT conname, pg_catalog.pg_get_constraintdef(r.oid, true) FROM pg_catalog.pg_constraint r WHERE r.conrelid "
             "= $1 AND r.contype = 'f' ORDER BY 1",
         })
        readEveryCell(PQexecParams(connection, sql, 1, nullptr, relation, nullptr, nullptr, 0));
}

void BM_PostgreSQLGetSchemaAgainstPsqlDescribe(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    auto anchor = pg::connectWithoutTLS(database);
    const QString table = tableName(tableCount - 1);
    const QByteArray tableText = table.toUtf8();
    bench::interleave(
        state, "one table's description (PostgreSQL)", describeGoal, 100,
        [&] {
            drive(driver.clearSchemaCache(table, QStringLiteral("public")));
            benchmark::DoNotOptimize(drive(driver.getSchema(table, QStringLiteral("public"))));
        },
        [&] { psqlDescribe(anchor.get(), tableText.constData()); });
    drive(driver.disconnect());
}

// 3,000 cards and 5,000 links: the layout and the first paint at the default zoom, then one
// frame while panning and one at the least zoom, where the most cards are on screen.
constexpr int largeTables = 3000;
constexpr int largeKeys = 5000;

void BM_ERDLayoutAndFirstPaint_3000Tables5000Keys(benchmark::State &state)
{
    const GeneratedDiagram diagram = generatedDiagram(largeTables, largeKeys);
    CanvasView view;
    view.resize(1400, 900);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        CanvasDocument document = diagram.document;
        ERDSchemaReader::layoutNodesHierarchical(document.nodes, diagram.outgoing, diagram.incoming);
        view.setDocument(std::move(document));
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["goal_s"] = firstDrawSeconds;
}

void frames(benchmark::State &state, double zoom)
{
    GeneratedDiagram diagram = generatedDiagram(largeTables, largeKeys);
    ERDSchemaReader::layoutNodesHierarchical(diagram.document.nodes, diagram.outgoing, diagram.incoming);
    diagram.document.viewport.zoomLevel = zoom;
    // The middle of the diagram at the view's centre.
    QRectF extent;
    for (const CanvasNode &node : std::as_const(diagram.document.nodes))
        extent |= node.frame();
    diagram.document.viewport.offset = QPointF(700, 450) - extent.center() * zoom;
    CanvasView view;
    view.resize(1400, 900);
    view.setDocument(diagram.document);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    int frame = 0;
    for (auto _ : state) {
        // A trackpad's pan of 40 points a frame, back and forth over the middle of the diagram.
        const int direction = (frame++ / 50) % 2 ? 1 : -1;
        QWheelEvent pan(QPointF(700, 450), QPointF(700, 450), QPoint(40 * direction, 25 * direction), QPoint(),
                        Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(&view, &pan);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["goal_ms"] = frameSeconds * 1e3;
}

void BM_ERDPanFrame_3000Tables5000Keys(benchmark::State &state) { frames(state, CanvasViewport{}.zoomLevel); }
void BM_ERDPanFrameAtLeastZoom_3000Tables5000Keys(benchmark::State &state) { frames(state, CanvasViewport::minimumZoom); }

BENCHMARK(BM_ERDLayout_300Tables600Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERDLayoutAndFirstPaint_300Tables600Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgreSQLGetSchema_300Tables)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ERDGenerate_PostgreSQL300Tables)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ERDGenerate_PostgreSQL300TablesAgainstOneCatalogQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PostgreSQLGetSchemaAgainstPsqlDescribe)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ERDLayoutAndFirstPaint_3000Tables5000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ERDPanFrame_3000Tables5000Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERDPanFrameAtLeastZoom_3000Tables5000Keys)->Unit(benchmark::kMillisecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN()
