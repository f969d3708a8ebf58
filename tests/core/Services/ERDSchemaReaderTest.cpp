/*
 * Checks how ERDSchemaReader turns a database schema into a diagram of table cards and foreign key
 * links. The layout is first tested alone with exact coordinates, then generateERD is run through
 * a scripted driver and against real PostgreSQL, MySQL and SQLite databases. The last group draws
 * the same schema twice, once with the plain driver and once through a CountingDriver that is
 * asked table by table, and requires equal diagrams. Server tests depend on environment variables
 * and name their schemas after the process id, while the SQLite ones create their own files.
 */
#include "Services/ERDSchemaReader.h"

#include "Database/DatabaseError.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "core/Services/CountingDriver.h"
#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

using namespace vorn;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// MARK: - Layout

struct LayoutCase {
    const char *name;
    // Node names with their card heights, in node-list order.
    std::vector<std::pair<QString, double>> nodes;
    // "A>B": A references B.
    QStringList links;
    // Top left corner of the card by table name, so the order of the nodes after the layout does
    // not matter.
    std::map<QString, QPointF> expected;
};

TEST(ERDLayoutTest, SmallGraphsGetExactPositions)
{
    // Columns start at x = 120 and are 380 apart, a 280 wide card plus a gap of 100; cards in a
    // column are 50 apart. Shorter columns are centred on the tallest: in the diamond, B and C
    // take 100 + 50 + 100 = 250, so A sits at 120 + (250 - 100) / 2 = 195. Cycles can leave the
    // first column empty, as in the two-cycle, where B is at 500 and A at 880.
    const LayoutCase cases[] = {
        {"chain", {{"A", 100}, {"B", 100}, {"C", 100}}, {"A>B", "B>C"},
         {{"A", {120, 120}}, {"B", {500, 120}}, {"C", {880, 120}}}},
        {"diamond", {{"A", 100}, {"B", 100}, {"C", 100}, {"D", 100}}, {"A>B", "A>C", "B>D", "C>D"},
         {{"A", {120, 195}}, {"B", {500, 120}}, {"C", {500, 270}}, {"D", {880, 195}}}},
        // Listed crossed; the first sweep uncrosses them.
        {"two pairs", {{"A", 100}, {"C", 100}, {"D", 100}, {"B", 100}}, {"A>B", "C>D"},
         {{"A", {120, 120}}, {"C", {120, 270}}, {"B", {500, 120}}, {"D", {500, 270}}}},
        {"self-reference beside a loner", {{"A", 100}, {"L", 100}}, {"A>A"},
         {{"A", {500, 120}}, {"L", {120, 120}}}},
        {"two-cycle", {{"A", 100}, {"B", 100}}, {"A>B", "B>A"}, {{"A", {880, 120}}, {"B", {500, 120}}}},
        {"cycle with a tail", {{"A", 100}, {"B", 100}, {"C", 100}}, {"A>B", "B>C", "C>B"},
         {{"A", {120, 120}}, {"C", {120, 270}}, {"B", {500, 195}}}},
        {"columns centred on the tallest", {{"A", 84}, {"B", 140}, {"C", 474}}, {"A>C", "B>C"},
         {{"A", {120, 220}}, {"B", {120, 354}}, {"C", {500, 120}}}},
        {"no links", {{"A", 56}, {"B", 84}, {"C", 56}}, {},
         {{"A", {120, 120}}, {"B", {120, 226}}, {"C", {120, 360}}}},
    };
    for (const LayoutCase &c : cases) {
        QList<CanvasNode> nodes;
        std::map<QString, QUuid> ids;
        for (const auto &[name, height] : c.nodes) {
            CanvasNode node;
            node.size = QSizeF(280, height);
            node.kind = ERDTableData{.schemaName = std::nullopt, .tableName = name, .columns = {}};
            // Links are written with names, but the layout works on node ids, so the ids are kept
            // by name for the translation below.
            ids[name] = node.id;
            nodes.append(node);
        }
        ERDSchemaReader::NodeLinks outgoing, incoming;
        for (const QString &link : c.links) {
            // Splits "A>B" at the sign: part 0 is the referencing table, part 1 the referenced
            // one. An unknown name makes at() throw instead of quietly adding a node.
            const QUuid from = ids.at(link.section(u'>', 0, 0)), to = ids.at(link.section(u'>', 1, 1));
            // The layout takes both directions as separate maps, so each link has to be entered in
            // both or they would disagree.
            outgoing[from].insert(to);
            incoming[to].insert(from);
        }
        ERDSchemaReader::layoutNodesHierarchical(nodes, outgoing, incoming);
        for (const CanvasNode &node : std::as_const(nodes)) {
            const QString name = node.tableData()->tableName;
            EXPECT_EQ(node.position, c.expected.at(name))
                << c.name << ": " << name.toStdString() << " at " << node.position.x() << ", " << node.position.y();
        }
    }
    // An empty node list must be accepted and left empty.
    QList<CanvasNode> none;
    ERDSchemaReader::layoutNodesHierarchical(none, {}, {});
    EXPECT_TRUE(none.isEmpty());
}

