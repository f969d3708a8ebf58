/*
 * Splits Markdown text into lines and turns each line into styled ranges, and separately keeps
 * track of which lines lie between code fences. MarkdownParser::styledRanges cuts the text with
 * lines() and hands each line to one MarkdownLineStyler, whose file-local LineStyler picks the
 * block kind first and then, for most kinds, looks for inline elements. Ranges carry offsets into
 * the whole text and may overlap, with a whole added before its parts. Colours stay symbolic until
 * mergeInto resolves them for a light or dark palette. MarkdownCodeBlockTracker holds a sorted
 * list of fence line numbers, which update() fills and replaceLines() adjusts after an edit.
 */
#include "Views/Notebook/Text/MarkdownParser.h"

#include "Utilities/DisjointSpans.h"

#include <QBrush>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace vorn {

namespace {

QFont italicFace(const QFont &defaultFont)
{
    QFont font = defaultFont;
    font.setItalic(true);
    return font;
}

QFont boldItalicFont(double size)
{
    QFont font = MarkdownParser::systemFont(size, QFont::Bold);
    // Set after the call, because systemFont clears the italic flag.
    font.setItalic(true);
    return font;
}

} // namespace

// The faces a styler derives from the default font, made once rather than per range.
struct MarkdownLineStyler::Faces {
    // The default font must be sized in points, since pointSizeF is -1 for one sized in pixels.
    // Bold, italic and the two monospaced faces follow that size, with code one point smaller than
    // fence; the heading sizes are fixed.
    explicit Faces(const QFont &defaultFont)
        : size(defaultFont.pointSizeF()), italic(italicFace(defaultFont)), bold(MarkdownParser::systemFont(size, QFont::Bold)),
          boldItalic(boldItalicFont(size)), fence(MarkdownParser::monospacedFont(size)), code(MarkdownParser::monospacedFont(size - 1)),
          headings{MarkdownParser::systemFont(16, QFont::DemiBold), MarkdownParser::systemFont(20, QFont::DemiBold),
                   MarkdownParser::systemFont(24, QFont::Bold)}
    {
    }
    // Declared first because members are initialised in declaration order and the faces below are
    // built from it.
    double size;
    QFont italic, bold, boldItalic, fence, code;
    // Indexed like the prefixes in LineStyler::heading, so "### " comes first and "# " last.
    QFont headings[3];
};

namespace {

using Color = MarkdownAttributes::Color;
using Faces = MarkdownLineStyler::Faces;

struct Patterns {
    QRegularExpression taskList, unorderedList, orderedList, boldItalic, bold, italic, strikethrough, inlineCode, link, image;
};

// Compiled once; \s and \d are Unicode classes, as in the patterns' own dialect.
const Patterns &patterns()
{
    static const Patterns shared = [] {
        const auto make = [](const char *pattern) {
            QRegularExpression expression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption);
            Q_ASSERT(expression.isValid());
            expression.optimize();
            return expression;
        };
        // The initialisers are matched to the fields of Patterns by position. All are of one type,
        // so a swapped pair would still compile. The italic pattern takes only stars with no other
        // star beside them, which keeps it off the markers of bold text.
        return Patterns{
            make(R"(^(\s*)- \[([ xX])\] )"),
            make(R"(^(\s*)[-*+] )"),
            make(R"(^(\s*)\d+[.)]\s)"),
            make(R"(\*{3}(.+?)\*{3})"),
            make(R"(\*{2}(.+?)\*{2})"),
            make(R"((?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*))"),
            make(R"(~~(.+?)~~)"),
            make(R"(`([^`]+)`)"),
            make(R"(\[([^\]]+)\]\(([^)]+)\))"),
            make(R"(!\[([^\]]*)\]\(([^)]+)\))"),
        };
    }();
    return shared;
}

MarkdownAttributes colored(Color color)
{
    MarkdownAttributes attributes;
    attributes.foreground = color;
    return attributes;
}

MarkdownAttributes withFont(QFont font)
{
    MarkdownAttributes attributes;
    attributes.font = std::move(font);
    return attributes;
}

// For a line of nothing but whitespace this is the line's whole length, so the trimmed rest is
// empty.
qsizetype leadingWhitespace(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && line[n].isSpace())
        ++n;
    return n;
}

