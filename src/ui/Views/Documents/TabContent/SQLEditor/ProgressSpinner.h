#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace vorn {

// The small indeterminate progress indicator of the editor tabs: an arc turning while shown.
class ProgressSpinner final : public QWidget {
public:
    explicit ProgressSpinner(int diameter = 12, QWidget *parent = nullptr);

    // None: the secondary label colour of the appearance.
    void setColor(std::optional<QColor> color);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    int angle_ = 0;
    std::optional<QColor> color_;
    QTimer timer_;
};

} // namespace vorn
