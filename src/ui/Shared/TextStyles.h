#pragma once

#include <QFont>

namespace vorn {

// The platform's text styles, by their design names.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// One size table over the system UI font. Design points are device-independent pixels, so
// sizes are set in pixels: a 12-point label is 12 pixels high here, whatever the screen's DPI.
namespace TextStyles {

// The text style's size in points.
double pointSize(TextStyle style);
QFont font(TextStyle style);
// The system UI font at `size` points with `weight`.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The fixed-width font at `size` points.
QFont monospacedFont(double size, QFont::Weight weight = QFont::Normal);

} // namespace TextStyles

} // namespace vorn
