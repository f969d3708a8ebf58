#pragma once

#include <QString>
#include <QtGlobal>

namespace vorn {

// Told by a row tracker around the undo of a cell step; the grid's coordinator implements it.
class TableModificationUndoDelegate {
public:
    virtual ~TableModificationUndoDelegate() = default;
    virtual void willUndoModification(qint64 rowIndex, const QString &columnName, const QString &fromValue,
                                      const QString &toValue) = 0;
    virtual void didUndoModification(qint64 rowIndex, const QString &columnName, const QString &newValue) = 0;
};

} // namespace vorn
