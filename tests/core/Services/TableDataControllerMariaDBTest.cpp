/*
 * Runs schema and cell edits from a table tab against a live MariaDB server and compares the
 * result with what a separate client reads back. Setup creates a database, connects an instance,
 * opens the tab for t1 and waits until its page, schema and indexes are cached. The tests then put
 * changes into a tracker, commit them through the controller, and look at the alert, what is still
 * pending and the server's own catalogue. The schema tests share the fixture's tab, while the
 * bytes test opens a second one on its own table.
 */
#include "Services/TableDataController.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Utilities/NotificationNames.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/TestSupport.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorn;
namespace my = vorn::test::mysql;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// A database of the test's own on MariaDB, whose table t1 a table tab edits through a connection
// instance, its database service and the real MySQL driver; read back through the plain client.
// The server commits every structure change at once, whatever transaction is open.
class TableDataControllerMariaDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        // The prefix has 9 characters and the test name is cut to 40, so the name stays at 49 or
        // fewer, within MySQL's limit of 64 for identifiers.
        database = QStringLiteral("vorn_tdc_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(40);
        // Later failures depend on these rows: two equal dup values refuse a unique index, 'abc'
        // refuses a change of code to int, and Album occupies a name a rename will try.
        my::recreate(database, QStringLiteral("CREATE TABLE t1 (id INT PRIMARY KEY, dup VARCHAR(10), code TEXT);"
                                              "CREATE INDEX idx_dup ON t1 (dup);"
                                              "INSERT INTO t1 VALUES (1, 'x', 'abc'), (2, 'x', '7');"
                                              "CREATE TABLE Album (AlbumId INT PRIMARY KEY);"));
        auto connection = std::make_shared<Connection>(DatabaseType::mysql, my::uri(database), QStringLiteral("mariadb"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{
            .analytics = AnalyticsService::shared(),
            .makeDriver = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); },
            .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        instance->createNewTab(QStringLiteral("t1"), std::nullopt, std::nullopt);
        tab = instance->tabs().back();
        controller = std::make_shared<TableDataController>(instance, tab, &center);
        instance->tableDataControllers()[tab->id()] = controller;
        controller->scheduleLoadDocumentsIfNeeded();
        controller->loadIndexesIfNeeded(true);
        // Helpers and tests dereference the cached schema and indexes without a check, so setup
        // must not end before both are there.
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
                   && controller->cachedSchema() && controller->cachedIndexes();
        }));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skipped or failed SetUp, so the instance may be
        // null and the name empty. The disconnect comes first so that the drop does not meet the
        // test's own open connection.
        if (instance)
            test::wait(instance->disconnect());
        if (!database.isEmpty() && !::testing::Test::IsSkipped())
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }

    QString read(const QString &sql) { return my::run(sql, database); }
    QString columns() { return read(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                                                   "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't1'")); }
    std::string alert() const { return localizedDescription(controller->currentError()).toStdString(); }
    // Dereferences unchecked, so the name must be a column of the cached schema. The copy returned
    // can be altered into the wanted version.
    DatabaseSchemaInfo loaded(const QString &name) const { return *controller->cachedSchema()->column(name); }
    static DatabaseSchemaInfo varchar(const QString &name, qint64 ordinal)
    {
        DatabaseSchemaInfo column;
        column.ordinalPosition = ordinal;
        column.columnName = name;
        column.dataType = column.formatType = QStringLiteral("varchar(50)");
        column.isNullable = QStringLiteral("YES");
        return column;
    }

    QString database;
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
};

} // namespace

