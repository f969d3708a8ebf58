/*
 * Runs CollectionOperations against a real PostgreSQL server and a SQLite copy of Chinook. A test
 * loads the instance's collections, then renames by name, or looks up a listed handle and removes
 * or drops it. The outcome is checked on two sides: in the database, by a route apart from the
 * instance, and in the instance's own list, which the operation has to refresh. The PostgreSQL
 * tests share a fixture that builds and drops two schemas; a handle can be looked up only after
 * the load that lists it.
 */
#include "Services/CollectionOperations.h"

#include "Database/DatabaseError.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/RecentTablesService.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// `store` holds the instance's history and recent tables; none without.
std::shared_ptr<ConnectionInstance> connectedInstance(DatabaseType type, const QString &uri, ModelContainer *store = nullptr)
{
    auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("ops"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared()};
    // The container is passed as a raw pointer, so whoever creates it has to keep it alive as long
    // as the instance.
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{store, services});
    test::wait(instance->connect());
    return instance;
}

// The instance's listed object of that name in the schema it was loaded for.
CollectionHandle listed(const ConnectionInstance &instance, const QString &name)
{
    // Collections are keyed by database name, so the instance must be connected; an unknown key
    // yields an empty list. Routines are listed with their argument types, as f(text), which keeps
    // overloads apart.
    for (const auto &collection : instance.collections().value(instance.connectedDatabase()->name()))
        if (collection->name() == name)
            return collection;
    return nullptr;
}

QStringList listedNames(const ConnectionInstance &instance)
{
    QStringList names;
    for (const auto &collection : instance.collections().value(instance.connectedDatabase()->name()))
        names << collection->name();
    names.sort();
    return names;
}

// Two schemas of this process on the test server: a table of one name in both, a view, two
// overloads, a procedure, a routine with a quote and a space in its name, and one whose name
// reads as SQL.
class CollectionOperationsPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // The process id keeps parallel runs apart. The names stay lower case with digits and
        // underscores, such as ops_a_4711, so the server prints them unquoted and a test can build
        // a signature from schemaA as it is.
        const QString suffix = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        schemaA = QStringLiteral("ops_a") + suffix;
        schemaB = QStringLiteral("ops_b") + suffix;
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Clears what an earlier run with the same process id may have left; otherwise CREATE
        // SCHEMA would fail.
        dropSchemas();
        const QString a = quoted(schemaA), b = quoted(schemaB);
        // Passing both names to one arg call fills the markers in a single pass. The tables called
        // items hold 1 in A and 2 in B, so a later SELECT tells which one it reads.
        pg::exec(admin.get(),
                 QStringLiteral("CREATE SCHEMA %1; CREATE SCHEMA %2;"
                                "CREATE TABLE %1.items(id int); INSERT INTO %1.items VALUES (1);"
                                "CREATE TABLE %2.items(id int); INSERT INTO %2.items VALUES (2);"
                                "CREATE TABLE %1.users(id int); CREATE TABLE %1.orders(id int);"
                                "CREATE VIEW %1.items_view AS SELECT id FROM %1.items;"
                                "CREATE FUNCTION %1.f(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                                "CREATE FUNCTION %1.f(text) RETURNS integer LANGUAGE sql AS 'SELECT 2';"
                                "CREATE PROCEDURE %1.tidy() LANGUAGE sql AS 'SELECT 1';"
                                "CREATE FUNCTION %1.\"we\"\"ird fn\"(integer) RETURNS integer LANGUAGE sql AS 'SELECT 3';"
                                "CREATE FUNCTION %1.\"x(); DROP TABLE users; --\"() RETURNS integer LANGUAGE sql AS 'SELECT 4';")
                     .arg(a, b));
        instance = connectedInstance(DatabaseType::postgres, pg::uri());
        ASSERT_TRUE(instance->isReady());
        test::wait(instance->loadCollectionsForCurrentDatabase(schemaA));
    }
    // Runs even when SetUp stopped early, hence the two checks. The instance disconnects first, so
    // its session cannot hold locks that DROP SCHEMA would wait for.
    void TearDown() override
    {
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            dropSchemas();
    }
    void dropSchemas()
    {
        pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; DROP SCHEMA IF EXISTS %2 CASCADE")
                                  .arg(quoted(schemaA), quoted(schemaB)));
    }
    // The routines of schema A as the server prints their signatures.
    QString routines()
    {
        // The regprocedure cast prints name and argument types, quoted where needed, with the
        // schema in front when it is outside the search path. Names may contain spaces, so the
        // result cannot be split into routines at the blanks.
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(p.oid::regprocedure::text, ' ' ORDER BY 1) FROM pg_proc p "
                                                    "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = '%1'")
                                         .arg(schemaA));
    }
    QString relations(const QString &schema)
    {
        // Ordinary tables are r and views v. A materialized view is m and does not appear here, so
        // its test runs a count of its own.
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(relname, ' ' ORDER BY relname) FROM pg_class c "
                                                    "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                    "WHERE n.nspname = '%1' AND relkind IN ('r', 'v')")
                                         .arg(schema));
    }
    // ASSERT macros need a function returning void, so a missing object is reported here without
    // stopping, and the caller asserts on the handle before using it.
    CollectionHandle item(const QString &name)
    {
        auto handle = listed(*instance, name);
        EXPECT_TRUE(handle) << name.toStdString() << " not listed in " << listedNames(*instance).join(u',').toStdString();
        return handle;
    }

    QString schemaA, schemaB;
    pg::Connection admin;
    std::shared_ptr<ConnectionInstance> instance;
};

