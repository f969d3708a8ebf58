#pragma once

#include "Models/CellModification.h"
#include "Models/RowIdentity.h"
#include "Models/RowModificationType.h"

#include <QHash>
#include <QString>

#include <optional>

namespace vorn {

// One pending row: its identity, what is pending for it and its cell records, one per column.
struct RowModification {
    // The row's current position in the page; -1 while the row is not on it.
    qint64 rowIndex = -1;
    RowIdentity identity;
    RowModificationType type = RowModificationType::update;
    QHash<QString, CellModification> cellModifications;

    bool hasModifications() const
    {
        for (const auto &cell : cellModifications)
            if (cell.hasChanged())
                return true;
        return false;
    }
    std::optional<CellModification> getModification(const QString &columnName) const
    {
        const auto found = cellModifications.constFind(columnName);
        if (found == cellModifications.constEnd())
            return std::nullopt;
        return *found;
    }
    void updateCell(const QString &columnName, QString newValue, QString originalValue, QString dataType)
    {
        cellModifications.insert(columnName, CellModification{.rowIndex = rowIndex,
                                                              .columnName = columnName,
                                                              .originalValue = std::move(originalValue),
                                                              .newValue = std::move(newValue),
                                                              .dataType = std::move(dataType)});
    }
    void removeCell(const QString &columnName) { cellModifications.remove(columnName); }
};

} // namespace vorn
