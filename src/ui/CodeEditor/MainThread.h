#pragma once

#include "Concurrency/Executor.h"

#include <coroutine>

namespace vorn {

// `co_await OnMainThread()` continues on the GUI thread: a language service may finish its
// work anywhere, and the editor changes nothing off the main thread.
struct OnMainThread {
    bool await_ready() const { return Executor::main().isCurrent(); }
    void await_suspend(std::coroutine_handle<> handle) const { Executor::main().resume(handle); }
    void await_resume() const {}
};

} // namespace vorn
