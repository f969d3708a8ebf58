#pragma once

#include "CodeEditor/Theme.h"
#include "Shared/Palette.h"

namespace vorn {

// The editor tabs' theme: the built-in one of the appearance over a clear background, so the
// tab's own background shows through; a fresh identity each time.
inline Theme transparentTheme()
{
    Theme theme = Palette::shared().isDarkMode() ? Theme::defaultDark() : Theme::defaultLight();
    theme.setBackgroundColour(Qt::transparent);
    return theme;
}

} // namespace vorn
