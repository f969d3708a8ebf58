#pragma once

#include "CodeEditor/LanguageService.h"

#include <QLoggingCategory>
#include <QPointer>

#include <deque>
#include <memory>
#include <variant>

namespace vorn {

// Hands a service the document's changes one at a time, in the order they were made: a patch
// applied out of order, or after a newer whole text, would corrupt the service's copy. A whole
// text (opening the document) drops the patches still waiting, which it supersedes.
class LanguageServiceQueue {
public:
    struct Open {
        QString text;
        int revision = 0;
        std::shared_ptr<LocationConverter> locations;
    };
    using Item = std::variant<Open, DocumentChange>;

    explicit LanguageServiceQueue(const QLoggingCategory &(*log)()) : log_(log) {}

    void enqueue(std::shared_ptr<LanguageService> service, Item item);
    // Forgets everything not yet sent (the service is being replaced).
    void clear() { state_->pending.clear(); }
    bool isIdle() const { return !state_->running && state_->pending.empty(); }

private:
    struct State {
        std::deque<std::pair<std::shared_ptr<LanguageService>, Item>> pending;
        bool running = false;
    };
    void drain();

    const QLoggingCategory &(*log_)();
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace vorn