// Three or more of one mark, with plain spaces allowed between and after them: "- - -" counts 3
// and passes, while "--" has too few, "-*-" mixes marks and an empty line counts 0.
bool isHorizontalRule(QStringView trimmed)
{
    QChar kind;
    int count = 0;
    for (QChar c : trimmed) {
        if (c == u' ')
            continue;
        if (c != u'-' && c != u'*' && c != u'_')
            return false;
        if (count > 0 && c != kind)
            return false;
        kind = c;
        ++count;
    }
    return count >= 3;
}

// Lives for one line. It holds a view and two references, so the text, the faces and the output
// vector must outlive it.
class LineStyler {
public:
    LineStyler(QStringView line, qsizetype start, const Faces &faces, std::vector<MarkdownStyledRange> &out)
        : line_(line), start_(start), faces_(faces), out_(out)
    {
    }

    // The first kind that matches wins, so the order of the tests matters. Headings, rules, fences
    // and table rows return without inline styling; quotes, list items and plain lines go on to
    // it.
    void blockLevel()
    {
        const qsizetype lead = leadingWhitespace(line_);
        const QStringView trimmed = line_.mid(lead);
        const auto &p = patterns();
        if (heading(trimmed, lead))
            return;
        // Tested before the lists, because "- - -" and "* * *" also start like a list item.
        if (isHorizontalRule(trimmed)) {
            add(0, line_.size(), colored(Color::tertiaryLabel), false);
            return;
        }
        if (trimmed.startsWith(u'>')) {
            MarkdownAttributes quote = colored(Color::secondaryLabel);
            quote.font = faces_.italic;
            add(0, line_.size(), quote, false);
            add(lead, trimmed.startsWith(u"> ") ? 2 : 1, colored(Color::tertiaryLabel), true);
            inlineElements();
            return;
        }
        // The whole line is one marker range, including whatever follows the backticks.
        if (MarkdownParser::isFence(line_)) {
            MarkdownAttributes fence = colored(Color::tertiaryLabel);
            fence.font = faces_.fence;
            add(0, line_.size(), fence, true);
            return;
        }
        // Tested before the plain lists, since "- [ ] " also matches the unordered pattern. The
        // match includes the indentation: "  - [x] " colours 8 characters from 0. Both "x" and "X"
        // count as checked.
        if (const auto m = p.taskList.match(line_); m.hasMatch()) {
            const bool checked = m.capturedView(2) != u" ";
            add(m.capturedStart(), m.capturedLength(), colored(checked ? Color::controlAccent : Color::tertiaryLabel), false);
            inlineElements();
            return;
        }
        for (const QRegularExpression *list : {&p.unorderedList, &p.orderedList}) {
            if (const auto m = list->match(line_); m.hasMatch()) {
                add(m.capturedStart(), m.capturedLength(), colored(Color::secondaryLabel), false);
                inlineElements();
                return;
            }
        }
        // The row's font is added first and each pipe's colour after it: "| a | b |" gives one
        // range for the line and then pipes at 0, 4 and 8.
        if (trimmed.startsWith(u'|')) {
            add(0, line_.size(), withFont(faces_.code), false);
            for (qsizetype i = 0; i < line_.size(); ++i) {
                if (line_[i] == u'|')
                    add(i, 1, colored(Color::tertiaryLabel), false);
            }
            return;
        }
        inlineElements();
    }

private:
    // Each prefix ends in a space, so neither "#Title" nor a line with four hashes is a heading.
    // The result tells blockLevel to stop there.
    bool heading(QStringView trimmed, qsizetype lead)
    {
        static constexpr const char16_t *prefixes[] = {u"### ", u"## ", u"# "};
        for (int level = 0; level < 3; ++level) {
            const QStringView prefix(prefixes[level]);
            if (!trimmed.startsWith(prefix))
                continue;
            MarkdownAttributes whole = withFont(faces_.headings[level]);
            whole.lineSpacing = 6;
            whole.paragraphSpacing = 8;
            add(0, line_.size(), whole, false);
            add(lead, prefix.size(), colored(Color::tertiaryLabel), true);
            return true;
        }
        return false;
    }

