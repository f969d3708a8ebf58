/*
 * Maps the kind of a recorded statement to its stored code and its icon, and finds the kind again
 * from the code by matching against allQueryTypes.
 */
#include "Models/QueryType.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(QueryType value)
{
    switch (value) {
    case QueryType::select:
        return QStringLiteral("SELECT");
    case QueryType::insert:
        return QStringLiteral("INSERT");
    case QueryType::update:
        return QStringLiteral("UPDATE");
    // The enumerator ends in an underscore because delete is a C++ keyword; the stored text has
    // none.
    case QueryType::delete_:
        return QStringLiteral("DELETE");
    case QueryType::ddl:
        return QStringLiteral("DDL");
    case QueryType::raw:
        return QStringLiteral("RAW");
    }
    return {};
}

std::optional<QueryType> queryTypeFromRawValue(QStringView text)
{
    return fromRawValue(allQueryTypes, text);
}

// Shows the stored code itself, so a different label must be introduced here and not in rawValue,
// where it would stop stored entries from matching.
QString displayName(QueryType value)
{
    return rawValue(value);
}

QString icon(QueryType value)
{
    switch (value) {
    case QueryType::select:
        return QStringLiteral("magnifyingglass");
    case QueryType::insert:
        return QStringLiteral("plus.circle");
    case QueryType::update:
        return QStringLiteral("pencil");
    case QueryType::delete_:
        return QStringLiteral("trash");
    case QueryType::ddl:
        return QStringLiteral("hammer");
    case QueryType::raw:
        return QStringLiteral("terminal");
    }
    return {};
}

} // namespace vorn
