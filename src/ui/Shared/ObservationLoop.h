#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace vorn {

// One-shot observation tracking of a fixed list of change signals, re-armed after each run:
// the first change after arming queues `handler` for a later turn of the event loop (never
// inside the setter that changed the value); further changes until it runs are folded into
// that one run; once it has run the tracking is armed again. The handler does not run at
// start: its owner makes the first pass itself. It runs only while `owner` lives.
//
//   auto *loop = new ObservationLoop(this, [this] { updateTitle(); });
//   loop->track(model, &Model::nameChanged).track(model, &Model::colorChanged);
class ObservationLoop final : public QObject {
    Q_OBJECT
public:
    ObservationLoop(QObject *owner, std::function<void()> handler);

    template <typename Sender, typename Signal>
    ObservationLoop &track(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, [this] { changed(); });
        return *this;
    }

    // True while a run is queued and changes are not being tracked.
    bool isPending() const { return pending_; }

private:
    void changed();

    QPointer<QObject> owner_;
    std::function<void()> handler_;
    bool pending_ = false;
};

} // namespace vorn
