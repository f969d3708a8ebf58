/*
 * Takes saved connections through their whole life against real databases: a connection goes into
 * a temporary store, the connection service turns it into an instance, and the instance connects,
 * loads, queries or edits and is removed. What was written is then compared with a second view of
 * the same data, such as the history file on disk, pymongo, a MySQL helper or the Convex double.
 * The fixture owns the store, the service and the list of saved connections, and its helpers hold
 * the steps that several tests share. Order matters throughout, because a tab needs a connected
 * instance and an edit needs a loaded page. Work that hands back a task is awaited with
 * test::wait, while state that changes in the background is polled with test::pumpUntil.
 */
#include "Services/ConnectionService.h"

#include "Models/Connection.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/ErrorDescription.h"
#include "Services/QueryHistoryService.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/TableDataController.h"

#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexToken.h"
#include "Drivers/Convex/ConvexValueTypes.h"

#include "core/DeployLink/ConvexDouble.h"
#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <cstring>
#include <limits>
#include <tuple>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Saved connections in a real store, opened through the connection service with the real
// drivers, the real Secret Service and the history in the same store.
class ConnectionServiceEndToEndTest : public ::testing::Test {
protected:
    // Builds the store from the bottom up: the path needs the folder, the container needs the
    // path, and the context and the service both need the container.
    void SetUp() override
    {
        // The Secret Service is reached over the session D-Bus, so the bus address is required
        // before a password is stored.
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(folder.isValid());
        storePath = folder.filePath(QStringLiteral("vorn.store"));
        container = StoreSchema::makeContainer(storePath);
        // The context works on the same container that the service receives below, so the
        // connections saved here and the history written by an instance end up in one store file.
        context = std::make_unique<ModelContext>(*container);
        // The service gets bare pointers to the container and the registry. Both belong to the
        // fixture and have to outlive it, which the order of the members at the end of the class
        // ensures.
        connections = std::make_unique<ConnectionService>(
            ConnectionService::Dependencies{.instance = {.modelContainer = container.get()}, .sidebarItemRegistry = &registry});
    }
    // Secrets live in the Secret Service and not in the temporary folder, so deleting the folder
    // would leave them behind. GoogleTest also runs this after a fatal assertion in the test body,
    // so a test that stops early is cleaned up as well.
    void TearDown() override
    {
        // Connections saved without a secret are in the list too, and get the same call.
        for (const auto &connection : saved)
            connection->setPassword(std::nullopt);
    }

    // Makes a connection, stores it and remembers it for TearDown. The secret travels apart from
    // the URL: callers pass a URL without a password, and a missing `secret` leaves the password
    // unset, which is how the PostgreSQL test gets a connection that the server must refuse.
    std::shared_ptr<Connection> save(DatabaseType type, const QString &url, std::optional<QString> secret = std::nullopt)
    {
        auto connection = std::make_shared<Connection>(type, url, QStringLiteral("e2e"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        if (secret)
            connection->setPassword(secret);
        context->insert(connection);
        context->save();
        // The shared pointer keeps the connection alive until TearDown has cleared its password,
        // even when the test has dropped its own.
        saved.push_back(connection);
        return connection;
    }

    // A saved Convex connection whose token lists the double's three deployments, out of order.
    std::shared_ptr<Connection> saveConvex()
    {
        // The name fills both text fields and the number becomes the last part of a loopback
        // address, so address 2 gives 127.0.0.2. The port is not part of it: it comes from the
        // domain suffix setting, which the tests fill with a colon and the port.
        const auto deployment = [](const char *name, int address) {
            return EmbeddedDeployment{QString::fromUtf8(name), QString::fromUtf8(name), 7, QStringLiteral("127.0.0.%1").arg(address)};
        };
        // The URL stays empty because the token carries the deployments itself. They are listed as
        // prod, preview, dev, so a result in the order dev, preview, prod shows that the
        // connection sorted them and did not just copy the token.
        return save(DatabaseType::convex, QString(),
                    encodeEmbeddedToken(test::ConvexDouble::adminKey(),
                                        {.projectId = 7, .projectName = QStringLiteral("Shop"),
                                         .deployments = std::vector{deployment("prod", 2), deployment("preview", 3), deployment("dev", 1)}}));
    }

    // The saved Convex connection, connected through the service (dev is the deployment shown);
    // with a fresh `deployment` of the test's own, that one is its only one, dev.
    std::shared_ptr<ConnectionInstance> connectConvex(std::optional<int> deployment = std::nullopt)
    {
        // Has to be written before connect(), as the deployments' addresses carry no port of their
        // own. The setting belongs to the application and not to this instance, so it holds for
        // later connections too.
        QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
        // The id is kept in the fixture because the caller gets just the instance, yet needs the
        // id to remove it at the end. A second call in the same test would overwrite the first id.
        convexInstance = connections->createNewConnectionInstance(
            deployment ? save(DatabaseType::convex, QString(), test::ConvexDouble::devToken(*deployment)) : saveConvex());
        const auto instance = connections->getInstance(convexInstance);
        test::wait(instance->connect());
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. After a failed connect the caller therefore still gets the instance, and the
        // failure is reported with its status.
        EXPECT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
        return instance;
    }
    // A table of the test's own on dev holding these documents, written as an outside client would.
    static QString convexTable(const char *prefix, DeployLink::ConvexEncodable::List documents, int deployment = 1)
    {
        // A name of its own keeps tests that share a deployment from seeing one another's rows.
        // The default deployment 1 is the address that saveConvex gives to dev.
        const QString table = test::ConvexDouble::unique(prefix);
        test::ConvexDouble::addDocuments(table, std::move(documents), deployment);
        return table;
    }
    // The table's documents as an outside client reads them back (the first ten).
    static DeployLink::ConvexValue storedDocuments(const QString &table, int deployment = 1)
    {
        return test::ConvexDouble::storedDocuments(table, deployment);
    }
    // The table's documents as an outside client reads them back, by their "label".
    static std::map<QString, DeployLink::ConvexValue> storedByLabel(const QString &table, int deployment = 1)
    {
        // A reply without a page gives an empty map, and a document whose label is missing or is
        // not a string is left out. Of two documents with the same label the first one stays,
        // because emplace does not replace an entry, so callers use distinct labels.
        std::map<QString, DeployLink::ConvexValue> documents;
        const auto stored = storedDocuments(table, deployment);
        if (const auto *page = stored["page"]; page && page->arrayValue())
            for (const auto &document : *page->arrayValue())
                if (const auto *label = document["label"]; label && label->stringValue())
                    documents.emplace(*label->stringValue(), document);
        return documents;
    }
    // The grid's rows as "label id", a row without an _id as "label -", sorted.
    static QStringList labelledRows(const TableDataController &controller)
    {
        // Reads the rows of the page and not the edits pending in the tracker. A stored document
        // labelled old with the id j1 gives "old j1", while a new row without label or id gives "
        // -", with nothing before the space.
        QStringList rows;
        if (const auto page = controller.currentQueryResult())
            for (qsizetype i = 0; i < page->rawRows.size(); ++i) {
                const auto label = page->rawValue(i, QStringLiteral("label"));
                const auto id = page->rawValue(i, QStringLiteral("_id"));
                rows << (label ? label->description() : QString()) + u' ' + (id ? id->description() : QStringLiteral("-"));
            }
        // Sorted so that the comparison does not depend on where the grid puts a new row.
        rows.sort();
        return rows;
    }
    // The table's documents as "label id", sorted.
    static QStringList storedLabelledRows(const QString &table, int deployment)
    {
        // Gives the deployment's side of the comparison in the same form as labelledRows, so that
        // the two lists can be compared directly. The map is walked in label order, which puts
        // "new" before "old" just as the sort does there.
        QStringList rows;
        // The _id is read without a check, because the deployment gives a stored document its id
        // itself.
        for (const auto &[label, document] : storedByLabel(table, deployment))
            rows << label + u' ' + *document["_id"]->stringValue();
        return rows;
    }
    // The table opened as the sidebar opens it, and shown while its prefetch runs.
    static std::shared_ptr<TableDataController> openTab(ConnectionInstance &instance, const QString &table)
    {
        // The new tab is the last in the list, and its controller is found under the tab's id.
        // Both lookups rely on createNewTab having finished its work by the time it returns.
        instance.createNewTab(table);
        const auto controller = instance.tableDataControllers().at(instance.tabs().back()->id());
        // Asks for the load and returns without waiting for it, so a caller has to pump until the
        // page is there before it reads a row.
        controller->scheduleLoadDocumentsIfNeeded();
        return controller;
    }

    static QStringList names(const QList<CollectionHandle> &collections)
    {
        // Copies the names in the order of the handles, so a caller may compare the order as well
        // as look for one name.
        QStringList list;
        for (const auto &collection : collections)
            list << collection->name();
        return list;
    }

    // The statements of the instance's history, and a check that the store keeps none in clear.
    QStringList historyOf(const ConnectionInstance &instance, const QString &secretText)
    {
        // Records are written in the background. Without this wait the newest statement could be
        // missing from the list, and the search of the file below could run before the text had a
        // chance to reach it.
        test::wait(instance.queryHistoryService()->waitForRecords());
        QStringList queries;
        for (const auto &entry : instance.queryHistoryService()->fetchHistory({}))
            queries << entry.query;
        // SQLite keeps recent commits in the write-ahead log until a checkpoint moves them into
        // the main file, so both are searched. A file that does not open, such as a log that is
        // not there, is passed over without a failure.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(storePath + suffix);
            if (file.open(QIODevice::ReadOnly))
                EXPECT_FALSE(file.readAll().contains(secretText.toUtf8())) << "clear text in " << (storePath + suffix).toStdString();
        }
        // These are the statements as the service reads them, in clear. Together with the search
        // above this shows that the text can be read through the history although the file does
        // not hold it readably.
        return queries;
    }

    // Runs a statement the server refuses with an error that quotes `secretText`: the history
    // keeps the error without it, on screen and in the file.
    void expectTheRefusalKeptWithout(ConnectionInstance &instance, const QString &statement, const QString &secretText)
    {
        // The statement has to fail on the server and not earlier, because the point is what the
        // server's own error text leaves behind in the history.
        EXPECT_THROW(test::wait(instance.databaseService()->executeRawQuery(statement)), DatabaseError);
        // Called for its wait and its search of the file; the list it returns is not needed. It
        // has to come before the fetch below, which would otherwise risk reading an older entry as
        // the newest.
        historyOf(instance, secretText);
        const auto newest = instance.queryHistoryService()->fetchHistory({.limit = 1});
        // A fatal assertion here leaves just this helper. The test that called it goes on with its
        // next line.
        ASSERT_EQ(newest.size(), 1u);
        EXPECT_FALSE(newest.front().wasSuccessful);
        ASSERT_TRUE(newest.front().errorMessage);
        EXPECT_FALSE(newest.front().errorMessage->contains(secretText)) << newest.front().errorMessage->toStdString();
        // The marker shows that the secret was in the message and was replaced. Without this
        // check, a server message that had not quoted the secret would pass as well.
        EXPECT_TRUE(newest.front().errorMessage->contains(QStringLiteral("[REDACTED]"))) << newest.front().errorMessage->toStdString();
    }

    // Members are destroyed in the reverse of this order. The service therefore goes before the
    // registry and the container it points to, and the folder goes last, after the container that
    // works on a file inside it.
    QTemporaryDir folder;
    QString storePath;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    // The registry is built from a reference to this center, so the center has to be declared
    // first.
    NotificationCenter center;
    SidebarItemRegistry registry{center};
    std::unique_ptr<ConnectionService> connections;
    std::vector<std::shared_ptr<Connection>> saved;
    // The instance made last by connectConvex, which the tests that use that helper pass to
    // removeConnectionInstance. It is a null id in the other tests.
    QUuid convexInstance;
};

} // namespace

