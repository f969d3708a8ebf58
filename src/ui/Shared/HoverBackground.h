#pragma once

#include <QColor>

namespace vorn {

// The fill of a control under the pointer: white at 6% in the dark appearance, black at 4% in
// the light one, taken in the appearance of the moment it is applied.
QColor hoverBackgroundColor(bool dark);
QColor hoverBackgroundColor();

} // namespace vorn
