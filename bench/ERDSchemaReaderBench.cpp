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
std::vector<std::pair<int, int>> generatedKeys()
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

GeneratedDiagram generatedDiagram()
{
    GeneratedDiagram diagram;
    std::vector<QList<ERDColumnInfo>> columns(tableCount);
    for (auto &list : columns)
        list = {{.name = QStringLiteral("id"), .dataType = QStringLiteral("integer"), .isPrimaryKey = true},
                {.name = QStringLiteral("name"), .dataType = QStringLiteral("text"), .isNullable = true},
                {.name = QStringLiteral("created"), .dataType = QStringLiteral("timestamptz"), .isNullable = true}};
    const auto keys = generatedKeys();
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
    std::vector<int> written(tableCount, 0);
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

// The whole generation through a connection instance and its database service.
void BM_ERDGenerate_PostgreSQL300Tables(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("bench"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared()};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    drive(instance->connect());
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

BENCHMARK(BM_ERDLayout_300Tables600Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERDLayoutAndFirstPaint_300Tables600Keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgreSQLGetSchema_300Tables)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ERDGenerate_PostgreSQL300Tables)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

VORN_WIDGET_BENCHMARK_MAIN()
