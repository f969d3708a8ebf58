#pragma once

#include "Shared/Palette.h"

#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>

#include <optional>
#include <vector>

namespace vorn {

// The text attributes a styled range sets; an attribute left unset keeps what lies beneath.
// Colours are named and resolved for an appearance when the range is drawn.
struct MarkdownAttributes {
    enum class Color { label, secondaryLabel, tertiaryLabel, quaternaryLabel, controlAccent, systemPink, systemTeal, clear };

    std::optional<QFont> font;
    std::optional<Color> foreground;
    std::optional<Color> background;
    // Paragraph style.
    std::optional<double> lineSpacing;
    std::optional<double> paragraphSpacing;
    std::optional<int> strikethroughStyle;
    std::optional<int> underlineStyle;

    bool operator==(const MarkdownAttributes &) const = default;

    static QColor resolve(Color color, bool dark);
    // Lays these attributes over `format`: each one set replaces the value there.
    void mergeInto(QTextCharFormat &format, bool dark) const;
};

// One styled stretch of a markdown text, in UTF-16 units from the text's start; never holds a
// line terminator. A marker covers markup characters (hash signs, asterisks, brackets).
struct MarkdownStyledRange {
    qsizetype location = 0;
    qsizetype length = 0;
    MarkdownAttributes attributes;
    bool isMarker = false;

    qsizetype end() const { return location + length; }
    bool operator==(const MarkdownStyledRange &) const = default;
};

// One line of a text: its content and where the next line starts.
struct MarkdownLine {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype next = 0;
};

// The line-oriented markdown styler of notebook text: each line is classified alone (heading,
// rule, quote, fence, task, bullet, number, table row, else plain) and inline emphasis, code
// and links are found within it. It never changes the text and keeps no state.
class MarkdownParser {
public:
    MarkdownParser() = delete;

    // All ranges in the order they are to be laid over the text; later ranges win.
    static std::vector<MarkdownStyledRange> styledRanges(QStringView text, const QFont &defaultFont);
    // Gives a marker no visible width.
    static const MarkdownAttributes &hiddenMarkerAttributes();
    // Lines end at CR LF, LF, CR, U+0085, U+2028 or U+2029; a final terminator opens no line.
    static std::vector<MarkdownLine> lines(QStringView text);
    // The line holding a location: a location at a line's start belongs to that line.
    static int lineIndexForLocation(const std::vector<MarkdownLine> &lines, qsizetype location);

    static QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
    static QFont monospacedFont(double pointSize);
};

// The fenced code blocks of a text as pairs of line indices (opening fence, closing fence),
// fences pairing strictly in order; an unclosed fence contributes nothing.
class MarkdownCodeBlockTracker {
public:
    struct Block {
        int start = 0;
        int end = 0;
        bool operator==(const Block &) const = default;
    };

    void update(QStringView text);
    // Strictly between two paired fences.
    bool isInsideCodeBlock(int lineIndex) const;
    const std::vector<Block> &codeBlockRanges() const { return codeBlockRanges_; }

private:
    std::vector<Block> codeBlockRanges_;
};

} // namespace vorn
