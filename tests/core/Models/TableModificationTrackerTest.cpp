#include "Models/TableModificationTracker.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QThread>

#include <functional>

using namespace vorn;

namespace {

struct RecordingDelegate final : TableModificationUndoDelegate, RowUndoDelegate {
    QStringList events;
    void willUndoModification(qint64 row, const QString &column, const QString &from, const QString &to) override
    {
        events << QStringLiteral("will %1 %2 %3>%4").arg(row).arg(column, from, to);
    }
    void didUndoModification(qint64 row, const QString &column, const QString &value) override
    {
        events << QStringLiteral("did %1 %2 %3").arg(row).arg(column, value);
    }
    void didUndoRowInsert(qint64 row) override { events << QStringLiteral("insert %1").arg(row); }
    void didUndoRowDelete(qint64 row, const std::optional<QVariantMap> &) override
    {
        events << QStringLiteral("delete %1").arg(row);
    }
};

RowIdentity key(qint64 id)
{
    return RowIdentity::ofKey({DatabaseValue::ofInt(id)}, DatabaseRecordID{QStringLiteral("id"), DatabaseValue::ofInt(id)});
}

// Two undo steps made in one millisecond tie, and a tie goes to the row step.
void tick() { QThread::msleep(2); }

} // namespace

TEST(TableModificationTrackerTest, TwoEditsOfOneCellUndoStepByStep)
{
    TableModificationTracker tracker;
    auto delegate = std::make_shared<RecordingDelegate>();
    tracker.undoDelegate = delegate;
    tracker.updateCell(0, "name", "B", "A", "text");
    tick();
    tracker.updateCell(0, "name", "C", "A", "text");
    ASSERT_TRUE(tracker.undo());
    auto cell = tracker.getCellModification(0, "name");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->originalValue, "A");
    EXPECT_EQ(cell->newValue, "B");
    ASSERT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.getCellModification(0, "name"));
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_EQ(delegate->events, (QStringList{"will 0 name C>B", "did 0 name B", "will 0 name B>A", "did 0 name A"}));
    EXPECT_FALSE(tracker.undo());
}

TEST(TableModificationTrackerTest, TypingTheOriginalBackRemovesTheRowAndUndoRestoresTheEdit)
{
    TableModificationTracker tracker;
    tracker.updateCell(2, "name", "B", "A", "text");
    tick();
    tracker.updateCell(2, "name", "A", "A", "text");
    EXPECT_FALSE(tracker.getRowModification(2));
    ASSERT_TRUE(tracker.undo());
    ASSERT_TRUE(tracker.getCellModification(2, "name"));
    EXPECT_EQ(tracker.getCellModification(2, "name")->newValue, "B");
    EXPECT_EQ(tracker.modifiedRowCount(), 1);
}

TEST(TableModificationTrackerTest, DeletionsCountApartFromModifications)
{
    TableModificationTracker tracker;
    tracker.markAsDeleted(1);
    EXPECT_EQ(tracker.pendingDeletionCount(), 1);
    EXPECT_EQ(tracker.allModifications().size(), 1);
    EXPECT_EQ(tracker.modifiedRowCount(), 0);
    EXPECT_FALSE(tracker.hasModifications());
    tracker.markAsDeleted(1);
    EXPECT_EQ(tracker.pendingDeletionCount(), 0);
    EXPECT_TRUE(tracker.allModifications().isEmpty());

    tracker.updateCell(3, "name", "x", "y", "text");
    tracker.markAsDeleted(3);
    tracker.markAsDeleted(4);
    tracker.resetAllModifications({RowModificationType::delete_});
    ASSERT_TRUE(tracker.getRowModification(3));
    EXPECT_EQ(tracker.getRowModification(3)->type, RowModificationType::update);
    EXPECT_FALSE(tracker.getRowModification(4));
    tracker.resetAllModifications({});
    EXPECT_EQ(tracker.modifiedRowCount(), 1);
}

TEST(TableModificationTrackerTest, ARowStepWinsOverAnOlderCellStepAndTellsTheGrid)
{
    TableModificationTracker tracker;
    auto delegate = std::make_shared<RecordingDelegate>();
    tracker.rowUndoDelegate = delegate;
    tracker.updateCell(0, "name", "B", "A", "text");
    tick();
    tracker.markAsNewRow(5, {{"name", "new"}, {"count", 3}});
    EXPECT_EQ(tracker.getCellModification(5, "count")->newValue, "3");
    ASSERT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.getRowModification(5));
    EXPECT_EQ(delegate->events, QStringList{"insert 5"});
    EXPECT_TRUE(tracker.getRowModification(0));
}

