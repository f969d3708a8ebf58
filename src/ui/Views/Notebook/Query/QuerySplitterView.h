#pragma once

#include <QWidget>

#include <functional>

namespace vorn {

// The thin handle between a query block's toolbar and its results: a 1-point separator line in
// the middle of its strip, the up-down resize cursor, and each vertical movement of a drag
// reported to its owner with upward movement positive. It sizes nothing itself. While a drag
// runs, an application-wide filter ends it at any left-button release and cancels it at a
// scroll or gesture; leaving the window or being destroyed ends it too.
class QuerySplitterView final : public QWidget {
public:
    explicit QuerySplitterView(std::function<void(double delta)> onDrag, QWidget *parent = nullptr);
    ~QuerySplitterView() override;

    bool isDragging() const { return isDragging_; }
    bool hasEventMonitor() const { return monitorInstalled_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installEventMonitor();
    void removeEventMonitor();
    void finishDrag();

    std::function<void(double)> onDrag_;
    double lastY_ = 0;
    bool isDragging_ = false;
    bool monitorInstalled_ = false;
    QWidget *line_;
};

} // namespace vorn