TEST_F(ConnectionServiceEndToEndTest, ASavedSQLiteConnectionListsItsTablesOpensATabAndRecordsHistory)
{
    // The database file lies in the same temporary folder as the store, so it disappears with the
    // fixture.
    const QString path = folder.filePath(QStringLiteral("shop.db"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The file gets a table and a view, but no row, so the single row counted further down can
    // only be the one inserted through the service.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE things(id INTEGER PRIMARY KEY, name TEXT); CREATE VIEW named AS SELECT name FROM things;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the service opens the file, so that the test's own handle holds no lock while
    // the driver works.
    sqlite3_close(db);
    const auto &bookmarks = BookmarkManager::shared();
    // A SQLite connection stores no plain path as its URL: the path goes in together with bookmark
    // data made for it, and the file therefore has to exist before the connection is saved.
    const auto connection = save(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path));

    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    // The collections are kept by database name and are filled by this call, so the lookup below
    // would find nothing without it.
    test::wait(instance->loadCollectionsForCurrentDatabase());
    const QString database = instance->connectedDatabase()->name();
    EXPECT_TRUE(names(instance->collections().value(database)).contains("things"));

    instance->createNewTab(QStringLiteral("things"));
    ASSERT_EQ(instance->tabs().size(), 1);
    // The inserted value doubles as the marker that historyOf looks for in the store file, so it
    // has to be a text that would not turn up there by chance.
    const QString statement = QStringLiteral("INSERT INTO things(name) VALUES ('sprocket-e2e')");
    test::wait(instance->databaseService()->executeRawQuery(statement));
    const auto rows = test::wait(instance->databaseService()->executeRawQuery(QStringLiteral("SELECT name FROM things")));
    // The outer list holds one result for each statement and the inner one holds that result's
    // rows. One SELECT over one inserted row gives 1 and 1.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().rows.size(), 1);
    // Exactly one entry: a statement recorded twice would fail here just as a missing one would.
    EXPECT_EQ(historyOf(*instance, QStringLiteral("sprocket-e2e")).count(statement), 1);

    test::wait(connections->removeConnectionInstance(id, false));
    // The service has let go of the instance, but the shared pointer held here keeps it alive, so
    // its final status can still be read.
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
}

TEST_F(ConnectionServiceEndToEndTest, ASavedPostgreSQLConnectionWithItsSecretInTheSecretService)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    QUrl url(test::serverAddress("VORN_TEST_PG_URI"));
    // Taken out before the next line blanks it in the URL. The two then go to save() separately,
    // and the connection can succeed just if the driver gets the password back from the Secret
    // Service.
    const QString secret = url.password();
    url.setPassword(QString());
    const auto connection = save(DatabaseType::postgres, url.toString(), secret);

    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    EXPECT_TRUE(instance->connectionVersion());
    EXPECT_FALSE(instance->databases().isEmpty());

    const auto service = instance->databaseService();
    // Dropping first lets the test run again after a run that stopped before its own DROP, where a
    // bare CREATE would fail on the existing table.
    test::wait(service->executeRawQuery(QStringLiteral("DROP TABLE IF EXISTS e2e_parts; CREATE TABLE e2e_parts(id int)")));
    // PostgreSQL tables sit in a schema, so both this load and the tab below name public.
    test::wait(instance->loadCollectionsForCurrentDatabase(QStringLiteral("public")));
    EXPECT_TRUE(names(instance->collections().value(instance->connectedDatabase()->name())).contains("e2e_parts"));
    instance->createNewTab(QStringLiteral("e2e_parts"), std::nullopt, std::nullopt, QStringLiteral("public"));
    const QString statement = QStringLiteral("INSERT INTO e2e_parts VALUES (4242)");
    test::wait(service->executeRawQuery(statement));
    // The number 4242 is the marker for the search of the file, in the same way as the text
    // inserted in the SQLite test.
    EXPECT_EQ(historyOf(*instance, QStringLiteral("4242")).count(statement), 1);
    test::wait(service->executeRawQuery(QStringLiteral("DROP TABLE e2e_parts")));
    // PostgreSQL quotes the text that it cannot turn into an integer, so the whole URL with its
    // password comes back in the error message. That makes it a case where a secret reaches the
    // history through the error and not just through the statement.
    expectTheRefusalKeptWithout(*instance, QStringLiteral("SELECT 'postgresql://bob:PgS3cretMoose@h/db'::int"),
                                QStringLiteral("PgS3cretMoose"));

    // The same server with the secret missing from the Secret Service: the driver's refusal.
    const auto withoutSecret = save(DatabaseType::postgres, url.toString());
    // A second instance beside the first, which stays connected. That lets the test show that a
    // refused connection has no effect on the one already open.
    const auto refused = connections->getInstance(connections->createNewConnectionInstance(withoutSecret));
    EXPECT_THROW(test::wait(refused->connect()), DatabaseError);
    // Three signs of the failed connect are checked: the readiness, the kept error and the absence
    // of a driver, so nothing half open is left behind.
    EXPECT_EQ(refused->readiness(), ConnectionReadiness::errored());
    EXPECT_TRUE(refused->lastError());
    EXPECT_FALSE(refused->databaseService()->currentDriverBox());

    // A database that vanished between listing and switching.
    EXPECT_THROW(test::wait(service->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("e2e_vanished"))),
                 DatabaseError);
    // A failed switch leaves the instance on the database it had, still ready for use.
    EXPECT_TRUE(instance->isReady());

    test::wait(connections->removeConnectionInstance(id, false));
    // Removed although it never connected: the empty list below requires that a refused instance
    // can be taken out like a connected one.
    test::wait(connections->removeConnectionInstance(refused->id(), false));
    EXPECT_TRUE(connections->connectionInstances().isEmpty());
}

