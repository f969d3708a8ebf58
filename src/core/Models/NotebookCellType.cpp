/*
 * Gives each notebook cell type its coded label, its symbol name and the block kind it creates.
 * Labels are read back by matching against allNotebookCellTypes, so a new type needs an entry in
 * that array as well as a case in each switch. blockKind also decides what a user may create,
 * since isEnabled only asks whether it returned a value.
 */
#include "Models/NotebookCellType.h"

#include "Utilities/RawValue.h"

namespace vorn {

// The text serves as both code and label, so rewording a label also changes what
// notebookCellTypeFromRawValue accepts: "Single Value" matches, "singleValue" does not.
QString rawValue(NotebookCellType value)
{
    switch (value) {
    case NotebookCellType::query: return QStringLiteral("Query");
    case NotebookCellType::python: return QStringLiteral("Python");
    case NotebookCellType::text: return QStringLiteral("Text");
    case NotebookCellType::chart: return QStringLiteral("Chart");
    case NotebookCellType::singleValue: return QStringLiteral("Single Value");
    case NotebookCellType::parameter: return QStringLiteral("Parameter");
    }
    return {};
}

std::optional<NotebookCellType> notebookCellTypeFromRawValue(QStringView text)
{
    return fromRawValue(allNotebookCellTypes, text);
}

QString icon(NotebookCellType value)
{
    switch (value) {
    case NotebookCellType::query: return QStringLiteral("terminal");
    case NotebookCellType::python: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case NotebookCellType::text: return QStringLiteral("doc.text");
    case NotebookCellType::chart: return QStringLiteral("chart.bar");
    case NotebookCellType::singleValue: return QStringLiteral("numbers.rectangle");
    case NotebookCellType::parameter: return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

std::optional<NotebookBlockKind> blockKind(NotebookCellType value)
{
    switch (value) {
    case NotebookCellType::query: return NotebookBlockKind::query;
    case NotebookCellType::text: return NotebookBlockKind::text;
    case NotebookCellType::chart: return NotebookBlockKind::chart;
    case NotebookCellType::singleValue: return NotebookBlockKind::singleValue;
    // Neither type has a block kind, so isEnabled is false for both; returning a kind here is what
    // would enable one.
    case NotebookCellType::python:
    case NotebookCellType::parameter: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vorn
