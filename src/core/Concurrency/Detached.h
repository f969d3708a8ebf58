#pragma once

#include <coroutine>
#include <exception>

namespace vorn::detail {

// A coroutine that nobody awaits: it starts at once and frees itself when it ends. Its body
// must catch everything; an escaping exception is a bug and terminates.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

} // namespace vorn::detail
