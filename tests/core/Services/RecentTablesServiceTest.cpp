/*
 * Checks the recent tables list against a real store in a temporary folder. The tests record
 * openings for connection "K" through the fixture's helper and read the list back newest first as
 * short "table/schema" texts. They cover replacing an entry on reopening, trimming old entries,
 * forgetting a connection and renaming a table. Service and test share one context, so a test can
 * also see whether changes were left unsaved.
 */
#include "Models/RecentTableEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/RecentTablesService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

class RecentTablesServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        container_ = StoreSchema::makeContainer(folder_.filePath(QStringLiteral("recent.store")));
        context_ = std::make_unique<ModelContext>(*container_);
        // With autosave off, a context without changes at the end of a test shows that the service
        // saved them itself.
        context_->setAutosaveEnabled(false);
        service_ = std::make_unique<RecentTablesService>(*context_, QStringLiteral("K"));
    }

    void open(const QString &table, const QString &database = QStringLiteral("db"),
              const std::optional<QString> &schema = std::nullopt, const QString &type = QStringLiteral("table"))
    {
        service_->recordTableOpened(table, database, schema, type);
    }

    // The limit of 1000 is above what any test stores, so the result shows everything kept. An
    // absent schema reads as "-", and the database is not part of the text, so tables of two
    // databases can give equal names.
    std::vector<QString> names(const std::optional<QString> &database = std::nullopt)
    {
        std::vector<QString> result;
        for (const auto &entry : service_->fetchRecent(1000, database))
            result.push_back(entry->tableName() + u'/' + entry->schemaName().value_or(QStringLiteral("-")));
        return result;
    }

    // Members are destroyed in reverse order: the service before the context it uses, the context
    // before its container, and the folder with the store file last.
    QTemporaryDir folder_;
    std::unique_ptr<ModelContainer> container_;
    std::unique_ptr<ModelContext> context_;
    std::unique_ptr<RecentTablesService> service_;
};

} // namespace

TEST_F(RecentTablesServiceTest, OneEntryPerTableNewestFirst)
{
    open(QStringLiteral("users"));
    // This handle is kept so that the replaced entry can still be examined after the table is
    // opened again.
    const auto first = service_->fetchRecent(50, std::nullopt).front();
    const QString firstId = first->entryId();
    open(QStringLiteral("orders"));
    open(QStringLiteral("users"), QStringLiteral("db"), std::nullopt, QStringLiteral("view"));
    const auto entries = service_->fetchRecent(50, std::nullopt);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->tableName(), QStringLiteral("users"));
    EXPECT_EQ(entries[0]->tableType(), QStringLiteral("view")) << "the new entry carries the new type";
    EXPECT_NE(entries[0]->entryId(), firstId);
    // Equality is allowed because both openings can fall on the same clock reading.
    EXPECT_GE(entries[0]->openedAt(), first->openedAt());
    EXPECT_TRUE(first->isDeleted());

    using Names = std::vector<QString>;
    open(QStringLiteral("users"), QStringLiteral("db"), QStringLiteral("public"));
    open(QStringLiteral("users"), QStringLiteral("db"), QStringLiteral("auth"));
    open(QStringLiteral("users"), QStringLiteral("other"));
    // Database and schema both tell entries apart, so four "users" entries stand side by side. The
    // first is from "other", the last is the one reopened as a view.
    EXPECT_EQ(names(), (Names{"users/-", "users/auth", "users/public", "users/-", "orders/-"}));
    open(QStringLiteral("users"));
    EXPECT_EQ(names(QStringLiteral("db")), (Names{"users/-", "users/auth", "users/public", "orders/-"}))
        << "an absent schema replaces only an absent schema";
    EXPECT_EQ(names(QStringLiteral("other")), Names{"users/-"});
    EXPECT_FALSE(context_->hasChanges());
}

