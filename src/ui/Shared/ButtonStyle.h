#pragma once

#include "Shared/RoundedCorners.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <optional>

namespace vorn {

// What a style's colours depend on. `hovered` is the end the colour belongs to: a button
// fading in its hover fill blends the colours of hovered false and true.
struct ButtonState {
    bool dark = false;
    bool enabled = true;
    bool hovered = false;
};

// A short animation; a zero duration means the change shows at once.
struct ButtonAnimation {
    QEasingCurve::Type curve = QEasingCurve::InOutQuad;
    int milliseconds = 0;

    static ButtonAnimation none() { return {}; }
    static ButtonAnimation easeInOut(int ms) { return {QEasingCurve::InOutQuad, ms}; }
    static ButtonAnimation easeOut(int ms) { return {QEasingCurve::OutQuad, ms}; }
};

// The outline of a styled button.
struct ButtonShape {
    enum class Kind { roundedRectangle, circle, corners };
    Kind kind = Kind::roundedRectangle;
    double cornerRadius = 0;
    RoundedCorners corners{0, 0, 0, 0};

    static ButtonShape roundedRectangle(double radius) { return {Kind::roundedRectangle, radius, {0, 0, 0, 0}}; }
    static ButtonShape circle() { return {Kind::circle, 0, {0, 0, 0, 0}}; }
    static ButtonShape roundedCorners(RoundedCorners corners) { return {Kind::corners, 0, corners}; }

    QPainterPath path(const QRectF &rect) const;
};

// One button style as data, read by StyledButton: the label's font, frame and padding, its
// colour, the shape's fills at rest and hovered, the border, and what a press and a hover do.
struct ButtonStyle {
    using Colour = std::function<QColor(const ButtonState &)>;

    QString name;
    // A horizontal stack of icon and text; bare labels are the text alone.
    bool stack = true;
    // Size in points and weight; none keeps the button's own font.
    std::optional<double> fontSize;
    QFont::Weight fontWeight = QFont::Normal;
    // The label's frame before padding: fixed sides, or the whole width offered.
    std::optional<double> width;
    std::optional<double> height;
    // Without a fixed width: the label's frame is at least this wide and grows with its text.
    std::optional<double> minimumWidth;
    bool fullWidth = false;
    // The label starts at the leading edge of the padded area instead of its centre.
    bool leadingLabel = false;
    QMarginsF padding;
    // None keeps the label colour the button was given.
    std::function<std::optional<QColor>(const ButtonState &)> labelColor;
    ButtonShape shape;
    Colour fill;
    // A border stroked along the shape; clipped to the shape it shows only its inner half.
    struct Border {
        Colour color;
        double width = 1;
        bool clipped = false;
    };
    std::optional<Border> border;
    double pressedScale = 1.0;
    double pressedOpacity = 1.0;
    ButtonAnimation pressAnimation;
    ButtonAnimation hoverAnimation;
    // The widget's own cursor over the button.
    bool pointingHand = false;
};

} // namespace vorn
