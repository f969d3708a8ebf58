#pragma once

namespace vorn {

// Takes what a console print would (items, then optionally separator and terminator) and writes
// nothing: the diagnostic lines routed through it are dropped on purpose.
template <typename... Items>
inline void debugLog(const Items &...)
{
}

} // namespace vorn
