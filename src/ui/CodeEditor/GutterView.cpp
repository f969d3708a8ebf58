#include "CodeEditor/GutterView.h"

#include "CodeEditor/CodeView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace vorn {

GutterView::GutterView(CodeView *textView, Theme theme) : QWidget(textView), textView_(textView), theme_(std::move(theme))
{
}

void GutterView::paintEvent(QPaintEvent *event)
{
    drawn_.clear();
    CodeView *view = textView_;
    if (!view)
        return;
    QPainter painter(this);
    const auto &map = view->codeStorageDelegate().lineMap();
    // Digits of one width, so that numbers line up (the fixed font's digits are monospaced).
    QFont numberFont = theme_.font();
    numberFont.setPointSizeF(std::max(6.0, theme_.fontSize() * 0.85));
    painter.setFont(numberFont);
    const double s = theme_.fontSize();

    std::vector<bool> selected;
    std::vector<std::pair<int, int>> selectedLines;
    for (const TextRange &range : view->selectedRanges()) {
        const LineRange lines = map.linesOf(range);
        selectedLines.push_back({lines.lower, std::max(lines.upper, lines.lower + 1)});
    }
    auto isSelected = [&](int line) {
        return std::any_of(selectedLines.begin(), selectedLines.end(),
                           [line](const auto &run) { return line >= run.first && line < run.second; });
    };

    QTextBlock block = view->firstVisibleBlock();
    const QPointF offset = view->contentOffset();
    while (block.isValid()) {
        const QRectF frame = view->blockBoundingGeometry(block).translated(offset);
        if (frame.top() > event->rect().bottom())
            break;
        if (block.isVisible() && frame.bottom() >= event->rect().top()) {
            const QTextLine first = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
            const double height = first.isValid() ? first.height() : frame.height();
            const QRectF numberRect = lineNumberRect(QRectF(0, frame.top() + (first.isValid() ? first.y() : 0), width(), height));
            const int line = map.lineOf(block.position()).value_or(block.blockNumber());
            const bool emphasised = isSelected(line);
            painter.setPen(emphasised ? theme_.colours().text : lineNumberColour());
            // Right-aligned, ending s/11 before the rectangle's right edge; long numbers run
            // leftwards rather than widen the gutter.
            const QRectF textRect(0, numberRect.top(), numberRect.right() - s / 11, numberRect.height());
            painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
            drawn_.push_back({line + 1, numberRect, emphasised});
        }
        block = block.next();
    }
}

} // namespace vorn
