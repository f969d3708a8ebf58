#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vorn {

// Calls back when the user presses the left or right button anywhere in the widget's window
// outside the widget; the press still goes on to its target, after the callback. Presses in
// other windows or with the middle button are not watched. It listens only while the widget is
// shown in a window, and lives as the widget's child.
class TapOutsideTracker final : public QObject {
    Q_OBJECT
public:
    TapOutsideTracker(QWidget *widget, std::function<void()> action);

    // The latest callback is the one called.
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool isMonitoring() const { return monitoring_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMonitor();
    void handleClick(QObject *window, const QPointF &globalPosition);

    QPointer<QWidget> widget_;
    std::function<void()> action_;
    bool monitoring_ = false;
};

// The declarative framework's `onTapOutside(perform:)` on `widget`; replaces an earlier one.
TapOutsideTracker *onTapOutside(QWidget *widget, std::function<void()> perform);

} // namespace vorn
