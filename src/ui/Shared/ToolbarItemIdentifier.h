#pragma once

#include <QStringView>

// The identifiers of the connection window's toolbar items.
namespace vorn::ToolbarItemIdentifier {

// The sidebar toggle of a connection window.
inline constexpr QStringView collapseSidebarItem = u"CollapseSidebarItem";
// The environment menu of a Convex connection window.
inline constexpr QStringView environmentMenuItem = u"EnvironmentMenuItem";

} // namespace vorn::ToolbarItemIdentifier
