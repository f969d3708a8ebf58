/*
 * Gives each chart error kind its fixed text, used both for what() and for display.
 */
#include "Services/ChartBlockError.h"

namespace vorn {

ChartBlockError::ChartBlockError(Kind kind) : std::runtime_error(description(kind).toStdString()), kind_(kind) {}

QString ChartBlockError::description(Kind kind)
{
    switch (kind) {
    case Kind::notConnected:
        return QStringLiteral("Not connected to database");
    case Kind::invalidDatabaseType:
        return QStringLiteral("Unsupported database type");
    case Kind::noAxesConfigured:
        return QStringLiteral("Select X and Y axes to render chart");
    case Kind::mongoDBQueryUnsupported:
        return QStringLiteral("Filters and aggregations are not supported for MongoDB");
    }
    // Only a value outside the enumerators gets here; a new kind needs its own case above to have
    // a text.
    return {};
}

} // namespace vorn