// A new row's record is the value the insert gives its column: a cell the row was made with
// goes back to that text, a cell it was made without back to no record (the database's default).
TEST(TableModificationTrackerTest, ANewRowsCellGoesBackToTheTextItWasMadeWith)
{
    using Step = std::function<void(TableModificationTracker &)>;
    const Step edit = [](auto &t) { t.updateCell(0, "name", "Y", "X", "text"); };
    const Step editAgain = [](auto &t) { t.updateCell(0, "name", "Z", "X", "text"); };
    const Step reset = [](auto &t) { t.resetCell(0, "name"); };
    const Step undo = [](auto &t) { EXPECT_TRUE(t.undo()); };
    const Step editEmpty = [](auto &t) { t.updateCell(0, "name", "Y", "", "text"); };
    struct Case {
        const char *name;
        QVariantMap madeWith;
        QList<Step> steps;
        QMap<QString, QString> inserted;
    };
    const QList<Case> cases{
        {"an edit undone", {{"id", 801}, {"name", "X"}}, {edit, undo}, {{"id", "801"}, {"name", "X"}}},
        {"two edits undone", {{"id", 801}, {"name", "X"}}, {edit, editAgain, undo, undo}, {{"id", "801"}, {"name", "X"}}},
        {"two edits, one undone", {{"id", 801}, {"name", "X"}}, {edit, editAgain, undo}, {{"id", "801"}, {"name", "Y"}}},
        {"the text typed back", {{"id", 801}, {"name", "X"}}, {edit, reset}, {{"id", "801"}, {"name", "X"}}},
        {"an editor left unchanged", {{"id", 801}, {"name", "X"}}, {reset}, {{"id", "801"}, {"name", "X"}}},
        {"the typing back undone", {{"id", 801}, {"name", "X"}}, {edit, reset, undo}, {{"id", "801"}, {"name", "Y"}}},
        {"an added row's edit undone", {}, {editEmpty, undo}, {}},
        {"an added row's edit typed back", {}, {editEmpty, reset}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableModificationTracker tracker;
        tracker.markAsNewRow(0, c.madeWith);
        for (const Step &step : c.steps) {
            tick();
            step(tracker);
        }
        const auto all = tracker.allModifications();
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all.first().type, RowModificationType::insert);
        QMap<QString, QString> inserted;
        for (const auto &cell : all.first().cellModifications)
            inserted.insert(cell.columnName, cell.newValue);
        EXPECT_EQ(inserted, c.inserted);
    }
}

TEST(TableModificationTrackerTest, EditsFollowTheirRowsIdentityAcrossReloads)
{
    TableModificationTracker tracker;
    tracker.setRowIdentities({key(10), key(20), key(30)});
    tracker.updateCell(1, "name", "edited", "b", "text");
    tracker.markAsDeleted(2);
    // Re-sorted: row 20 now stands first and row 30 is no longer on the page.
    tracker.setRowIdentities({key(20), key(10)});
    ASSERT_TRUE(tracker.getCellModification(0, "name"));
    EXPECT_FALSE(tracker.getRowModification(1));
    const auto all = tracker.allModifications();
    ASSERT_EQ(all.size(), 2);
    for (const auto &row : all) {
        if (row.type == RowModificationType::update) {
            EXPECT_EQ(row.rowIndex, 0);
            EXPECT_EQ(row.identity.recordID->value, DatabaseValue::ofInt(20));
        } else {
            EXPECT_EQ(row.rowIndex, -1);
            EXPECT_EQ(row.identity.recordID->value, DatabaseValue::ofInt(30));
        }
    }
}

TEST(TableModificationTrackerTest, AnUndoneInsertOfARowAlreadyTakenOutRemovesNoOtherRow)
{
    TableModificationTracker tracker;
    auto delegate = std::make_shared<RecordingDelegate>();
    tracker.rowUndoDelegate = delegate;
    tracker.setRowIdentities({key(1), RowIdentity::ofNewRow(1), RowIdentity::ofNewRow(2)});
    tracker.markAsNewRow(1, {});
    tick();
    tracker.markAsNewRow(2, {{"name", "second"}});
    tracker.deleteRow(1);
    tracker.setRowIdentities({key(1), RowIdentity::ofNewRow(2)});
    ASSERT_TRUE(tracker.undo()); // the second row's insert: at position 1 now
    ASSERT_TRUE(tracker.undo()); // the first row's: gone from the page, so the grid hears nothing
    EXPECT_EQ(delegate->events, QStringList{"insert 1"});
    EXPECT_TRUE(tracker.allModifications().isEmpty());
}

TEST(TableModificationTrackerTest, ReconcileDropsOnlyEditsTheServerNowShows)
{
    TableModificationTracker tracker;
    tracker.updateCell(0, "a", "new", "old", "text");
    tracker.updateCell(0, "b", "mine", "old", "text");
    tracker.updateCell(1, "a", "gone", "old", "text");
    QueryResult page;
    RawQueryRow row0;
    row0.insert("a", DatabaseValue::ofString("new"));
    row0.insert("b", DatabaseValue::ofString("theirs"));
    page.rawRows = {row0};
    tracker.reconcile({{0, {"a", "b"}}, {1, {"a"}}}, page);
    EXPECT_FALSE(tracker.getCellModification(0, "a"));
    EXPECT_TRUE(tracker.getCellModification(0, "b"));
    // Row 1 is beyond the page: the server text is empty, which differs from "gone".
    EXPECT_TRUE(tracker.getCellModification(1, "a"));
}

TEST(TableModificationTrackerTest, WithdrawAndClearHistory)
{
    TableModificationTracker tracker;
    tracker.setRowIdentities({key(1), key(2)});
    tracker.updateCell(0, "name", "x", "y", "text");
    tracker.updateCell(1, "name", "x", "y", "text");
    tracker.withdraw(key(1));
    EXPECT_EQ(tracker.modifiedRowCount(), 1);
    tracker.clearHistory();
    EXPECT_FALSE(tracker.undo());
    EXPECT_EQ(tracker.modifiedRowCount(), 1);
}

TEST(TableModificationTrackerTest, CanonicallyEquivalentTextsAreTheSame)
{
    TableModificationTracker tracker;
    tracker.updateCell(0, "name", QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00e9"), "text");
    EXPECT_FALSE(tracker.hasModifications());
}
