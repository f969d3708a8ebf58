#pragma once

#include "Shared/Palette.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace vorn::test {

// A plain grey stage that widgets are put on and grabbed from, so that every translucent fill
// shows as a known blend.
inline const QColor stageColor(128, 128, 128);

class Stage : public QWidget {
public:
    explicit Stage(QSize size = QSize(120, 60))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, stageColor);
        setPalette(p);
        resize(size);
    }
};

// `color` drawn over `background` (source-over).
inline QColor over(const QColor &color, const QColor &background, double opacity = 1.0)
{
    const double a = color.alphaF() * opacity;
    auto channel = [&](double c, double b) { return int(std::lround((c * a + b * (1 - a)) * 255)); };
    return QColor(channel(color.redF(), background.redF()), channel(color.greenF(), background.greenF()),
                  channel(color.blueF(), background.blueF()));
}

// The contrast ratio of two opaque colours, 1 to 21 (4.5 is what body text needs).
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &color) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

inline std::string describe(const QColor &c)
{
    std::ostringstream out;
    out << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
    return out.str();
}

inline ::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(actual) << " is not " << describe(expected);
}

// Sends the pointer into or out of `widget`, as the window system does.
inline void hover(QWidget *widget, bool inside)
{
    if (inside) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent enter(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Switches the application's appearance for one test and back.
class AppearanceScope {
public:
    explicit AppearanceScope(bool dark) { Palette::shared().setApplicationAppearance(dark); }
    ~AppearanceScope() { Palette::shared().setApplicationAppearance(std::nullopt); }
};

} // namespace vorn::test
