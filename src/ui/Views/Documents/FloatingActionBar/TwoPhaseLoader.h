#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace vorn {

// The glowing line behind the action bar while its tab loads. It measures nothing: a load puts
// it at 15 % of the width, the end of the load runs it to 100 %, keeps it 0.7 s and fades it.
// While its progress is not zero it also tints the bar faintly orange. Painted into the bar's
// rounded shape by the bar itself.
class TwoPhaseLoader final : public QObject {
    Q_OBJECT
public:
    explicit TwoPhaseLoader(QObject *parent = nullptr);

    // The first call is the value when shown; later calls are changes.
    void setLoading(bool loading);

    // The stored values (what a later change reads), and what the current frame shows.
    double progress() const { return progress_; }
    double opacity() const { return opacity_; }
    double shownProgress() const { return shownProgress_; }
    double shownOpacity() const { return shownOpacity_; }

    // Into `rect`, clipped to the bar's corners.
    void paint(QPainter &painter, const QRectF &rect, double cornerRadius) const;

Q_SIGNALS:
    void changed();

private:
    void animateProgress(double to, int milliseconds, QEasingCurve curve);

    bool shown_ = false;
    bool loading_ = false;
    double progress_ = 0;
    double opacity_ = 1;
    double shownProgress_ = 0;
    double shownOpacity_ = 1;
    QVariantAnimation progressAnimation_;
    QVariantAnimation fadeAnimation_;
};

} // namespace vorn