// MARK: - Reading through a scripted driver

class ERDSchemaReaderScriptedTest : public test::DatabaseServiceFixture {
protected:
    // The URI names a database, so shop is selected on connecting and generateERD does not meet a
    // deferred selection.
    void connect()
    {
        test::wait(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h/shop")));
    }
};

// A key over two columns whose constraint lists both pairs: each column links to its own partner.
TEST_F(ERDSchemaReaderScriptedTest, CompositeKeyColumnsLinkToTheirPairedColumns)
{
    ConstraintInfo key;
    key.type = ConstraintType::foreignKey;
    // Pairs go by index: region belongs to order_region and number to order_number.
    key.columns = {QStringLiteral("region"), QStringLiteral("number")};
    key.referencedTable = QStringLiteral("orders");
    key.referencedColumns = QStringList{QStringLiteral("order_region"), QStringLiteral("order_number")};
    // The two columns differ in the case of their nullable flag. Only the exact "YES" is read as
    // nullable; the "yes" on number comes out as not nullable in the checks below.
    DatabaseSchemaInfo region{.columnName = QStringLiteral("region"), .dataType = "int4", .isNullable = "YES"};
    region.constraints = {key};
    DatabaseSchemaInfo number{.columnName = QStringLiteral("number"), .dataType = "int4", .isNullable = "yes"};
    number.constraints = {key};
    // The script has a single schema, so both tables are described with the same two columns and
    // the same key. That is why orders also ends up with links, to itself.
    script->schema = DatabaseSchemaResult{.tableName = "any", .schemaName = "public", .columns = {region, number}, .totalCount = 2};
    // One table and one view: both become cards.
    script->collections = {{"lines", "table", std::nullopt}, {"orders", "view", std::nullopt}};
    connect();

    const CanvasDocument document = test::wait(ERDSchemaReader::generateERD(service, std::nullopt));
    ASSERT_EQ(document.nodes.size(), 2);
    const ERDTableData &lines = *document.nodes[0].tableData();
    EXPECT_TRUE(lines.columns[0].isNullable);
    EXPECT_FALSE(lines.columns[1].isNullable);
    // The second column of the key must point to the second referenced column, not to the first.
    EXPECT_EQ(lines.columns[1].foreignKeyTarget->column, QStringLiteral("order_number"));
    // The width is fixed at 280; two columns make a card 112 high.
    EXPECT_EQ(document.nodes[0].size, QSizeF(280, 112));
    // Two cards with two key columns each give four links, not one link per key.
    ASSERT_EQ(document.edges.size(), 4);
    // Links come card by card and column by column, so i / 2 selects the source card and i % 2 the
    // column. For i = 3 that is orders, port number, linked to order_number on orders itself.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(document.edges[i].sourceNodeId, document.nodes[i / 2].id);
        EXPECT_EQ(document.edges[i].targetNodeId, document.nodes[1].id);
        EXPECT_EQ(document.edges[i].sourcePort, i % 2 ? QStringLiteral("number") : QStringLiteral("region"));
        EXPECT_EQ(document.edges[i].targetPort, i % 2 ? QStringLiteral("order_number") : QStringLiteral("order_region"));
        EXPECT_FALSE(document.edges[i].label);
        EXPECT_EQ(document.edges[i].midXOffset, 0);
    }
}