TEST_F(ConnectionServiceEndToEndTest, ASavedMongoDBConnectionReadsAFilteredPageAndWritesThatPymongoSees)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    // A database of its own for this run, because the test edits and deletes seeded documents and
    // counts what is left.
    const QString database = test::uniqueDatabase("e2e_");
    test::seedChinook(database);
    QUrl url(test::mongoURI(database));
    // As with PostgreSQL, the password is read before the URL loses it and is then stored apart
    // from it.
    const QString secret = url.password();
    url.setPassword(QString());
    const auto connection = save(DatabaseType::mongodb, url.toString(), secret);

    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    ASSERT_TRUE(instance->connectedDatabase());
    // The URL names the database, and the connection has to open that one without being told
    // again.
    EXPECT_EQ(instance->connectedDatabase()->name(), database);
    test::wait(instance->loadCollectionsForCurrentDatabase());
    const QStringList collections = names(instance->collections().value(database));
    // The sample data makes 11 collections. An exact count also catches a system collection
    // slipping into the list.
    EXPECT_EQ(collections.size(), 11);
    EXPECT_TRUE(collections.contains("Track") && collections.contains("Genre"));

    const auto service = instance->databaseService();
    // The two numbers are the offset and the limit, so this is the second page of the filtered
    // tracks. A full page is expected, which takes at least 600 tracks longer than 300000
    // milliseconds.
    const auto tracks = test::wait(service->findDocuments("Track", std::nullopt, R"({"Milliseconds": {"$gt": 300000}})", 300, 300,
                                                          std::nullopt, std::nullopt));
    EXPECT_EQ(tracks.totalCount, 300);
    // Both documents are looked up through the service, because the edits below need the record
    // ids that its pages give out.
    const auto jazz = test::wait(service->findDocuments("Genre", std::nullopt, R"({"Name": "Jazz"})", 0, 300, std::nullopt, std::nullopt));
    const auto opera = test::wait(service->findDocuments("Genre", std::nullopt, R"({"Name": "Opera"})", 0, 300, std::nullopt, std::nullopt));
    ASSERT_EQ(jazz.rows.size(), 1);
    ASSERT_EQ(opera.rows.size(), 1);
    const auto jazzID = jazz.recordID(0);
    const auto operaID = opera.recordID(0);
    ASSERT_TRUE(jazzID && operaID);

    // The update sends GenreId as a plain int next to the changed name. The number has not
    // changed, but it is written too, and that gives the check of its stored kind further down
    // something to test.
    test::wait(service->updateDocument("Genre", std::nullopt, *jazzID,
                                       {{"GenreId", 2}, {"Name", QStringLiteral("Jazz & Blues")}}));
    test::wait(service->deleteDocument("Genre", std::nullopt, *operaID));
    // pymongo reads past the service and prints three things in one line: the new name, None for
    // the deleted Opera, and 24, which is the 25 seeded genres less that one.
    EXPECT_EQ(test::pymongo(database, "print(db.Genre.find_one({'GenreId': 2})['Name'], db.Genre.find_one({'Name': 'Opera'}), "
                                      "len(list(db.Genre.find())))"),
              "Jazz & Blues None 24");
    // The number keeps its stored 32-bit kind.
    EXPECT_TRUE(test::pymongo(database, "dump(db.Genre.find_one({'GenreId': 2}))")
                    .endsWith(R"("GenreId": {"$numberInt": "2"}, "Name": "Jazz & Blues"})"));

    test::wait(connections->removeConnectionInstance(id, false));
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
}

TEST_F(ConnectionServiceEndToEndTest, ASavedMySQLConnectionOverVerifiedTLSPagesAndEditsChinook)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    namespace my = vorn::test::mysql;
    // The Chinook database is shared and made when needed, not created anew for this test. The
    // edit below is therefore undone at the end.
    my::ensureChinook();
    // The test CA, found as the system roots are; the certificate names localhost.
    qputenv("SSL_CERT_FILE", my::env("VORN_TEST_MYSQL_CA").toUtf8());
    const QString url = QStringLiteral("mysql://%1@localhost:%2/Chinook?ssl-mode=verify-full")
                            .arg(my::env("VORN_TEST_MYSQL_USER"), my::env("VORN_TEST_MYSQL_PORT"));
    const auto connection = save(DatabaseType::mysql, url, my::env("VORN_TEST_MYSQL_PASSWORD"));

    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    test::wait(instance->loadCollectionsForCurrentDatabase());
    const QStringList tables = names(instance->collections().value(instance->connectedDatabase()->name()));
    EXPECT_EQ(tables.size(), 11);
    EXPECT_TRUE(tables.contains("Track"));

    instance->createNewTab(QStringLiteral("Track"));
    const auto tab = instance->tabs().back();
    // Built by hand so that it uses the fixture's notification center, then stored under the tab's
    // id so that the instance and the test work with the same controller.
    auto controller = std::make_shared<TableDataController>(instance, tab, &center);
    instance->tableDataControllers()[tab->id()] = controller;
    // Follows the order of a tab being opened: the fetch is started ahead of time, then the tab
    // asks for its documents.
    controller->prewarmFetch();
    controller->scheduleLoadDocumentsIfNeeded();
    // Waits for three things, since the page and the schema are cached separately and a loaded
    // view does not by itself say that the schema has come.
    ASSERT_TRUE(test::pumpUntil([&] {
        return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
               && controller->cachedSchema();
    }));
    const auto &page = *controller->cachedDocuments();
    // The table is larger than one page, so exactly one full page of 300 is expected.
    ASSERT_EQ(page.rows.size(), 300);
    // Looks the row up by its key, as the order of the page is not something the test sets. The
    // value -1 stands for not found and also keeps the loop going; the assertion below stops the
    // test before it could be used as an index.
    qint64 row = -1;
    for (qsizetype i = 0; i < page.rawRows.size() && row < 0; ++i)
        if (page.rawValue(i, QStringLiteral("TrackId"))->description() == u"7")
            row = i;
    ASSERT_GE(row, 0);
    // Copied out as text, because it is needed again after the commit to put the old value back,
    // when the page may have been replaced.
    const QString before = page.rawValue(row, QStringLiteral("Composer"))->description();
    // Just records the edit: the row, the column, the new text, the old text and the column's
    // type. Nothing reaches the server until commitModifications().
    controller->modificationTracker().updateCell(row, QStringLiteral("Composer"), QStringLiteral("Composer e2e"), before,
                                                 QStringLiteral("varchar"));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    // Read back through the MySQL helper and not through the controller, so a value that had
    // changed just in the grid would not pass.
    EXPECT_EQ(my::run(QStringLiteral("SELECT Composer FROM Track WHERE TrackId = 7"), QStringLiteral("Chinook")), "Composer e2e");
    // Counts the rows with the new text, to show that the UPDATE met one track and no others. This
    // works because no seeded track has that composer.
    EXPECT_EQ(my::run(QStringLiteral("SELECT COUNT(*) FROM Track WHERE Composer = 'Composer e2e'"), QStringLiteral("Chinook")), "1");
    // Puts the shared sample data back. A quote inside the old name is doubled, as an SQL literal
    // requires: O'Neil becomes O''Neil.
    my::run(QStringLiteral("UPDATE Track SET Composer = '%1' WHERE TrackId = 7").arg(QString(before).replace(u'\'', QLatin1String("''"))),
            QStringLiteral("Chinook"));
    // The misspelt keyword makes this a syntax error, and MySQL quotes the statement from the
    // place where parsing stopped. The password stands after that place, so it comes back in the
    // error message.
    expectTheRefusalKeptWithout(*instance, QStringLiteral("CREATE USERX 'h3'@'%' IDENTIFIED BY 'MyS3cretFox'"),
                                QStringLiteral("MyS3cretFox"));

    test::wait(connections->removeConnectionInstance(id, false));
}

TEST_F(ConnectionServiceEndToEndTest, ASavedConvexConnectionListsItsDeploymentsPagesATableAndPatchesACell)
{
    VORN_REQUIRE_CONVEX();
    using test::ConvexDouble;
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    // A component of this test's own on dev: a 1,000-document table typed n: v.number(), label: v.string().
    const QString component = ConvexDouble::unique("e2e");
    // The nesting goes from the table name to an object type and from there to its two fields.
    // Both have a validator, so the deployment would refuse an int64 in n.
    const nlohmann::json schema = {{"items", {{"documentType", {{"type", "object"}, {"value", {
        {"n", {{"fieldType", {{"type", "number"}}}}}, {"label", {{"fieldType", {{"type", "string"}}}}}}}}}}}};
    // The double fills the table itself. With 1000 documents there are more than three pages of
    // 300, so an offset of 300 gives a full second page.
    ConvexDouble::hook(QStringLiteral("/_test/component"), {{"path", component.toStdString()}, {"schema", schema}, {"tables", {{"items", {{"count", 1000}}}}}});
    const auto connection = saveConvex();

    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    QStringList deployments;
    for (const auto &database : instance->databases())
        deployments << database->name();
    EXPECT_EQ(deployments, (QStringList{"dev", "preview", "prod"}));
    // dev is selected although it stands last in the token, so the choice follows the sorted
    // order.
    EXPECT_EQ(instance->connectedDatabase()->name(), QStringLiteral("dev"));
    EXPECT_EQ(instance->connectionVersion(), QStringLiteral("1.99.0"));
    // The stored token now lists the deployments in deployment order.
    const auto stored = parseDeployKeyAndMeta(connection->password().value_or(QString()));
    // Both optional parts are checked before the next line reads through them.
    ASSERT_TRUE(stored.meta && stored.meta->deployments);
    EXPECT_EQ(stored.meta->deployments->front().name, QStringLiteral("dev"));

    test::wait(instance->loadCollectionsForCurrentDatabase());
    EXPECT_TRUE(names(instance->collections().value(QStringLiteral("dev"))).contains(QStringLiteral("orders")));

    const auto service = instance->databaseService();
    // The component's name goes where the other engines take a schema. The component was made with
    // one table, so the list has to match exactly.
    EXPECT_EQ(names(test::wait(service->listCollections(component))), QStringList{"items"});
    ASSERT_TRUE(test::wait(service->getSchema(QStringLiteral("items"), component)));
    const auto first = test::wait(service->findDocuments(QStringLiteral("items"), component, QString(), 0, 300));
    // The service reports the whole table here, 1000, and not the 300 rows of the page. A tab's
    // page counts differently, as the last test in the file shows.
    EXPECT_EQ(first.totalCount, 1000);
    const auto second = test::wait(service->findDocuments(QStringLiteral("items"), component, QString(), 300, 300));
    ASSERT_EQ(second.rows.size(), 300);
    // The documents are numbered from 1, so offset 300 skips n = 1 to 300 and the page starts at
    // 301. An offset that was ignored would give 1.
    EXPECT_EQ(second.rawValue(0, QStringLiteral("n")), DatabaseValue::ofDouble(301));
    const auto rowID = second.recordID(0);
    ASSERT_TRUE(rowID);
    // The record id names the column it was taken from, and for Convex that is _id.
    EXPECT_EQ(rowID->columnName, QStringLiteral("_id"));

    // The edited cells reach the document; n stays a v.number() although an int came in.
    test::wait(service->updateDocument(QStringLiteral("items"), component, *rowID,
                                       {{QStringLiteral("label"), QStringLiteral("edited")}, {QStringLiteral("n"), 3000}}));
    // The same page again. Row 0 is still the edited document, because an update does not move it
    // within the table's order.
    const auto reread = test::wait(service->findDocuments(QStringLiteral("items"), component, QString(), 300, 300));
    EXPECT_EQ(reread.rawValue(0, QStringLiteral("label")), DatabaseValue::ofString(QStringLiteral("edited")));
    // The edit passed the int 3000. Read back as a double, it shows that the value was converted
    // on the way, as the validator on n demands.
    EXPECT_EQ(reread.rawValue(0, QStringLiteral("n")), DatabaseValue::ofDouble(3000));
    // After the schema read, the page reads and the update, the history holds one entry. The admin
    // key serves as the text that must not stand readable in the store.
    EXPECT_EQ(historyOf(*instance, ConvexDouble::adminKey()).size(), 1);

    test::wait(connections->removeConnectionInstance(id, false));
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
}

