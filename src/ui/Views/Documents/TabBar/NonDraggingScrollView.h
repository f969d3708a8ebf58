#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// The scroller of the tab row: no scroll bars, no frame, no background, and only horizontal
// scrolling (a wheel's vertical part is dropped).
class NonDraggingScrollView final : public QScrollArea {
    Q_OBJECT
public:
    explicit NonDraggingScrollView(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// The row's document view: the parent of every tab. It paints the selected tab's raised shape
// beneath the faces, flares included.
class NonDraggingView final : public QWidget {
    Q_OBJECT
public:
    explicit NonDraggingView(QWidget *parent = nullptr);

    // The frame of the selected, visible tab, if any.
    std::function<std::optional<QRectF>()> selectedFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