    // Each pattern runs over the whole line on its own, so ranges of different kinds may overlap;
    // matches of one pattern do not overlap each other. Offsets here are relative to the line.
    void inlineElements()
    {
        const auto &p = patterns();
        const MarkdownAttributes marker = colored(Color::tertiaryLabel);
        const auto each = [&](const QRegularExpression &pattern, auto &&onMatch) {
            auto it = pattern.globalMatch(line_);
            while (it.hasNext())
                onMatch(it.next());
        };
        // Filled before the bold pass, which reads it. On "***x***" the bold pattern matches the
        // first six characters, "***x**", and would style the same text again as bold with markers
        // of the wrong length.
        DisjointSpans boldItalics;
        each(p.boldItalic, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            boldItalics.take(s, n);
            add(s, n, withFont(faces_.boldItalic), false);
            // The markers follow the range they sit in: "***ab***" at 0 is 8 long, so they go to 0
            // and 5.
            add(s, 3, marker, true);
            add(s + n - 3, 3, marker, true);
        });
        each(p.bold, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            if (boldItalics.overlaps(s, n))
                return;
            add(s, n, withFont(faces_.bold), false);
            add(s, 2, marker, true);
            add(s + n - 2, 2, marker, true);
        });
        each(p.italic, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            add(s, n, withFont(faces_.italic), false);
            add(s, 1, marker, true);
            add(s + n - 1, 1, marker, true);
        });
        each(p.strikethrough, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            MarkdownAttributes struck;
            struck.strikethroughStyle = 1;
            add(s, n, struck, false);
            add(s, 2, marker, true);
            add(s + n - 2, 2, marker, true);
        });
        each(p.inlineCode, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            MarkdownAttributes code = withFont(faces_.code);
            code.foreground = Color::systemPink;
            code.background = Color::quaternaryLabel;
            add(s, n, code, false);
            add(s, 1, marker, true);
            add(s + n - 1, 1, marker, true);
        });
        // For "[ab](cd)" the title is 1 to 2, and the markers are "[" at 0, "](" at 3, the target
        // at 5 to 6 and ")" at 7.
        each(p.link, [&](const QRegularExpressionMatch &m) {
            MarkdownAttributes link = colored(Color::controlAccent);
            link.underlineStyle = 1;
            add(m.capturedStart(1), m.capturedLength(1), link, false);
            add(m.capturedStart(), 1, marker, true);
            add(m.capturedEnd(1), 2, marker, true);
            add(m.capturedStart(2), m.capturedLength(2), marker, true);
            add(m.capturedEnd() - 1, 1, marker, true);
        });
        // Comes after the links because the link pattern also matches an image with a non-empty
        // description from its "[" on; this colour is then the later one in the list.
        each(p.image, [&](const QRegularExpressionMatch &m) {
            add(m.capturedStart(), m.capturedLength(), colored(Color::systemTeal), false);
        });
    }

    // Turns an offset within the line into one within the whole text.
    void add(qsizetype location, qsizetype length, const MarkdownAttributes &attributes, bool isMarker)
    {
        out_.push_back({start_ + location, length, attributes, isMarker});
    }

    QStringView line_;
    qsizetype start_;
    const Faces &faces_;
    std::vector<MarkdownStyledRange> &out_;
};

} // namespace

QColor MarkdownAttributes::resolve(Color color, bool dark)
{
    switch (color) {
    case Color::label: return Palette::color(NamedColor::label, dark);
    case Color::secondaryLabel: return Palette::color(NamedColor::secondaryLabel, dark);
    case Color::tertiaryLabel: return Palette::color(NamedColor::tertiaryLabel, dark);
    case Color::quaternaryLabel: return Palette::color(NamedColor::quaternaryLabel, dark);
    case Color::controlAccent: return Palette::color(NamedColor::controlAccent, dark);
    case Color::systemPink: return Palette::color(NamedColor::systemPink, dark);
    case Color::systemTeal: return Palette::color(NamedColor::systemTeal, dark);
    case Color::clear: return Qt::transparent;
    }
    // Reached only for a value outside the enumeration, and gives an invalid colour.
    return {};
}

