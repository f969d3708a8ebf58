#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace vorn {

// A local key-down monitor: sees every key press the application receives before its target
// does and consumes it when the handler returns true. Removed when destroyed. Main thread.
class KeyDownMonitor final : public QObject {
    Q_OBJECT
public:
    // `handler` gets the event and the object it is addressed to.
    using Handler = std::function<bool(const QKeyEvent &event, QObject *target)>;

    explicit KeyDownMonitor(Handler handler, QObject *parent = nullptr);
    ~KeyDownMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A press that nobody takes travels up the parents and is offered again at each; a handler
    // acts only when it consumes, so a second offer changes nothing.
    Handler handler_;
};

} // namespace vorn