// An index made unique over duplicate values cannot be built: the save fails and the index the
// table had is still there, and still pending as changed.
TEST_F(TableDataControllerMariaDBTest, AnIndexChangeTheServerRefusesKeepsTheIndex)
{
    const auto &indexes = *controller->cachedIndexes();
    const auto original = std::find_if(indexes.begin(), indexes.end(), [](const auto &index) { return index.name == u"idx_dup"; });
    ASSERT_NE(original, indexes.end());
    DatabaseIndexInfo unique = *original;
    unique.isUnique = true;
    auto &tracker = controller->schemaModificationTracker();
    tracker.trackIndexModification(*original, unique);

    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_THAT(alert(), StartsWith("Failed to modify index 'idx_dup': Duplicate entry 'x'"));
    // The refused index was the only change, so no step ran before it and the sentence about saved
    // changes must be missing.
    EXPECT_THAT(alert(), Not(HasSubstr("saved")));
    EXPECT_EQ(read(QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND TABLE_NAME = 't1' AND INDEX_NAME <> 'PRIMARY'")),
              "idx_dup\t1");
    EXPECT_EQ(tracker.indexUpdates().size(), 1);
}

// The steps before a failing one stay on the server: they are no longer pending, the tab shows
// the table as it now is, the alert says so, and saving again applies only what is left.
TEST_F(TableDataControllerMariaDBTest, AFailedSaveWithdrawsTheStepsThatRanBeforeIt)
{
    auto &tracker = controller->schemaModificationTracker();
    int refreshes = 0;
    center.addObserver(NotificationNames::schemaTableRefresh, nullptr, nullptr, [&](const auto &) { ++refreshes; });
    tracker.trackColumnAddition(varchar(QStringLiteral("extra_col"), 4));
    DatabaseSchemaInfo number = loaded(QStringLiteral("code"));
    // The value 'abc' in row 1 has no integer form, so the server refuses this change after the
    // addition has already been made.
    number.dataType = number.formatType = QStringLiteral("int");
    tracker.trackColumnModification(loaded(QStringLiteral("code")), number);

    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_THAT(alert(), StartsWith("Failed to modify column 'code': "));
    EXPECT_THAT(alert(), HasSubstr("'abc'"));
    EXPECT_THAT(alert(), EndsWith("\nThe changes before it were saved."));
    EXPECT_EQ(columns(), "id,dup,code,extra_col");
    EXPECT_TRUE(tracker.columnAdditions().isEmpty());
    ASSERT_EQ(tracker.columnUpdates().size(), 1);
    EXPECT_EQ(tracker.columnUpdates().front().columnName, "code");
    EXPECT_TRUE(controller->cachedSchema()->column(QStringLiteral("extra_col")));
    // One refresh is announced even though the save failed, because the addition that ran did
    // change the table.
    EXPECT_EQ(refreshes, 1);

    // A rename onto a table that exists fails after the addition before it ran; the rename stays.
    controller->setShowingErrorAlert(false);
    // The change of code would be refused again, so it is withdrawn to leave the addition and the
    // rename as the changes to run.
    tracker.removeColumnModification(QStringLiteral("code"));
    tracker.trackColumnAddition(varchar(QStringLiteral("more_col"), 5));
    tracker.trackTableRename(QStringLiteral("t1"), QStringLiteral("Album"));
    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_THAT(alert(), HasSubstr("'Album' already exists"));
    EXPECT_THAT(alert(), EndsWith("\nThe changes before it were saved."));
    EXPECT_EQ(columns(), "id,dup,code,extra_col,more_col");
    EXPECT_TRUE(tracker.columnAdditions().isEmpty());
    ASSERT_TRUE(tracker.tableRename());
    EXPECT_EQ(tracker.tableRename()->newName, "Album");
    // The tab takes the new name only once the server has renamed the table, as the last save
    // below shows.
    EXPECT_EQ(tab->name(), "t1");
    EXPECT_TRUE(controller->cachedSchema()->column(QStringLiteral("more_col")));

    // What is left saves on its own.
    controller->setShowingErrorAlert(false);
    // Tracking a second rename replaces the pending one to Album; had both stayed, this save would
    // be refused again.
    tracker.trackTableRename(QStringLiteral("t1"), QStringLiteral("t2"));
    test::wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alert();
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_EQ(tab->name(), "t2");
    // The columns() helper asks for t1, which no longer exists, so the query is written out for
    // t2.
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS "
                                  "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 't2'")),
              "id,dup,code,extra_col,more_col");
}