TEST_F(ERDSchemaReaderScriptedTest, RoutinesOnlyGiveAnEmptyCanvasAndNoConnectionFails)
{
    // Functions and procedures get no card, so with nothing else listed the result equals a
    // default document, viewport included.
    script->collections = {{"f", "function", std::nullopt}, {"p", "procedure", std::nullopt}};
    connect();
    const CanvasDocument document = test::wait(ERDSchemaReader::generateERD(service, std::nullopt));
    EXPECT_EQ(document, CanvasDocument{});

    // A second service that was not connected, because the fixture's own one is connected by now.
    auto idle = std::make_shared<DatabaseService>(dependencies());
    EXPECT_EQ(message(failure(ERDSchemaReader::generateERD(idle, std::nullopt))), "No active database connection");
}

// MARK: - Real servers

struct Placement {
    QString table;
    QPointF position;
};

// Compares by role: names[i] must sit at positions[i], whatever spelling the engine uses. The
// column at x = 880 is the tallest, from 120 down to 1054, so 934 high. InvoiceLine and
// PlaylistTrack need 196 + 50 + 112 = 358 and therefore start at 120 + (934 - 358) / 2 = 408.
void expectChinookLayout(const CanvasDocument &document, const QStringList &names)
{
    // names: InvoiceLine, PlaylistTrack, Invoice, Track, Playlist, Customer, Album, Genre, MediaType,
    // Employee, Artist, as the engine spells them.
    const QList<QPointF> positions = {{120, 408}, {120, 654}, {500, 173}, {500, 531}, {500, 889}, {880, 120},
                                      {880, 590}, {880, 780}, {880, 942}, {1260, 268}, {1260, 794}};
    // A failed ASSERT leaves only this helper, so the calling test carries on with its remaining
    // steps, such as disconnecting.
    ASSERT_EQ(document.nodes.size(), 11);
    // Points into the document's own node list, which stays unchanged while this runs.
    std::map<QString, const CanvasNode *> byName;
    for (const CanvasNode &node : document.nodes)
        byName[node.tableData()->tableName] = &node;
    for (int i = 0; i < names.size(); ++i) {
        // Has to come before the lookup below, where operator[] would add a null pointer for a
        // missing name and then dereference it.
        ASSERT_TRUE(byName.count(names[i])) << names[i].toStdString();
        EXPECT_EQ(byName[names[i]]->position, positions[i]) << names[i].toStdString() << " at "
                                                             << byName[names[i]]->position.x() << ", "
                                                             << byName[names[i]]->position.y();
    }
    // Ten links between different tables and one from the employee table to itself.
    ASSERT_EQ(document.edges.size(), 11);
    int selfLinks = 0;
    for (const CanvasEdge &edge : document.edges) {
        if (edge.sourceNodeId == edge.targetNodeId) {
            ++selfLinks;
            // Index 9 is the employee table, the only one in the sample that references itself.
            EXPECT_EQ(edge.sourceNodeId, byName[names[9]]->id);
        }
    }
    EXPECT_EQ(selfLinks, 1);
    EXPECT_EQ(document.viewport, CanvasViewport{});
}

