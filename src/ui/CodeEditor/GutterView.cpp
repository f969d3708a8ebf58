#include "CodeEditor/GutterView.h"

#include "CodeEditor/CodeView.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace vorn {

GutterView::GutterView(CodeView *textView, Theme theme) : QWidget(textView), textView_(textView), theme_(std::move(theme))
{
}

QFont GutterView::numberFont() const
{
    // Digits of one width, so that numbers line up (the fixed font's digits are monospaced).
    QFont font = theme_.font();
    font.setPointSizeF(std::max(6.0, theme_.fontSize() * 0.85));
    return font;
}

double GutterView::widthForLines(int lineCount) const
{
    const QFontMetricsF metrics(numberFont(), this);
    const double digits = metrics.horizontalAdvance(QString::number(std::max(1, lineCount)));
    // The number ends s/11 before six sevenths of the width; half the left seventh stays free.
    return (digits + theme_.fontSize() / 11) * 14 / 11;
}

void GutterView::paintEvent(QPaintEvent *event)
{
    drawn_.clear();
    CodeView *view = textView_;
    if (!view)
        return;
    QPainter painter(this);
    const auto &map = view->codeStorageDelegate().lineMap();
    painter.setFont(numberFont());
    const double s = theme_.fontSize();

    std::vector<std::pair<int, int>> selectedLines;
    for (const TextRange &range : view->selectedRanges()) {
        const LineRange lines = map.linesOf(range);
        selectedLines.push_back({lines.lower, std::max(lines.upper, lines.lower + 1)});
    }
    auto isSelected = [&](int line) {
        return std::any_of(selectedLines.begin(), selectedLines.end(),
                           [line](const auto &run) { return line >= run.first && line < run.second; });
    };
    auto drawNumber = [&](int line, double top, double height) {
        const QRectF numberRect = lineNumberRect(QRectF(0, top, width(), height));
        const bool emphasised = isSelected(line);
        painter.setPen(emphasised ? theme_.colours().text : lineNumberColour());
        // Right-aligned, ending s/11 before the rectangle's right edge.
        const QRectF textRect(0, numberRect.top(), numberRect.right() - s / 11, numberRect.height());
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
        drawn_.push_back({line + 1, numberRect, emphasised});
    };

    QTextBlock block = view->firstVisibleBlock();
    const QPointF offset = view->contentOffset();
    while (block.isValid()) {
        const QRectF frame = view->blockBoundingGeometry(block).translated(offset);
        if (frame.top() > event->rect().bottom())
            break;
        if (block.isVisible() && frame.bottom() >= event->rect().top()) {
            const QTextLayout *layout = block.layout();
            const int start = block.position();
            const int first = map.lineOf(start).value_or(block.blockNumber());
            // A block holds more than one of the editor's lines where a line separator (U+2028)
            // or a lone CR breaks it: each line's number stands beside its own first visual line.
            for (int line = first;; ++line) {
                const auto *entry = map.lookup(line);
                if (line > first && (!entry || entry->range.location >= start + block.length()))
                    break;
                const int position = entry && line > first ? entry->range.location - start : 0;
                const QTextLine textLine = layout->lineCount() > 0 ? layout->lineForTextPosition(position) : QTextLine();
                if (textLine.isValid())
                    drawNumber(line, frame.top() + textLine.y(), textLine.height());
                else if (line == first)
                    drawNumber(line, frame.top(), frame.height());
                if (!entry)
                    break;
            }
        }
        block = block.next();
    }
}

} // namespace vorn
