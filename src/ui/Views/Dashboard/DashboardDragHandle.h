#pragma once

#include <QWidget>

#include <functional>

class QMouseEvent;

namespace vorn {

// The grip at the leading edge of an editable dashboard item. Pressing it starts a block drag;
// from then on an application-wide event filter turns the rest of the gesture into moved,
// ended and cancelled callbacks however far the pointer leaves the grip. Exactly one of ended
// and cancelled follows each began, and the closed-hand cursor pushed at the start is popped
// once. Main thread only.
class DashboardDragHandle final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardDragHandle(QWidget *parent = nullptr);
    ~DashboardDragHandle() override;

    std::function<void(const QMouseEvent &)> onDragBegan;
    std::function<void(const QMouseEvent &)> onDragMoved;
    std::function<void(const QMouseEvent &)> onDragEnded;
    std::function<void()> onDragCancelled;

    bool isDragging() const { return isDragging_; }
    QWidget *imageView() const { return imageView_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installEventMonitor();
    void removeEventMonitor();
    void finishDrag(const QMouseEvent &event);
    void cancelDrag();

    QWidget *imageView_;
    bool isDragging_ = false;
    bool monitorInstalled_ = false;
};

} // namespace vorn