// Opens a real connection and waits until it is up. With a log, the engine's normal driver is
// wrapped in a CountingDriver that records into it; without one, the service's default factory is
// used. The caller disconnects the instance.
std::shared_ptr<ConnectionInstance> connectedInstance(DatabaseType type, const QString &uri,
                                                      std::shared_ptr<test::CountingDriver::Log> log = nullptr)
{
    auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("erd"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared()};
    if (log)
        services.makeDriver = [log](DatabaseType engine) -> std::unique_ptr<DatabaseDriver> {
            return std::make_unique<test::CountingDriver>(DatabaseDriverFactory::createDriver(engine), log);
        };
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    test::wait(instance->connect());
    return instance;
}

TEST(ERDSchemaReaderChinookTest, PostgreSQLLaysOutTheSampleAndRepeatsExactly)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(pg::chinookDatabase()));
    ASSERT_TRUE(instance->isReady());
    const CanvasDocument first = test::wait(ERDSchemaReader::generateERD(*instance, QStringLiteral("public")));
    expectChinookLayout(first, {"invoice_line", "playlist_track", "invoice", "track", "playlist", "customer",
                                "album", "genre", "media_type", "employee", "artist"});
    // Reads and lays out the schema again. Positions are compared index by index, so the order of
    // the cards has to repeat as well as their places.
    const CanvasDocument second = test::wait(ERDSchemaReader::generateERD(*instance, QStringLiteral("public")));
    ASSERT_EQ(second.nodes.size(), first.nodes.size());
    for (int i = 0; i < first.nodes.size(); ++i)
        EXPECT_EQ(second.nodes[i].position, first.nodes[i].position);
    // Key columns read as keys on PostgreSQL too.
    for (const CanvasNode &node : first.nodes)
        if (node.tableData()->tableName == u"playlist_track") {
            // The primary key of this table spans both of its columns, so both must be marked, not
            // just the first.
            ASSERT_EQ(node.tableData()->columns.size(), 2);
            EXPECT_TRUE(node.tableData()->columns[0].isPrimaryKey);
            EXPECT_TRUE(node.tableData()->columns[1].isPrimaryKey);
        }
    test::wait(instance->disconnect());
}

TEST(ERDSchemaReaderChinookTest, SQLiteLaysOutTheSample)
{
    // Declared before the instance so that it is destroyed after it and the copied file outlives
    // the connection.
    test::SQLiteTestFiles files;
    const QString file = files.chinookCopy();
    auto instance = connectedInstance(DatabaseType::sqlite, test::SQLiteTestFiles::bookmark(file));
    ASSERT_TRUE(instance->isReady());
    const CanvasDocument document = test::wait(ERDSchemaReader::generateERD(*instance, std::nullopt));
    expectChinookLayout(document, {"InvoiceLine", "PlaylistTrack", "Invoice", "Track", "Playlist", "Customer", "Album",
                                   "Genre", "MediaType", "Employee", "Artist"});
    test::wait(instance->disconnect());
}

