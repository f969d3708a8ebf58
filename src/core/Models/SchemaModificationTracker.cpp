/*
 * Keeps pending column and index edits as records in two lists, with a pending table rename beside
 * them. Tracking an edit normally appends one record to its list and the same record to a shared
 * history, from which undo() takes the newest entry and removes its equal from the list. The
 * rename never enters that history. Queries scan the lists by name and type, snapshot() sorts the
 * records into a plan, and withdrawApplied() later takes out the ones a given plan holds. Signals
 * tell listeners which part changed, after it has changed.
 */
#include "Models/SchemaModificationTracker.h"

#include "Utilities/DebugLog.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace vorn {

namespace {

// An exact, case-sensitive match. A record without a name matches nothing, not even an empty
// wanted name.
bool named(const std::optional<QString> &name, const QString &wanted)
{
    return name && *name == wanted;
}

// Names that occur more than once, each once, in order of first appearance.
QStringList duplicates(const QStringList &names)
{
    QHash<QString, int> counts;
    QStringList order;
    // operator[] starts an unseen name at zero, so the test holds only at a name's first
    // appearance. For a, b, a, c, b the order becomes a, b, c with counts 2, 2, 1, and the result
    // is a, b.
    for (const QString &name : names)
        if (counts[name]++ == 0)
            order.append(name);
    QStringList repeated;
    // Walks the list and not the hash, whose iteration order is unspecified; the message built
    // from the result would otherwise vary.
    for (const QString &name : order)
        if (counts.value(name) > 1)
            repeated.append(name);
    return repeated;
}

} // namespace

void SchemaModificationTracker::setTableRename(std::optional<TableRename> rename)
{
    // Setting the value already held emits nothing, so clearing an absent rename does not wake
    // listeners.
    if (tableRename_ == rename)
        return;
    tableRename_ = std::move(rename);
    Q_EMIT tableRenameChanged();
}

bool SchemaModificationTracker::hasModifications() const
{
    return !columnModifications_.isEmpty() || !indexModifications_.isEmpty() || tableRename_.has_value();
}

// Counts records, with the rename as one more: two column records, one index record and a rename
// give 4.
qsizetype SchemaModificationTracker::totalModificationCount() const
{
    return columnModifications_.size() + indexModifications_.size() + (tableRename_ ? 1 : 0);
}

// Returns copies in the order the records were added, so the caller's list stays as it is when the
// tracker changes later.
QList<ColumnModification> SchemaModificationTracker::columnsOf(SchemaModificationType type) const
{
    QList<ColumnModification> list;
    for (const auto &record : columnModifications_)
        if (record.type == type)
            list.append(record);
    return list;
}

QList<IndexModification> SchemaModificationTracker::indexesOf(SchemaModificationType type) const
{
    QList<IndexModification> list;
    for (const auto &record : indexModifications_)
        if (record.type == type)
            list.append(record);
    return list;
}

// With no type given, a record of any type can match; the earliest one in the list wins. The
// pointer refers into columnModifications_ and holds only until that list changes, which is why
// the public getters copy the record out and the flags merely compare with nullptr.
const ColumnModification *SchemaModificationTracker::findColumn(const QString &name,
                                                                std::optional<SchemaModificationType> type) const
{
    for (const auto &record : columnModifications_)
        if ((!type || record.type == *type) && named(record.columnName, name))
            return &record;
    return nullptr;
}

// The index counterpart of findColumn(), with the same first-match rule and the same short-lived
// pointer.
const IndexModification *SchemaModificationTracker::findIndex(const QString &name,
                                                              std::optional<SchemaModificationType> type) const
{
    for (const auto &record : indexModifications_)
        if ((!type || record.type == *type) && named(record.indexName, name))
            return &record;
    return nullptr;
}

// Accepts a name that is already pending; validateModifications() is where duplicate additions are
// reported.
void SchemaModificationTracker::trackColumnAddition(const DatabaseSchemaInfo &column)
{
    ColumnModification record{.type = SchemaModificationType::addColumn, .column = column, .columnName = column.columnName};
    columnModifications_.append(record);
    // The history gets a copy of the very record that was listed, because undo() finds the list
    // entry by equality.
    modificationHistory_.append(record);
    debugLog("📝 Column addition tracked: ", column.columnName);
    Q_EMIT columnModificationsChanged();
}

