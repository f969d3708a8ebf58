#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>

namespace vorn {

// Suspends the calling coroutine for `duration` on its own thread's event loop.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration);

} // namespace vorn