TEST_F(ConnectionServiceEndToEndTest, ASavedConvexConnectionFollowsAnOutsidePatchLiveAndJoinsAndSumsInAJSONQuery)
{
    VORN_REQUIRE_CONVEX();
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    const auto connection = saveConvex();
    const QUuid id = connections->createNewConnectionInstance(connection);
    const auto instance = connections->getInstance(id);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    const auto service = instance->databaseService();

    // A table of this test's own, watched live as a tab watches it.
    const QString table = test::ConvexDouble::unique("e2e");
    // A separate client with its own authentication, so its writes come from outside the
    // connection being tested.
    DeployLink::ConvexClient writer(test::ConvexDouble::url(1));
    test::wait(writer.setAdminAuth(test::ConvexDouble::adminKey()));
    test::wait(writer.mutation<DeployLink::ConvexValue>(
        QStringLiteral("_system/frontend/addDocument"),
        DeployLink::ConvexArguments{{"table", table}, {"documents", DeployLink::ConvexEncodable::List{DeployLink::ConvexEncodable::Map{{"label", "before"}}}}}));
    // The callbacks below hold references to these two lists, so the subscription has to be
    // cancelled before they go out of scope.
    std::vector<QueryResult> pages;
    std::vector<std::exception_ptr> errors;
    // The subscription is kept under this id and cancelled by it. No tab has to exist for it, so a
    // random id will do.
    const QUuid tab = QUuid::createUuid();
    test::wait(service->subscribeToTableChanges(
        tab, table, std::nullopt, std::nullopt, 300, std::nullopt, std::nullopt, std::nullopt,
        [&](QueryResult page) { pages.push_back(std::move(page)); }, [&](std::exception_ptr error) { errors.push_back(error); }));
    // The first page comes through the callback and not as the result of subscribing, so the test
    // has to pump until it is there.
    ASSERT_TRUE(test::pumpUntil([&] { return !pages.empty(); }));
    ASSERT_EQ(pages.back().rows.size(), 1);
    const QString documentId = *pages.back().rawValue(0, "_id")->stringValue();
    EXPECT_EQ(pages.back().value(0, "label")->value, DatabaseValue::ofString("before"));

    ASSERT_TRUE(test::ConvexDouble::patchWithOfficialClient(documentId, {{"label", "after"}}));
    // Exactly two pages: the first one and one for the patch. A page sent twice for the same
    // change could take the count past 2 and fail here.
    ASSERT_TRUE(test::pumpUntil([&] { return pages.size() == 2; }));
    EXPECT_EQ(pages.back().value(0, "label")->value, DatabaseValue::ofString("after"));
    // Cancelled before errors is checked, so the list covers the whole life of the subscription.
    service->cancelSubscription(tab);
    EXPECT_TRUE(errors.empty());

    // The seed data: orders of 10.5 and 2 for Ada, 4 for Bob.
    const auto results = test::wait(service->executeRawQuery(QStringLiteral(
        R"({"table":"orders","join":{"field":"customerId","referencedTable":"customers","includeFields":["name"]},)"
        R"("aggregate":{"groupBy":["customers.name"],"measures":[{"column":"amount","function":"sum"}]}})")));
    // One JSON query gives one result, even though it reads two tables.
    ASSERT_EQ(results.size(), 1);
    const QueryResult &sums = results.front();
    ASSERT_EQ(sums.columns.size(), 2);
    EXPECT_EQ(sums.columns[0].name, "customers.name");
    // The name of a computed column is made of the column and the function: amount and sum give
    // amount_sum.
    EXPECT_EQ(sums.columns[1].name, "amount_sum");
    ASSERT_EQ(sums.rows.size(), 2);
    EXPECT_EQ(sums.value(0, "customers.name")->value, DatabaseValue::ofString("Ada"));
    // 10.5 + 2 = 12.5 for Ada. The group key comes from the joined table, so the sum is right just
    // if both of her orders were matched to her before they were grouped.
    EXPECT_EQ(sums.value(0, "amount_sum")->value, DatabaseValue::ofDouble(12.5));
    EXPECT_EQ(sums.value(1, "customers.name")->value, DatabaseValue::ofString("Bob"));
    EXPECT_EQ(sums.value(1, "amount_sum")->value, DatabaseValue::ofDouble(4));

    test::wait(connections->removeConnectionInstance(id, false));
}