void SchemaModificationTracker::updateColumnAddition(const QString &originalName, const DatabaseSchemaInfo &updatedColumn)
{
    // Changes the first matching addition in place, so it keeps its position among the additions.
    // The loop takes a non-const reference for that reason. When nothing matches, the list is
    // untouched and no signal goes out.
    for (auto &record : columnModifications_) {
        if (record.type != SchemaModificationType::addColumn || !named(record.columnName, originalName))
            continue;
        // The record is filed under the new name from here on: after renaming a pending a to b,
        // lookups must ask for b.
        record = ColumnModification{.type = SchemaModificationType::addColumn, .column = updatedColumn,
                                    .columnName = updatedColumn.columnName};
        debugLog("📝 Column addition updated: ", originalName, " → ", updatedColumn.columnName);
        Q_EMIT columnModificationsChanged();
        return;
    }
}

// The caller passes the original on each call; the one held by a replaced record is not carried
// over.
void SchemaModificationTracker::trackColumnModification(const DatabaseSchemaInfo &original,
                                                        const DatabaseSchemaInfo &modified)
{
    columnModifications_.removeIf(
        [&](const ColumnModification &record) { return named(record.columnName, original.columnName); });
    // Filed under the original name, even when the change renames the column: for a changed to b,
    // getColumnUpdate() finds the record by a, while the new name stands in its column member.
    ColumnModification record{.type = SchemaModificationType::modifyColumn, .column = modified,
                              .originalColumn = original, .columnName = original.columnName};
    columnModifications_.append(record);
    modificationHistory_.append(record);
    debugLog("📝 Column modification tracked: ", original.columnName);
    Q_EMIT columnModificationsChanged();
}

void SchemaModificationTracker::trackColumnDeletion(const DatabaseSchemaInfo &column)
{
    // Dropping a column that is itself only pending cancels its addition, as the database has
    // nothing to drop: adding x and then deleting x leaves no drop record for x.
    for (qsizetype i = 0; i < columnModifications_.size(); ++i) {
        const auto &record = columnModifications_.at(i);
        if (record.type == SchemaModificationType::addColumn && named(record.columnName, column.columnName)) {
            // takeAt() shifts the later entries and leaves the record reference dangling, so
            // neither it nor the loop may be used afterwards; the column argument serves for the
            // log, and the method returns.
            modificationHistory_.append(columnModifications_.takeAt(i));
            debugLog("📝 Removed pending column addition: ", column.columnName);
            Q_EMIT columnModificationsChanged();
            return;
        }
    }
    ColumnModification record{.type = SchemaModificationType::dropColumn, .originalColumn = column,
                              .columnName = column.columnName};
    columnModifications_.append(record);
    modificationHistory_.append(record);
    debugLog("📝 Column deletion tracked: ", column.columnName);
    Q_EMIT columnModificationsChanged();
}

// Takes out records of every type under the name and signals even when none matched. The history
// is left alone.
void SchemaModificationTracker::removeColumnModification(const QString &name)
{
    columnModifications_.removeIf([&](const ColumnModification &record) { return named(record.columnName, name); });
    debugLog("🗑️ Removed column modification: ", name);
    Q_EMIT columnModificationsChanged();
}

std::optional<ColumnModification> SchemaModificationTracker::getColumnModification(const QString &name) const
{
    if (const auto *record = findColumn(name, std::nullopt))
        return *record;
    return std::nullopt;
}

std::optional<ColumnModification> SchemaModificationTracker::getColumnUpdate(const QString &name) const
{
    if (const auto *record = findColumn(name, SchemaModificationType::modifyColumn))
        return *record;
    return std::nullopt;
}

bool SchemaModificationTracker::isColumnMarkedForDeletion(const QString &name) const
{
    return findColumn(name, SchemaModificationType::dropColumn) != nullptr;
}

bool SchemaModificationTracker::isColumnNew(const QString &name) const
{
    return findColumn(name, SchemaModificationType::addColumn) != nullptr;
}

// Rests on getNewColumnName() returning a value for each addition found, be it an empty name.
bool SchemaModificationTracker::isColumnNewByOrdinal(std::optional<qint64> ordinal) const
{
    return getNewColumnName(ordinal).has_value();
}

