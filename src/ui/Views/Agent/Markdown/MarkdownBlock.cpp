/*
 * Turns a reply's text into a flat list of blocks, one line at a time. The factories set a kind
 * and the fields that go with it, and the helpers after them recognise single line forms.
 * Parser::run() feeds the lines to line(), which gathers a paragraph, list or table until a line
 * comes that cannot join it, then flushes it to out_ in text order. Code and thinking sections are
 * gathered in collected_ until their closing line. A Parser serves one text, since run() moves the
 * result out of it.
 */
#include "Views/Agent/Markdown/MarkdownBlock.h"

#include <utility>

namespace vorn {

MarkdownBlock MarkdownBlock::paragraph(QString text)
{
    MarkdownBlock b;
    b.kind = Kind::paragraph;
    b.text = std::move(text);
    return b;
}

MarkdownBlock MarkdownBlock::heading(int level, QString text)
{
    MarkdownBlock b;
    b.kind = Kind::heading;
    b.level = level;
    b.text = std::move(text);
    return b;
}

MarkdownBlock MarkdownBlock::codeBlock(QString code, QString language)
{
    MarkdownBlock b;
    b.kind = Kind::codeBlock;
    b.text = std::move(code);
    b.language = std::move(language);
    return b;
}

MarkdownBlock MarkdownBlock::unorderedList(QList<ListItem> items)
{
    MarkdownBlock b;
    b.kind = Kind::unorderedList;
    b.items = std::move(items);
    return b;
}

MarkdownBlock MarkdownBlock::orderedList(QList<ListItem> items)
{
    MarkdownBlock b;
    b.kind = Kind::orderedList;
    b.items = std::move(items);
    return b;
}

MarkdownBlock MarkdownBlock::blockquote(QString text)
{
    MarkdownBlock b;
    b.kind = Kind::blockquote;
    b.text = std::move(text);
    return b;
}

MarkdownBlock MarkdownBlock::table(QStringList headers, QList<QStringList> rows)
{
    MarkdownBlock b;
    b.kind = Kind::table;
    b.headers = std::move(headers);
    b.rows = std::move(rows);
    return b;
}

// The parser passes no calls here: line() appends them to the finished block as call lines follow
// it.
MarkdownBlock MarkdownBlock::thinkingBlock(QString text, std::optional<int> duration, QList<ToolCallInfo> toolCalls)
{
    MarkdownBlock b;
    b.kind = Kind::thinkingBlock;
    b.text = std::move(text);
    b.duration = duration;
    b.toolCalls = std::move(toolCalls);
    return b;
}

MarkdownBlock MarkdownBlock::toolCallGroup(QList<ToolCallInfo> calls)
{
    MarkdownBlock b;
    b.kind = Kind::toolCallGroup;
    b.toolCalls = std::move(calls);
    return b;
}

MarkdownBlock MarkdownBlock::horizontalRule()
{
    MarkdownBlock b;
    b.kind = Kind::horizontalRule;
    return b;
}

namespace MarkdownBlockParser {
namespace {

// Spaces and tabs: Unicode space separators and the tab; line breaks are kept.
bool isBlank(QChar c)
{
    // Unicode files the tab under control characters, so it is tested by itself. A no-break space
    // is a space separator and is trimmed too.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start).toString();
}

// A value of 12 gives 12 and +5 gives 5; an empty value, a sign alone, 1.5 or a number too large
// for int gives none.
std::optional<int> parseDuration(const QString &line)
{
    const qsizetype attribute = line.indexOf(QStringLiteral("duration=\""));
    if (attribute < 0)
        return std::nullopt;
    // Ten is the length of the attribute's name, equals sign and opening quote.
    const qsizetype start = attribute + 10;
    const qsizetype close = line.indexOf(u'"', start);
    if (close < 0)
        return std::nullopt;
    const QStringView value = QStringView(line).mid(start, close - start);
    qsizetype i = 0;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-'))
        ++i;
    if (i == value.size())
        return std::nullopt;
    // Checked digit by digit because toInt() would also accept white space around the number.
    for (qsizetype j = i; j < value.size(); ++j) {
        if (value[j] < u'0' || value[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

// A whole line with name="read" in its opening tag and file.txt between the tags gives the name
// read and the display text file.txt.
std::optional<ToolCallInfo> parseToolCallTag(const QString &line)
{
    static const QString closing = QStringLiteral("</tool_call>");
    if (!line.startsWith(QStringLiteral("<tool_call")))
        return std::nullopt;
    // The first closing tag must end the line: with more text or a second call after it, the line
    // is no tool call.
    const qsizetype close = line.indexOf(closing);
    if (close < 0 || close + closing.size() != line.size())
        return std::nullopt;
    const qsizetype attribute = line.indexOf(QStringLiteral("name=\""));
    if (attribute < 0)
        return std::nullopt;
    const qsizetype nameStart = attribute + 6;
    const qsizetype nameEnd = line.indexOf(u'"', nameStart);
    if (nameEnd < 0)
        return std::nullopt;
    // When the opening tag lacks its own '>', the first one found is that of the closing tag. It
    // lies beyond `close`, and the line is refused.
    const qsizetype tagEnd = line.indexOf(u'>');
    if (tagEnd < 0 || tagEnd + 1 > close)
        return std::nullopt;
    return ToolCallInfo{line.mid(nameStart, nameEnd - nameStart), line.mid(tagEnd + 1, close - tagEnd - 1)};
}

// The blank after the marks is required, and four or more marks match none of the three tests, so
// such a line goes on as list or paragraph text.
std::optional<MarkdownBlock> parseHeading(const QString &line)
{
    if (!line.startsWith(u'#'))
        return std::nullopt;
    if (line.startsWith(QStringLiteral("### ")))
        return MarkdownBlock::heading(3, line.mid(4));
    if (line.startsWith(QStringLiteral("## ")))
        return MarkdownBlock::heading(2, line.mid(3));
    if (line.startsWith(QStringLiteral("# ")))
        return MarkdownBlock::heading(1, line.mid(2));
    return std::nullopt;
}

// Blanks between the marks do not count: "- - -" becomes "---" and is a rule, while "--" is too
// short. line() asks this before the list forms, or "- - -" would be a bullet.
bool isHorizontalRule(const QString &line)
{
    QString compact = line;
    compact.remove(u' ');
    if (compact.size() < 3)
        return false;
    const QChar first = compact[0];
    if (first != u'-' && first != u'*' && first != u'_')
        return false;
    for (QChar c : compact) {
        if (c != first)
            return false;
    }
    return true;
}

QStringView withoutOuterPipes(QStringView line)
{
    if (line.startsWith(u'|'))
        line = line.mid(1);
    if (line.endsWith(u'|'))
        line.chop(1);
    return line;
}

// "| a | b |" gives the cells a and b. An empty cell between two pipes is kept, so "|a||b|" has
// three cells and the later columns stay in place.
QStringList parseTableRow(const QString &line)
{
    QStringList cells;
    for (QStringView cell : withoutOuterPipes(line).split(u'|'))
        cells.append(trimmed(cell));
    return cells;
}

// Matches rows such as "|:--|--:|", which carry no data; line() leaves them out of an open table.
bool isSeparatorRow(const QString &line)
{
    // Each cell, trimmed at its ends, holds only dashes and colons (or nothing).
    for (QStringView cell : withoutOuterPipes(line).split(u'|')) {
        const QString content = trimmed(cell);
        for (QChar c : content) {
            if (c != u'-' && c != u':')
                return false;
        }
    }
    return true;
}

// Must be asked before parseUnorderedListItem(), which would take "- [x] done" as a bullet with
// the text "[x] done". Six is the length of the marker with both its blanks.
std::optional<ListItem> parseTaskListItem(const QString &line)
{
    if (line.startsWith(QStringLiteral("- [x] ")) || line.startsWith(QStringLiteral("- [X] ")))
        return ListItem{line.mid(6), true, true};
    if (line.startsWith(QStringLiteral("- [ ] ")))
        return ListItem{line.mid(6), true, false};
    return std::nullopt;
}

std::optional<QString> parseUnorderedListItem(const QString &line)
{
    if (line.startsWith(QStringLiteral("- ")) || line.startsWith(QStringLiteral("* ")) || line.startsWith(QStringLiteral("+ ")))
        return line.mid(2);
    return std::nullopt;
}

// "12. Run it" has its marker at 2 and gives "Run it"; "3.14" has no blank after the marker and is
// not an item.
std::optional<QString> parseOrderedListItem(const QString &line)
{
    qsizetype marker = line.indexOf(u'.');
    if (marker < 0)
        marker = line.indexOf(u')');
    // Covers both no marker at all (-1) and a marker with no number before it (0).
    if (marker < 1)
        return std::nullopt;
    for (qsizetype i = 0; i < marker; ++i) {
        if (!line[i].isNumber())
            return std::nullopt;
    }
    // line() has trimmed the blank after a bare "2.", so a marker at the very end is an item with
    // empty text. The test also keeps the read of marker + 1 within the line.
    if (marker == line.size() - 1)
        return QString();
    if (line[marker + 1] != u' ')
        return std::nullopt;
    return line.mid(marker + 2);
}

class Parser {
public:
    QList<MarkdownBlock> run(QStringView text, ResumePoint *resume)
    {
        qsizetype start = 0;
        for (QStringView raw : text.split(u'\n')) {
            // Noted before the line is parsed, because the text's last line may still grow. For a
            // line "a", a blank line and a line "b", the lines start at 0, 2 and 3; the paragraph
            // is open at 2, so the point ends as offset 3 after 1 block.
            if (resume && isIdle())
                *resume = {start, out_.size()};
            line(raw);
            // The added one is the line break that split() took away.
            start += raw.size() + 1;
        }
        switch (state_) {
        case State::normal:
            flushAll();
            break;
        case State::code:
            out_.append(MarkdownBlock::codeBlock(collected_.join(u'\n'), language_));
            break;
        case State::thinking:
            out_.append(MarkdownBlock::thinkingBlock(collected_.join(u'\n'), duration_));
            break;
        }
        return std::move(out_);
    }

private:
    enum class State { normal, code, thinking };

    // Nothing open, and the last block takes nothing more: a tool call may still join a
    // tool-call group or a thinking block before it.
    bool isIdle() const
    {
        if (state_ != State::normal || !paragraph_.isEmpty() || !items_.isEmpty() || tableOpen_)
            return false;
        return out_.isEmpty()
            || (out_.last().kind != MarkdownBlock::Kind::toolCallGroup && out_.last().kind != MarkdownBlock::Kind::thinkingBlock);
    }

    void line(QStringView raw)
    {
        const QString line = trimmed(raw);
        if (state_ == State::code) {
            // Any line that begins with the fence closes the section, even one with a language
            // after it.
            if (line.startsWith(QStringLiteral("```"))) {
                out_.append(MarkdownBlock::codeBlock(collected_.join(u'\n'), language_));
                state_ = State::normal;
            } else {
                // The raw line is stored, not the trimmed one, so the code keeps its indentation.
                collected_.append(raw.toString());
            }
            return;
        }
        if (state_ == State::thinking) {
            if (line == QStringLiteral("</thinking>")) {
                out_.append(MarkdownBlock::thinkingBlock(collected_.join(u'\n'), duration_));
                state_ = State::normal;
            } else {
                collected_.append(raw.toString());
            }
            return;
        }

        if (line.startsWith(QStringLiteral("```"))) {
            flushAll();
            language_ = trimmed(QStringView(line).mid(3));
            collected_.clear();
            state_ = State::code;
            return;
        }
        if (line.startsWith(QStringLiteral("<thinking")) && line.endsWith(u'>')) {
            flushAll();
            duration_ = parseDuration(line);
            collected_.clear();
            state_ = State::thinking;
            return;
        }
        if (auto call = parseToolCallTag(line)) {
            // The flush comes before the look at the last block: a paragraph gathered since an
            // earlier group becomes the last block itself, and the call then starts a new group
            // after it. A blank line adds no block, so calls parted only by blank lines share one
            // group.
            flushAll();
            // Calls right after a thinking block are that block's calls.
            if (!out_.isEmpty()
                && (out_.last().kind == MarkdownBlock::Kind::toolCallGroup || out_.last().kind == MarkdownBlock::Kind::thinkingBlock))
                out_.last().toolCalls.append(std::move(*call));
            else
                out_.append(MarkdownBlock::toolCallGroup({std::move(*call)}));
            return;
        }
        if (line.isEmpty()) {
            flushAll();
            return;
        }
        if (auto heading = parseHeading(line)) {
            flushAll();
            out_.append(std::move(*heading));
            return;
        }
        if (isHorizontalRule(line)) {
            flushAll();
            out_.append(MarkdownBlock::horizontalRule());
            return;
        }
        if (line.startsWith(u'>')) {
            flushAll();
            // Each quoted line becomes a block of its own; lines in a row are not joined.
            out_.append(MarkdownBlock::blockquote(line.mid(line.startsWith(QStringLiteral("> ")) ? 2 : 1)));
            return;
        }
        if (line.startsWith(u'|') && line.endsWith(u'|')) {
            flushParagraph();
            flushList();
            // The first row of pipes becomes the header at once, without waiting for a separator
            // row to confirm it.
            if (!tableOpen_) {
                tableHeaders_ = parseTableRow(line);
                tableOpen_ = true;
            } else if (!isSeparatorRow(line)) {
                tableRows_.append(parseTableRow(line));
            }
            return;
        }

        if (tableOpen_)
            flushTable();
        if (auto task = parseTaskListItem(line)) {
            flushParagraph();
            // Folding keeps a numbered list in one piece, so its numbering by position runs on:
            // "1. a", "- b", "2. c" give one ordered list of two items, the first holding a and,
            // on its next line, "• b".
            if (!items_.isEmpty() && ordered_) {
                fold(task->isChecked ? QStringLiteral("☑ ") : QStringLiteral("☐ "), task->text);
            } else {
                ordered_ = false;
                items_.append(std::move(*task));
            }
            return;
        }
        if (auto bullet = parseUnorderedListItem(line)) {
            flushParagraph();
            if (!items_.isEmpty() && ordered_) {
                fold(QStringLiteral("• "), *bullet);
            } else {
                ordered_ = false;
                items_.append(ListItem{std::move(*bullet)});
            }
            return;
        }
        if (auto numbered = parseOrderedListItem(line)) {
            flushParagraph();
            // The other way round nothing is folded: a numbered line ends an open bullet list and
            // starts a list of its own.
            if (!items_.isEmpty() && !ordered_)
                flushList();
            ordered_ = true;
            items_.append(ListItem{std::move(*numbered)});
            return;
        }
        // A plain line right under a list continues its last item; a blank line in between would
        // have closed the list and made this line a paragraph.
        if (!items_.isEmpty()) {
            QString &last = items_.last().text;
            last = last.isEmpty() ? line : last + u'\n' + line;
            return;
        }
        paragraph_.append(line);
    }

    // A bullet or task under a numbered step joins that step as one more line.
    void fold(const QString &marker, const QString &text)
    {
        QString &last = items_.last().text;
        last = (last.isEmpty() ? QString() : last + u'\n') + marker + text;
    }

    void flushParagraph()
    {
        if (paragraph_.isEmpty())
            return;
        out_.append(MarkdownBlock::paragraph(paragraph_.join(u'\n')));
        paragraph_.clear();
    }

    void flushList()
    {
        if (items_.isEmpty())
            return;
        out_.append(ordered_ ? MarkdownBlock::orderedList(std::move(items_)) : MarkdownBlock::unorderedList(std::move(items_)));
        // A moved-from list has no promised content, and the isEmpty() tests rely on it being
        // empty.
        items_.clear();
    }

    void flushTable()
    {
        if (!tableOpen_)
            return;
        out_.append(MarkdownBlock::table(std::move(tableHeaders_), std::move(tableRows_)));
        tableHeaders_.clear();
        tableRows_.clear();
        tableOpen_ = false;
    }

    // At most one of the three is open at a time, since line() closes the others before it adds to
    // one, so this order cannot swap blocks.
    void flushAll()
    {
        flushParagraph();
        flushList();
        flushTable();
    }

    QList<MarkdownBlock> out_;
    QStringList paragraph_;
    QList<ListItem> items_;
    bool ordered_ = false;
    QStringList tableHeaders_;
    QList<QStringList> tableRows_;
    bool tableOpen_ = false;
    State state_ = State::normal;
    QStringList collected_;
    QString language_;
    std::optional<int> duration_;
};

} // namespace

QList<MarkdownBlock> parse(const QString &text)
{
    return Parser().run(text, nullptr);
}

QList<MarkdownBlock> parse(QStringView text, ResumePoint *resume)
{
    if (resume)
        *resume = {};
    return Parser().run(text, resume);
}

} // namespace MarkdownBlockParser

} // namespace vorn