// Binary strings and BIT values are read as their bytes (shown as Base64), and Base64 typed or
// pasted back writes those bytes; text that is not Base64 is refused and nothing is written.
TEST_F(TableDataControllerMariaDBTest, BytesAndBitsAreReadAsBytesAndWrittenFromTheirBase64)
{
    read(QStringLiteral("CREATE TABLE bins (id INT PRIMARY KEY, bl BLOB, vb VARBINARY(8), b BIT(1), b8 BIT(8));"
                        "INSERT INTO bins VALUES (1, 0xDEADBEEF00, 0x00FF, b'1', 0xA5), (2, NULL, NULL, b'0', b'0')"));
    instance->createNewTab(QStringLiteral("bins"), std::nullopt, std::nullopt);
    // A reference into the map: assigning a new controller here also registers it with the
    // instance. One is made only if the instance has none for this tab yet.
    auto &bins = instance->tableDataControllers()[instance->tabs().back()->id()];
    if (!bins)
        bins = std::make_shared<TableDataController>(instance, instance->tabs().back(), &center);
    bins->scheduleLoadDocumentsIfNeeded();
    ASSERT_TRUE(test::pumpUntil([&] {
        return !bins->hasLoadingTask() && bins->viewState().kind() == TableListViewState::Kind::loaded && bins->cachedSchema();
    }));
    // Looks the row up by its shown key in the page cached at the time of the call, since a reload
    // may replace the page; -1 means no such row.
    const auto rowOf = [&](const char *id) -> qint64 {
        const auto &rows = bins->cachedDocuments()->rawRows;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).value(QStringLiteral("id"))->description() == QLatin1String(id))
                return i;
        return -1;
    };
    const auto &page = *bins->cachedDocuments();
    const qint64 first = rowOf("1");
    ASSERT_GE(first, 0);
    struct Shown {
        const char *column;
        QByteArray bytes;
    };
    for (const Shown &s : {Shown{"bl", QByteArray::fromHex("deadbeef00")}, Shown{"vb", QByteArray::fromHex("00ff")},
                           Shown{"b", QByteArray::fromHex("01")}, Shown{"b8", QByteArray::fromHex("a5")}}) {
        const auto value = page.rawValue(first, QString::fromUtf8(s.column));
        ASSERT_TRUE(value) << s.column;
        ASSERT_EQ(value->kind(), DatabaseValue::Kind::Data) << s.column;
        EXPECT_EQ(value->asData(), s.bytes) << s.column;
    }
    const qint64 second = rowOf("2");
    // A zero bit arrives as one zero byte, neither empty nor null.
    EXPECT_EQ(page.rawValue(second, QStringLiteral("b"))->asData(), QByteArray(1, '\0'));

    auto &tracker = bins->modificationTracker();
    // The arguments are row, column, new text, old text and type. AQID stands for the bytes 01 02
    // 03, which HEX(bl) shows as 010203, and Dw== for 0F, which b8 + 0 shows as 15.
    tracker.updateCell(first, "bl", "AQID", "3q2+7wA=", "blob");
    tracker.updateCell(first, "b", "AA==", "AQ==", "bit");
    tracker.updateCell(first, "b8", "Dw==", "pQ==", "bit");
    tracker.updateCell(second, "b", "AQ==", "AA==", "bit");
    // The old cell is NULL and the new text is empty: the column gets zero bytes, not NULL, so
    // HEX(vb) reads as an empty field while bl beside it still reads NULL.
    tracker.updateCell(second, "vb", "", "NULL", "varbinary");
    // A copied row pasted as a new one, with its own key.
    bins->handlePasteRows(QStringLiteral("3\t3q2+7wA=\tAP8=\tAQ==\tpQ=="));
    test::wait(bins->commitModifications());
    EXPECT_FALSE(bins->showingErrorAlert()) << localizedDescription(bins->currentError()).toStdString();
    // Adding 0 makes the server return a BIT as a number, so the pasted byte A5 appears as 165.
    const std::string written = "1\t010203\t00FF\t0\t15\n2\tNULL\t\t1\t0\n3\tDEADBEEF00\t00FF\t1\t165";
    const QString query = QStringLiteral("SELECT id, HEX(bl), HEX(vb), b + 0, b8 + 0 FROM bins ORDER BY id");
    EXPECT_EQ(read(query).toStdString(), written);

    // Two characters are too few for a Base64 group, so A5 is refused although it would be valid
    // hex.
    tracker.updateCell(rowOf("1"), "b8", "A5", "Dw==", "bit");
    test::wait(bins->commitModifications());
    EXPECT_TRUE(bins->showingErrorAlert());
    EXPECT_THAT(localizedDescription(bins->currentError()).toStdString(), HasSubstr("\"A5\""));
    EXPECT_TRUE(tracker.hasModifications());
    EXPECT_EQ(read(query).toStdString(), written);
}
