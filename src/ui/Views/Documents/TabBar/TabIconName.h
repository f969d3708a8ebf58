#pragma once

#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"

#include <QString>

namespace vorn {

// The symbol that stands for a tab: the editor and canvas types first, then a table-like tab by
// its view mode and engine.
QString getTabIconName(const DatabaseTab &tab, DatabaseType databaseType);

} // namespace vorn
