#include "Drivers/PostgreSQL/PostgreSQLCollectionWrapper.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "support/ErrorOf.h"
#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

QStringList describe(const QList<CollectionHandle> &collections)
{
    QStringList lines;
    for (const auto &collection : collections)
        lines.append(collection->type() + QLatin1Char(' ') + collection->name() + QLatin1Char(' ') +
                     collection->schema().value_or(QStringLiteral("-")));
    return lines;
}

class PostgreSQLCatalogTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(QStringLiteral("vorn_catalog"), [](PGconn *connection) {
            pg::exec(connection, QStringLiteral(R"SQL(
                DO $$ BEGIN
                    CREATE ROLE vorn_limited LOGIN PASSWORD 'limited';
                EXCEPTION WHEN duplicate_object THEN NULL; END $$;
                CREATE SCHEMA "o'brien";
                SET search_path = "o'brien";
                CREATE TABLE t1 (id int); CREATE TABLE t2 (id int); CREATE TABLE t3 (id int);
                CREATE TABLE t4 (id int); CREATE TABLE t5 (id int);
                CREATE VIEW v1 AS SELECT 1 AS x; CREATE VIEW v2 AS SELECT 2 AS x;
                CREATE MATERIALIZED VIEW mv AS SELECT 3 AS x;
                CREATE SEQUENCE seq;
                CREATE FUNCTION add(integer, integer) RETURNS integer LANGUAGE sql AS 'SELECT $1 + $2';
                CREATE FUNCTION add(numeric, numeric) RETURNS numeric LANGUAGE sql AS 'SELECT $1 + $2';
                CREATE FUNCTION refresh_stats() RETURNS void LANGUAGE sql AS 'SELECT';
                CREATE PROCEDURE tidy(a integer) LANGUAGE sql AS 'SELECT 1';
                CREATE AGGREGATE total(integer) (SFUNC = int4pl, STYPE = integer);
                GRANT USAGE ON SCHEMA "o'brien" TO vorn_limited;
                GRANT SELECT ON t3 TO vorn_limited;
                CREATE SCHEMA parts;
                CREATE TABLE parts.measure (day date) PARTITION BY RANGE (day);
                CREATE TABLE parts.measure_2024 PARTITION OF parts.measure FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
                CREATE SCHEMA pgx_data; CREATE SCHEMA pg; CREATE SCHEMA empty_one;
            )SQL"));
        });
        driver_.emplace();
        test::wait(driver_->connect(pg::uri(QStringLiteral("vorn_catalog"))));
    }

    std::optional<PostgreSQLDriver> driver_;
};

TEST_F(PostgreSQLCatalogTest, ListsTablesViewsThenRoutinesOfAQuotedSchema)
{
    const auto collections = test::wait(driver_->listCollections(QStringLiteral("o'brien")));
    EXPECT_EQ(describe(collections),
              (QStringList{"view mv o'brien", "table t1 o'brien", "table t2 o'brien", "table t3 o'brien", "table t4 o'brien",
                           "table t5 o'brien", "view v1 o'brien", "view v2 o'brien",
                           "function add(integer, integer) o'brien", "function add(numeric, numeric) o'brien",
                           "function refresh_stats() o'brien", "procedure tidy(IN a integer) o'brien"}));
    const auto *add = dynamic_cast<const PostgreSQLCollectionWrapper *>(collections[8].get());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->id(), QStringLiteral("func_") + add->oid());
    EXPECT_NE(collections[8]->id(), collections[9]->id());
    EXPECT_EQ(collections[1]->id(), QStringLiteral("t1"));

    const auto *tidy = dynamic_cast<const PostgreSQLCollectionWrapper *>(collections[11].get());
    const QString definition = test::wait(driver_->getFunctionDefinition(tidy->oid()));
    EXPECT_TRUE(definition.startsWith(QStringLiteral("CREATE OR REPLACE PROCEDURE \"o'brien\".tidy(")))
        << definition.toStdString();
    auto missing = errorOf(driver_->getFunctionDefinition(QStringLiteral("1")));
    EXPECT_EQ(missing.message(), QStringLiteral("Failed to get function definition: Function definition not found"));

    const auto partitions = describe(test::wait(driver_->listCollections(QStringLiteral("parts"))));
    EXPECT_EQ(partitions, (QStringList{"table measure parts", "table measure_2024 parts"}));
    EXPECT_TRUE(test::wait(driver_->listCollections(QStringLiteral("empty_one"))).isEmpty());
}

TEST_F(PostgreSQLCatalogTest, AUserWithoutPrivilegesSeesTheCatalogsList)
{
    PostgreSQLDriver limited;
    test::wait(limited.connect(pg::uri(QStringLiteral("vorn_catalog"), QStringLiteral("vorn_limited"), QStringLiteral("limited"))));
    const auto mine = describe(test::wait(limited.listCollections(QStringLiteral("o'brien"))));
    EXPECT_EQ(mine.mid(0, 1), QStringList{"table t3 o'brien"});
    EXPECT_EQ(mine.size(), 5); // t3 and the four routines, not the materialized view it has no right on

    // A materialized view the user may read is listed beside the tables it may read.
    auto admin = pg::connect(QStringLiteral("vorn_catalog"));
    pg::exec(admin.get(), QStringLiteral("GRANT SELECT ON \"o'brien\".mv TO vorn_limited"));
    const auto granted = describe(test::wait(limited.listCollections(QStringLiteral("o'brien"))));
    pg::exec(admin.get(), QStringLiteral("REVOKE SELECT ON \"o'brien\".mv FROM vorn_limited"));
    EXPECT_EQ(granted.mid(0, 2), (QStringList{"view mv o'brien", "table t3 o'brien"}));
    EXPECT_EQ(granted.size(), 6);

    // No privilege on any relation of "parts": the catalog listing, materialized views as views.
    const auto seen = describe(test::wait(limited.listCollections(QStringLiteral("parts"))));
    EXPECT_EQ(seen, (QStringList{"table measure parts", "table measure_2024 parts"}));
    pg::exec(admin.get(), QStringLiteral("REVOKE SELECT ON \"o'brien\".t3 FROM vorn_limited"));
    const auto all = describe(test::wait(limited.listCollections(QStringLiteral("o'brien"))));
    pg::exec(admin.get(), QStringLiteral("GRANT SELECT ON \"o'brien\".t3 TO vorn_limited"));
    EXPECT_TRUE(all.contains(QStringLiteral("view mv o'brien"))) << all.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(all.size(), 8 + 4);
}

