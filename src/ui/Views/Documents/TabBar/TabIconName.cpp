/*
 * Chooses a tab's symbol name in two steps: the tab type decides first, and a type without its own
 * symbol falls through to the view mode, where the engine matters for the content mode alone.
 */
#include "Views/Documents/TabBar/TabIconName.h"

namespace vorn {

QString getTabIconName(const DatabaseTab &tab, DatabaseType databaseType)
{
    switch (tab.type()) {
    case DatabaseTab::TabType::functionEditor: return QStringLiteral("f.cursive");
    case DatabaseTab::TabType::sqlEditor: return QStringLiteral("terminal");
    case DatabaseTab::TabType::canvas: return QStringLiteral("rectangle.connected.to.line.below");
    default: break;
    }
    switch (tab.viewMode()) {
    case DatabaseTab::ViewMode::content:
        return databaseType == DatabaseType::mongodb ? QStringLiteral("text.document") : QStringLiteral("tablecells");
    case DatabaseTab::ViewMode::schema: return QStringLiteral("square.stack.3d.up");
    case DatabaseTab::ViewMode::definition: return QStringLiteral("ellipsis.curlybraces");
    }
    // Covers a mode value outside the cases above.
    return QStringLiteral("tablecells");
}

} // namespace vorn