// Tables of their own in two schemas of the test server's database.
class ERDSchemaReaderPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // A connection of the test's own for creating and dropping the schemas, separate from the
        // instance being tested.
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Dropping first removes leftovers of an earlier run that had the same process id. The
        // tables are chosen to be confusable: users exists in two schemas, and the key of orders
        // is declared as (number, region) while its columns, and the foreign key to it, use the
        // opposite order.
        pg::exec(admin.get(),
                 QStringLiteral("DROP SCHEMA IF EXISTS %1, %2, %3 CASCADE;"
                                "CREATE SCHEMA %1; CREATE SCHEMA %2; CREATE SCHEMA %3;"
                                "CREATE TABLE %2.users(id integer PRIMARY KEY, name text);"
                                "CREATE TABLE %1.users(id integer PRIMARY KEY);"
                                "CREATE TABLE %1.orders(region integer, number integer, note text, PRIMARY KEY (number, region));"
                                "CREATE TABLE %1.lines(id integer PRIMARY KEY, order_region integer, order_number integer,"
                                " user_id integer REFERENCES %2.users(id), owner_id integer REFERENCES %1.users(id),"
                                " FOREIGN KEY (order_region, order_number) REFERENCES %1.orders(region, number));"
                                "CREATE FUNCTION %3.answer() RETURNS integer LANGUAGE sql AS 'SELECT 42';")
                     .arg(keys, other, routines));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp was skipped, so both members may still be null
        // here. The instance is closed before the drop, so that none of its sessions can hold
        // locks on the schemas.
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1, %2, %3 CASCADE").arg(keys, other, routines));
    }
    // Returns a reference into the document, which has to outlive it. A missing table throws,
    // which fails the test with the name in the message.
    static const CanvasNode &card(const CanvasDocument &document, const QString &table)
    {
        for (const CanvasNode &node : document.nodes)
            if (node.tableData()->tableName == table)
                return node;
        throw std::runtime_error("no card " + table.toStdString());
    }
    // Works like card, but lists the columns that were found, so a failure shows whether the name
    // was misspelt or the column was not read.
    static const ERDColumnInfo &column(const CanvasNode &node, const QString &name)
    {
        for (const ERDColumnInfo &info : node.tableData()->columns)
            if (info.name == name)
                return info;
        QStringList names;
        for (const ERDColumnInfo &info : node.tableData()->columns)
            names << info.name;
        throw std::runtime_error("no column " + name.toStdString() + " on " + node.tableData()->tableName.toStdString()
                                 + " (" + names.join(u',').toStdString() + ")");
    }

    // Of this process: tests of this group run side by side in one database.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    // Built from suffix, which has to stay declared above these three because members are
    // initialised in declaration order.
    const QString keys = QStringLiteral("erd_keys_") + suffix;
    const QString other = QStringLiteral("erd_other_") + suffix;
    const QString routines = QStringLiteral("erd_routines_") + suffix;
    pg::Connection admin;
    std::shared_ptr<ConnectionInstance> instance;
};

TEST_F(ERDSchemaReaderPostgreSQLTest, KeysLinkToTheirPairedColumnsInTheirOwnSchema)
{
    instance = connectedInstance(DatabaseType::postgres, pg::uri());
    const CanvasDocument document = test::wait(ERDSchemaReader::generateERD(*instance, keys));
    // Only the tables of the requested schema become cards: users, orders and lines, and not the
    // users table of the other schema.
    ASSERT_EQ(document.nodes.size(), 3);
    const CanvasNode &lines = card(document, "lines"), &orders = card(document, "orders"), &users = card(document, "users");
    EXPECT_EQ(lines.tableData()->schemaName, keys);

    QStringList links;
    for (const CanvasEdge &edge : document.edges) {
        // lines is the only table here with foreign keys, so each link must start from it.
        EXPECT_EQ(edge.sourceNodeId, lines.id);
        // Writes a link as "port>table.port", for example "owner_id>users.id". Sorting the list
        // then makes the comparison independent of the order of the links; a "?" would reveal a
        // target that is neither orders nor users.
        links << edge.sourcePort + u'>' + (edge.targetNodeId == orders.id ? "orders" : edge.targetNodeId == users.id ? "users" : "?")
                     + u'.' + edge.targetPort;
    }
    links.sort();
    // The key into erd_other.users links to no card, not to the drawn erd_keys.users.
    EXPECT_EQ(links.join(u' ').toStdString(), "order_number>orders.number order_region>orders.region owner_id>users.id");
    // The column is still marked as a key and still records its target with the schema; only the
    // link is left out.
    EXPECT_TRUE(column(lines, "user_id").isForeignKey);
    EXPECT_EQ(column(lines, "user_id").foreignKeyTarget,
              (ForeignKeyRef{.schema = other, .table = "users", .column = "id"}));

    // Both columns of the key of orders count as primary, and region is not nullable although the
    // SQL does not say so, because a primary key implies NOT NULL.
    EXPECT_TRUE(column(lines, "id").isPrimaryKey);
    EXPECT_FALSE(column(lines, "user_id").isPrimaryKey);
    EXPECT_TRUE(column(orders, "region").isPrimaryKey);
    EXPECT_TRUE(column(orders, "number").isPrimaryKey);
    EXPECT_FALSE(column(orders, "note").isPrimaryKey);
    EXPECT_TRUE(column(users, "id").isPrimaryKey);
    // The id is referenced by lines, but being referenced does not make a column a foreign key.
    EXPECT_FALSE(column(users, "id").isForeignKey);
    EXPECT_FALSE(column(orders, "region").isNullable);
    EXPECT_TRUE(column(orders, "note").isNullable);
}

