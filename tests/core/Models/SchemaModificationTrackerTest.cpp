#include "Models/SchemaModificationTracker.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

DatabaseSchemaInfo column(const QString &name, std::optional<qint64> ordinal = std::nullopt, QString type = "text")
{
    DatabaseSchemaInfo info;
    info.columnName = name;
    info.ordinalPosition = ordinal;
    info.dataType = std::move(type);
    return info;
}

DatabaseIndexInfo index(const QString &name)
{
    DatabaseIndexInfo info;
    info.name = name;
    return info;
}

} // namespace

TEST(SchemaModificationTrackerTest, AnEmptyTrackerHasNothingToCommitOrUndo)
{
    SchemaModificationTracker tracker;
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_EQ(tracker.totalModificationCount(), 0);
    EXPECT_TRUE(tracker.validateModifications().isEmpty());
    EXPECT_FALSE(tracker.undo());
    tracker.trackTableRename("a", "b");
    EXPECT_TRUE(tracker.hasModifications());
    EXPECT_EQ(tracker.totalModificationCount(), 1);
    EXPECT_FALSE(tracker.undo());
    EXPECT_TRUE(tracker.tableRename());
    EXPECT_EQ(tracker.snapshot().tableRename, (TableRename{"a", "b"}));
}

TEST(SchemaModificationTrackerTest, DroppingAPendingAdditionWithdrawsItAndUndoIsSpent)
{
    SchemaModificationTracker tracker;
    tracker.trackColumnAddition(column("extra", 4));
    tracker.trackColumnDeletion(column("extra"));
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_FALSE(tracker.undo());
    EXPECT_FALSE(tracker.undo());
}

TEST(SchemaModificationTrackerTest, ModifyingTwiceKeepsTheSecondAndUndoWithdrawsIt)
{
    SchemaModificationTracker tracker;
    tracker.trackColumnModification(column("name"), column("name", 1, "varchar"));
    tracker.trackColumnModification(column("name"), column("title", 1, "varchar"));
    ASSERT_EQ(tracker.columnUpdates().size(), 1);
    EXPECT_EQ(tracker.columnUpdates().front().column->columnName, "title");
    EXPECT_EQ(tracker.getColumnModification("name")->column->columnName, "title");
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.getColumnModification("name"));
    EXPECT_FALSE(tracker.undo());
}

TEST(SchemaModificationTrackerTest, DropsBesideModificationsDifferForColumnsAndIndexes)
{
    SchemaModificationTracker tracker;
    tracker.trackColumnDeletion(column("a"));
    tracker.trackColumnModification(column("a"), column("a", 1, "int"));
    EXPECT_FALSE(tracker.isColumnMarkedForDeletion("a"));
    tracker.trackColumnDeletion(column("a"));
    EXPECT_EQ(tracker.columnUpdates().size(), 1);
    EXPECT_EQ(tracker.columnDeletions().size(), 1);
    EXPECT_EQ(tracker.totalModificationCount(), 2);

    tracker.trackIndexDeletion(index("i"));
    tracker.trackIndexModification(index("i"), index("i2"));
    EXPECT_TRUE(tracker.isIndexMarkedForDeletion("i"));
    EXPECT_FALSE(tracker.indexDeletions().front().index);
    EXPECT_FALSE(tracker.indexDeletions().front().originalIndex);
}

TEST(SchemaModificationTrackerTest, EditedAdditionsAreFoundByOrdinalAndNotUndone)
{
    SchemaModificationTracker tracker;
    tracker.trackColumnAddition(column("new_column", 6));
    tracker.trackColumnAddition(column("new_column_1", 7));
    EXPECT_EQ(tracker.getNewColumnName(7), "new_column_1");
    EXPECT_FALSE(tracker.isColumnNewByOrdinal(std::nullopt));
    EXPECT_FALSE(tracker.getNewColumnName(std::nullopt));
    tracker.updateColumnAddition("absent", column("x", 9));
    tracker.updateColumnAddition("new_column_1", column("renamed", 7));
    EXPECT_TRUE(tracker.isColumnNew("renamed"));
    EXPECT_EQ(tracker.columnAdditions().at(1).columnName, "renamed");
    EXPECT_FALSE(tracker.undo());
    EXPECT_TRUE(tracker.isColumnNew("renamed"));
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.isColumnNew("new_column"));
}

TEST(SchemaModificationTrackerTest, ValidationNamesDuplicateAdditions)
{
    SchemaModificationTracker tracker;
    tracker.trackColumnAddition(column("a"));
    tracker.trackColumnAddition(column("a"));
    tracker.trackColumnAddition(column("b"));
    tracker.trackIndexAddition(index("i"));
    tracker.trackIndexAddition(index("i"));
    EXPECT_EQ(tracker.validateModifications(), (QStringList{"Duplicate column names: a", "Duplicate index names: i"}));
    tracker.clearAll();
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_FALSE(tracker.undo());
}

TEST(SchemaModificationTrackerTest, NotificationsFollowTheAssignmentRule)
{
    SchemaModificationTracker tracker;
    int renames = 0, columns = 0;
    QObject::connect(&tracker, &SchemaModificationTracker::tableRenameChanged, [&] { ++renames; });
    QObject::connect(&tracker, &SchemaModificationTracker::columnModificationsChanged, [&] { ++columns; });
    tracker.setTableRename(std::nullopt);
    tracker.trackTableRename("a", "b");
    tracker.trackTableRename("a", "b");
    EXPECT_EQ(renames, 1);
    tracker.removeColumnModification("nothing");
    EXPECT_EQ(columns, 1);
}
