#pragma once

#include "Database/QueryResult.h"
#include "Models/CellModification.h"
#include "Models/ModificationHistoryEntry.h"
#include "Models/RowHistoryEntry.h"
#include "Models/RowIdentity.h"
#include "Models/RowModification.h"
#include "Models/RowModificationType.h"
#include "Models/RowUndoDelegate.h"
#include "Models/TableModificationUndoDelegate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace vorn {

// The row edits of one grid not yet written: changed cells, new rows and rows marked for
// deletion, with two undo histories. The grid speaks in row positions; the tracker keys every
// entry by the row's identity (setRowIdentities gives it the identity of each position of the
// page shown), so an edit stays with its row when the page is reloaded, re-sorted or filtered,
// or when a row before it is taken out. Positions without a given identity stand for themselves.
// Texts compare by canonical equivalence. Main thread only; never writes to a database.
class TableModificationTracker final : public QObject {
    Q_OBJECT
public:
    TableModificationTracker() = default;

    // The identity of each position of the page shown, in order.
    void setRowIdentities(QList<RowIdentity> identities);
    // The identities of `count` positions, each made by `identityOf` only once one is asked for:
    // a page that nobody edits never builds them. `identityOf` must give what it would have
    // given now (it works on a copy of the page).
    void setRowIdentities(qsizetype count, std::function<RowIdentity(qsizetype)> identityOf);
    const QList<RowIdentity> &rowIdentities() const;
    RowIdentity identityAt(qint64 rowIndex) const;
    // -1 when the row is not on the page.
    qint64 positionOf(const RowIdentity &identity) const;

    // Queries.
    qsizetype modifiedRowCount() const;
    bool hasModifications() const { return modifiedRowCount() > 0; }
    // In grid order: rows on the page by position, then the others.
    QList<RowModification> allModifications() const;
    bool hasPendingDeletions() const { return pendingDeletionCount() > 0; }
    qsizetype pendingDeletionCount() const;
    std::optional<RowModification> getRowModification(qint64 rowIndex) const;
    std::optional<CellModification> getCellModification(qint64 rowIndex, const QString &columnName) const;

    // Changes.
    void markAsNewRow(qint64 rowIndex, const QVariantMap &initialData);
    void deleteRow(qint64 rowIndex);
    void markAsDeleted(qint64 rowIndex);
    void updateCell(qint64 rowIndex, const QString &columnName, const QString &newValue,
                    const QString &originalValue, const QString &dataType);
    void resetCell(qint64 rowIndex, const QString &columnName);
    void resetAllModifications(std::initializer_list<RowModificationType> types);
    void resetAllModifications();
    bool undo();
    // Drops each changed-cell record whose new text the server page now shows.
    void reconcile(const QHash<qsizetype, QSet<QString>> &changedCells, const QueryResult &page);

    // Takes a row out once its write has succeeded, so that a later commit does not send it
    // again, and its steps out of both histories; the other rows' steps stay undoable.
    void withdraw(const RowIdentity &identity);
    // Forgets both undo histories, once a commit or a discard has settled every edit. A reload
    // keeps them: their steps name rows by identity, not by position.
    void clearHistory();

    std::weak_ptr<TableModificationUndoDelegate> undoDelegate;
    std::weak_ptr<RowUndoDelegate> rowUndoDelegate;

Q_SIGNALS:
    void rowModificationsChanged();
    void modificationHistoryChanged();
    void rowHistoryChanged();

private:
    RowModification located(RowModification row) const;
    bool undoRowOperation(const RowHistoryEntry &entry);
    bool undoCellOperation(const ModificationHistoryEntry &entry);
    QString findOriginalValue(const RowIdentity &row, const QString &columnName) const;
    // Whether the cell, set back to its original text, keeps a record: on a new row made with a
    // value for the column (a pasted row), where the record is what the insert writes. Without
    // it the insert would leave the column out, and the database store NULL or its default.
    bool keepsItsRecord(const RowModification &row, const QString &columnName) const;
    void appendCellHistory(ModificationHistoryEntry entry);
    // Removes an update entry without a changed cell.
    void dropIfEmptyUpdate(const RowIdentity &row);

    QHash<RowIdentity, RowModification> rowModifications_;
    QList<ModificationHistoryEntry> modificationHistory_;
    QList<RowHistoryEntry> rowHistory_;
    // Makes the identities given lazily, and the positions of the identities.
    void makeIdentities() const;
    void makePositions() const;

    mutable QList<RowIdentity> identities_;
    mutable std::function<RowIdentity(qsizetype)> identityOf_;  // set while identities_ are not made
    mutable qsizetype identityCount_ = 0;
    mutable QHash<RowIdentity, qint64> positions_;
    mutable bool positionsMade_ = true;
};

} // namespace vorn