TEST_F(ERDSchemaReaderPostgreSQLTest, PrimaryKeyConstraintNamesTheKeyColumnsInKeyOrder)
{
    instance = connectedInstance(DatabaseType::postgres, pg::uri());
    // Goes through the service directly, to check the constraint data that the diagram is built
    // from. The true asks for a fresh read.
    const auto schema = test::wait(instance->databaseService()->getSchema("orders", keys, true));
    ASSERT_TRUE(schema);
    for (const DatabaseSchemaInfo &info : schema->columns) {
        const auto keys = info.primaryKeyConstraints();
        if (info.columnName == u"note") {
            EXPECT_TRUE(keys.isEmpty());
            continue;
        }
        // Each key column carries the whole constraint once, with the full column list, and not
        // just its own part.
        ASSERT_EQ(keys.size(), 1) << info.columnName.toStdString();
        EXPECT_EQ(keys[0].name, QStringLiteral("orders_pkey"));
        // The order in which the key was declared, number before region, although the table lists
        // region first.
        EXPECT_EQ(keys[0].columns, (QStringList{"number", "region"}));
        EXPECT_FALSE(info.hasForeignKey());
    }
}

TEST_F(ERDSchemaReaderPostgreSQLTest, RoutinesOnlyGiveAnEmptyCanvas)
{
    // The schema holds just the function created in SetUp, so a real server is checked for what
    // the scripted test showed.
    instance = connectedInstance(DatabaseType::postgres, pg::uri());
    const CanvasDocument document = test::wait(ERDSchemaReader::generateERD(*instance, routines));
    EXPECT_EQ(document, CanvasDocument{});
}

TEST_F(ERDSchemaReaderPostgreSQLTest, ATableThatFailsToReadFailsTheRun)
{
    auto log = std::make_shared<test::CountingDriver::Log>();
    // Makes the wrapper fail on this one table while the rest are read from the server.
    log->failSchemaFor = {QStringLiteral("orders")};
    instance = connectedInstance(DatabaseType::postgres, pg::uri(), log);
    try {
        test::wait(ERDSchemaReader::generateERD(*instance, keys));
        // Without this, a run that swallowed the error would pass, as nothing would reach the
        // catch.
        ADD_FAILURE() << "the run succeeded";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("table description failed on purpose"));
    }
    // Every table is read, one after another, until the failure.
    EXPECT_EQ(log->schemas, 2);
}

// MARK: - The schema read whole against table by table

// The same diagram as reading every table on its own (a driver that is only asked getSchema,
// one table after another): cards in order with their columns, sizes and places, and links
// between the same cards and ports.
void expectSameDiagram(const CanvasDocument &whole, const CanvasDocument &byTable)
{
    ASSERT_EQ(whole.nodes.size(), byTable.nodes.size());
    // Node ids differ between two runs, so links are compared by the index of the cards they join.
    QHash<QUuid, int> wholeIndex, byTableIndex;
    for (int i = 0; i < whole.nodes.size(); ++i) {
        EXPECT_EQ(*whole.nodes[i].tableData(), *byTable.nodes[i].tableData()) << byTable.nodes[i].tableData()->tableName.toStdString();
        EXPECT_EQ(whole.nodes[i].size, byTable.nodes[i].size);
        EXPECT_EQ(whole.nodes[i].position, byTable.nodes[i].position);
        wholeIndex.insert(whole.nodes[i].id, i);
        byTableIndex.insert(byTable.nodes[i].id, i);
    }
    ASSERT_EQ(whole.edges.size(), byTable.edges.size());
    for (int i = 0; i < whole.edges.size(); ++i) {
        const CanvasEdge &a = whole.edges[i], &b = byTable.edges[i];
        // The defaults differ on purpose: an id that belongs to no card gives -1 on one side and
        // -2 on the other, so two dangling links do not pass as equal.
        EXPECT_EQ(wholeIndex.value(a.sourceNodeId, -1), byTableIndex.value(b.sourceNodeId, -2));
        EXPECT_EQ(wholeIndex.value(a.targetNodeId, -1), byTableIndex.value(b.targetNodeId, -2));
        EXPECT_EQ(a.sourcePort, b.sourcePort);
        EXPECT_EQ(a.targetPort, b.targetPort);
    }
}

