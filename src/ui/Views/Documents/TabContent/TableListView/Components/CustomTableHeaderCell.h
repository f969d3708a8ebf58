#pragma once

#include <QString>

#include <optional>

namespace vorn {

// What one column header shows: its type icon (or the foreign-key link), the icon's tooltip and
// the sort chevron. The header view paints it; the coordinator sets it.
struct CustomTableHeaderCell {
    struct TypeIcon {
        // A symbol name of the icon map.
        const char *symbol;
        // Drawn height in points.
        double size;
        QString accessibilityDescription;
    };

    std::optional<QString> fieldType;
    std::optional<QString> tooltipText;
    bool isForeignKey = false;
    bool isActiveSortColumn = false;
    bool sortAscending = true;

    void configure(std::optional<QString> type, std::optional<QString> tooltip, bool foreignKey)
    {
        fieldType = std::move(type);
        tooltipText = std::move(tooltip);
        isForeignKey = foreignKey;
    }
    void updateSortIndicator(bool isActive, bool ascending)
    {
        isActiveSortColumn = isActive;
        sortAscending = ascending;
    }
    // The tooltip text, else the type name.
    std::optional<QString> getFieldType() const { return tooltipText ? tooltipText : fieldType; }
    // "chevron.up" / "chevron.down" on the sorted column, else none.
    const char *getSortIcon() const;
    std::optional<TypeIcon> getDataTypeIcon() const;

    // The icon a type name gets (first matching rule, compared in lower case).
    static TypeIcon iconForType(const QString &typeName);
};

} // namespace vorn
