/*
 * Turns text styles and explicit sizes into fonts. A style is looked up in the size table, and the
 * system or fixed-width family is then given that size in pixels and a weight.
 */
#include "Shared/TextStyles.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace vorn::TextStyles {

namespace {

QFont sized(QFont font, double size, QFont::Weight weight)
{
    // Font pixel sizes are whole and must be positive: 12.5 becomes 13, and 0.3 or a negative size
    // becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    return font;
}

} // namespace

double pointSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    // Reached only by a value outside the enumerators.
    return 13;
}

QFont font(TextStyle style)
{
    // Headline and body are both 13, so weight alone tells them apart.
    const QFont::Weight weight = style == TextStyle::headline ? QFont::Bold : QFont::Normal;
    return systemFont(pointSize(style), weight);
}

QFont systemFont(double size, QFont::Weight weight)
{
    return sized(QGuiApplication::font(), size, weight);
}

QFont monospacedFont(double size, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

} // namespace vorn::TextStyles
