/*
 * Turns a filter conjunction into its text through a switch, and text back into a conjunction by
 * handing fromRawValue the full case list.
 */
#include "Database/FilterConjunction.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(FilterConjunction conjunction)
{
    switch (conjunction) {
    case FilterConjunction::whereClause: return QStringLiteral("where");
    case FilterConjunction::andClause: return QStringLiteral("and");
    case FilterConjunction::orClause: return QStringLiteral("or");
    }
    // Control gets here only with a value outside the enum, which is undefined behaviour.
    Q_UNREACHABLE();
}

std::optional<FilterConjunction> filterConjunctionFromRawValue(QStringView text)
{
    return fromRawValue(allFilterConjunctions, text);
}

} // namespace vorn
