#pragma once

#include <QVariantMap>
#include <QtGlobal>

#include <optional>

namespace vorn {

// Told by a row tracker after a row step was undone; the grid's coordinator implements it.
class RowUndoDelegate {
public:
    virtual ~RowUndoDelegate() = default;
    virtual void didUndoRowInsert(qint64 rowIndex) = 0;
    virtual void didUndoRowDelete(qint64 rowIndex, const std::optional<QVariantMap> &rowData) = 0;
};

} // namespace vorn
