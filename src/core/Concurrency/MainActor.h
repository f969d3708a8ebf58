#pragma once

#include "Concurrency/Call.h"
#include "Concurrency/Executor.h"

namespace vorn {

// The GUI thread as an actor: views, view models, controllers and observable models live there.
// Work on another thread reaches them only through MainActor::run.
class MainActor {
public:
    template <typename F>
    static QCoro::Task<detail::CallValue<F>> run(F f)
    {
        return callOn(Executor::main(), std::move(f));
    }
    static Executor executor() { return Executor::main(); }
    static bool isCurrent() { return Executor::main().isCurrent(); }
};

} // namespace vorn