TEST_F(CollectionOperationsPostgreSQLTest, DropsExactlyTheChosenRoutineByItsOid)
{
    const QString allBefore = routines();
    ASSERT_TRUE(allBefore.contains(QStringLiteral(".f(text)"))) << allBefore.toStdString();

    // Each row names a listed routine and the one signature its drop must remove.
    const struct {
        // The listed name is unquoted; the signature is what the server prints, so the quote in
        // we"ird fn shows up doubled and the name inside quotes.
        const char *listedName;
        const char *signature;
    } cases[] = {
        {"f(text)", ".f(text)"},
        {"tidy()", ".tidy()"},
        {"we\"ird fn(integer)", ".\"we\"\"ird fn\"(integer)"},
        {"x(); DROP TABLE users; --()", ".\"x(); DROP TABLE users; --\"()"},
    };
    QString expected = allBefore;
    for (const auto &c : cases) {
        const auto function = item(QString::fromUtf8(c.listedName));
        ASSERT_TRUE(function);
        ASSERT_TRUE(CollectionOperations::isRoutine(function));
        test::wait(CollectionOperations::dropFunction(instance, function));
        const QString signature = schemaA + QString::fromUtf8(c.signature);
        ASSERT_TRUE(expected.contains(signature)) << signature.toStdString() << " in " << expected.toStdString();
        // Taking a signature out of the middle leaves two blanks in a row, which simplified
        // reduces to one; the server's text gets the same treatment below. The expectation carries
        // over from round to round, so a drop that removed a second routine would show at once.
        expected = expected.remove(signature).simplified();
        EXPECT_EQ(routines().simplified(), expected) << c.listedName;
        // The list was reloaded without the routine.
        EXPECT_FALSE(listed(*instance, QString::fromUtf8(c.listedName)));
    }
    // The overload and every table, `users` above all, are still there.
    EXPECT_EQ(routines(), schemaA + QStringLiteral(".f(integer)"));
    EXPECT_EQ(relations(schemaA), QStringLiteral("items items_view orders users"));
}

