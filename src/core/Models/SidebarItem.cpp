/*
 * Builds an entry's text id, whose prefix keeps the two kinds apart.
 */
#include "Models/SidebarItem.h"

namespace vorn {

QString SidebarItem::id() const
{
    return (kind_ == Kind::connection ? QStringLiteral("connection-") : QStringLiteral("notebook-"))
        + uuid_.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace vorn
