/*
 * Feeds pairs of query result pages to TableChangeDetector and checks which rows, columns and
 * cells it reports as changed. Small helpers build the pages from literal cells. Where there is an
 * old page, the test first calls baseline() with it so that the stored hash belongs to that page,
 * then passes it with the new one to detect or detectExclusive. The two differ in how they treat
 * rows without a counterpart: detect reports them in full, detectExclusive leaves them out.
 */
#include "Utilities/TableChangeDetector.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

using Change = TableChangeDetector::ChangeResult;

// Builds a page whose columns are the union of the keys in its rows, so rows may have different
// cells. The columns come out of a QSet, so their order is unspecified and no test may rely on it.
// A negative `totalCount` means the number of rows: one row gives 1 by default, while passing 5
// gives 5.
QueryResult page(RawQueryRows rows, qint64 totalCount = -1)
{
    QueryResult result;
    QSet<QString> names;
    for (const RawQueryRow &row : rows)
        names.unite(QSet<QString>(row.keyBegin(), row.keyEnd()));
    for (const QString &name : names)
        result.columns.append({.name = name, .dataType = QStringLiteral("text")});
    // The size has to be read before `rows` is moved from on the next line.
    result.totalCount = totalCount < 0 ? rows.size() : totalCount;
    result.rawRows = std::move(rows);
    return result;
}

// A cell given as std::nullopt still inserts its key, so it differs both from a missing cell and
// from one that holds DatabaseValue::null(); the tests below use all three.
RawQueryRow row(std::initializer_list<std::pair<const char *, std::optional<DatabaseValue>>> cells)
{
    RawQueryRow out;
    for (const auto &[name, value] : cells)
        out.insert(QString::fromLatin1(name), value);
    return out;
}

DatabaseValue text(const char *value) { return DatabaseValue::ofString(QString::fromLatin1(value)); }

QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *name : list)
        out.insert(QString::fromLatin1(name));
    return out;
}

TEST(TableChangeDetectorTest, FirstPushReportsEverythingOrNothing)
{
    const QueryResult fresh = page({row({{"id", DatabaseValue::ofInt(1)}, {"name", text("a")}}),
                                    row({{"id", DatabaseValue::ofInt(2)}})});
    TableChangeDetector detector;
    EXPECT_EQ(detector.lastHash(), std::nullopt);
    // With no old page every row counts as new, and each row lists only the cells it has: row 1
    // has no "name", so its set is just "id", while the changed columns are the union over both
    // rows.
    const Change all = detector.detect(nullptr, fresh);
    EXPECT_TRUE(all.hasChanges);
    EXPECT_EQ(all.changedColumns, names({"id", "name"}));
    EXPECT_EQ(all.changedRows, (QSet<qsizetype>{0, 1}));
    EXPECT_EQ(all.changedCells.value(0), names({"id", "name"}));
    EXPECT_EQ(all.changedCells.value(1), names({"id"}));
    EXPECT_EQ(detector.lastHash(), TableChangeDetector::calculateHash(fresh));

    TableChangeDetector exclusive;
    // The same first page leaves detectExclusive with a change but nothing to point at, since
    // every row is new; the hash is stored all the same.
    const Change none = exclusive.detectExclusive(nullptr, fresh);
    EXPECT_TRUE(none.hasChanges);
    EXPECT_TRUE(none.changedColumns.isEmpty());
    EXPECT_TRUE(none.changedRows.isEmpty());
    EXPECT_TRUE(none.changedCells.isEmpty());
    EXPECT_EQ(exclusive.lastHash(), TableChangeDetector::calculateHash(fresh));
}

TEST(TableChangeDetectorTest, EqualHashIsNoChangeAndKeepsTheHash)
{
    // Two equal pages built in different insertion orders hash alike.
    RawQueryRow forwards = row({{"a", DatabaseValue::ofInt(1)}, {"b", std::nullopt}});
    RawQueryRow backwards;
    backwards.insert(QStringLiteral("b"), std::nullopt);
    backwards.insert(QStringLiteral("a"), DatabaseValue::ofInt(1));
    const QueryResult first = page({forwards});
    const QueryResult second = page({backwards});
    ASSERT_EQ(TableChangeDetector::calculateHash(first), TableChangeDetector::calculateHash(second));

    // Both entry points get a fresh detector, so neither run sees a hash left by the other; the
    // trace tells which one failed.
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        TableChangeDetector detector;
        detector.baseline(first);
        const auto hash = detector.lastHash();
        const Change change = exclusive ? detector.detectExclusive(&first, second)
                                        : detector.detect(&first, second);
        EXPECT_FALSE(change.hasChanges);
        EXPECT_TRUE(change.changedRows.isEmpty());
        EXPECT_EQ(detector.lastHash(), hash);
    }
}

TEST(TableChangeDetectorTest, HashSeesCountCasesAndRowBoundaries)
{
    const auto hash = [](const QueryResult &result) { return TableChangeDetector::calculateHash(result); };
    const QueryResult base = page({row({{"a", DatabaseValue::ofInt(1)}, {"b", DatabaseValue::ofInt(2)}})});
    // Same rows, but a total of 5 against 1.
    EXPECT_NE(hash(base), hash(page(base.rawRows, 5)));
    // The number is 1 in both pages; only the integer type differs.
    EXPECT_NE(hash(base), hash(page({row({{"a", DatabaseValue::ofInt64(1)}, {"b", DatabaseValue::ofInt(2)}})})));
    // The same two cells are spread over two rows. The total is forced to 1 to equal that of
    // `base`, so only the row boundary can tell the hashes apart.
    EXPECT_NE(hash(base), hash(page({row({{"a", DatabaseValue::ofInt(1)}}), row({{"b", DatabaseValue::ofInt(2)}})}, 1)));
    // A cell without a value and a cell holding an explicit null are different content.
    EXPECT_NE(hash(page({row({{"a", std::nullopt}})})), hash(page({row({{"a", DatabaseValue::null()}})})));
}