// A table tab opened from the sidebar follows the server from its prefetch on: an outside patch
// and the user's own saved edit alike.
TEST_F(ConnectionServiceEndToEndTest, AConvexTableTabFollowsTheServerFromItsPrefetchOn)
{
    VORN_REQUIRE_CONVEX();
    const auto instance = connectConvex();
    // Arguments are evaluated before the call, so the document is written by the time the tab
    // starts its first load.
    const auto controller = openTab(*instance, convexTable("tab", {DeployLink::ConvexEncodable::Map{{"label", "before"}}}));
    // Reads the controller's page anew on each call, so it follows a page that is replaced by a
    // live one. No page, a row count other than 1 or a missing label gives an empty string, which
    // matches none of the texts waited for.
    const auto label = [&]() -> QString {
        const auto &page = controller->cachedDocuments();
        const auto value = page && page->rawRows.size() == 1 ? page->rawValue(0, QStringLiteral("label")) : std::nullopt;
        return value ? value->stringValue().value_or(value->description()) : QString();
    };
    ASSERT_TRUE(test::pumpUntil([&] { return label() == u"before"; })) << label().toStdString();
    // The id is needed because the outside client patches a document by its id and knows nothing
    // of the tab's rows.
    const QString documentId = *controller->cachedDocuments()->rawValue(0, QStringLiteral("_id"))->stringValue();

    ASSERT_TRUE(test::ConvexDouble::patchWithOfficialClient(documentId, {{"label", "after"}}));
    EXPECT_TRUE(test::pumpUntil([&] { return label() == u"after"; })) << label().toStdString();

    // The old text handed over is "after", the text that the outside patch has just brought into
    // the grid, so the edit starts from the live state and not from the first page.
    controller->modificationTracker().updateCell(0, QStringLiteral("label"), QStringLiteral("mine"), QStringLiteral("after"),
                                                 QStringLiteral("string"));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << localizedDescription(controller->currentError()).toStdString();
    // Polled and not read at once, because the page that holds the saved text may come after the
    // commit has finished.
    EXPECT_TRUE(test::pumpUntil([&] { return label() == u"mine"; })) << label().toStdString();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A query text the deployment refuses ends the tab's load with the deployment's word; before, the
// failed subscription left the tab loading for good.
TEST_F(ConnectionServiceEndToEndTest, AConvexQueryTextTheDeploymentRefusesEndsTheLoadWithItsError)
{
    VORN_REQUIRE_CONVEX();
    const auto instance = connectConvex();
    const auto controller = openTab(*instance, convexTable("refused", {DeployLink::ConvexEncodable::Map{{"label", "a"}}}));
    // A good page has to be on screen first. The refused text then has to replace a loaded view
    // with the error, which is the harder case than an error on an empty tab.
    ASSERT_TRUE(test::pumpUntil([&] { return controller->viewState().kind() == TableListViewState::Kind::loaded; }));

    // As the query bar applies a text.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = QStringLiteral("label is a")}, true);
    // The load may start a turn later: the page shown until then is no answer.
    ASSERT_TRUE(test::pumpUntil([&] { return controller->viewState().kind() == TableListViewState::Kind::error; }))
        << int(controller->viewState().kind());
    // The deployment's own wording has to reach the user, so a general message about a failed load
    // would not be enough.
    EXPECT_TRUE(controller->viewState().message().contains(QStringLiteral("Invalid filters")))
        << controller->viewState().message().toStdString();
    // A refused query must not leave the tab counted as live, or it would seem to follow a
    // subscription that does not exist.
    EXPECT_FALSE(controller->isSubscribedToRealTime());

    // A text it takes loads the page again.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = QString()}, true);
    // The error is not final: the same controller leaves it once an empty filter is applied.
    EXPECT_TRUE(test::pumpUntil([&] { return controller->viewState().kind() == TableListViewState::Kind::loaded; }))
        << int(controller->viewState().kind()) << " " << controller->viewState().message().toStdString();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// Convex keeps each value's own type and casts nothing on write: a number or a boolean edited in
// the grid of a table without validators stays one, and text typed into a text field stays text.
TEST_F(ConnectionServiceEndToEndTest, EditedConvexCellsKeepTheirValueTypes)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    const auto instance = connectConvex();
    // The C++ type picks the stored kind: std::int64_t makes an int64, while 1.5 or 3.0 makes a
    // float64. The label "7" is text that looks like a number, and both the object and the list
    // hold nested numbers, so a conversion by looks alone would show up in several fields.
    const QString table = convexTable(
        "typed", {ConvexEncodable::Map{{"count", std::int64_t(1)}, {"ratio", 1.5}, {"flag", true}, {"label", "7"},
                                       {"likes", std::int64_t(2)}, {"price", 3.0},
                                       {"meta", ConvexEncodable::Map{{"depth", ConvexEncodable::Map{{"k", 1.0}}}, {"tags", ConvexEncodable::List{"a"}},
                                                                     {"big", std::int64_t(5)}}},
                                       {"list", ConvexEncodable::List{1.0, 2.5, std::nullopt, false}}}});
    const auto controller = openTab(*instance, table);
    ASSERT_TRUE(test::pumpUntil([&] { return controller->cachedDocuments() && controller->cachedDocuments()->rawRows.size() == 1; }));
    // The text of the cell as displayed. A missing cell and a null both give an empty string.
    const auto shown = [&](const char *column) {
        const auto cell = controller->cachedDocuments()->value(0, QString::fromUtf8(column));
        return cell && cell->value ? cell->value->description() : QString();
    };
    // As the grid edits: the cell's shown text and its type go with the new text; `type` stands
    // for the name a declared schema gives the field's type instead of the page's.
    const auto edit = [&](const char *column, const QString &text, const char *type = nullptr) {
        const auto cell = controller->cachedDocuments()->value(0, QString::fromUtf8(column));
        // The fatal assertion leaves just this lambda, so the missing column is reported by name
        // and no edit is recorded for it.
        ASSERT_TRUE(cell) << column;
        controller->modificationTracker().updateCell(0, QString::fromUtf8(column), text,
                                                     cell->value ? cell->value->description() : QString(),
                                                     type ? QString::fromUtf8(type) : cell->dataType);
    };
    // The four edits take the type from the page. For the label, "8" has to stay text although it
    // would read as a number.
    for (const auto &[column, text] : {std::pair{"count", "5"}, {"ratio", "2.25"}, {"flag", "false"}, {"label", "8"}})
        edit(column, QString::fromUtf8(text));
    // This value lies above 2^53 = 9007199254740992 and is odd, so a float64 cannot hold it: a
    // detour through one would give 9007199254740996. Reading back the exact number shows that the
    // text went straight to an int64.
    edit("likes", QStringLiteral("9007199254740995"), "bigint");
    // "number" is the schema's name for a float64, just as "bigint" above is its name for an
    // int64.
    edit("price", QStringLiteral("12.25"), "number");
    // An object or array cell shows its JSON, an int64 in it alike a float64: a whole number
    // where the field held an int64 stays one, and every other number is Convex's float64.
    ASSERT_EQ(shown("meta"), QStringLiteral("{\"big\":5,\"depth\":{\"k\":1},\"tags\":[\"a\"]}"));
    edit("meta", QStringLiteral("{\"big\":6,\"depth\":{\"k\":2},\"tags\":[\"a\",\"b\"],\"more\":7}"));
    // The float64 1.0 is shown as 1, without a decimal point, so the text does not tell which kind
    // of number it was.
    ASSERT_EQ(shown("list"), QStringLiteral("[1,2.5,null,false]"));
    // Changes false to true and adds an object at the end, so both a changed and a new element go
    // through the JSON text. The leading 1 is sent back just as it was shown.
    edit("list", QStringLiteral("[1,2.5,null,true,{\"x\":\"y\"}]"));
    // One commit carries the edits of all eight fields, so they have to arrive together in the one
    // document.
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    // Reads the document from outside the connection. It returns a value, so it cannot use a fatal
    // assertion: an unexpected reply is recorded as a failure and an empty value is returned,
    // which the check after the call then stops on.
    const auto storedDocument = [&] {
        const auto stored = storedDocuments(table);
        const auto *page = stored["page"];
        EXPECT_TRUE(page && page->arrayValue() && page->arrayValue()->size() == 1) << stored.description();
        return page && page->arrayValue() && !page->arrayValue()->empty() ? page->arrayValue()->front() : DeployLink::ConvexValue();
    };
    const auto document = storedDocument();
    // A lookup gives a null pointer for a missing field, so the fields are checked together before
    // the lines below read through them.
    ASSERT_TRUE(document["count"] && document["ratio"] && document["flag"] && document["label"] && document["likes"]
                && document["price"] && document["meta"] && document["list"])
        << document.description();
    // isExactInteger tells an int64 from a float64 even where the number itself is whole, which a
    // comparison of values alone could not do.
    EXPECT_TRUE(document["count"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["count"]->intValue(), 5) << document.description();
    EXPECT_FALSE(document["ratio"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["ratio"]->numberValue(), 2.25) << document.description();
    EXPECT_EQ(document["flag"]->boolValue(), false) << document.description();
    EXPECT_EQ(document["label"]->stringValue(), QStringLiteral("8")) << document.description();
    EXPECT_TRUE(document["likes"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["likes"]->intValue(), 9007199254740995) << document.description();
    EXPECT_FALSE(document["price"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["price"]->numberValue(), 12.25) << document.description();
    // These pointers are read from `document`, which stays in scope to the end of the test.
    const auto *depth = (*document["meta"])["depth"];
    const auto *tags = (*document["meta"])["tags"];
    ASSERT_TRUE(depth && (*depth)["k"] && tags && tags->arrayValue()) << document.description();
    // k went from 1 to 2, both written as whole numbers, and remains a float64 because that is
    // what the field held.
    EXPECT_FALSE((*depth)["k"]->isExactInteger()) << document.description();
    EXPECT_EQ((*depth)["k"]->numberValue(), 2) << document.description();
    EXPECT_EQ(tags->arrayValue()->size(), 2) << document.description();
    const auto *big = (*document["meta"])["big"];
    const auto *more = (*document["meta"])["more"];
    ASSERT_TRUE(big && more) << document.description();
    // big and more were both typed as whole numbers in the same text. big held an int64 before and
    // keeps that kind, while more is new and has no kind to keep, so it becomes a float64.
    EXPECT_TRUE(big->isExactInteger()) << document.description();
    EXPECT_EQ(big->intValue(), 6) << document.description();
    EXPECT_FALSE(more->isExactInteger()) << document.description();
    EXPECT_EQ(more->numberValue(), 7) << document.description();
    const auto *list = document["list"]->arrayValue();
    // The four old elements and the added object make 5.
    ASSERT_TRUE(list && list->size() == 5) << document.description();
    EXPECT_EQ(list->at(3).boolValue(), true) << document.description();
    ASSERT_TRUE(list->at(4)["x"]) << document.description();
    EXPECT_EQ(list->at(4)["x"]->stringValue(), QStringLiteral("y")) << document.description();

    // Text that is no JSON of the field's kind is refused, and the field keeps what it holds.
    ASSERT_TRUE(test::pumpUntil([&] { return shown("list").endsWith(QStringLiteral("{\"x\":\"y\"}]")); }));
    // Valid JSON, but an object where the field holds an array, so it is the kind that is refused
    // and not the syntax.
    edit("list", QStringLiteral("{\"an\":\"object\"}"));
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    const auto after = storedDocument();
    ASSERT_TRUE(after["list"] && after["list"]->arrayValue()) << after.description();
    // Still the 5 elements of the first commit, so the refused edit has written nothing.
    EXPECT_EQ(after["list"]->arrayValue()->size(), 5) << after.description();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A page types a whole float64 as an int64 and a column by its first document: an edit or a new
// row's text goes out as the kind of number the field holds, so a float64 of 3 stays a float64.
TEST_F(ConnectionServiceEndToEndTest, ConvexFloatsHoldingWholeNumbersStayFloats)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    const auto instance = connectConvex();
    // The w values are float64 and the n values int64, and both are whole numbers. On the page the
    // two columns look alike, and the stored documents alone tell them apart.
    const QString table = convexTable("whole", {ConvexEncodable::Map{{"label", "a"}, {"w", 3.0}, {"n", std::int64_t(1)}},
                                                ConvexEncodable::Map{{"label", "b"}, {"w", 7.0}, {"n", std::int64_t(2)}}});
    const auto controller = openTab(*instance, table);
    ASSERT_TRUE(test::pumpUntil([&] { return controller->cachedDocuments() && controller->cachedDocuments()->rawRows.size() == 2; }));
    // A copy, because handleNewRecord changes the controller's own page later on. The rows found
    // in the copy remain valid, as the new row is added after them.
    const QueryResult page = *controller->cachedDocuments();
    ASSERT_TRUE(page.column("w"));
    // Confirms the starting point: the page calls w an int64 although float64 values are stored.
    // If the type were already right here, the rest of the test would prove nothing.
    ASSERT_EQ(page.column("w")->dataType, QStringLiteral("int64"));
    // Finds a row by its label, so the order of the page does not matter. It gives -1 when there
    // is no such row.
    const auto rowOf = [&](const char *label) {
        for (qsizetype row = 0; row < page.rawRows.size(); ++row)
            if (page.rawValue(row, QStringLiteral("label")) == DatabaseValue::ofString(QString::fromUtf8(label)))
                return qint64(row);
        return qint64(-1);
    };
    // As the grid edits: the column's type name goes with the text.
    const auto edit = [&](qint64 row, const char *column, const char *text) {
        // The column info points into this result, so the result is kept in a local variable for
        // as long as the pointer is used.
        const auto result = controller->currentQueryResult();
        const QueryColumnInfo *info = result ? result->column(QString::fromUtf8(column)) : nullptr;
        ASSERT_TRUE(info) << column;
        controller->modificationTracker().updateCell(row, QString::fromUtf8(column), QString::fromUtf8(text), QString(), info->dataType);
    };
    // "4" into a float64 column is the case that could turn into an int64. "8.5" in the same
    // column could not be an int64 at all, although the type passed along says so.
    edit(rowOf("a"), "w", "4");
    edit(rowOf("b"), "w", "8.5");
    edit(rowOf("b"), "n", "9");
    controller->handleNewRecord();
    // The new row is the last one: with two loaded rows its index is 2.
    const qint64 added = controller->cachedDocuments()->rawRows.size() - 1;
    // The new row has no stored values to go by. Both "5" and "6" are whole, yet w has to go out
    // as a float64 and n as an int64, following the documents already in the table.
    for (const auto &[column, text] : {std::pair{"label", "c"}, {"w", "5"}, {"n", "6"}})
        edit(added, column, text);
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    const auto stored = storedByLabel(table);
    ASSERT_EQ(stored.size(), 3u);
    // The third value says whether an int64 is expected. It is false for the edited rows a and b
    // and for the new row c, since w is a float64 throughout.
    for (const auto &[label, w, exact] : {std::tuple{"a", 4.0, false}, {"b", 8.5, false}, {"c", 5.0, false}}) {
        const auto &document = stored.at(QString::fromUtf8(label));
        ASSERT_TRUE(document["w"]) << document.description();
        EXPECT_EQ(document["w"]->isExactInteger(), exact) << document.description();
        EXPECT_EQ(document["w"]->numberValue(), w) << document.description();
    }
    // Row a is left out because its n was not edited.
    for (const auto &[label, n] : {std::pair{"b", 9}, {"c", 6}}) {
        const auto &document = stored.at(QString::fromUtf8(label));
        ASSERT_TRUE(document["n"]) << document.description();
        EXPECT_TRUE(document["n"]->isExactInteger()) << document.description();
        EXPECT_EQ(document["n"]->intValue(), n) << document.description();
    }
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// What the grid shows for a timestamp (its date), a non-finite float64 and bytes (Base64) reads
// back as that kind of value, typed anew as shown; a date text shown in the grid's own form is
// written back in the form it is stored in.
TEST_F(ConnectionServiceEndToEndTest, ConvexCellsTakeBackTheFormsTheGridShowsThemIn)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    const auto instance = connectConvex();
    // stamp and ticks hold the same moment, once as a float64 and once as an int64, so that an
    // edit has to keep two kinds of number apart behind the same displayed date. The two date
    // texts differ in form: one is a bare date, the other has a time and a Z.
    const QString table = convexTable(
        "shown", {ConvexEncodable::Map{{"label", "a"}, {"stamp", 1700000000000.0}, {"ticks", std::int64_t(1700000000000)},
                                       {"ratio", std::numeric_limits<double>::infinity()},
                                       {"blob", ConvexEncodable::Map{{"$bytes", "aGkh"}}}, {"createdAt", "2024-01-02"},
                                       {"updatedAt", "2024-01-02T10:00:00Z"}}});
    const auto controller = openTab(*instance, table);
    ASSERT_TRUE(test::pumpUntil([&] { return controller->cachedDocuments() && controller->cachedDocuments()->rawRows.size() == 1; }));
    const auto shown = [&](const char *column) {
        const auto cell = controller->cachedDocuments()->value(0, QString::fromUtf8(column));
        return cell && cell->value ? cell->value->description() : QString();
    };
    const auto edit = [&](const char *column, const QString &text) {
        const QueryColumnInfo *info = controller->cachedDocuments()->column(QString::fromUtf8(column));
        ASSERT_TRUE(info) << column;
        // The old text is what the grid shows now, in the displayed form and not in the stored
        // one.
        controller->modificationTracker().updateCell(0, QString::fromUtf8(column), text, shown(column), info->dataType);
    };
    // The expected text comes from the same formatter that the grid's form is checked against, so
    // the test does not depend on the time zone it runs in.
    ASSERT_EQ(shown("stamp"), ConvexValue::formatTimestamp(1700000000000.0));
    ASSERT_EQ(shown("ticks"), ConvexValue::formatTimestamp(1700000000000.0));
    ASSERT_EQ(shown("ratio"), QStringLiteral("Infinity"));
    ASSERT_EQ(shown("blob"), QStringLiteral("aGkh"));
    // The new moments are 100000 and 200000 milliseconds after the old one. Both are whole
    // seconds, so a displayed form without milliseconds loses nothing on the way back.
    edit("stamp", ConvexValue::formatTimestamp(1700000100000.0));
    edit("ticks", ConvexValue::formatTimestamp(1700000200000.0));
    edit("ratio", QStringLiteral("-Infinity"));
    edit("blob", QStringLiteral("AQID"));
    // Turns a moment into the grid's text by way of its milliseconds since the epoch, so the
    // expected text can be built from a readable date.
    const auto shownAt = [](QDateTime moment) { return ConvexValue::formatTimestamp(double(moment.toMSecsSinceEpoch())); };
    // A QDateTime built without a zone is in local time, so a bare date is expected to show as
    // local midnight of that day.
    ASSERT_EQ(shown("createdAt"), shownAt(QDateTime(QDate(2024, 1, 2), QTime(0, 0))));
    // Typed as a full date and time, but the field holds a bare date, so 2024-01-05 without a time
    // has to come back.
    edit("createdAt", shownAt(QDateTime(QDate(2024, 1, 5), QTime(0, 0))));
    // Built in UTC because the stored text ends in Z. The grid's text may show another hour, yet
    // 10:00 UTC has to be written back.
    edit("updatedAt", shownAt(QDateTime(QDate(2024, 1, 3), QTime(10, 0), QTimeZone::utc())));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    // at() throws when no document has this label, so a lost document fails the test here and an
    // empty value is not read on.
    const auto document = storedByLabel(table).at(QStringLiteral("a"));
    ASSERT_TRUE(document["stamp"] && document["ticks"] && document["ratio"] && document["blob"]) << document.description();
    // stamp stays a float64 and ticks an int64, although both were edited as the same kind of date
    // text.
    EXPECT_FALSE(document["stamp"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["stamp"]->numberValue(), 1700000100000.0) << document.description();
    EXPECT_TRUE(document["ticks"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["ticks"]->intValue(), 1700000200000) << document.description();
    EXPECT_EQ(document["ratio"]->numberValue(), -std::numeric_limits<double>::infinity()) << document.description();
    // AQID is the Base64 form of the bytes 1, 2 and 3. The stored value holds the bytes themselves
    // and not the text typed.
    EXPECT_EQ(document["blob"]->bytesValue(), QByteArray("\x01\x02\x03")) << document.description();
    EXPECT_EQ(document["createdAt"]->stringValue(), QStringLiteral("2024-01-05")) << document.description();
    EXPECT_EQ(document["updatedAt"]->stringValue(), QStringLiteral("2024-01-03T10:00:00Z")) << document.description();

    // Text that is not Base64 is refused for bytes, and the field keeps them.
    ASSERT_TRUE(test::pumpUntil([&] { return shown("blob") == u"AQID"; })) << shown("blob").toStdString();
    edit("blob", QStringLiteral("not bytes"));
    test::wait(controller->commitModifications());
    // A refused text has to be reported. If it were dropped in silence, the user would take the
    // edit for saved.
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(storedByLabel(table).at(QStringLiteral("a"))["blob"]->bytesValue(), QByteArray("\x01\x02\x03"));
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A row copied as the grid shows it and pasted back is a document of the same value types.
TEST_F(ConnectionServiceEndToEndTest, APastedConvexRowKeepsTheTypesItsTextShows)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    // Nearly every kind of value in one document, among them a whole float64, a date in number
    // form and a date text. They are then turned into plain text and back.
    const QString table = convexTable(
        "copied", {ConvexEncodable::Map{{"label", "source"}, {"count", std::int64_t(5)}, {"flag", true}, {"price", 2.5},
                                        {"whole", 3.0}, {"stamp", 1700000000000.0}, {"meta", ConvexEncodable::Map{{"a", 1.5}}},
                                        {"list", ConvexEncodable::List{1.0, "x"}}, {"createdAt", "2024-01-02 08:30:00"}}});
    const auto instance = connectConvex();
    const auto controller = openTab(*instance, table);
    // The paste needs the columns, so the schema is asked for explicitly and the wait below covers
    // both it and the page.
    controller->fetchSchemaIfNeeded();
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->cachedSchema() && controller->cachedDocuments() && controller->cachedDocuments()->rawRows.size() == 1;
    }));
    QStringList cells;
    // The cells follow the order of the page's columns. A missing value gives an empty cell and is
    // not skipped, as otherwise the cells after it would move one column to the left.
    for (const QueryColumnInfo &column : controller->cachedDocuments()->columns) {
        const auto cell = controller->cachedDocuments()->value(0, column.name);
        cells << (cell && cell->value ? cell->value->description() : QString());
    }
    // Tabs separate the cells, as in text copied from a grid. The label is changed so that the
    // copy and its source can be told apart in the stored documents.
    controller->handlePasteRows(cells.join(u'\t').replace(QStringLiteral("source"), QStringLiteral("pasted")));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    const auto stored = storedByLabel(table);
    // Checked before at(), so that a paste that wrote nothing is reported along with the documents
    // that are there.
    ASSERT_TRUE(stored.count(QStringLiteral("pasted"))) << storedDocuments(table).description();
    const auto &document = stored.at(QStringLiteral("pasted"));
    ASSERT_TRUE(document["count"] && document["flag"] && document["price"] && document["whole"] && document["stamp"]
                && document["meta"] && document["list"])
        << document.description();
    // count was shown as 5 and whole as 3, two texts of the same form. One has to become an int64
    // and the other a float64, so the text alone cannot decide it.
    EXPECT_TRUE(document["count"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["count"]->intValue(), 5) << document.description();
    EXPECT_EQ(document["flag"]->boolValue(), true) << document.description();
    EXPECT_EQ(document["price"]->numberValue(), 2.5) << document.description();
    EXPECT_FALSE(document["whole"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["whole"]->numberValue(), 3.0) << document.description();
    EXPECT_FALSE(document["stamp"]->isExactInteger()) << document.description();
    // The pasted text was a formatted date, and the stored value is again the number of
    // milliseconds.
    EXPECT_EQ(document["stamp"]->numberValue(), 1700000000000.0) << document.description();
    ASSERT_TRUE((*document["meta"])["a"]) << document.description();
    EXPECT_EQ((*document["meta"])["a"]->numberValue(), 1.5) << document.description();
    ASSERT_TRUE(document["list"]->arrayValue() && document["list"]->arrayValue()->size() == 2) << document.description();
    // The 1.0 in the list was shown without a decimal point, and stays a float64 inside the array
    // as well.
    EXPECT_FALSE(document["list"]->arrayValue()->front().isExactInteger()) << document.description();
    ASSERT_TRUE(document["createdAt"]) << document.description();
    // A date text is still a string afterwards, in exactly the form of the source, with the space
    // between date and time.
    EXPECT_EQ(document["createdAt"]->stringValue(), QStringLiteral("2024-01-02 08:30:00")) << document.description();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A pasted Convex row leaves out what the deployment makes itself: its source's _id and
// creation time would otherwise go into the insert as the new document's own.
TEST_F(ConnectionServiceEndToEndTest, APastedConvexRowGetsItsOwnIdentity)
{
    VORN_REQUIRE_CONVEX();
    // There before the connection reads its catalog, as a table the user opens is.
    const QString table = convexTable("pasted", {DeployLink::ConvexEncodable::Map{{"label", "source"}}});
    const auto instance = connectConvex();
    const auto controller = openTab(*instance, table);
    controller->fetchSchemaIfNeeded();
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->cachedSchema() && controller->cachedDocuments() && controller->cachedDocuments()->rawRows.size() == 1;
    }));
    // Uses the raw value and not the displayed one, because the id and the creation time are to be
    // pasted in their own form.
    const auto cell = [&](const char *column) {
        const auto value = controller->cachedDocuments()->rawValue(0, QString::fromUtf8(column));
        return value ? value->description() : QString();
    };
    // Must not be empty, or the paste below would carry no foreign id and the test would pass
    // without testing anything.
    const QString sourceId = cell("_id");
    ASSERT_FALSE(sourceId.isEmpty());
    // The row consists of nothing but the source's id and creation time, so both would be sent if
    // the paste did not take them out.
    controller->handlePasteRows(sourceId + u'\t' + cell("_creationTime"));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    const auto stored = storedDocuments(table);
    const auto *page = stored["page"];
    // Two documents: the paste added a second one and did not overwrite the source whose id it
    // carried.
    ASSERT_TRUE(page && page->arrayValue() && page->arrayValue()->size() == 2) << stored.description();
    for (const auto &document : *page->arrayValue()) {
        ASSERT_TRUE(document["_id"] && document["_creationTime"]) << document.description();
        EXPECT_TRUE(document["_creationTime"]->numberValue().has_value()) << document.description();
    }
    // Different ids show that the deployment gave the new document one of its own.
    EXPECT_NE(page->arrayValue()->at(0)["_id"]->stringValue(), page->arrayValue()->at(1)["_id"]->stringValue())
        << stored.description();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A Convex table without validators declares only what the deployment makes itself (_id and
// _creationTime): a new row offers the fields the grid shows, the loaded rows keep theirs in
// view, and what is typed into the new row is what is inserted.
TEST_F(ConnectionServiceEndToEndTest, ANewRowOfAConvexTableWithoutValidatorsOffersTheFieldsShown)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    const QString table = convexTable("fresh", {ConvexEncodable::Map{{"author", "ada"}, {"body", "hello"}, {"likes", std::int64_t(3)}}});
    const auto instance = connectConvex();
    const auto controller = openTab(*instance, table);
    controller->fetchSchemaIfNeeded();
    // The view and the schema arrive separately. The new row is made from both, so the test waits
    // until each is there.
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->cachedSchema() && controller->viewState().kind() == TableListViewState::Kind::loaded
               && controller->viewState().result().rawRows.size() == 1;
    }));
    // The schema knows just the two columns that the deployment makes, although the page shows
    // five. A new row built from the schema alone would have no author, body or likes.
    ASSERT_EQ(controller->cachedSchema()->columns.size(), 2);

    controller->handleNewRecord();
    // Adding a row must not send the view back to loading, as the lines below read its result at
    // once.
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::loaded);
    // A copy, so the rows and types read below remain as they were when the new row was added.
    const QueryResult shown = controller->viewState().result();
    QStringList columns;
    for (const auto &column : shown.columns)
        columns << column.name;
    for (const char *field : {"author", "body", "likes"})
        EXPECT_TRUE(columns.contains(QString::fromUtf8(field))) << field << " not in " << columns.join(u',').toStdString();
    // Row 0 is the loaded document and row 1 the new one. The indexes 0 and 1 below rest on this.
    ASSERT_EQ(shown.rows.size(), 2);
    ASSERT_TRUE(shown.value(0, QStringLiteral("author")));
    EXPECT_EQ(shown.value(0, QStringLiteral("author"))->value, DatabaseValue::ofString(QStringLiteral("ada")));

    // Typed in as the grid records it: under the new row's own column and type.
    for (const auto &[field, text] : {std::pair{"author", "cy"}, {"body", "new"}, {"likes", "4"}}) {
        // The type comes from the new row's own cell. For likes it has to lead to an int64,
        // although the cell is still empty.
        const auto cell = shown.value(1, QString::fromUtf8(field));
        ASSERT_TRUE(cell) << field;
        controller->modificationTracker().updateCell(1, QString::fromUtf8(field), QString::fromUtf8(text), QString(), cell->dataType);
    }
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());

    const auto stored = storedDocuments(table);
    const auto *page = stored["page"];
    ASSERT_TRUE(page && page->arrayValue() && page->arrayValue()->size() == 2) << stored.description();
    // The documents come back in the order in which they were created, so the new one is at index
    // 1.
    const auto &inserted = page->arrayValue()->at(1);
    ASSERT_TRUE(inserted["author"] && inserted["body"] && inserted["likes"]) << inserted.description();
    EXPECT_EQ(inserted["author"]->stringValue(), QStringLiteral("cy")) << inserted.description();
    EXPECT_EQ(inserted["body"]->stringValue(), QStringLiteral("new")) << inserted.description();
    // The typed "4" became an int64, as the likes of the loaded document is one.
    EXPECT_TRUE(inserted["likes"]->isExactInteger()) << inserted.description();
    EXPECT_EQ(inserted["likes"]->intValue(), 4) << inserted.description();

    // A pasted document keeps its fields too, and the grid its columns.
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->viewState().kind() == TableListViewState::Kind::loaded && controller->viewState().result().rawRows.size() == 2;
    }));
    // Pasted as a JSON object and not as cells between tabs. It has no likes, which is why the
    // check below matters: the column must stay although the newest row does not use it.
    controller->handlePasteRows(QStringLiteral(R"({"author": "dee", "body": "pasted"})"));
    QStringList afterPaste;
    for (const auto &column : controller->viewState().result().columns)
        afterPaste << column.name;
    for (const char *field : {"author", "body", "likes"})
        EXPECT_TRUE(afterPaste.contains(QString::fromUtf8(field))) << field << " not in " << afterPaste.join(u',').toStdString();
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    const auto again = storedDocuments(table);
    const auto *all = again["page"];
    // The source, the typed row and the pasted one make three, with the pasted one last at index
    // 2.
    ASSERT_TRUE(all && all->arrayValue() && all->arrayValue()->size() == 3) << again.description();
    const auto &pasted = all->arrayValue()->at(2);
    ASSERT_TRUE(pasted["author"] && pasted["body"]) << pasted.description();
    EXPECT_EQ(pasted["author"]->stringValue(), QStringLiteral("dee")) << pasted.description();
    EXPECT_EQ(pasted["body"]->stringValue(), QStringLiteral("pasted")) << pasted.description();
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A new row committed on a live Convex tab leaves the grid with exactly the deployment's
// documents, whether the page with the new document comes while the insert is still unanswered
// or after its reply: the row typed never stays beside the document it became.
TEST_F(ConnectionServiceEndToEndTest, ACommittedConvexRowShowsOnceWhicheverComesFirstTheLivePageOrTheReply)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    // Of the test's own: another test's write there would send the live page before its time.
    const int deployment = test::ConvexDouble::freshDeployment();
    // The first text of each pair is used twice: as the name in the failure trace and as the kind
    // sent to the double. Each order has its own table, so the second round does not start with
    // the document of the first.
    const std::vector<std::pair<const char *, QString>> orders{
        {"update-first", convexTable("updatefirst", {ConvexEncodable::Map{{"label", "old"}}}, deployment)},
        {"reply-first", convexTable("replyfirst", {ConvexEncodable::Map{{"label", "old"}}}, deployment)}};
    const auto instance = connectConvex(deployment);
    for (const auto &entry : orders) {
        const char *order = entry.first;
        const QString table = entry.second;
        SCOPED_TRACE(order);
        const auto controller = openTab(*instance, table);
        // Both sides are turned into one line of text in the same form, so that comparing them
        // covers labels, ids and the number of rows at once.
        const auto shown = [&] { return labelledRows(*controller).join(QStringLiteral(", ")).toStdString(); };
        const auto stored = [&] { return storedLabelledRows(table, deployment).join(QStringLiteral(", ")).toStdString(); };
        // A loaded view alone is not enough: the grid has to show the stored documents before the
        // row is added, as `before` is taken from it.
        ASSERT_TRUE(test::pumpUntil([&] {
            return controller->viewState().kind() == TableListViewState::Kind::loaded && shown() == stored();
        }));
        const std::string before = shown();
        controller->handleNewRecord();
        // One document is loaded, so the new row is at index 1.
        const auto cell = controller->viewState().result().value(1, QStringLiteral("label"));
        ASSERT_TRUE(cell);
        controller->modificationTracker().updateCell(1, QStringLiteral("label"), QStringLiteral("new"), QString(), cell->dataType);

        // Has to be set before the commit starts, because it applies to the next write to this
        // table.
        test::ConvexDouble::hook(QStringLiteral("/_test/reply-next"), {{"table", table.toStdString()}, {"kind", order}}, deployment);
        // Set by the coroutine after its commit has ended, so the test can see whether the insert
        // is still waiting.
        bool committed = false;
        // The controller and the flag are parameters and not captures: the lambda is a temporary
        // and is gone after this statement, while parameters live in the coroutine's own frame.
        // The controller is passed by value and so stays alive, and the flag has to outlive the
        // task, which both branches below wait for.
        auto commit = [](std::shared_ptr<TableDataController> controller, bool &done) -> QCoro::Task<> {
            co_await controller->commitModifications();
            done = true;
        }(controller, committed);
        // Compares the text, as == would compare the two pointers.
        if (std::strcmp(order, "update-first") == 0) {
            // The live page with the new document, while the insert waits for its reply.
            EXPECT_TRUE(test::pumpUntil([&] { return shown().find("new j") != std::string::npos; })) << shown();
            // Shows that the page really came first. Without this check, an insert that had
            // already been answered would test the other order by mistake.
            EXPECT_FALSE(committed);
            test::ConvexDouble::hook(QStringLiteral("/_test/release"), nlohmann::json::object(), deployment);
            test::wait(std::move(commit));
        } else {
            // The reply comes without a release here, so the commit can be waited for first. What
            // is held back in this order is the live page.
            test::wait(std::move(commit));
            // Answered, and the live page not yet sent: the grid holds the rows the server last sent.
            EXPECT_EQ(shown(), before);
            // Lets the held page out, and with it the new document reaches the grid.
            test::ConvexDouble::hook(QStringLiteral("/_test/release"), nlohmann::json::object(), deployment);
        }
        EXPECT_FALSE(controller->showingErrorAlert());
        // Looks for the label followed by the start of an id. A row that is just typed has "-" in
        // that place, so it would not match.
        ASSERT_NE(stored().find("new j"), std::string::npos) << stored();
        // Equality and not just a search for the new row: a typed row left beside its document
        // would make the list longer and fail.
        EXPECT_TRUE(test::pumpUntil([&] { return shown() == stored(); })) << shown();
        // And it stays so: nothing brings the typed row back.
        test::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
        // Looks once more after 200 milliseconds of further events, as a late reload could add the
        // typed row again.
        EXPECT_EQ(shown(), stored());
    }
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A live Convex commit that fails part-way: the new row written before the failure shows once, as
// the document the deployment sent on the live page while its insert was unanswered, and the row
// the deployment refused stays in the grid, typed and pending, for the user to mend.
TEST_F(ConnectionServiceEndToEndTest, APartlyFailedConvexCommitShowsTheWrittenRowOnceAndKeepsTheRefusedOnePending)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    // A deployment of its own, so that no write of another test can trigger the live page that
    // this test times itself.
    const int deployment = test::ConvexDouble::freshDeployment();
    const QString table = convexTable("partly", {ConvexEncodable::Map{{"label", "old"}}}, deployment);
    const auto instance = connectConvex(deployment);
    const auto controller = openTab(*instance, table);
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->viewState().kind() == TableListViewState::Kind::loaded
               && labelledRows(*controller) == storedLabelledRows(table, deployment);
    }));
    for (const char *label : {"written", "refused"}) {
        controller->handleNewRecord();
        // The new row is the last one. With one document loaded, the first round gives index 1 and
        // the second gives index 2.
        const qsizetype row = controller->viewState().result().rawRows.size() - 1;
        const auto cell = controller->viewState().result().value(row, QStringLiteral("label"));
        ASSERT_TRUE(cell);
        controller->modificationTracker().updateCell(row, QStringLiteral("label"), QString::fromUtf8(label), QString(), cell->dataType);
    }

    // The first insert's page comes before its reply; the second insert the deployment fails.
    test::ConvexDouble::hook(QStringLiteral("/_test/reply-next"), {{"table", table.toStdString()}, {"kind", "update-first"}}, deployment);
    // The double takes these settings in the order they were given, so the row "written" gets the
    // first and the row "refused" this one. The other way round, the commit would fail on its
    // first insert.
    test::ConvexDouble::hook(QStringLiteral("/_test/reply-next"),
                             {{"table", table.toStdString()}, {"kind", "fail"}, {"message", "Uncaught Error: the document is refused"}},
                             deployment);
    // The controller is passed as a parameter for the same reason as in the test before: the
    // temporary lambda does not live as long as the task.
    auto commit = [](std::shared_ptr<TableDataController> controller) -> QCoro::Task<> {
        co_await controller->commitModifications();
    }(controller);
    // The document is on screen with its id while its insert is still waiting for the reply. This
    // is the moment at which the typed row could end up beside it.
    EXPECT_TRUE(test::pumpUntil([&] { return labelledRows(*controller).join(u',').contains(QStringLiteral("written j")); }))
        << labelledRows(*controller).join(u',').toStdString();
    // Answers the first insert. The commit then goes on to the second one and fails there.
    test::ConvexDouble::hook(QStringLiteral("/_test/release"), nlohmann::json::object(), deployment);
    test::wait(std::move(commit));
    EXPECT_TRUE(controller->showingErrorAlert());

    // The deployment's two documents, and one row without an _id: the refused one, whose typed
    // text the tracker holds.
    QStringList expected = storedLabelledRows(table, deployment);
    // The old document and the one that was written. The refused row must not be among them.
    ASSERT_EQ(expected.size(), 2) << expected.join(u',').toStdString();
    // The refused row has neither label nor id on the page, which labelledRows gives as " -". The
    // list is sorted again because a space comes before letters, so this entry moves to the front.
    expected << QStringLiteral(" -");
    expected.sort();
    EXPECT_TRUE(test::pumpUntil([&] { return labelledRows(*controller) == expected; }))
        << labelledRows(*controller).join(u',').toStdString();
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    // Checked again after a pause, so that neither a second copy of the written row nor the loss
    // of the refused one can follow late.
    EXPECT_EQ(labelledRows(*controller), expected);
    const auto pending = controller->modificationTracker().allModifications();
    // One entry and not two: the row that was written has left the tracker, so a second commit
    // would not insert it again.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.front().type, RowModificationType::insert);
    ASSERT_TRUE(pending.front().cellModifications.contains(QStringLiteral("label")));
    // The typed text is still held, so the user can correct the row without typing it anew.
    EXPECT_EQ(pending.front().cellModifications.value(QStringLiteral("label")).newValue, QStringLiteral("refused"));
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}