TEST_F(CollectionOperationsPostgreSQLTest, DroppingARoutineThatIsGoneAlreadyIsNoError)
{
    const auto function = item(QStringLiteral("f(text)"));
    ASSERT_TRUE(function);
    // Dropped behind the instance's back: its list still holds the handle, now with an oid the
    // server no longer knows.
    pg::exec(admin.get(), QStringLiteral("DROP FUNCTION %1.f(text)").arg(quoted(schemaA)));
    test::wait(CollectionOperations::dropFunction(instance, function));
    // f(integer) is the one left: the stale drop must not fall back to the name and hit the
    // overload.
    EXPECT_EQ(routines().count(QStringLiteral(".f(")), 1);
}

TEST_F(CollectionOperationsPostgreSQLTest, DeletesInTheSchemaOfTheChosenObject)
{
    test::wait(instance->loadCollectionsForCurrentDatabase(schemaB));
    const auto inB = item(QStringLiteral("items"));
    ASSERT_TRUE(inB);
    ASSERT_EQ(inB->schema(), schemaB);
    // The service's current schema stays A's: only the object's own schema counts.
    instance->databaseService()->setCurrentSchema(schemaA);
    test::wait(CollectionOperations::remove(instance, inB));
    // string_agg over no rows gives NULL, and a null QString equals an empty one, so this holds
    // when B has no table or view left.
    EXPECT_EQ(relations(schemaB), QString());
    EXPECT_EQ(relations(schemaA), QStringLiteral("items items_view orders users"));
    // A still has its items, so this would fail if the list had been reloaded from the service's
    // current schema.
    EXPECT_FALSE(listed(*instance, QStringLiteral("items")));
}

TEST_F(CollectionOperationsPostgreSQLTest, ViewsAndMaterializedViewsAreDeletedAsWhatTheyAre)
{
    pg::exec(admin.get(), QStringLiteral("CREATE MATERIALIZED VIEW %1.items_mat AS SELECT id FROM %1.items").arg(quoted(schemaA)));
    test::wait(instance->loadCollectionsForCurrentDatabase(schemaA));
    // Both are listed with type view, yet PostgreSQL refuses DROP VIEW on a materialized view, so
    // remove has to tell them apart by more than type().
    for (const QString &name : {QStringLiteral("items_view"), QStringLiteral("items_mat")}) {
        const auto view = item(name);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->type(), QStringLiteral("view"));
        test::wait(CollectionOperations::remove(instance, view));
        EXPECT_FALSE(listed(*instance, name));
    }
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                   "WHERE n.nspname = '%1' AND relkind IN ('v', 'm')")
                                        .arg(schemaA)),
              QStringLiteral("0"));
    EXPECT_EQ(relations(schemaA), QStringLiteral("items orders users"));
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT id FROM %1.items").arg(quoted(schemaA))), QStringLiteral("1"));
}

TEST_F(CollectionOperationsPostgreSQLTest, RenamesRoundTripAndAFailedRenameChangesNothing)
{
    test::wait(CollectionOperations::rename(instance, schemaA, QStringLiteral("items"), QStringLiteral("goods")));
    // A PostgreSQL view refers to its table by oid, so items_view survives the table's new name.
    EXPECT_EQ(relations(schemaA), QStringLiteral("goods items_view orders users"));
    EXPECT_TRUE(listed(*instance, QStringLiteral("goods")));
    EXPECT_FALSE(listed(*instance, QStringLiteral("items")));
    test::wait(CollectionOperations::rename(instance, schemaA, QStringLiteral("goods"), QStringLiteral("items")));
    EXPECT_EQ(relations(schemaA), QStringLiteral("items items_view orders users"));

    // The name is taken: the server's own message comes back and both tables stay as they were.
    try {
        test::wait(CollectionOperations::rename(instance, schemaA, QStringLiteral("items"), QStringLiteral("orders")));
        ADD_FAILURE() << "renamed onto an existing table";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("\"orders\" already exists")))
            << error.errorDescription().toStdString();
    }
    EXPECT_EQ(relations(schemaA), QStringLiteral("items items_view orders users"));
    EXPECT_EQ(relations(schemaB), QStringLiteral("items"));
    // orders is empty, so the row 1 shows that items is still the original table.
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT id FROM %1.items").arg(quoted(schemaA))), QStringLiteral("1"));
}

