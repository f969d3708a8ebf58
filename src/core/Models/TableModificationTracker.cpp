/*
 * Keeps pending edits in a hash keyed by row identity and translates between those keys and grid
 * positions. Positions passed in go through identityAt, and records go out with a position on the
 * page last given to setRowIdentities, so that call has to come before edits and queries on a new
 * page. updateCell and the resets add steps to the cell history, markAsNewRow adds them to the row
 * history. undo takes one step from either and removes or rebuilds the record it concerns.
 */
#include "Models/TableModificationTracker.h"

#include "Utilities/DebugLog.h"

#include <algorithm>
#include <limits>

namespace vorn {

namespace {

// Text passes through as it stands. Other values take the description() of their DatabaseValue, as
// reconcile compares by description() too, and QVariant's own conversion is the last resort.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (const auto converted = DatabaseValue::fromUntyped(value))
        return converted->description();
    return value.toString();
}

} // namespace

// Drops the lazy maker and the reverse map, which belong to the former page. The signal goes out
// although no record changed, because a record may now sit at another position.
void TableModificationTracker::setRowIdentities(QList<RowIdentity> identities)
{
    identities_ = std::move(identities);
    identityOf_ = nullptr;
    positions_.clear();
    positionsMade_ = false;
    Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::setRowIdentities(qsizetype count, std::function<RowIdentity(qsizetype)> identityOf)
{
    identities_.clear();
    identityOf_ = std::move(identityOf);
    identityCount_ = count;
    positions_.clear();
    positionsMade_ = false;
    Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::makeIdentities() const
{
    if (!identityOf_)
        return;
    identities_.reserve(identityCount_);
    for (qsizetype i = 0; i < identityCount_; ++i)
        identities_.append(identityOf_(i));
    // Marks the list as made and frees whatever the function captured, such as a copy of the page.
    identityOf_ = nullptr;
}

// Builds the reverse map on the first lookup that needs it, in one pass over the page. If two
// positions share an identity the later one wins: for identities a, b, a the map holds a at 2 and
// b at 1.
void TableModificationTracker::makePositions() const
{
    if (positionsMade_)
        return;
    makeIdentities();
    positions_.reserve(identities_.size());
    for (qsizetype i = 0; i < identities_.size(); ++i)
        positions_.insert(identities_.at(i), i);
    positionsMade_ = true;
}

const QList<RowIdentity> &TableModificationTracker::rowIdentities() const
{
    makeIdentities();
    return identities_;
}

RowIdentity TableModificationTracker::identityAt(qint64 rowIndex) const
{
    makeIdentities();
    if (rowIndex >= 0 && rowIndex < identities_.size())
        return identities_.at(rowIndex);
    // An index without a given identity, negative ones included, becomes its own key. Such an edit
    // stays at its position and does not follow the row.
    return RowIdentity::ofPosition(rowIndex);
}

qint64 TableModificationTracker::positionOf(const RowIdentity &identity) const
{
    if (identity.kind == RowIdentity::Kind::position)
        return identity.number;
    makePositions();
    return positions_.value(identity, -1);
}

// Works on a copy and leaves the stored record alone. The stored rowIndex may date from an earlier
// page, so the row and its cells get the current position, or -1 if the row is not on the page.
RowModification TableModificationTracker::located(RowModification row) const
{
    row.rowIndex = positionOf(row.identity);
    for (auto &cell : row.cellModifications)
        cell.rowIndex = row.rowIndex;
    return row;
}

qsizetype TableModificationTracker::modifiedRowCount() const
{
    return std::count_if(rowModifications_.cbegin(), rowModifications_.cend(), [](const RowModification &row) {
        return row.type == RowModificationType::insert || row.hasModifications();
    });
}

QList<RowModification> TableModificationTracker::allModifications() const
{
    QList<RowModification> list;
    for (const auto &row : rowModifications_)
        if (row.type != RowModificationType::update || row.hasModifications())
            list.append(located(row));
    // Grid order: rows on the page by position, then rows the page no longer shows.
    std::sort(list.begin(), list.end(), [](const RowModification &a, const RowModification &b) {
        // A plain comparison would put -1 first, so it ranks as the largest qint64: positions 4,
        // -1, 0 come out as 0, 4, -1. Rows off the page have no fixed order among themselves.
        const auto rank = [](qint64 index) { return index < 0 ? std::numeric_limits<qint64>::max() : index; };
        return rank(a.rowIndex) < rank(b.rowIndex);
    });
    return list;
}

qsizetype TableModificationTracker::pendingDeletionCount() const
{
    return std::count_if(rowModifications_.cbegin(), rowModifications_.cend(),
                         [](const RowModification &row) { return row.type == RowModificationType::delete_; });
}

std::optional<RowModification> TableModificationTracker::getRowModification(qint64 rowIndex) const
{
    // Answers before identityAt is called, which would build the identities of a page that has no
    // edits.
    if (rowModifications_.isEmpty())
        return std::nullopt;
    const auto found = rowModifications_.constFind(identityAt(rowIndex));
    if (found == rowModifications_.constEnd())
        return std::nullopt;
    return located(*found);
}

std::optional<CellModification> TableModificationTracker::getCellModification(qint64 rowIndex,
                                                                             const QString &columnName) const
{
    if (rowModifications_.isEmpty())
        return std::nullopt;
    const auto found = rowModifications_.constFind(identityAt(rowIndex));
    if (found == rowModifications_.constEnd())
        return std::nullopt;
    auto cell = found->getModification(columnName);
    if (cell)
        cell->rowIndex = rowIndex;
    return cell;
}

void TableModificationTracker::markAsNewRow(qint64 rowIndex, const QVariantMap &initialData)
{
    const RowIdentity identity = identityAt(rowIndex);
    RowModification row{.rowIndex = rowIndex, .identity = identity, .type = RowModificationType::insert, .cellModifications = {}};
    // Each initial value is recorded as both original and new text, so the cell has a record for
    // the insert without differing from its start. The data type stays empty.
    for (auto it = initialData.cbegin(); it != initialData.cend(); ++it) {
        const QString text = textOf(it.value());
        row.updateCell(it.key(), text, text, QString());
    }
    rowModifications_.insert(identity, std::move(row));
    // The step keeps the initial data because keepsItsRecord looks up there which columns the row
    // was created with.
    rowHistory_.append(RowHistoryEntry{.row = identity, .type = RowModificationType::insert, .rowData = initialData});
    Q_EMIT rowModificationsChanged();
    Q_EMIT rowHistoryChanged();
}

// Forgets the pending record, whatever its type, without adding a step to either history. It does
// not mark the row for deletion; markAsDeleted does that.
void TableModificationTracker::deleteRow(qint64 rowIndex)
{
    if (rowModifications_.remove(identityAt(rowIndex)))
        Q_EMIT rowModificationsChanged();
}

// Works as a toggle. An update with edited cells becomes a deletion that still holds those cells,
// and a second call turns it back into an update with the same cells. No history step is added for
// the mark.
void TableModificationTracker::markAsDeleted(qint64 rowIndex)
{
    const RowIdentity identity = identityAt(rowIndex);
    auto found = rowModifications_.find(identity);
    if (found == rowModifications_.end())
        rowModifications_.insert(identity, RowModification{.rowIndex = rowIndex, .identity = identity,
                                                           .type = RowModificationType::delete_, .cellModifications = {}});
    else
        found->type = found->type == RowModificationType::delete_ ? RowModificationType::update : RowModificationType::delete_;
    Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::appendCellHistory(ModificationHistoryEntry entry)
{
    modificationHistory_.append(std::move(entry));
    Q_EMIT modificationHistoryChanged();
}

// Inserts and deletions stay, as they mean something without changed cells. Iterators to the
// record must not be used after this call, since it may be gone.
void TableModificationTracker::dropIfEmptyUpdate(const RowIdentity &row)
{
    const auto found = rowModifications_.constFind(row);
    if (found != rowModifications_.constEnd() && found->type == RowModificationType::update && !found->hasModifications())
        rowModifications_.remove(row);
}

void TableModificationTracker::updateCell(qint64 rowIndex, const QString &columnName, const QString &newValue,
                                          const QString &originalValue, const QString &dataType)
{
    const RowIdentity identity = identityAt(rowIndex);
    auto found = rowModifications_.find(identity);
    const std::optional<CellModification> existing =
        found == rowModifications_.end() ? std::nullopt : found->getModification(columnName);
    // A cell's first edit starts from originalValue, a later one from the text it replaces. Going
    // from a to b to c gives the steps a to b and b to c; entering c again adds none.
    if (!existing)
        appendCellHistory({.row = identity, .columnName = columnName, .previousValue = originalValue,
                           .newValue = newValue, .dataType = dataType});
    else if (!UnicodeText::canonicallyEqual(existing->newValue, newValue))
        appendCellHistory({.row = identity, .columnName = columnName, .previousValue = existing->newValue,
                           .newValue = newValue, .dataType = dataType});
    if (found == rowModifications_.end())
        found = rowModifications_.insert(identity, RowModification{.rowIndex = rowIndex, .identity = identity,
                                                                   .type = RowModificationType::update,
                                                                   .cellModifications = {}});
    found->updateCell(columnName, newValue, originalValue, dataType);
    dropIfEmptyUpdate(identity);
    Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::resetCell(qint64 rowIndex, const QString &columnName)
{
    const RowIdentity identity = identityAt(rowIndex);
    const auto found = rowModifications_.find(identity);
    if (found == rowModifications_.end())
        return;
    const auto record = found->getModification(columnName);
    // The reset is a step of its own, with the edited text as previous value and the original as
    // new value, so undo can put the edit back.
    if (record)
        appendCellHistory({.row = identity, .columnName = columnName, .previousValue = record->newValue,
                           .newValue = record->originalValue, .dataType = record->dataType});
    if (record && keepsItsRecord(*found, columnName))
        found->updateCell(columnName, record->originalValue, record->originalValue, record->dataType);
    else
        found->removeCell(columnName);
    dropIfEmptyUpdate(identity);
    Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::resetAllModifications(std::initializer_list<RowModificationType> types)
{
    if (types.size() == 0)
        return;
    const auto included = [&](RowModificationType type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    // Changing the hash inside the loop would disturb the iteration, so removals and replacements
    // are collected first and applied afterwards.
    QList<RowIdentity> removals;
    QList<RowModification> replacements;
    bool historyGrew = false;
    for (const auto &row : rowModifications_) {
        if (!included(row.type))
            continue;
        switch (row.type) {
        case RowModificationType::update:
            for (const auto &cell : row.cellModifications) {
                if (!cell.hasChanged())
                    continue;
                // Appended directly and not through appendCellHistory, so a reset of many cells
                // emits one history signal at the end instead of one per cell.
                modificationHistory_.append({.row = row.identity, .columnName = cell.columnName,
                                             .previousValue = cell.newValue, .newValue = cell.originalValue,
                                             .dataType = cell.dataType});
                historyGrew = true;
            }
            removals.append(row.identity);
            break;
        case RowModificationType::insert:
            removals.append(row.identity);
            break;
        case RowModificationType::delete_:
            // A deletion without cell records disappears. One with cell records loses only its
            // mark and goes on as an update that keeps them.
            if (row.cellModifications.isEmpty()) {
                removals.append(row.identity);
            } else {
                RowModification replacement = row;
                replacement.type = RowModificationType::update;
                replacements.append(std::move(replacement));
            }
            break;
        }
    }
    for (const auto &identity : removals)
        rowModifications_.remove(identity);
    for (auto &replacement : replacements)
        rowModifications_.insert(replacement.identity, std::move(replacement));
    if (historyGrew)
        Q_EMIT modificationHistoryChanged();
    if (!removals.isEmpty() || !replacements.isEmpty())
        Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::resetAllModifications()
{
    resetAllModifications({RowModificationType::update, RowModificationType::insert, RowModificationType::delete_});
}

bool TableModificationTracker::undo()
{
    const bool hasCell = !modificationHistory_.isEmpty();
    const bool hasRow = !rowHistory_.isEmpty();
    if (!hasCell && !hasRow)
        return false;
    // The newer of the two last steps is undone, and on equal timestamps the row step. With a row
    // step at 10 and a cell step at 12 the cell goes first.
    if (hasRow && (!hasCell || rowHistory_.last().timestamp >= modificationHistory_.last().timestamp)) {
        const RowHistoryEntry entry = rowHistory_.takeLast();
        Q_EMIT rowHistoryChanged();
        return undoRowOperation(entry);
    }
    // The step leaves the history before it is undone, so findOriginalValue sees only the steps
    // that remain.
    const ModificationHistoryEntry entry = modificationHistory_.takeLast();
    Q_EMIT modificationHistoryChanged();
    return undoCellOperation(entry);
}

bool TableModificationTracker::undoRowOperation(const RowHistoryEntry &entry)
{
    if (entry.type == RowModificationType::update)
        return false;
    // Tell the grid only about a row it still shows, so an undo never takes out another row.
    const qint64 position = positionOf(entry.row);
    if (rowModifications_.remove(entry.row))
        Q_EMIT rowModificationsChanged();
    const auto delegate = rowUndoDelegate.lock();
    // The tracker's own part is done by now, so a missing delegate or a row off the page still
    // counts as undone.
    if (!delegate || position < 0)
        return true;
    if (entry.type == RowModificationType::insert)
        delegate->didUndoRowInsert(position);
    else
        delegate->didUndoRowDelete(position, entry.rowData);
    return true;
}

bool TableModificationTracker::undoCellOperation(const ModificationHistoryEntry &entry)
{
    const qint64 position = positionOf(entry.row);
    if (const auto delegate = undoDelegate.lock())
        delegate->willUndoModification(position, entry.columnName, entry.newValue, entry.previousValue);
    // After the steps a to b and b to c, the first undo finds a in the remaining step and keeps a
    // record with new text b and original a. The second finds no step, takes a from the record,
    // and the record goes.
    const QString original = findOriginalValue(entry.row, entry.columnName);
    auto found = rowModifications_.find(entry.row);
    if (UnicodeText::canonicallyEqual(entry.previousValue, original)
        && (found == rowModifications_.end() || !keepsItsRecord(*found, entry.columnName))) {
        if (found != rowModifications_.end()) {
            found->removeCell(entry.columnName);
            dropIfEmptyUpdate(entry.row);
        }
    } else {
        // An earlier reset may have removed the record, so it is built anew from the step.
        if (found == rowModifications_.end())
            found = rowModifications_.insert(entry.row, RowModification{.rowIndex = position, .identity = entry.row,
                                                                        .type = RowModificationType::update,
                                                                        .cellModifications = {}});
        found->updateCell(entry.columnName, entry.previousValue, original, entry.dataType);
    }
    Q_EMIT rowModificationsChanged();
    if (const auto delegate = undoDelegate.lock())
        delegate->didUndoModification(position, entry.columnName, entry.previousValue);
    return true;
}

bool TableModificationTracker::keepsItsRecord(const RowModification &row, const QString &columnName) const
{
    if (row.type != RowModificationType::insert)
        return false;
    // Searched from the newest step, so the row's latest insert decides. Without an insert step,
    // or with one that has no rowData, the answer is false.
    for (auto it = rowHistory_.crbegin(); it != rowHistory_.crend(); ++it)
        if (it->row == row.identity && it->type == RowModificationType::insert)
            return it->rowData && it->rowData->contains(columnName);
    return false;
}

QString TableModificationTracker::findOriginalValue(const RowIdentity &row, const QString &columnName) const
{
    // The history is asked first because the record may already be gone after a reset. The
    // previous value of the cell's earliest step is its original: with the steps a to b and b to c
    // that is a. On equal timestamps the entry nearer the front counts.
    const ModificationHistoryEntry *earliest = nullptr;
    for (const auto &entry : modificationHistory_)
        if (entry.row == row && entry.columnName == columnName && (!earliest || entry.timestamp < earliest->timestamp))
            earliest = &entry;
    if (earliest)
        return earliest->previousValue;
    const auto found = rowModifications_.constFind(row);
    if (found != rowModifications_.constEnd())
        if (const auto cell = found->getModification(columnName))
            return cell->originalValue;
    return QString();
}

// The keys of changedCells are positions on the given page, so that page's identities must be set
// before this call. Both histories are left as they are.
void TableModificationTracker::reconcile(const QHash<qsizetype, QSet<QString>> &changedCells, const QueryResult &page)
{
    QList<RowIdentity> removals;
    QList<RowModification> replacements;
    for (auto it = changedCells.cbegin(); it != changedCells.cend(); ++it) {
        const RowIdentity identity = identityAt(it.key());
        const auto found = rowModifications_.constFind(identity);
        if (found == rowModifications_.constEnd())
            continue;
        auto cells = found->cellModifications;
        bool dropped = false;
        for (const QString &column : it.value()) {
            const auto record = cells.constFind(column);
            if (record == cells.constEnd() || !record->hasChanged())
                continue;
            const auto server = page.rawValue(it.key(), column);
            const QString serverText = server ? server->description() : QString();
            // An edit to 5 is settled once the server shows 5; if the server shows 4, the edit
            // stays pending.
            if (UnicodeText::canonicallyEqual(serverText, record->newValue)) {
                cells.remove(column);
                dropped = true;
            }
        }
        if (!dropped)
            continue;
        RowModification replacement = *found;
        replacement.cellModifications = std::move(cells);
        // An update whose last changed cell was settled goes altogether, while an insert or a
        // deletion stays even with no cells left.
        if (replacement.type != RowModificationType::update || replacement.hasModifications())
            replacements.append(std::move(replacement));
        else
            removals.append(identity);
    }
    for (const auto &identity : removals)
        rowModifications_.remove(identity);
    for (auto &replacement : replacements)
        rowModifications_.insert(replacement.identity, std::move(replacement));
    if (!removals.isEmpty() || !replacements.isEmpty())
        Q_EMIT rowModificationsChanged();
}

void TableModificationTracker::withdraw(const RowIdentity &identity)
{
    if (rowModifications_.remove(identity))
        Q_EMIT rowModificationsChanged();
    // The row's steps are written now: undoing one would only make a pending edit of its own.
    if (modificationHistory_.removeIf([&](const ModificationHistoryEntry &entry) { return entry.row == identity; }) > 0)
        Q_EMIT modificationHistoryChanged();
    if (rowHistory_.removeIf([&](const RowHistoryEntry &entry) { return entry.row == identity; }) > 0)
        Q_EMIT rowHistoryChanged();
}

// Touches the two undo lists only; pending records stay. Each signal is sent only if its list held
// something.
void TableModificationTracker::clearHistory()
{
    if (!modificationHistory_.isEmpty()) {
        modificationHistory_.clear();
        Q_EMIT modificationHistoryChanged();
    }
    if (!rowHistory_.isEmpty()) {
        rowHistory_.clear();
        Q_EMIT rowHistoryChanged();
    }
}

} // namespace vorn
