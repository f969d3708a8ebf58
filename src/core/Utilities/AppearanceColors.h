#pragma once

#include <QtGlobal>

namespace vorn {

// An sRGB colour as 0xRRGGBB with its opacity (core has no QtGui; QColor takes these as is).
struct SRGBColor {
    quint32 rgb = 0;
    double alpha = 1.0;

    friend constexpr bool operator==(const SRGBColor &, const SRGBColor &) = default;
};

// A colour with one value per appearance, resolved whenever the drawing view's appearance is.
struct DynamicColor {
    SRGBColor light;
    SRGBColor dark;

    constexpr SRGBColor resolved(bool isDarkMode) const { return isDarkMode ? dark : light; }
};

namespace AppearanceColors {

// Fills edited cells of the data grid.
inline constexpr DynamicColor cellModificationColor{{0xFFE599}, {0x7C592C}};
// Fills the striped rows of the data grid.
inline constexpr DynamicColor alternatingRowStripeColor{{0x000000, 0.02}, {0xFFFFFF, 0.02}};
// Fills the primary action buttons of forms, toolbars and editors.
inline constexpr DynamicColor primaryButton{{0xB95531}, {0xE57E52}};

} // namespace AppearanceColors

} // namespace vorn