TEST_F(CollectionOperationsPostgreSQLTest, ANameWithAQuoteAndASpaceTouchesNothingElse)
{
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1.\"we\"\"ird name\"(id int)").arg(quoted(schemaA)));
    test::wait(instance->loadCollectionsForCurrentDatabase(schemaA));
    const auto odd = item(QStringLiteral("we\"ird name"));
    ASSERT_TRUE(odd);
    // The listed name drops exactly its table; a typed new name with a quote is refused.
    test::wait(CollectionOperations::remove(instance, odd));
    EXPECT_THROW(test::wait(CollectionOperations::rename(instance, schemaA, QStringLiteral("items"), QStringLiteral("a\" b"))),
                 DatabaseError);
    // This is the fixture's starting set: the odd table is gone, and items kept its name after the
    // refused rename.
    EXPECT_EQ(relations(schemaA), QStringLiteral("items items_view orders users"));
    EXPECT_EQ(relations(schemaB), QStringLiteral("items"));
}

TEST(CollectionOperationsSQLiteTest, RenamesAndDeletesInAChinookCopyAndHasNoRoutinesToDrop)
{
    test::SQLiteTestFiles files;
    const QString file = files.chinookCopy();
    // Declared ahead of the instance, and thus destroyed after it.
    const auto store = StoreSchema::makeContainer(files.path(QStringLiteral("vorn.store")));
    auto instance = connectedInstance(DatabaseType::sqlite, test::SQLiteTestFiles::bookmark(file), store.get());
    ASSERT_TRUE(instance->isReady());
    test::wait(instance->loadCollectionsForCurrentDatabase());
    const auto &recent = instance->recentTablesService();
    // Recorded before the rename, so the rename has to carry this entry over to the new name.
    recent->recordTableOpened(QStringLiteral("Genre"), instance->connectedDatabase()->name(), std::nullopt,
                              QStringLiteral("table"));

    test::wait(CollectionOperations::rename(instance, std::nullopt, QStringLiteral("Genre"), QStringLiteral("Genres")));
    EXPECT_TRUE(listed(*instance, QStringLiteral("Genres")));
    EXPECT_FALSE(listed(*instance, QStringLiteral("Genre")));
    // Asks the file rather than the instance; 25 is the row count of Chinook's Genre, so the rows
    // came along.
    EXPECT_EQ(test::SQLiteTestFiles::cli(file, QStringLiteral("SELECT count(*) FROM Genres")), QStringLiteral("25"));
    const auto entries = recent->fetchRecent(50, std::nullopt);
    // One entry means the old name did not stay beside the new one. Fatal, as front() on an empty
    // list is undefined.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front()->tableName(), QStringLiteral("Genres"));

    const auto playlistTrack = listed(*instance, QStringLiteral("PlaylistTrack"));
    ASSERT_TRUE(playlistTrack);
    test::wait(CollectionOperations::remove(instance, playlistTrack));
    EXPECT_FALSE(listed(*instance, QStringLiteral("PlaylistTrack")));
    EXPECT_EQ(test::SQLiteTestFiles::cli(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PlaylistTrack'")),
              QStringLiteral("0"));

    // Not a PostgreSQL routine: the operation sends nothing; the service refuses outright.
    EXPECT_FALSE(CollectionOperations::postgresOid(listed(*instance, QStringLiteral("Album"))));
    // Album has no oid, so this ends quietly without an error and the table stays listed.
    test::wait(CollectionOperations::dropFunction(instance, listed(*instance, QStringLiteral("Album"))));
    EXPECT_TRUE(listed(*instance, QStringLiteral("Album")));
    try {
        // Goes past CollectionOperations to reach the service's own refusal, which is an error
        // where the call above is silent.
        test::wait(instance->databaseService()->dropFunction(QStringLiteral("1")));
        ADD_FAILURE() << "dropped a routine on SQLite";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Dropping functions is only available for PostgreSQL connections"));
    }
    test::wait(instance->disconnect());
}

} // namespace
