/*
 * Maps each block kind to its stored text and its display label, and turns stored text back into a
 * kind.
 */
#include "Models/NotebookBlockKind.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(NotebookBlockKind value)
{
    switch (value) {
    case NotebookBlockKind::chart:
        return QStringLiteral("chart");
    case NotebookBlockKind::text:
        return QStringLiteral("text");
    case NotebookBlockKind::singleValue:
        return QStringLiteral("metric");
    case NotebookBlockKind::query:
        return QStringLiteral("query");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn about a
    // kind left out above.
    return {};
}

std::optional<NotebookBlockKind> notebookBlockKindFromRawValue(QStringView text)
{
    return fromRawValue(allNotebookBlockKinds, text);
}

QString displayName(NotebookBlockKind value)
{
    switch (value) {
    case NotebookBlockKind::chart:
        return QStringLiteral("Chart");
    case NotebookBlockKind::text:
        return QStringLiteral("Text");
    // This label differs from the raw value "metric", so it cannot be read back as a kind.
    case NotebookBlockKind::singleValue:
        return QStringLiteral("Single Value");
    case NotebookBlockKind::query:
        return QStringLiteral("Query");
    }
    return {};
}

} // namespace vorn