TEST(TableChangeDetectorTest, ChangedCountOnlyHasChangesWithEmptyCollections)
{
    const QueryResult old = page({row({{"_id", DatabaseValue::ofInt(1)}, {"v", text("x")}})}, 10);
    // The rows are identical and the total goes from 10 to 11. The hash therefore differs and a
    // change is reported, yet comparing the cells finds nothing to list.
    const QueryResult current = page(old.rawRows, 11);
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        TableChangeDetector detector;
        detector.baseline(old);
        const Change change = exclusive ? detector.detectExclusive(&old, current)
                                        : detector.detect(&old, current);
        EXPECT_TRUE(change.hasChanges);
        EXPECT_TRUE(change.changedColumns.isEmpty());
        EXPECT_TRUE(change.changedRows.isEmpty());
        EXPECT_TRUE(change.changedCells.isEmpty());
        EXPECT_EQ(detector.lastHash(), TableChangeDetector::calculateHash(current));
    }
}

TEST(TableChangeDetectorTest, RowsMatchByIdThenByPosition)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
    // Reordered rows with "_id" of several kinds meet their counterparts; one cell changed.
    const QueryResult old = page({
        row({{"_id", DatabaseValue::ofInt64(7)}, {"v", text("a")}}),
        row({{"_id", DatabaseValue::ofUuid(uuid)}, {"v", text("b")}}),
        row({{"_id", DatabaseValue::ofObjectID(QStringLiteral("65f0c0ffee"))}, {"v", text("c")}}),
    });
    const QueryResult current = page({
        row({{"_id", DatabaseValue::ofObjectID(QStringLiteral("65f0c0ffee"))}, {"v", text("c")}}),
        row({{"_id", DatabaseValue::ofInt64(7)}, {"v", text("a")}}),
        row({{"_id", DatabaseValue::ofUuid(uuid)}, {"v", text("B")}}),
    });
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        TableChangeDetector detector;
        detector.baseline(old);
        const Change change = exclusive ? detector.detectExclusive(&old, current)
                                        : detector.detect(&old, current);
        // Reported indexes are positions in the new page: the UUID row moved from 1 to 2 and its
        // "v" went from "b" to "B". Matching by position would have reported all three rows.
        EXPECT_EQ(change.changedRows, QSet<qsizetype>{2});
        EXPECT_EQ(change.changedCells.value(2), names({"v"}));
        EXPECT_EQ(change.changedColumns, names({"v"}));
    }

    // A new "_id" is a new row for detect and invisible to detectExclusive; rows without an id
    // (a bool one counts as none) are matched by position, and the text "index_1" meets row 1.
    const QueryResult before = page({
        row({{"_id", DatabaseValue::ofInt(1)}, {"v", text("a")}}),
        row({{"_id", DatabaseValue::ofBool(true)}, {"v", text("b")}}),
    });
    const QueryResult after = page({
        row({{"_id", DatabaseValue::ofInt(2)}, {"v", text("a")}}),
        row({{"_id", text("index_1")}, {"v", text("b")}}),
    });
    TableChangeDetector detector;
    detector.baseline(before);
    const Change change = detector.detect(&before, after);
    // Row 0 went from "_id" 1 to 2, finds no counterpart and is reported with all its cells. The
    // old row 1 has a bool "_id", so it is known by its position as "index_1", the very text the
    // new row 1 carries. Those two are paired, "v" is "b" in both, and only "_id" differs.
    EXPECT_EQ(change.changedRows, (QSet<qsizetype>{0, 1}));
    EXPECT_EQ(change.changedCells.value(0), names({"_id", "v"}));
    EXPECT_EQ(change.changedCells.value(1), names({"_id"}));

    TableChangeDetector exclusive;
    exclusive.baseline(before);
    // Row 0 is new and so left out; row 1 has a counterpart and a changed cell.
    EXPECT_EQ(exclusive.detectExclusive(&before, after).changedRows, QSet<qsizetype>{1});
}

TEST(TableChangeDetectorTest, CellComparison)
{
    // NaN compares unequal to itself, which is why the "nan" cell below counts as changed although
    // both pages hold the same value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QueryResult old = page({row({{"gone", std::nullopt},
                                       {"kind", DatabaseValue::ofInt(1)},
                                       {"nan", DatabaseValue::ofDouble(nan)},
                                       {"nul", std::nullopt},
                                       {"same", text("s")}})});
    const QueryResult current = page({row({{"kind", DatabaseValue::ofInt64(1)},
                                           {"nan", DatabaseValue::ofDouble(nan)},
                                           {"nul", std::nullopt},
                                           {"same", text("s")},
                                           {"added", DatabaseValue::null()}})},
                                     2);
    TableChangeDetector detector;
    detector.baseline(old);
    const Change change = detector.detect(&old, current);
    // Neither row has an "_id", so they are paired by position. "kind" changed type with the same
    // number 1, while "gone" and "added" exist on one side only and count even though they hold no
    // value or a null. "nul" and "same" are equal and stay out.
    EXPECT_EQ(change.changedCells.value(0), names({"gone", "kind", "nan", "added"}));
}

} // namespace
} // namespace vorn