// Finds a pending addition by its position, which stays usable while its name is being edited.
// Without an ordinal nothing is searched, so an addition that has no position either cannot match
// by accident.
std::optional<QString> SchemaModificationTracker::getNewColumnName(std::optional<qint64> ordinal) const
{
    if (!ordinal)
        return std::nullopt;
    for (const auto &record : columnModifications_)
        if (record.type == SchemaModificationType::addColumn && record.column && record.column->ordinalPosition == ordinal)
            return record.columnName.value_or(QString());
    return std::nullopt;
}

void SchemaModificationTracker::trackIndexAddition(const DatabaseIndexInfo &index)
{
    IndexModification record{.type = SchemaModificationType::createIndex, .index = index, .indexName = index.name};
    indexModifications_.append(record);
    modificationHistory_.append(record);
    debugLog("📝 Index addition tracked: ", index.name);
    Q_EMIT indexModificationsChanged();
}

// Works as updateColumnAddition() does: first match, replaced in place and filed under the new
// name, silent when there is none.
void SchemaModificationTracker::updateIndexAddition(const QString &originalName, const DatabaseIndexInfo &updatedIndex)
{
    for (auto &record : indexModifications_) {
        if (record.type != SchemaModificationType::createIndex || !named(record.indexName, originalName))
            continue;
        record = IndexModification{.type = SchemaModificationType::createIndex, .index = updatedIndex,
                                   .indexName = updatedIndex.name};
        debugLog("📝 Index addition updated: ", originalName, " → ", updatedIndex.name);
        Q_EMIT indexModificationsChanged();
        return;
    }
}

void SchemaModificationTracker::trackIndexModification(const DatabaseIndexInfo &original, const DatabaseIndexInfo &modified)
{
    // Only earlier changes of this index are replaced; a pending addition that carries the same
    // name is another index and must survive.
    indexModifications_.removeIf([&](const IndexModification &record) {
        return record.type == SchemaModificationType::modifyIndex && named(record.indexName, original.name);
    });
    IndexModification record{.type = SchemaModificationType::modifyIndex, .index = modified, .originalIndex = original,
                             .indexName = original.name};
    indexModifications_.append(record);
    modificationHistory_.append(record);
    debugLog("📝 Index modification tracked: ", original.name);
    Q_EMIT indexModificationsChanged();
}

void SchemaModificationTracker::trackIndexDeletion(const DatabaseIndexInfo &index)
{
    // As with columns, dropping an index that is only pending cancels its addition and records no
    // drop.
    for (qsizetype i = 0; i < indexModifications_.size(); ++i) {
        const auto &record = indexModifications_.at(i);
        if (record.type == SchemaModificationType::createIndex && named(record.indexName, index.name)) {
            modificationHistory_.append(indexModifications_.takeAt(i));
            debugLog("📝 Removed pending index addition: ", index.name);
            Q_EMIT indexModificationsChanged();
            return;
        }
    }
    IndexModification record{.type = SchemaModificationType::dropIndex, .indexName = index.name};
    indexModifications_.append(record);
    modificationHistory_.append(record);
    debugLog("📝 Index deletion tracked: ", index.name);
    Q_EMIT indexModificationsChanged();
}

void SchemaModificationTracker::removeIndexModification(const QString &name)
{
    indexModifications_.removeIf([&](const IndexModification &record) { return named(record.indexName, name); });
    debugLog("🗑️ Removed index modification: ", name);
    Q_EMIT indexModificationsChanged();
}

std::optional<IndexModification> SchemaModificationTracker::getIndexModification(const QString &name) const
{
    if (const auto *record = findIndex(name, std::nullopt))
        return *record;
    return std::nullopt;
}

std::optional<IndexModification> SchemaModificationTracker::getIndexUpdate(const QString &name) const
{
    if (const auto *record = findIndex(name, SchemaModificationType::modifyIndex))
        return *record;
    return std::nullopt;
}

bool SchemaModificationTracker::isIndexMarkedForDeletion(const QString &name) const
{
    return findIndex(name, SchemaModificationType::dropIndex) != nullptr;
}

bool SchemaModificationTracker::isIndexNew(const QString &name) const
{
    return findIndex(name, SchemaModificationType::createIndex) != nullptr;
}

void SchemaModificationTracker::trackTableRename(const QString &from, const QString &to)
{
    // The rename lives outside the history, so undo() does not reach it; removeTableRename() or
    // clearAll() takes it back.
    setTableRename(TableRename{from, to});
    debugLog("📝 Table rename tracked: ", from, " → ", to);
}

void SchemaModificationTracker::removeTableRename()
{
    setTableRename(std::nullopt);
    debugLog("🗑️ Removed table rename");
}

