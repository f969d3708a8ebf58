/*
 * Feeds queued items to their services from a single coroutine: enqueue() starts it when none is
 * running, and it empties the deque before it ends.
 */
#include "CodeEditor/LanguageServiceQueue.h"

#include "CodeEditor/MainThread.h"
#include "Concurrency/TaskHandle.h"

namespace vorn {

void LanguageServiceQueue::enqueue(std::shared_ptr<LanguageService> service, Item item)
{
    if (!service)
        return;
    if (std::holds_alternative<Open>(item))
        state_->pending.clear();
    state_->pending.emplace_back(std::move(service), std::move(item));
    if (!state_->running)
        drain();
}

void LanguageServiceQueue::drain()
{
    state_->running = true;
    // Captures the shared state instead of `this`, so the loop touches no member of a queue that
    // may be gone by then.
    detach([state = state_, log = log_]() -> QCoro::Task<> {
        while (!state->pending.empty()) {
            // Taken out before the await, since enqueue() or clear() may change the deque
            // meanwhile.
            auto [service, item] = std::move(state->pending.front());
            state->pending.pop_front();
            try {
                if (auto *open = std::get_if<Open>(&item))
                    co_await service->openDocument(open->text, open->revision, open->locations);
                else
                    co_await service->documentDidChange(std::get<DocumentChange>(item));
            } catch (const std::exception &error) {
                qCDebug(log) << "Language service failed to take a change:" << error.what();
            } catch (...) {
                qCDebug(log) << "Language service failed to take a change";
            }
            // Needed after a failure too: the state has no lock.
            co_await OnMainThread();
        }
        state->running = false;
    });
}

} // namespace vorn
