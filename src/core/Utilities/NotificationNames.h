/*
 * Gives each notification name one compile-time constant, so that posters and observers can share
 * the same UTF-16 text without building a string. The views point at string literals, which live
 * as long as the program, so they may be kept. Being inline, each constant is one object across
 * all the sources that include it.
 */
#pragma once

#include <QStringView>

// The names of the notifications posted through NotificationCenter. Observers match the raw text,
// so each constant's text is exact, capitals included; the sender and user-info keys of each are
// the posters' business.
namespace vorn::NotificationNames {

inline constexpr QStringView didRequestDelete = u"didRequestDelete";
inline constexpr QStringView didRequestCopy = u"didRequestCopy";
inline constexpr QStringView didRequestPaste = u"didRequestPaste";
inline constexpr QStringView markRowAsDeleted = u"markRowAsDeleted";
// The text starts with a capital where the constant does not, so it cannot be derived from the
// constant's name.
inline constexpr QStringView foreignKeyNavigationRequested = u"ForeignKeyNavigationRequested";
// Its words recur in schemaTableRefresh and indexTableRefresh, which are separate names; compare
// the whole text, not a part of it.
inline constexpr QStringView tableRefresh = u"tableRefresh";
inline constexpr QStringView addNewRecord = u"addNewRecord";
inline constexpr QStringView tableReloadData = u"tableReloadData";
inline constexpr QStringView toggleLeftSidebar = u"ToggleLeftSidebar";
inline constexpr QStringView toggleRightSidebar = u"ToggleRightSidebar";
inline constexpr QStringView tabDidChange = u"tabDidChange";
inline constexpr QStringView databasesUpdated = u"databasesUpdated";
inline constexpr QStringView connectedDatabaseChanged = u"connectedDatabaseChanged";
inline constexpr QStringView switchDatabaseShortcut = u"SwitchDatabaseShortcut";
inline constexpr QStringView toggleFilterBuilder = u"ToggleFilterBuilder";
inline constexpr QStringView filterBuilderDidClose = u"FilterBuilderDidClose";
inline constexpr QStringView schemaTableRefresh = u"schemaTableRefresh";
inline constexpr QStringView schemaAddColumn = u"schemaAddColumn";
inline constexpr QStringView indexTableRefresh = u"indexTableRefresh";
inline constexpr QStringView indexAddIndex = u"indexAddIndex";
inline constexpr QStringView cellQuickLookRequested = u"cellQuickLookRequested";
inline constexpr QStringView appAppearanceDidChange = u"appAppearanceDidChange";
// From here to the end, every text starts with a capital, unlike its constant.
inline constexpr QStringView sidebarAnimationWillStart = u"SidebarAnimationWillStart";
inline constexpr QStringView sidebarAnimationDidEnd = u"SidebarAnimationDidEnd";
inline constexpr QStringView notebookChartFreeze = u"NotebookChartFreeze";
inline constexpr QStringView notebookChartUnfreeze = u"NotebookChartUnfreeze";
inline constexpr QStringView sidebarVisibilityChanged = u"SidebarVisibilityChanged";
inline constexpr QStringView sidebarItemsDidChange = u"SidebarItemsDidChange";
inline constexpr QStringView notebookBlockHoverChanged = u"NotebookBlockHoverChanged";
// This text ends in "AuthCallback" and the next in "OAuthCallback", so neither can be formed from
// the other by swapping the prefix.
inline constexpr QStringView workOSAuthCallback = u"WorkOSAuthCallback";
inline constexpr QStringView convexOAuthCallback = u"ConvexOAuthCallback";

} // namespace vorn::NotificationNames