bool SchemaModificationTracker::undo()
{
    if (modificationHistory_.isEmpty()) {
        debugLog("❌ No modifications to undo");
        return false;
    }
    // The entry leaves the history before its record is looked up. If that record has since been
    // replaced or removed, the call returns false without a signal, and the next call goes on to
    // the entry before it.
    const auto entry = modificationHistory_.takeLast();
    if (const auto *column = std::get_if<ColumnModification>(&entry)) {
        const auto position = columnModifications_.indexOf(*column);
        if (position < 0)
            return false;
        columnModifications_.removeAt(position);
        debugLog("⏪ Undid column modification: ", column->displayName());
        Q_EMIT columnModificationsChanged();
        return true;
    }
    // The variant has two alternatives and the column branch returns on both its paths, so
    // std::get cannot throw here.
    const auto &index = std::get<IndexModification>(entry);
    const auto position = indexModifications_.indexOf(index);
    if (position < 0)
        return false;
    indexModifications_.removeAt(position);
    debugLog("⏪ Undid index modification: ", index.displayName());
    Q_EMIT indexModificationsChanged();
    return true;
}

// The list signals go out even when the lists were empty, the rename signal only when a rename was
// pending. A directly connected slot runs between the steps: at the column signal the index
// records and the rename are still there.
void SchemaModificationTracker::clearAll()
{
    columnModifications_.clear();
    Q_EMIT columnModificationsChanged();
    indexModifications_.clear();
    Q_EMIT indexModificationsChanged();
    setTableRename(std::nullopt);
    modificationHistory_.clear();
    debugLog("🗑️ Cleared all schema modifications");
}

void SchemaModificationTracker::withdrawApplied(const SchemaModificationPlan &applied)
{
    // Generic so that one lambda serves columns and indexes; the arrays below hold pointers, which
    // spares copying the plan's lists.
    const auto ran = [](const auto &lists, const auto &record) {
        return std::any_of(lists.begin(), lists.end(), [&](const auto *list) { return list->contains(record); });
    };
    const std::array columnLists{&applied.columnAdditions, &applied.columnUpdates, &applied.columnDeletions};
    const std::array indexLists{&applied.indexAdditions, &applied.indexUpdates, &applied.indexDeletions};
    // Unlike removal by name, this signals only when a record really went. Edits tracked after the
    // plan was taken are not in it and stay pending.
    if (columnModifications_.removeIf([&](const ColumnModification &record) { return ran(columnLists, record); }) > 0)
        Q_EMIT columnModificationsChanged();
    if (indexModifications_.removeIf([&](const IndexModification &record) { return ran(indexLists, record); }) > 0)
        Q_EMIT indexModificationsChanged();
    // Compared by value, so a rename changed since the plan was taken stays pending.
    if (applied.tableRename && tableRename_ == applied.tableRename)
        setTableRename(std::nullopt);
    debugLog("🗑️ Withdrew applied schema modifications");
}

// Compares pending additions with each other only, not with the columns or indexes already loaded.
// Two additions named id give "Duplicate column names: id"; an empty list means no duplicates.
QStringList SchemaModificationTracker::validateModifications() const
{
    QStringList messages;
    QStringList columnNames;
    for (const auto &record : columnAdditions())
        if (record.column)
            columnNames.append(record.column->columnName);
    if (const QStringList repeated = duplicates(columnNames); !repeated.isEmpty())
        messages.append(QStringLiteral("Duplicate column names: ") + repeated.join(QStringLiteral(", ")));
    QStringList indexNames;
    for (const auto &record : indexAdditions())
        if (record.index)
            indexNames.append(record.index->name);
    if (const QStringList repeated = duplicates(indexNames); !repeated.isEmpty())
        messages.append(QStringLiteral("Duplicate index names: ") + repeated.join(QStringLiteral(", ")));
    return messages;
}

// The plan holds copies, so edits made while it is being run do not alter it.
SchemaModificationPlan SchemaModificationTracker::snapshot() const
{
    return SchemaModificationPlan{.columnAdditions = columnAdditions(),
                                  .columnUpdates = columnUpdates(),
                                  .columnDeletions = columnDeletions(),
                                  .indexAdditions = indexAdditions(),
                                  .indexUpdates = indexUpdates(),
                                  .indexDeletions = indexDeletions(),
                                  .tableRename = tableRename_};
}

} // namespace vorn
