#pragma once

#include <QWidget>

namespace vorn {

// A one-point horizontal separator line that fades out towards both ends: full strength from a
// fifth of the way in, fading over the whole second half; inset 8 points on each side.
class SoftSeparator final : public QWidget {
    Q_OBJECT
public:
    explicit SoftSeparator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {40, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