// A Convex page's reply counts the whole table; the tab's page counts the rows it holds, as every
// engine's does, so that the grid has no blank rows past them and a full page offers the next.
TEST_F(ConnectionServiceEndToEndTest, AConvexTabsPageCountsTheRowsItHolds)
{
    VORN_REQUIRE_CONVEX();
    const auto instance = connectConvex();
    DeployLink::ConvexEncodable::List documents;
    // 301 documents are one full page of 300 and a single one on the next, the smallest table for
    // which the whole count and the page count differ on page one.
    for (int i = 0; i < 301; ++i)
        documents.push_back(DeployLink::ConvexEncodable::Map{{"n", double(i)}});
    const auto controller = openTab(*instance, convexTable("paged", std::move(documents)));
    ASSERT_TRUE(test::pumpUntil([&] { return controller->viewState().kind() == TableListViewState::Kind::loaded; }));
    EXPECT_EQ(controller->viewState().result().rows.size(), 300);
    // 300 and not 301, which is what the deployment's reply counts. The same is asked of the
    // cached page below, since the view and the cache are read separately.
    EXPECT_EQ(controller->viewState().result().totalCount, 300);
    ASSERT_TRUE(controller->cachedDocuments());
    EXPECT_EQ(controller->cachedDocuments()->totalCount, 300);

    // The second page through the live path holds the last document.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = false, .page = 2, .limit = 300}, true);
    // The view is still loaded with the first page when this wait begins, so the row count is part
    // of the condition. 301 - 300 leaves one row.
    ASSERT_TRUE(test::pumpUntil([&] {
        return controller->viewState().kind() == TableListViewState::Kind::loaded && controller->viewState().result().rows.size() == 1;
    }));
    // The count is that of the page again, 1, so a short last page does not offer another one
    // after it.
    EXPECT_EQ(controller->viewState().result().totalCount, 1);
    test::wait(connections->removeConnectionInstance(convexInstance, false));
}
