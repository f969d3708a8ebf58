/*
 * Picks the hover fill by appearance, asking the shared palette again on each call without an
 * argument.
 */
#include "Shared/HoverBackground.h"

#include "Shared/Palette.h"

namespace vorn {

QColor hoverBackgroundColor(bool dark)
{
    return dark ? Palette::white(0.06) : Palette::black(0.04);
}

QColor hoverBackgroundColor()
{
    return hoverBackgroundColor(Palette::shared().isDarkMode());
}

} // namespace vorn