TEST_F(RecentTablesServiceTest, KeepsTheFiftyNewest)
{
    // The 51st opening pushes out the oldest, so t1 goes and t2 becomes the last.
    for (int i = 1; i <= 51; ++i)
        open(QStringLiteral("t%1").arg(i));
    const auto kept = names();
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.front(), QStringLiteral("t51/-"));
    EXPECT_EQ(kept.back(), QStringLiteral("t2/-"));
}

TEST_F(RecentTablesServiceTest, TrimsAtMostAHundredPerRecording)
{
    // 200 entries written by an older program, then one recording: the 51st to 150th newest go.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1000);
    // Inserting straight into the context bypasses the trimming that a recording does. The times
    // are one second apart, with old0 the oldest and old199 the newest, and all lie in the past so
    // that "new" comes first.
    for (int i = 0; i < 200; ++i) {
        auto entry = std::make_shared<RecentTableEntry>(QStringLiteral("K"), QStringLiteral("old%1").arg(i),
                                                        QStringLiteral("db"), std::nullopt, QStringLiteral("table"));
        entry->setOpenedAt(start.addSecs(i));
        context_->insert(entry);
    }
    context_->save();
    open(QStringLiteral("new"));
    auto kept = names();
    // Of 201 entries, the first 50 are "new" and old199 down to old151. The next hundred, old150
    // to old51, are removed, which leaves old50 to old0 behind them: 50 + 51 = 101.
    ASSERT_EQ(kept.size(), 101u);
    EXPECT_EQ(kept[49], QStringLiteral("old151/-"));
    EXPECT_EQ(kept[50], QStringLiteral("old50/-"));
    open(QStringLiteral("newer"));
    // Now 102 entries exist and the 52 beyond the fiftieth are under the limit of a hundred, so
    // one recording removes them all.
    EXPECT_EQ(names().size(), 50u);
}

TEST_F(RecentTablesServiceTest, ADeletedConnectionsTablesCanBeForgotten)
{
    open(QStringLiteral("a"));
    // The second service shares the context but has another connection id, so its entry shows that
    // the deletion is limited to "K".
    RecentTablesService other(*context_, QStringLiteral("OTHER"));
    other.recordTableOpened(QStringLiteral("b"), QStringLiteral("db"), std::nullopt, QStringLiteral("table"));
    RecentTablesService::deleteRecentTablesForConnection(*context_, QStringLiteral("K"));
    EXPECT_TRUE(service_->fetchRecent(50, std::nullopt).empty());
    EXPECT_EQ(other.fetchRecent(50, std::nullopt).size(), 1u);
}

TEST_F(RecentTablesServiceTest, ARenamedTableKeepsItsPlaceUnderItsNewName)
{
    using Names = std::vector<QString>;
    open(QStringLiteral("orders")); // a table of the new name that was dropped since
    open(QStringLiteral("users"), QStringLiteral("db"), QStringLiteral("auth"));
    open(QStringLiteral("users"));
    open(QStringLiteral("users"), QStringLiteral("other"));
    open(QStringLiteral("items"));
    // The entry for "users" without a schema takes the new name between "items" and "users/auth".
    // The older "orders" entry must go, or the same table would be listed twice.
    service_->renameTable(QStringLiteral("users"), QStringLiteral("orders"), QStringLiteral("db"), std::nullopt);
    EXPECT_EQ(names(QStringLiteral("db")), (Names{"items/-", "orders/-", "users/auth"}))
        << "only the table of that database and schema, where it was; the older entry of the name goes";
    EXPECT_EQ(names(QStringLiteral("other")), Names{"users/-"});
    // Renaming a table that has no entry neither adds one nor leaves unsaved changes.
    service_->renameTable(QStringLiteral("missing"), QStringLiteral("x"), QStringLiteral("db"), std::nullopt);
    EXPECT_EQ(names(QStringLiteral("db")), (Names{"items/-", "orders/-", "users/auth"}));
    EXPECT_FALSE(context_->hasChanges());
}
