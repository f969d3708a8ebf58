// ReplayDriver names vorn::detail before the test helpers add a detail namespace of their own.
#include "support/ReplayDriver.h"

#include "Views/Documents/DatabaseSelector/DatabaseSelectorModal.h"
#include "Views/Documents/DatabaseSelector/DatabaseSelectorRow.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Services/DatabaseService.h"
#include "Shared/WindowEnvironment.h"
#include "Views/CreateDatabase/CreateDatabase.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// Answers the database list with what the test set, or fails when told to.
class DatabaseListDriver final : public ReplayDriver {
public:
    // The test and the driver hold the same Script through a shared_ptr, so a change to
    // `databases` or `fail` after the service has connected takes effect at the next load.
    struct Script {
        QList<DatabaseHandle> databases;
        bool fail = false;
    };
    explicit DatabaseListDriver(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override
    {
        // The co_return below makes this body a coroutine, so the exception does not leave at the
        // call: it is stored in the task and comes out where the task is awaited, as a failure of
        // a real server would.
        if (script_->fail)
            throw DatabaseError::connectionFailed(QStringLiteral("server went away"));
        // A copy: co_return of a member would move it out.
        QList<DatabaseHandle> databases = script_->databases;
        co_return databases;
    }

private:
    std::shared_ptr<Script> script_;
};

// Builds a service whose driver factory ignores the engine it is asked for and hands out a
// DatabaseListDriver on `script`. The connection is sqlite throughout, while the modal gets its
// engine as a separate argument, so one such service serves the cases for postgres, convex and no
// engine alike.
std::shared_ptr<DatabaseService> scriptedService(std::shared_ptr<DatabaseListDriver::Script> script)
{
    auto service = std::make_shared<DatabaseService>(DatabaseService::Dependencies{
        .analytics = AnalyticsService::shared(),
        .makeDriver = [script](DatabaseType) { return std::make_unique<DatabaseListDriver>(script); }});
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite, QStringLiteral("replay/db"), QStringLiteral("replay"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    // The connection must be active before the service is returned: a service that has no driver
    // lists nothing, and the tests would then see an empty list instead of the scripted one.
    wait(service->setActiveConnection(connection));
    return service;
}

// A size or a count left at nullopt is one the server did not report, and the row shows no text
// for it. That differs from a count of 0, which shows as "0 tables".
DatabaseHandle database(const char *name, std::optional<QString> size = std::nullopt, std::optional<qint64> tables = std::nullopt)
{
    return std::make_shared<PlainDatabaseWrapper>(QString::fromUtf8(name), std::move(size), tables);
}

// Reads the rows as they stand at the call, in display order, so it has to be called again after
// each change of the search text.
QStringList rowNames(const DatabaseSelectorModal &modal)
{
    QStringList names;
    for (auto *row : modal.rows())
        names << row->database()->name();
    return names;
}

using Content = DatabaseSelectorModal::Content;

TEST(DatabaseSelectorModalTest, ContentFollowsTheLoadTheSearchAndTheEngine)
{
    auto script = std::make_shared<DatabaseListDriver::Script>();
    // Each entry covers one form of the detail texts: size and count, neither, a count of zero,
    // and the singular. The names serve the searches below, with a capital, an accent and an inner
    // space.
    script->databases = {database("Production", QStringLiteral("12 MB"), 3), database("Café"), database("staging", std::nullopt, 0),
                         database("a b", std::nullopt, 1)};
    auto service = scriptedService(script);
    std::optional<QString> picked;
    int cancels = 0;
    // Both callbacks write to locals by reference. Those locals are declared before the modal and
    // so outlive it.
    DatabaseSelectorModal modal(service, DatabaseType::postgres, [&](DatabaseHandle d) { picked = d->name(); }, [&] { ++cancels; });
    // It opens loading, with no rows.
    EXPECT_EQ(modal.content(), Content::loading);
    EXPECT_TRUE(modal.rows().isEmpty());
    wait(modal.loadDatabases());
    // Fatal on purpose, because the checks below index into rows() and would run past the end of
    // an empty list.
    ASSERT_EQ(modal.content(), Content::rows);
    // In the order returned, never sorted, then the create entry.
    EXPECT_EQ(rowNames(modal), (QStringList{"Production", "Café", "staging", "a b"}));
    EXPECT_TRUE(modal.showsCreateEntry());
    EXPECT_NE(modal.addDatabaseButton(), nullptr);
    EXPECT_EQ(modal.rows().at(0)->detailTexts(), (QStringList{"12 MB", "3 tables"}));
    EXPECT_TRUE(modal.rows().at(1)->detailTexts().isEmpty());
    EXPECT_EQ(modal.rows().at(2)->detailTexts(), QStringList{"0 tables"});
    EXPECT_EQ(modal.rows().at(3)->detailTexts(), QStringList{"1 table"});

    // The searches run in order on the same modal, each replacing the text before it. "prod" and
    // "CAFE" find "Production" and "Café", so neither case nor accents count, and the closing
    // empty text has to bring back the four rows in their first order.
    const struct {
        const char *search;
        QStringList rows;
        bool noResults;
    } searches[] = {
        {"prod", {"Production"}, false},
        {"CAFE", {"Café"}, false},
        {" ", {"a b"}, false},      // not trimmed: a space is a search
        {"zzz", {}, true},
        {"", {"Production", "Café", "staging", "a b"}, false},
    };
    for (const auto &c : searches) {
        modal.searchField()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(rowNames(modal), c.rows) << c.search;
        EXPECT_EQ(modal.showsNoResults(), c.noResults) << c.search;
        EXPECT_EQ(modal.contentTexts().contains(QStringLiteral("No results found")), c.noResults) << c.search;
        EXPECT_TRUE(modal.showsCreateEntry());
        // The modal is never shown in this test, so isVisible() would be false for its children
        // whatever their state. isVisibleTo() asks whether the button would show if the modal did.
        EXPECT_EQ(modal.clearSearchButton()->isVisibleTo(&modal), !QString::fromUtf8(c.search).isEmpty());
    }
    // "sta" leaves staging as the one match, so the four rows counted after the click prove that
    // the button cleared the filter and not just the text.
    modal.searchField()->setText(QStringLiteral("sta"));
    modal.clearSearchButton()->click();
    EXPECT_EQ(modal.searchText(), QString());
    EXPECT_EQ(modal.rows().size(), 4);

    // Row 2 is staging again because the cleared search restored the full list; under the "sta"
    // filter it would have been row 0.
    modal.rows().at(2)->click();
    EXPECT_EQ(picked, u"staging");
    // Escape and Cancel both only report; the host closes the sheet.
    modal.cancelButton()->click();
    QTest::keyClick(&modal, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);

    // Engines that cannot create databases show no create entry.
    for (const std::optional<DatabaseType> type : {std::optional(DatabaseType::sqlite), std::optional(DatabaseType::convex),
                                                   std::optional<DatabaseType>()}) {
        // The service is the same connected one in each pass and just the engine argument differs,
        // the last being none at all. Nothing is picked or cancelled here, so empty callbacks will
        // do.
        DatabaseSelectorModal other(service, type, {}, {});
        wait(other.loadDatabases());
        EXPECT_FALSE(other.showsCreateEntry());
        EXPECT_EQ(other.addDatabaseButton(), nullptr);
    }
}

TEST(DatabaseSelectorModalTest, AnEmptyServerAndAFailedLoadAreToldApart)
{
    // The script is left as it is made: no databases and no failure, which is a load that succeeds
    // with nothing to show.
    auto script = std::make_shared<DatabaseListDriver::Script>();
    auto service = scriptedService(script);
    DatabaseSelectorModal modal(service, DatabaseType::postgres, {}, {});
    wait(modal.loadDatabases());
    EXPECT_EQ(modal.content(), Content::empty);
    EXPECT_EQ(modal.contentTexts(), (QStringList{"No databases available", "Create your first database to get started"}));
    EXPECT_FALSE(modal.showsCreateEntry());

    // The same modal loads again, now against a failing driver. It has no rows from before, so the
    // failure takes over the content; the reload further down, which does have a row, keeps it.
    script->fail = true;
    wait(modal.loadDatabases());
    EXPECT_EQ(modal.content(), Content::failed);
    EXPECT_FALSE(modal.isLoading());
    ASSERT_EQ(modal.contentTexts().size(), 1);
    EXPECT_TRUE(modal.contentTexts().first().startsWith(QStringLiteral("Failed to load databases: "))) << modal.contentTexts().first().toStdString();
    EXPECT_TRUE(modal.contentTexts().first().contains(QStringLiteral("server went away")));

    // A failed reload keeps the rows it had.
    script->fail = false;
    // This load must succeed and bring one row first, so that the failure after it has something
    // to keep.
    script->databases = {database("one")};
    wait(modal.loadDatabases());
    script->fail = true;
    wait(modal.loadDatabases());
    EXPECT_EQ(rowNames(modal), QStringList{"one"});

    // A service without a driver lists nothing.
    DatabaseSelectorModal unconnected(std::make_shared<DatabaseService>(), DatabaseType::postgres, {}, {});
    wait(unconnected.loadDatabases());
    EXPECT_EQ(unconnected.content(), Content::empty);
}

TEST(DatabaseSelectorModalTest, ListsThePostgreSQLServersDatabasesWithTheirTableCounts)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString chinook = pg::chinookDatabase();
    // A database no other test writes to, so its count holds while tests run side by side.
    const QString counted = QStringLiteral("vorn_selector_counts");
    // Two tables go into the default schema and one into `other`, so the "3 tables" expected below
    // holds only if the count spans schemas; counting the default one alone would give 2.
    pg::ensureDatabase(counted, [](PGconn *inside) {
        pg::exec(inside, QStringLiteral("CREATE SCHEMA other; CREATE TABLE a(x int); CREATE TABLE b(x int);"
                                        " CREATE TABLE other.c(x int)"));
    });
    // No makeDriver is given, unlike in scriptedService, so the list comes from the PostgreSQL
    // server and not from a script.
    auto service = std::make_shared<DatabaseService>(DatabaseService::Dependencies{.analytics = AnalyticsService::shared()});
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(chinook), QStringLiteral("pg"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    wait(service->setActiveConnection(connection));
    std::optional<QString> picked;
    auto *modal = new DatabaseSelectorModal(service, DatabaseType::postgres, [&](DatabaseHandle d) { picked = d->name(); }, {});
    // Showing the modal is enough to start its load, so the test pumps events until the rows are
    // there instead of calling loadDatabases() itself.
    modal->show();
    ASSERT_TRUE(pumpUntil([&] { return modal->content() == Content::rows; }));
    EXPECT_EQ(modal->size(), QSize(450, 560));
    // The server may hold other databases too, so the row is found by name and no index or row
    // count is assumed.
    DatabaseSelectorRow *row = nullptr;
    for (auto *r : modal->rows())
        if (r->database()->name() == counted)
            row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->detailTexts().contains(QStringLiteral("3 tables"))) << row->detailTexts().join(", ").toStdString();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(picked, counted);

    // "Add Database…" opens the create-database form of the connection in the sheet's environment.
    auto instance = instanceFor(DatabaseType::postgres, pg::uri(chinook));
    // The environment has to be set before the click, since the form opened by the button takes
    // its instance from it, as the check on form->instance() shows.
    WindowEnvironment::set(modal, WindowEnvironment::forInstance(instance));
    ASSERT_NE(modal->addDatabaseButton(), nullptr);
    modal->addDatabaseButton()->click();
    ASSERT_NE(modal->createDatabasePopover(), nullptr);
    auto *form = modal->createDatabasePopover()->findChild<CreateDatabaseForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->instance(), instance);
    EXPECT_TRUE(form->showsPostgresOptions());
    modal->createDatabasePopover()->close();
    // The modal goes while the service and `picked`, which its callback refers to, are still
    // alive, and before the connection is closed.
    delete modal;
    wait(service->disconnect());
}

} // namespace

namespace {

// Builds a new modal for each appearance, after the palette is set, and waits until its rows are
// there. Nothing compares the pictures: the test itself proves that the rows load in light and in
// dark, and the images are for looking at.
TEST(DatabaseSelectorModalLooks, BothAppearances)
{
    auto script = std::make_shared<DatabaseListDriver::Script>();
    script->databases = {database("production", QStringLiteral("1.2 GB"), 48), database("staging", QStringLiteral("310 MB"), 46),
                         database("analytics", std::nullopt, 12), database("vorn_chinook", QStringLiteral("8 MB"), 11)};
    auto service = scriptedService(script);
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        DatabaseSelectorModal modal(service, DatabaseType::postgres, {}, {});
        modal.show();
        ASSERT_TRUE(pumpUntil([&] { return modal.content() == Content::rows; }));
        screenshot(&modal, QStringLiteral("database-selector"));
    }
    // The palette is shared by the whole process, so the forced appearance is taken back for the
    // tests that run after this one.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
