#pragma once

#include "CodeEditor/Theme.h"

#include <QPointer>
#include <QWidget>

namespace vorn {

class CodeView;

// The line numbers beside a code view's text, those of the selected lines emphasised.
class GutterView : public QWidget {
public:
    GutterView(CodeView *textView, Theme theme);

    void setTheme(const Theme &theme) { theme_ = theme; update(); }
    static QColor lineNumberColour() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f); }
    // The middle five sevenths of the gutter, beside a text rectangle.
    QRectF lineNumberRect(const QRectF &textRect) const
    {
        const double w = width();
        return {w / 7, textRect.top(), 5 * w / 7, textRect.height()};
    }
    // The font of the numbers: the theme's fixed font, a little smaller than the text.
    QFont numberFont() const;
    // The width at which the number of the last of `lineCount` lines is drawn whole, a margin
    // left of it; the code view widens the gutter to it when the standard width is too narrow.
    double widthForLines(int lineCount) const;
    // The numbers drawn at the last paint, with their rectangles and emphasis, for checks.
    struct DrawnNumber {
        int number;
        QRectF rect;
        bool emphasised;
    };
    const std::vector<DrawnNumber> &drawnNumbers() const { return drawn_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<CodeView> textView_;
    Theme theme_;
    std::vector<DrawnNumber> drawn_;
};

} // namespace vorn
