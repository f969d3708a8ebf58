#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vorn {

// Tells a widget which window (windowOf) it has been placed in: calls back once per change of
// window, with null when the widget has left every window. Lives as the widget's child.
class WindowReader final : public QObject {
    Q_OBJECT
public:
    WindowReader(QWidget *widget, std::function<void(QWidget *)> onChange);

    void setOnChange(std::function<void(QWidget *)> onChange) { onChange_ = std::move(onChange); }
    QWidget *lastWindow() const { return lastWindow_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();

    QWidget *widget_;
    std::function<void(QWidget *)> onChange_;
    QPointer<QWidget> lastWindow_;
};

} // namespace vorn
