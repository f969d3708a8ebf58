#include "Views/Notebook/Text/MarkdownParser.h"

#include <QBrush>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>

namespace vorn {

namespace {

using Color = MarkdownAttributes::Color;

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

QFont italicFace(const QFont &defaultFont)
{
    QFont font = defaultFont;
    font.setItalic(true);
    return font;
}

QFont boldItalicFont(double size)
{
    QFont font = MarkdownParser::systemFont(size, QFont::Bold);
    font.setItalic(true);
    return font;
}

qsizetype leadingWhitespace(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && line[n].isSpace())
        ++n;
    return n;
}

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

// The faces one call derives from the default font, made once per call rather than per range.
struct Faces {
    explicit Faces(const QFont &defaultFont)
        : size(defaultFont.pointSizeF()), italic(italicFace(defaultFont)), bold(MarkdownParser::systemFont(size, QFont::Bold)),
          boldItalic(boldItalicFont(size)), fence(MarkdownParser::monospacedFont(size)), code(MarkdownParser::monospacedFont(size - 1)),
          headings{MarkdownParser::systemFont(16, QFont::DemiBold), MarkdownParser::systemFont(20, QFont::DemiBold),
                   MarkdownParser::systemFont(24, QFont::Bold)}
    {
    }
    double size;
    QFont italic, bold, boldItalic, fence, code;
    QFont headings[3];
};

class LineStyler {
public:
    LineStyler(QStringView line, qsizetype start, const Faces &faces, std::vector<MarkdownStyledRange> &out)
        : line_(line), start_(start), faces_(faces), out_(out)
    {
    }

    void blockLevel()
    {
        const qsizetype lead = leadingWhitespace(line_);
        const QStringView trimmed = line_.mid(lead);
        const auto &p = patterns();
        if (heading(trimmed, lead))
            return;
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
        if (trimmed.startsWith(u"```")) {
            MarkdownAttributes fence = colored(Color::tertiaryLabel);
            fence.font = faces_.fence;
            add(0, line_.size(), fence, true);
            return;
        }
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

    void inlineElements()
    {
        const auto &p = patterns();
        const MarkdownAttributes marker = colored(Color::tertiaryLabel);
        const auto each = [&](const QRegularExpression &pattern, auto &&onMatch) {
            auto it = pattern.globalMatch(line_);
            while (it.hasNext())
                onMatch(it.next());
        };
        std::vector<std::pair<qsizetype, qsizetype>> boldItalics;
        each(p.boldItalic, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            boldItalics.emplace_back(s, s + n);
            add(s, n, withFont(faces_.boldItalic), false);
            add(s, 3, marker, true);
            add(s + n - 3, 3, marker, true);
        });
        each(p.bold, [&](const QRegularExpressionMatch &m) {
            const qsizetype s = m.capturedStart(), n = m.capturedLength();
            for (const auto &[from, to] : boldItalics) {
                if (s < to && from < s + n)
                    return;
            }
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
        each(p.link, [&](const QRegularExpressionMatch &m) {
            MarkdownAttributes link = colored(Color::controlAccent);
            link.underlineStyle = 1;
            add(m.capturedStart(1), m.capturedLength(1), link, false);
            add(m.capturedStart(), 1, marker, true);
            add(m.capturedEnd(1), 2, marker, true);
            add(m.capturedStart(2), m.capturedLength(2), marker, true);
            add(m.capturedEnd() - 1, 1, marker, true);
        });
        each(p.image, [&](const QRegularExpressionMatch &m) {
            add(m.capturedStart(), m.capturedLength(), colored(Color::systemTeal), false);
        });
    }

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
    return {};
}

void MarkdownAttributes::mergeInto(QTextCharFormat &format, bool dark) const
{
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
        if (i < size)
            next = (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? i + 2 : i + 1;
        result.push_back({start, i - start, next});
        start = next;
    }
    return result;
}

int MarkdownParser::lineIndexForLocation(const std::vector<MarkdownLine> &lines, qsizetype location)
{
    int index = 0;
    for (const MarkdownLine &line : lines) {
        if (line.next <= location)
            ++index;
        else
            break;
    }
    return index;
}

std::vector<MarkdownStyledRange> MarkdownParser::styledRanges(QStringView text, const QFont &defaultFont)
{
    std::vector<MarkdownStyledRange> ranges;
    if (text.isEmpty())
        return ranges;
    const Faces faces(defaultFont);
    for (const MarkdownLine &line : lines(text))
        LineStyler(text.mid(line.start, line.length), line.start, faces, ranges).blockLevel();
    return ranges;
}

void MarkdownCodeBlockTracker::update(QStringView text)
{
    codeBlockRanges_.clear();
    std::optional<int> open;
    const auto all = MarkdownParser::lines(text);
    for (int i = 0; i < int(all.size()); ++i) {
        const QStringView line = text.mid(all[size_t(i)].start, all[size_t(i)].length);
        if (!line.mid(leadingWhitespace(line)).startsWith(u"```"))
            continue;
        if (open) {
            codeBlockRanges_.push_back({*open, i});
            open.reset();
        } else {
            open = i;
        }
    }
}

bool MarkdownCodeBlockTracker::isInsideCodeBlock(int lineIndex) const
{
    for (const Block &block : codeBlockRanges_) {
        if (block.start < lineIndex && lineIndex < block.end)
            return true;
    }
    return false;
}

} // namespace vorn
