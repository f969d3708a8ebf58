#pragma once

#include "Database/ConstraintInfo.h"

#include <QString>

#include <optional>

namespace vorn {

// A cell that edits in place when the table view asks: the data grid's text cell, or the schema
// grids' editable cells.
class EditableCell {
public:
    virtual ~EditableCell() = default;
    virtual void enterEditMode() = 0;
};

// What the table view asks its owner about the cells it shows. Column indexes are the model's.
class GridCellProvider {
public:
    struct ForeignKeyCell {
        ConstraintInfo constraintInfo;
        QString currentValue;
        QString tableName;
        QString columnName;
    };

    virtual ~GridCellProvider() = default;
    // The in-place editor of a text cell there, made for the purpose; null for any other cell.
    virtual EditableCell *editableCell(int row, int column) = 0;
    virtual bool isTextCell(int row, int column) const = 0;
    // The cell's foreign key, when the cell shows one.
    virtual std::optional<ForeignKeyCell> foreignKeyCell(int row, int column) const = 0;
    // A click on a cell that opens a control of its own (an enum cell's pop-up); true when it did.
    virtual bool activateCellControl(int row, int column) = 0;
};

} // namespace vorn
