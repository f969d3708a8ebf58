#pragma once

#include "Models/NotebookBlockKind.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The kinds of cell a user can pick to create a notebook cell; only those with a block kind
// can be created. Coded by its raw value, which is also its label.
enum class NotebookCellType { query, python, text, chart, singleValue, parameter };

// Declaration order.
inline constexpr std::array<NotebookCellType, 6> allNotebookCellTypes{
    NotebookCellType::query, NotebookCellType::python, NotebookCellType::text,
    NotebookCellType::chart, NotebookCellType::singleValue, NotebookCellType::parameter};
inline constexpr const auto &allCasesOf(NotebookCellType) { return allNotebookCellTypes; }

QString rawValue(NotebookCellType value);
// Exact, case-sensitive match of a whole raw value.
std::optional<NotebookCellType> notebookCellTypeFromRawValue(QStringView text);
// The symbol's name.
QString icon(NotebookCellType value);
std::optional<NotebookBlockKind> blockKind(NotebookCellType value);
inline bool isEnabled(NotebookCellType value) { return blockKind(value).has_value(); }

} // namespace vorn
