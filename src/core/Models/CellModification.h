#pragma once

#include "Database/UnicodeText.h"

#include <QString>
#include <QtGlobal>

namespace vorn {

// One pending cell value, as the grid's texts.
struct CellModification {
    // The row's current position in the page; -1 while the row is not on it.
    qint64 rowIndex = -1;
    QString columnName;
    QString originalValue;
    QString newValue;
    // The column's type name as the grid knows it; empty for cells of new rows.
    QString dataType;

    bool hasChanged() const { return !UnicodeText::canonicallyEqual(originalValue, newValue); }
};

} // namespace vorn
