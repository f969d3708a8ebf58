#pragma once

#include <QWidget>

namespace vorn {

// A one-point horizontal separator line that fades out towards both ends: full strength from a
// fifth of the way in, fading over the whole second half; inset 8 points on each side.
class SoftSeparator final : public QWidget {
    Q_OBJECT
    // Painted here, and animatable, rather than through a graphics effect, which breaks painting
    // when an ancestor has one too.
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit SoftSeparator(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {40, 1}; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double opacity_ = 1;
};

} // namespace vorn
