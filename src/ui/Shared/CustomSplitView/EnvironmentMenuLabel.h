#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <QVariantAnimation>

namespace vorn {

// The label of a Convex window's environment menu: the current environment's title with a
// drop-down chevron, or a small spinner in the chevron's place while the list is refreshing.
// A rounded tile with a 1-point border whose fill fades in over 0.2 s while hovered.
class EnvironmentMenuLabel final : public QAbstractButton {
    Q_OBJECT
public:
    EnvironmentMenuLabel(const QString &title, bool isLoading, QWidget *parent = nullptr);

    QString title() const { return text(); }
    bool isLoading() const { return isLoading_; }
    bool isHovering() const { return isHovering_; }
    double hoverProgress() const { return hoverProgress_; }
    bool isAnimating() const { return hoverAnimation_.state() == QAbstractAnimation::Running; }

    // Where the chevron or the spinner sits.
    QRectF indicatorRect() const;
    QColor hoverFillColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QEasingCurve hoverAnimation();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    bool isLoading_;
    bool isHovering_ = false;
    double hoverProgress_ = 0;
    QVariantAnimation hoverAnimation_;
    QTimer spinner_;
    int spinnerStep_ = 0;
};

} // namespace vorn
