/*
 * Picks the symbols for a column header: an arrow for the active sort column and an icon for the
 * data type. The type is matched by its lowercased name through a chain of tests in which the
 * first hit wins, so their order is part of the result.
 */
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderCell.h"

#include <initializer_list>

namespace vorn {

namespace {

bool equalsAny(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

} // namespace

// Null means that no arrow is shown, because the table is not sorted by this column.
const char *CustomTableHeaderCell::getSortIcon() const
{
    if (!isActiveSortColumn)
        return nullptr;
    return sortAscending ? "chevron.up" : "chevron.down";
}

// A foreign key hides the column's type: the link icon is returned even when fieldType is set.
std::optional<CustomTableHeaderCell::TypeIcon> CustomTableHeaderCell::getDataTypeIcon() const
{
    if (isForeignKey)
        return TypeIcon{"link", 12, QStringLiteral("Foreign Key")};
    if (!fieldType)
        return std::nullopt;
    return iconForType(*fieldType);
}

CustomTableHeaderCell::TypeIcon CustomTableHeaderCell::iconForType(const QString &typeName)
{
    const QString lower = typeName.toLower();
    auto icon = [&](const char *symbol, double size) { return TypeIcon{symbol, size, typeName}; };
    // Text comes before numbers, so "tinytext" gets the text icon although it also contains
    // "tiny".
    if (lower.contains(QLatin1String("text")) || lower.startsWith(QLatin1String("char"))
        || lower.contains(QLatin1String("varchar")) || lower.contains(QLatin1String("var"))
        || lower.startsWith(QLatin1String("string")))
        return icon("textformat.alt", 10);
    if (lower.contains(QLatin1String("int")) || lower.contains(QLatin1String("short"))
        || lower.contains(QLatin1String("tiny")) || lower == QLatin1String("id"))
        return icon("number", 12);
    if (equalsAny(lower, {"numeric", "decimal", "real", "double precision", "float", "money", "double", "float64"}))
        return icon("dollarsign", 13);
    if (lower == QLatin1String("enum"))
        return icon("list.bullet", 13);
    if (lower.startsWith(QLatin1String("unknown")))
        return icon("tag", 14);
    if (equalsAny(lower, {"bool", "boolean"}))
        return icon("switch.2", 14);
    if (lower == QLatin1String("xml"))
        return icon("ellipsis.curlybraces", 13);
    // Must stay ahead of the "time" test below, which "timestamp" and "datetime" would also match
    // and then show a clock.
    if (lower.startsWith(QLatin1String("timestamp")) || lower.startsWith(QLatin1String("date"))
        || lower == QLatin1String("year"))
        return icon("calendar", 13);
    if (lower.contains(QLatin1String("time")))
        return icon("clock", 14);
    if (lower == QLatin1String("uuid"))
        return icon("barcode", 12);
    if (equalsAny(lower, {"json", "jsonb", "object", "record"}))
        return icon("curlybraces", 13);
    if (lower == QLatin1String("array"))
        return icon("square.stack", 13);
    if (equalsAny(lower, {"bytea", "bytes"}))
        return icon("cpu", 12);
    // An unrecognized type still gets an icon, labelled with its name as it was given.
    return icon("questionmark.circle", 14);
}

} // namespace vorn