// Touches only the attributes that are set, so several can be merged into one format in turn. A
// style of 0 switches the line off, unlike an unset one, which leaves it as it was. The line and
// paragraph spacing are not merged here.
void MarkdownAttributes::mergeInto(QTextCharFormat &format, bool dark) const
{
    // Goes first: FontPropertiesAll also writes the font's own underline and strike-out flags,
    // which would overwrite those set below.
    if (font)
        format.setFont(*font, QTextCharFormat::FontPropertiesAll);
    if (foreground)
        format.setForeground(resolve(*foreground, dark));
    if (background)
        format.setBackground(resolve(*background, dark));
    if (strikethroughStyle)
        format.setFontStrikeOut(*strikethroughStyle != 0);
    if (underlineStyle)
        format.setFontUnderline(*underlineStyle != 0);
}

QFont MarkdownParser::systemFont(double pointSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    font.setItalic(false);
    return font;
}

QFont MarkdownParser::monospacedFont(double pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// Changes only how the characters look, so they stay in the text and no offset moves. The size is
// tiny rather than 0 because setPointSizeF wants a value above 0. Built on the first call, from
// the application font of that moment.
const MarkdownAttributes &MarkdownParser::hiddenMarkerAttributes()
{
    static const MarkdownAttributes hidden = [] {
        MarkdownAttributes attributes;
        attributes.font = systemFont(0.01);
        attributes.foreground = MarkdownAttributes::Color::clear;
        return attributes;
    }();
    return hidden;
}

// The length leaves the terminator out and next lies past it: "a\r\nb" gives {0, 1, 3} and {3, 1,
// 4}. Empty text has no lines, and a terminator at the very end starts no further one.
std::vector<MarkdownLine> MarkdownParser::lines(QStringView text)
{
    std::vector<MarkdownLine> result;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype i = start;
        while (i < size) {
            const char16_t c = text[i].unicode();
            if (c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029)
                break;
            ++i;
        }
        qsizetype next = i;
        // A "\r\n" pair is one terminator. At the end of the text next stays at the size, which
        // ends the outer loop.
        if (i < size)
            next = (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? i + 2 : i + 1;
        result.push_back({start, i - start, next});
        start = next;
    }
    return result;
}

int MarkdownParser::lineIndexForLocation(const std::vector<MarkdownLine> &lines, qsizetype location)
{
    // The lines before the one holding `location` are those that end (terminator and all) by it.
    const auto holding = std::upper_bound(lines.begin(), lines.end(), location,
                                          [](qsizetype at, const MarkdownLine &line) { return at < line.next; });
    return int(holding - lines.begin());
}

bool MarkdownParser::isFence(QStringView line)
{
    return line.mid(leadingWhitespace(line)).startsWith(u"```");
}

MarkdownLineStyler::MarkdownLineStyler(const QFont &defaultFont) : faces_(std::make_unique<const Faces>(defaultFont)) {}

// Defined here, where Faces is complete, as the unique_ptr needs to delete it.
MarkdownLineStyler::~MarkdownLineStyler() = default;

// Appends to out without clearing it. The start is the line's offset in the whole text.
void MarkdownLineStyler::style(QStringView line, qsizetype start, std::vector<MarkdownStyledRange> &out) const
{
    LineStyler(line, start, *faces_, out).blockLevel();
}

// No state passes from line to line, so a line between two fences is styled like any other;
// MarkdownCodeBlockTracker tells which lines those are.
std::vector<MarkdownStyledRange> MarkdownParser::styledRanges(QStringView text, const QFont &defaultFont)
{
    std::vector<MarkdownStyledRange> ranges;
    if (text.isEmpty())
        return ranges;
    const MarkdownLineStyler styler(defaultFont);
    for (const MarkdownLine &line : lines(text))
        styler.style(text.mid(line.start, line.length), line.start, ranges);
    return ranges;
}

// Reads the whole text again. Fences are pushed in ascending order, which the binary searches in
// the other methods depend on.
void MarkdownCodeBlockTracker::update(QStringView text)
{
    fences_.clear();
    const auto all = MarkdownParser::lines(text);
    for (int i = 0; i < int(all.size()); ++i) {
        if (MarkdownParser::isFence(text.mid(all[size_t(i)].start, all[size_t(i)].length)))
            fences_.push_back(i);
    }
}

// Half-open spans of the lines between paired fences, without the fences themselves. Fences {2, 5,
// 9} give {3, 5}: the unpaired 9 opens nothing. Neighbouring fences give an empty span.
std::vector<MarkdownCodeBlockTracker::LineSpan> MarkdownCodeBlockTracker::insides() const
{
    std::vector<LineSpan> spans;
    for (size_t i = 0; i + 1 < fences_.size(); i += 2)
        spans.emplace_back(fences_[i] + 1, fences_[i + 1]);
    return spans;
}

std::vector<MarkdownCodeBlockTracker::LineSpan> MarkdownCodeBlockTracker::replaceLines(int first, int removed, int added,
                                                                                       const std::vector<int> &fences)
{
    const int last = first + removed;
    const auto from = std::lower_bound(fences_.begin(), fences_.end(), first);
    const auto to = std::lower_bound(from, fences_.end(), last);
    // As many fences as before pair as before: no line outside the new ones changes its place.
    const bool pairingKept = to - from == std::ptrdiff_t(fences.size());
    std::vector<LineSpan> before;
    if (!pairingKept) {
        // The old blocks in the new numbering; the new lines are looked at anyway.
        const auto moved = [&](int line, bool opening) {
            if (line <= first)
                return line;
            if (line >= last)
                return line + added - removed;
            // A bound within the replaced lines is pushed out of them, an opening one past the new
            // lines and a closing one back to first. With first 4, removed 3 and added 1, the
            // block {2, 6} becomes {2, 4} and {5, 10} becomes {5, 8}. One wholly within the
            // replaced lines ends up with no length and is dropped.
            return opening ? first + added : first;
        };
        for (const auto &[begin, end] : insides())
            if (const int b = moved(begin, true), e = moved(end, false); b < e)
                before.emplace_back(b, e);
    }
    // From here on fences_ is in the new numbering, so the old blocks had to be collected above.
    // The erase invalidates from and to; only the iterators returned here are used afterwards.
    const auto at = fences_.erase(from, to);
    const auto shifted = fences_.insert(at, fences.size(), 0);
    std::transform(fences.begin(), fences.end(), shifted, [first](int fence) { return first + fence; });
    for (auto later = shifted + std::ptrdiff_t(fences.size()); later != fences_.end(); ++later)
        *later += added - removed;
    if (pairingKept)
        return {};

    // The lines inside a block in one numbering and not the other: a sweep over both lists'
    // bounds, each of which toggles its own list's state.
    const std::vector<LineSpan> after = insides();
    std::vector<std::pair<int, int>> bounds; // (line, list)
    for (const auto &[b, e] : before)
        bounds.insert(bounds.end(), {{b, 0}, {e, 0}});
    for (const auto &[b, e] : after)
        bounds.insert(bounds.end(), {{b, 1}, {e, 1}});
    // By line, so that the spans come out in ascending order.
    std::sort(bounds.begin(), bounds.end());
    std::vector<LineSpan> changed;
    bool inside[2] = {false, false};
    int previous = 0;
    for (const auto &[line, list] : bounds) {
        // The two flags describe the lines from previous up to this bound. Several bounds on one
        // line leave nothing between them, hence the second test.
        if (inside[0] != inside[1] && previous < line) {
            // Touching spans are joined, as where an old block ends on the line at which a new one
            // begins.
            if (!changed.empty() && changed.back().second == previous)
                changed.back().second = line;
            else
                changed.emplace_back(previous, line);
        }
        inside[list] = !inside[list];
        previous = line;
    }
    return changed;
}

bool MarkdownCodeBlockTracker::isInsideCodeBlock(int lineIndex) const
{
    // Inside when an odd number of fences lies before the line and another one after it.
    const auto next = std::lower_bound(fences_.begin(), fences_.end(), lineIndex);
    const auto before = next - fences_.begin();
    return before % 2 == 1 && next != fences_.end() && *next != lineIndex;
}

// Unlike insides(), these name the two fence lines themselves: {2, 5} stays {2, 5}. A last fence
// without a partner makes no block.
std::vector<MarkdownCodeBlockTracker::Block> MarkdownCodeBlockTracker::codeBlockRanges() const
{
    std::vector<Block> blocks;
    for (size_t i = 0; i + 1 < fences_.size(); i += 2)
        blocks.push_back({fences_[i], fences_[i + 1]});
    return blocks;
}

} // namespace vorn
