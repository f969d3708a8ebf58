/*
 * Turns the switch between loading and loaded into a moving line and a fading tint. setLoading
 * writes the target values progress_ and opacity_ at once, while two animations carry
 * shownProgress_ and shownOpacity_ towards them and emit changed() on each step. paint reads the
 * shown pair and not the targets, so the owner has to repaint on changed() for the motion to
 * appear.
 */
#include "Views/Documents/FloatingActionBar/TwoPhaseLoader.h"

#include "Shared/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

TwoPhaseLoader::TwoPhaseLoader(QObject *parent) : QObject(parent)
{
    connect(&progressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        shownProgress_ = value.toDouble();
        Q_EMIT changed();
    });
    connect(&fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        shownOpacity_ = value.toDouble();
        Q_EMIT changed();
    });
}

// Starts from the value now on screen, not from the stored target, so a run that cuts another
// short goes on without a jump.
void TwoPhaseLoader::animateProgress(double to, int milliseconds, QEasingCurve curve)
{
    progressAnimation_.stop();
    progressAnimation_.setStartValue(shownProgress_);
    progressAnimation_.setEndValue(to);
    progressAnimation_.setDuration(milliseconds);
    progressAnimation_.setEasingCurve(curve);
    progressAnimation_.start();
}

void TwoPhaseLoader::setLoading(bool loading)
{
    // A tab already loaded at the first call leaves shownProgress_ at 0, and paint then draws
    // nothing. A loading one appears at 15 % without an animation.
    if (!shown_) {
        shown_ = true;
        loading_ = loading;
        if (loading) {
            progress_ = shownProgress_ = 0.15;
            opacity_ = shownOpacity_ = 1;
            Q_EMIT changed();
        }
        return;
    }
    if (loading_ == loading)
        return;
    loading_ = loading;
    if (loading) {
        const bool partWay = opacity_ != 0 && progress_ != 0 && progress_ < 1;
        // A fade still running would go on lowering shownOpacity_ after it is set to 1 here, so it
        // stops first.
        fadeAnimation_.stop();
        opacity_ = shownOpacity_ = 1;
        progress_ = 0.15;
        if (partWay) {
            animateProgress(0.15, 20, QEasingCurve::OutQuad);
        } else {
            progressAnimation_.stop();
            shownProgress_ = 0.15;
        }
        Q_EMIT changed();
        return;
    }
    progress_ = 1;
    animateProgress(1, 50, QEasingCurve::InOutQuad);
    opacity_ = 0;
    // The fade waits 0.7 s, then runs 0.1 s.
    fadeAnimation_.stop();
    // 0.875 of 800 ms is 700 ms of holding the present opacity; the remaining 100 ms bring it to
    // zero.
    fadeAnimation_.setKeyValues({{0.0, shownOpacity_}, {0.875, shownOpacity_}, {1.0, 0.0}});
    fadeAnimation_.setDuration(800);
    fadeAnimation_.setEasingCurve(QEasingCurve::Linear);
    fadeAnimation_.start();
}

void TwoPhaseLoader::paint(QPainter &painter, const QRectF &rect, double cornerRadius) const
{
    if (shownOpacity_ <= 0 || shownProgress_ <= 0)
        return;
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    // Multiplied, so an opacity the caller has set still counts: 0.5 outside and 0.5 here give
    // 0.25.
    painter.setOpacity(painter.opacity() * shownOpacity_);
    const bool dark = Palette::shared().isDarkMode();
    painter.fillRect(rect, Palette::withOpacity(Palette::color(NamedColor::systemOrange, dark), 0.05));
    const double width = rect.width() * shownProgress_;
    if (width > 0) {
        // The haze, 4 points high, then the line with its glow, solid at its head.
        QLinearGradient haze(rect.left(), 0, rect.left() + width, 0);
        haze.setColorAt(0, QColor::fromRgbF(1, 0.4, 0, 0.3));
        haze.setColorAt(0.95, QColor::fromRgbF(1, 0.5, 0, 0.15));
        haze.setColorAt(1, QColor::fromRgbF(1, 0.5, 0, 0));
        painter.fillRect(QRectF(rect.left(), rect.top(), width, 4), haze);
        QLinearGradient glow(rect.left(), 0, rect.left() + width, 0);
        glow.setColorAt(0, QColor::fromRgbF(1, 0.4, 0, 0));
        glow.setColorAt(1, QColor::fromRgbF(1, 0.4, 0, 0.35));
        painter.fillRect(QRectF(rect.left(), rect.top(), width, 6), glow);
        QLinearGradient line(rect.left(), 0, rect.left() + width, 0);
        line.setColorAt(0, QColor::fromRgbF(1, 0.6, 0.2, 0));
        line.setColorAt(0.05, QColor::fromRgbF(1, 0.6, 0.2, 0.4));
        line.setColorAt(0.15, QColor::fromRgbF(1, 0.55, 0.1, 0.8));
        line.setColorAt(0.3, QColor::fromRgbF(1, 0.5, 0, 1));
        line.setColorAt(1, QColor::fromRgbF(1, 0.3, 0, 1));
        painter.fillRect(QRectF(rect.left(), rect.top(), width, 1.5), line);
    }
    painter.restore();
}

} // namespace vorn