// Draws one schema over two connections of its own, one with the plain driver and one with the
// CountingDriver. The expected numbers are checked as well, since two equally incomplete diagrams
// would otherwise match.
void expectWholeReadMatchesTableByTable(DatabaseType type, const QString &uri, const std::optional<QString> &schema,
                                        int expectedCards, int expectedLinks)
{
    auto whole = connectedInstance(type, uri);
    auto log = std::make_shared<test::CountingDriver::Log>();
    auto byTable = connectedInstance(type, uri, log);
    const CanvasDocument wholeDocument = test::wait(ERDSchemaReader::generateERD(*whole, schema));
    const CanvasDocument byTableDocument = test::wait(ERDSchemaReader::generateERD(*byTable, schema));
    // One getSchema call per card shows that the second diagram really was read table by table;
    // otherwise the comparison would set the whole read against itself.
    EXPECT_EQ(log->schemas, expectedCards);
    EXPECT_EQ(wholeDocument.nodes.size(), expectedCards);
    EXPECT_EQ(wholeDocument.edges.size(), expectedLinks);
    expectSameDiagram(wholeDocument, byTableDocument);
    test::wait(whole->disconnect());
    test::wait(byTable->disconnect());
}

// Keys over two columns, two keys into one table, a column in two keys, a self reference, a
// view, names that need quoting, and on PostgreSQL a dropped column, a domain, an enum, an array,
// a generated column and a materialized view (which information_schema does not list columns of).
TEST(ERDSchemaReaderWholeSchemaTest, PostgreSQLReadsTheSameDiagramAsTableByTable)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    expectWholeReadMatchesTableByTable(DatabaseType::postgres, pg::uri(pg::chinookDatabase()), QStringLiteral("public"),
                                       11, 11);

    // The process id keeps runs that share the server's database out of each other's schema.
    const QString schema = QStringLiteral("erd_whole_") + QString::number(QCoreApplication::applicationPid());
    auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
    // The search_path makes the unqualified names below land in the new schema. Five cards result:
    // three tables, the view and the materialized view. The five links are boss to people, r and n
    // to the quoted table, and buyer and seller to people. Dropping gone leaves a hole in the
    // column numbers, so label keeps number 4 although it is the third column left.
    pg::exec(admin.get(), QStringLiteral(R"SQL(
        DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; SET search_path = %1;
        CREATE TYPE mood AS ENUM ('up', 'down');
        CREATE DOMAIN positive AS numeric(8, 3) NOT NULL CHECK (VALUE > 0);
        CREATE TABLE "Odd ""Name""" (region int, number int, gone int, label varchar(20) DEFAULT 'x',
                                     PRIMARY KEY (region, number));
        ALTER TABLE "Odd ""Name""" DROP COLUMN gone;
        CREATE TABLE people (id int PRIMARY KEY, boss int REFERENCES people(id), feeling mood, tags text[],
                             at timestamp(3), price positive, twice numeric GENERATED ALWAYS AS (price * 2) STORED);
        CREATE TABLE lines (id serial PRIMARY KEY, r int, n int, buyer int REFERENCES people(id),
                            seller int REFERENCES people(id),
                            FOREIGN KEY (r, n) REFERENCES "Odd ""Name"""(region, number),
                            CONSTRAINT also_buyer FOREIGN KEY (buyer) REFERENCES people(id));
        CREATE VIEW bosses AS SELECT p.id, p.boss FROM people p;
        CREATE MATERIALIZED VIEW counts AS SELECT count(*) AS n FROM lines;
    )SQL").arg(schema));
    // buyer is one column in two keys into people: one entry on its card, one link.
    expectWholeReadMatchesTableByTable(DatabaseType::postgres, pg::uri(), schema, 5, 5);
    // The schema lives in a database shared with other tests, so it is removed here instead of
    // being left behind.
    pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
}