TEST_F(PostgreSQLCatalogTest, SchemasAndDefaults)
{
    const auto schemas = test::wait(driver_->getInformationSchema());
    QStringList names;
    for (const auto &schema : schemas)
        names.append(schema.name);
    EXPECT_EQ(names, (QStringList{"empty_one", "o'brien", "parts", "pg", "public"}));

    // No schema means public.
    EXPECT_EQ(describe(test::wait(driver_->listCollections(std::nullopt))), QStringList{});
}

TEST_F(PostgreSQLCatalogTest, ChinookCatalog)
{
    const QString chinook = pg::chinookDatabase();
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri(chinook)));
    EXPECT_EQ(describe(test::wait(driver.listCollections(std::nullopt))),
              (QStringList{"table album public", "table artist public", "table customer public", "table employee public",
                           "table genre public", "table invoice public", "table invoice_line public",
                           "table media_type public", "table playlist public", "table playlist_track public",
                           "table track public"}));
    const auto rows = test::wait(driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM track"), std::nullopt));
    EXPECT_EQ(rows[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(3503));
}

TEST_F(PostgreSQLCatalogTest, ServerVersionAndDatabases)
{
    for (const char *name : {"Alpha", "alpha", "beta"}) {
        pg::ensureDatabase(QString::fromUtf8(name), [](PGconn *connection) {
            pg::exec(connection, QStringLiteral("CREATE TABLE a (x int); CREATE TABLE b (x int); CREATE VIEW c AS SELECT 1"));
        });
    }
    pg::ensureDatabase(
        QStringLiteral("vorn_closed"), [](PGconn *connection) { pg::exec(connection, QStringLiteral("CREATE TABLE a (x int)")); },
        QStringLiteral("ALLOW_CONNECTIONS false"));

    const auto build = test::wait(driver_->getBuildInfo());
    EXPECT_TRUE(build.version.startsWith(QStringLiteral("15."))) << build.version.toStdString();
    EXPECT_EQ(build.databaseType, DatabaseType::postgres);

    QStringList plain;
    for (const auto &database : test::wait(driver_->listDatabases())) {
        plain.append(database->name());
        EXPECT_FALSE(database->size().has_value());
        EXPECT_FALSE(database->tableCount().has_value());
    }
    EXPECT_FALSE(plain.contains(QStringLiteral("template0")));
    EXPECT_FALSE(plain.contains(QStringLiteral("template1")));
    EXPECT_TRUE(plain.contains(QStringLiteral("vorn_closed")));

    const auto metadata = test::wait(driver_->getDatabaseMetadata());
    QStringList names;
    QHash<QString, qint64> counts;
    for (const auto &database : metadata) {
        names.append(database->name());
        counts.insert(database->name(), database->tableCount().value_or(-1));
        EXPECT_TRUE(database->size().value_or(QString()).endsWith(QStringLiteral("B"))) << database->size().value_or("").toStdString();
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_LT(names.indexOf(QStringLiteral("Alpha")), names.indexOf(QStringLiteral("alpha")));
    EXPECT_EQ(counts.value(QStringLiteral("beta")), 2);
    EXPECT_EQ(counts.value(QStringLiteral("vorn_closed")), 0);
    EXPECT_EQ(counts.value(QStringLiteral("vorn_catalog")), 7); // t1-t5 and the two of parts

    PostgreSQLDriver unconnected;
    EXPECT_EQ(errorOf(unconnected.getDatabaseMetadata()).message(), QStringLiteral("No configuration available"));
    EXPECT_EQ(errorOf(unconnected.getBuildInfo()).message(), QStringLiteral("Failed to get build info: No active connection"));
    EXPECT_EQ(errorOf(unconnected.listCollections(std::nullopt)).message(), QStringLiteral("Failed to list tables: No active connection"));
    EXPECT_EQ(errorOf(unconnected.getInformationSchema()).message(), QStringLiteral("Failed to fetch schemas: No active connection"));
}

TEST(PostgreSQLVersion, ExtractsTheNumber)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"PostgreSQL 15.4 on x86_64-pc-linux-gnu, compiled by gcc", QStringLiteral("15.4")},
        {"PostgreSQL 16.2 on aarch64-apple-darwin23.2.0, compiled by clang", QStringLiteral("16.2")},
        {"PostgreSQL 17beta1 on x86_64", QStringLiteral("17")},
        {"PostgreSQL 9.6.24", QStringLiteral("9.6.24")},
        {"postgresql 15.4", std::nullopt},
        {"PostgreSQL15.4", std::nullopt},
        {"Unknown", std::nullopt},
    };
    for (const auto &[text, version] : cases)
        EXPECT_EQ(PostgreSQLDriver::extractVersionNumber(QString::fromUtf8(text)), version) << text;
}

} // namespace
} // namespace vorn
