#pragma once

#include "Models/ColumnModification.h"
#include "Models/IndexModification.h"
#include "Models/TableRename.h"

#include <QList>

#include <optional>

namespace vorn {

// The pending structure edits of one commit, as the schema-change service runs them.
struct SchemaModificationPlan {
    QList<ColumnModification> columnAdditions;
    QList<ColumnModification> columnUpdates;
    QList<ColumnModification> columnDeletions;
    QList<IndexModification> indexAdditions;
    QList<IndexModification> indexUpdates;
    QList<IndexModification> indexDeletions;
    // Applied last, so that every other step still names the table as loaded.
    std::optional<TableRename> tableRename;

    bool isEmpty() const
    {
        return columnAdditions.isEmpty() && columnUpdates.isEmpty() && columnDeletions.isEmpty() && indexAdditions.isEmpty()
               && indexUpdates.isEmpty() && indexDeletions.isEmpty() && !tableRename;
    }
};

} // namespace vorn