TEST(ERDSchemaReaderWholeSchemaTest, MySQLReadsTheSameDiagramAsTableByTable)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    // The sample database has to exist on the server before it can be compared.
    my::ensureChinook();
    expectWholeReadMatchesTableByTable(DatabaseType::mysql, my::uri("Chinook"), std::nullopt, 11, 11);

    const QString database = QStringLiteral("erd_whole_") + QString::number(QCoreApplication::applicationPid());
    // Foreign keys are written as separate clauses because MySQL has long accepted REFERENCES
    // behind a column without creating a key. lines is quoted since it is a reserved word there,
    // and the doubled backticks put a backtick into the table's name.
    my::recreate(database, QStringLiteral(R"SQL(
        CREATE TABLE `Odd ``Name``` (region int, number int, label varchar(20) DEFAULT 'x', PRIMARY KEY (region, number));
        CREATE TABLE people (id int PRIMARY KEY, boss int, feeling enum('up', 'down'), FOREIGN KEY (boss) REFERENCES people(id));
        CREATE TABLE `lines` (id int PRIMARY KEY, r int, n int, buyer int, seller int,
                              FOREIGN KEY (r, n) REFERENCES `Odd ``Name```(region, number),
                              FOREIGN KEY (buyer) REFERENCES people(id), FOREIGN KEY (seller) REFERENCES people(id));
        CREATE VIEW bosses AS SELECT id, boss FROM people;
    )SQL"));
    // Three tables and a view make four cards. The two-column key gives two links, and boss, buyer
    // and seller one each, so five.
    expectWholeReadMatchesTableByTable(DatabaseType::mysql, my::uri(database), std::nullopt, 4, 5);
    // Removes the whole database, which in MySQL takes the place of the schema dropped in the
    // PostgreSQL test.
    my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
}

TEST(ERDSchemaReaderWholeSchemaTest, SQLiteReadsTheSameDiagramAsTableByTable)
{
    // Owns the files for both comparisons, so it stays alive until the last connection is closed.
    test::SQLiteTestFiles files;
    expectWholeReadMatchesTableByTable(DatabaseType::sqlite, test::SQLiteTestFiles::bookmark(files.chinookCopy()),
                                       std::nullopt, 11, 11);
    // Here REFERENCES behind a column does create a key, so boss, buyer and seller need no
    // separate clause.
    const QString file = files.makeDatabase(QStringLiteral("odd.sqlite"), R"SQL(
        CREATE TABLE "Odd ""Name""" (region int, number int, label text DEFAULT 'x', PRIMARY KEY (region, number));
        CREATE TABLE people (id integer PRIMARY KEY, boss int REFERENCES people(id));
        CREATE TABLE lines (id integer PRIMARY KEY, r int, n int, buyer int REFERENCES people(id),
                            seller int REFERENCES people(id), FOREIGN KEY (r, n) REFERENCES "Odd ""Name"""(region, number));
        CREATE VIEW bosses AS SELECT id, boss FROM people;
    )SQL");
    // The view has no keys, so the links come from people and lines only: one from boss, two from
    // r and n, and one each from buyer and seller.
    expectWholeReadMatchesTableByTable(DatabaseType::sqlite, test::SQLiteTestFiles::bookmark(file), std::nullopt, 4, 5);
}

} // namespace
