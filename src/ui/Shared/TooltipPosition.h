#pragma once

namespace vorn {

// The side of its anchor a tooltip shows on; as an alignment, where along that side.
enum class TooltipPosition { top, bottom, left, right };

} // namespace vorn
