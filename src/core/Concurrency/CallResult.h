#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn::detail {

template <typename T>
struct Unwrap {
    using Type = T;
    static constexpr bool isTask = false;
};
template <typename T>
struct Unwrap<QCoro::Task<T>> {
    using Type = T;
    static constexpr bool isTask = true;
};

// What calling F with Args gives once awaited: R for a plain R, and R for QCoro::Task<R>.
template <typename F, typename... Args>
using CallValue = typename Unwrap<std::invoke_result_t<F &, Args...>>::Type;
template <typename F, typename... Args>
inline constexpr bool returnsTask = Unwrap<std::invoke_result_t<F &, Args...>>::isTask;

// A result or an exception, filled on one thread and read on another after a queued hop
// (the event queue's lock orders the two).
//
// g++ 12 destroys a temporary awaiter twice inside a QCoro task when its await_resume throws or
// when it was made by aggregate initialisation, which corrupts any awaiter that owns something.
// So our awaiters have constructors and never throw from await_resume: they hand an Outcome out
// and the awaiting coroutine rethrows it after the await.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    void take()
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Calls f (awaiting it when it returns a task) and stores what it gave or threw.
template <typename T, typename F, typename... Args>
QCoro::Task<> fillOutcome(Outcome<T> &outcome, F &f, Args... args)
{
    try {
        if constexpr (returnsTask<F, Args...>) {
            if constexpr (std::is_void_v<T>)
                co_await f(args...);
            else
                outcome.value.emplace(co_await f(args...));
        } else {
            if constexpr (std::is_void_v<T>)
                f(args...);
            else
                outcome.value.emplace(f(args...));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

} // namespace vorn::detail
