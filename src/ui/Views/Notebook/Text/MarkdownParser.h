#pragma once

#include "Shared/Palette.h"

#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <utility>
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
    // A line that opens or closes a fenced code block.
    static bool isFence(QStringView line);

    static QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);
    static QFont monospacedFont(double pointSize);
};

// The styler of one line at a time, with the faces of a default font made once: what
// MarkdownParser::styledRanges does for each line of a text.
class MarkdownLineStyler {
public:
    explicit MarkdownLineStyler(const QFont &defaultFont);
    ~MarkdownLineStyler();

    // Appends the ranges of `line` (without its terminator), located from `start`.
    void style(QStringView line, qsizetype start, std::vector<MarkdownStyledRange> &out) const;

    // The fonts of each kind of range; only the styler's own code knows them.
    struct Faces;

private:
    std::unique_ptr<const Faces> faces_;
};

// The fenced code blocks of a text as pairs of line indices (opening fence, closing fence),
// fences pairing strictly in order; an unclosed fence contributes nothing. It keeps the fence
// lines in order, so a question is a lookup and an edit of some lines a change of their fences.
class MarkdownCodeBlockTracker {
public:
    struct Block {
        int start = 0;
        int end = 0;
        bool operator==(const Block &) const = default;
    };
    // Lines [first, last).
    using LineSpan = std::pair<int, int>;

    void update(QStringView text);
    // Lines [first, first + removed) became `added` lines, those at `fences` (ascending, counted
    // from `first`) fences. Gives the lines outside the new ones that went into or out of a code
    // block, in order.
    std::vector<LineSpan> replaceLines(int first, int removed, int added, const std::vector<int> &fences);
    // Strictly between two paired fences.
    bool isInsideCodeBlock(int lineIndex) const;
    std::vector<Block> codeBlockRanges() const;

private:
    // The lines strictly inside each block, in order.
    std::vector<LineSpan> insides() const;

    std::vector<int> fences_;
};

} // namespace vorn
