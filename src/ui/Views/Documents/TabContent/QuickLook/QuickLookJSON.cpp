/*
 * Reformats JSON text and colours it, by two independent routes. For layout and minifying, a
 * strict recursive parser builds a tree that a writer walks to produce new text; when parsing
 * fails, the input comes back as it was. For colouring, a tolerant scan over grapheme clusters
 * yields token spans even from broken or half-typed JSON. The highlighter stores those spans and
 * cuts them to each text block as Qt asks for it, so the spans must belong to the document's
 * current text.
 */
#include "Views/Documents/TabContent/QuickLook/QuickLookJSON.h"

#include "CodeEditor/Theme.h"
#include "Database/UnicodeText.h"

#include <QTextBoundaryFinder>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace vorn::QuickLookJSON {

namespace {

// A parsed document that remembers each scalar's exact text.
struct Node {
    enum class Kind { object, array, scalar };
    Kind kind = Kind::scalar;
    // Filled for scalars only, with a string's quotes and escapes included; containers are written
    // from their children instead.
    QString raw;
    struct Member {
        // The key as written, quotes and escapes included, is what gets output; the decoded key
        // serves only for sorting.
        QString rawKey;
        QString key;
        // Not owned: the nodes belong to the Parser, so the tree is valid only while that parser
        // lives.
        Node *value;
    };
    QList<Member> members;
    QList<Node *> elements;
};

// Recursive descent over the text with a single cursor, pos_. Each parse function starts on the
// first character of its item and on success leaves the cursor just past it; a failure is passed
// straight up and ends the whole parse, so the cursor is not restored.
class Parser {
public:
    explicit Parser(const QString &text) : text_(text) {}

    // The top-level object or array, or null when the text is not strict JSON.
    Node *parseDocument()
    {
        skipSpace();
        if (atEnd() || (peek() != u'{' && peek() != u'['))
            return nullptr;
        Node *root = parseValue(0);
        if (!root)
            return nullptr;
        skipSpace();
        // Anything but white space after the root makes the text invalid: "{} x" gives null.
        return atEnd() ? root : nullptr;
    }

private:
    // The root has depth 0, so 513 nested containers parse and a 514th fails. This bounds the
    // recursion here and in the writers, which descend the same tree.
    static constexpr int maximumDepth = 512;

    bool atEnd() const { return pos_ >= text_.size(); }
    QChar peek() const { return text_.at(pos_); }
    void skipSpace()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r'))
            ++pos_;
    }
    // Each node has its own heap allocation, so the pointers held by parents stay valid when the
    // vector grows.
    Node *make()
    {
        nodes_.push_back(std::make_unique<Node>());
        return nodes_.back().get();
    }

    Node *parseValue(int depth)
    {
        if (depth > maximumDepth || atEnd())
            return nullptr;
        const QChar c = peek();
        if (c == u'{')
            return parseObject(depth);
        if (c == u'[')
            return parseArray(depth);
        Node *node = make();
        const qsizetype start = pos_;
        if (c == u'"') {
            // Values are only validated, not decoded, since they are written back from their
            // source slice.
            if (!parseString(nullptr))
                return nullptr;
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            if (!parseNumber())
                return nullptr;
        } else if (!parseLiteral()) {
            return nullptr;
        }
        // The slice keeps the exact spelling: 1.50e3 stays 1.50e3 and never passes through a
        // double.
        node->raw = text_.mid(start, pos_ - start);
        return node;
    }

    // "{" or "[" here: items separated by commas up to `close`, white space around each.
    template <typename Item>
    bool parseSequence(char16_t close, Item item)
    {
        ++pos_;
        skipSpace();
        // The closing bracket is accepted without an item only here, before the first one. After a
        // comma the loop demands another item, so "[1,]" fails.
        if (!atEnd() && peek() == QChar(close)) {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            if (!item())
                return false;
            skipSpace();
            if (atEnd())
                return false;
            if (peek() == u',') {
                ++pos_;
                continue;
            }
            if (peek() == QChar(close)) {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    Node *parseObject(int depth)
    {
        Node *node = make();
        node->kind = Node::Kind::object;
        const bool parsed = parseSequence(u'}', [&] {
            // The text may end right after a "{" or a comma, so the end is tested before peeking.
            if (atEnd() || peek() != u'"')
                return false;
            const qsizetype start = pos_;
            QString key;
            if (!parseString(&key))
                return false;
            const QString rawKey = text_.mid(start, pos_ - start);
            skipSpace();
            if (atEnd() || peek() != u':')
                return false;
            ++pos_;
            skipSpace();
            Node *value = parseValue(depth + 1);
            if (!value)
                return false;
            // Duplicate keys are all kept, in the order written.
            node->members.append({rawKey, key, value});
            return true;
        });
        return parsed ? node : nullptr;
    }

    Node *parseArray(int depth)
    {
        Node *node = make();
        node->kind = Node::Kind::array;
        const bool parsed = parseSequence(u']', [&] {
            Node *value = parseValue(depth + 1);
            if (value)
                node->elements.append(value);
            return value != nullptr;
        });
        return parsed ? node : nullptr;
    }

    static int hexValue(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - '0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - 'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - 'A' + 10;
        return -1;
    }

    // Starts on the opening quote and ends past the closing one. With a null `decoded` it checks
    // the same rules but stores nothing.
    bool parseString(QString *decoded)
    {
        ++pos_;
        while (!atEnd()) {
            const QChar c = peek();
            ++pos_;
            if (c == u'"')
                return true;
            // A raw control character, such as a line break, must be escaped in strict JSON.
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                if (decoded)
                    decoded->append(c);
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = peek();
            ++pos_;
            switch (e.unicode()) {
            case '"': case '\\': case '/':
                if (decoded) decoded->append(e);
                break;
            case 'b': if (decoded) decoded->append(u'\b'); break;
            case 'f': if (decoded) decoded->append(u'\f'); break;
            case 'n': if (decoded) decoded->append(u'\n'); break;
            case 'r': if (decoded) decoded->append(u'\r'); break;
            case 't': if (decoded) decoded->append(u'\t'); break;
            case 'u': {
                // Four hex digits must remain, or the text_.at() calls below would read past the
                // end.
                if (pos_ + 4 > text_.size())
                    return false;
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(text_.at(pos_ + i));
                    if (digit < 0)
                        return false;
                    // Builds the value digit by digit: 0041 gives 0, 0, 4, then 4 * 16 + 1 = 65,
                    // the letter A.
                    code = code * 16 + digit;
                }
                pos_ += 4;
                // One UTF-16 unit is appended per escape, so a surrogate pair written as two
                // escapes joins into one character in the key.
                if (decoded)
                    decoded->append(QChar(char16_t(code)));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool digits()
    {
        const qsizetype start = pos_;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            ++pos_;
        return pos_ > start;
    }

    bool parseNumber()
    {
        if (peek() == u'-')
            ++pos_;
        if (atEnd())
            return false;
        // A leading zero ends the integer part. In "[01]" the number stops after 0, and the
        // sequence then meets 1 where it needs a comma or a bracket, so the text is rejected.
        if (peek() == u'0')
            ++pos_;
        else if (!digits())
            return false;
        if (!atEnd() && peek() == u'.') {
            ++pos_;
            if (!digits())
                return false;
        }
        if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
            ++pos_;
            if (!atEnd() && (peek() == u'+' || peek() == u'-'))
                ++pos_;
            if (!digits())
                return false;
        }
        return true;
    }

    bool parseLiteral()
    {
        for (const QLatin1String literal : {QLatin1String("true"), QLatin1String("false"), QLatin1String("null")}) {
            // No check of what follows is needed: in "[truex]" the x is left over and the sequence
            // rejects it.
            if (QStringView(text_).mid(pos_).startsWith(literal)) {
                pos_ += literal.size();
                return true;
            }
        }
        return false;
    }

    // A reference, not a copy: the string must outlive the parser.
    const QString &text_;
    qsizetype pos_ = 0;
    std::vector<std::unique_ptr<Node>> nodes_;
};

QString indent(int level) { return QString(level * 2, QLatin1Char(' ')); }

// `level` is the depth of the container itself: its items are indented one level deeper, its
// closing bracket at `level`. The opening bracket gets no indent, because the caller has already
// written the start of the line.
void writePretty(QString &out, const Node &node, int level)
{
    switch (node.kind) {
    case Node::Kind::scalar:
        out += node.raw;
        return;
    case Node::Kind::array:
        if (node.elements.isEmpty()) {
            out += QLatin1String("[]");
            return;
        }
        out += QLatin1String("[\n");
        for (qsizetype i = 0; i < node.elements.size(); ++i) {
            out += indent(level + 1);
            writePretty(out, *node.elements.at(i), level + 1);
            out += i + 1 < node.elements.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += indent(level) + QLatin1Char(']');
        return;
    case Node::Kind::object: {
        if (node.members.isEmpty()) {
            out += QLatin1String("{}");
            return;
        }
        QList<Node::Member> members = node.members;
        // Sorts a copy, so the tree keeps the written order. Comparing decoded keys places an
        // escaped letter where the plain letter would go, and the stable sort leaves duplicate
        // keys in their written order, which can matter to a reader that takes the last one.
        std::stable_sort(members.begin(), members.end(),
                         [](const Node::Member &a, const Node::Member &b) { return UnicodeText::codePointLess(a.key, b.key); });
        out += QLatin1String("{\n");
        for (qsizetype i = 0; i < members.size(); ++i) {
            out += indent(level + 1) + members.at(i).rawKey + QLatin1String(" : ");
            writePretty(out, *members.at(i).value, level + 1);
            out += i + 1 < members.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += indent(level) + QLatin1Char('}');
        return;
    }
    }
}

void writeCompact(QString &out, const Node &node)
{
    switch (node.kind) {
    case Node::Kind::scalar:
        out += node.raw;
        return;
    case Node::Kind::array:
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < node.elements.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            writeCompact(out, *node.elements.at(i));
        }
        out += QLatin1Char(']');
        return;
    case Node::Kind::object:
        out += QLatin1Char('{');
        for (qsizetype i = 0; i < node.members.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            out += node.members.at(i).rawKey + QLatin1Char(':');
            writeCompact(out, *node.members.at(i).value);
        }
        out += QLatin1Char('}');
        return;
    }
}

// The text as user-perceived characters: the UTF-16 start of each, and the end.
class Graphemes {
public:
    explicit Graphemes(const QString &text) : text_(text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int position = 0;
        while (position < text.size()) {
            starts_.append(position);
            finder.setPosition(position);
            const int next = int(finder.toNextBoundary());
            // Moves on by at least one unit even if the finder reports no further boundary (-1),
            // so the loop always ends.
            position = next > position ? next : position + 1;
        }
        // The extra entry closes the last cluster, so at() can read index + 1. Empty text holds
        // just this entry, and count() is 0.
        starts_.append(int(text.size()));
    }
    int count() const { return int(starts_.size()) - 1; }
    int start(int index) const { return starts_.at(index); }
    QStringView at(int index) const { return QStringView(text_).mid(starts_.at(index), starts_.at(index + 1) - starts_.at(index)); }
    // Matches only a cluster of exactly one unit, so a quote followed by a combining mark does not
    // count as a quote.
    bool is(int index, char16_t c) const
    {
        const QStringView g = at(index);
        return g.size() == 1 && g.front() == QChar(c);
    }
    bool isDigit(int index) const
    {
        const QStringView g = at(index);
        return g.size() == 1 && g.front() >= u'0' && g.front() <= u'9';
    }
    bool isNonZeroDigit(int index) const { return isDigit(index) && !is(index, u'0'); }
    bool isPunctuation(int index) const
    {
        return is(index, u'{') || is(index, u'}') || is(index, u'[') || is(index, u']') || is(index, u':') || is(index, u',');
    }
    // Looks at the first unit only, so a carriage return and line feed, which form one cluster,
    // count as space.
    bool isSpace(int index) const { return at(index).front().isSpace(); }
    bool isBoundary(int index) const { return isSpace(index) || isPunctuation(index); }

private:
    const QString &text_;
    QList<int> starts_;
};

// Takes the index of the opening quote and returns the index past the closing one, or count() when
// the string is not closed.
int endOfJSONString(const Graphemes &g, int position)
{
    int i = position + 1;
    while (i < g.count()) {
        if (g.is(i, u'\\')) {
            // Skips the escaped cluster too, so an escaped quote does not end the string. A
            // backslash at the very end takes i past count(), which ends the loop and still
            // returns count().
            i += 2;
            continue;
        }
        if (g.is(i, u'"'))
            return i + 1;
        ++i;
    }
    return g.count();
}

// Returns the index past a number starting at `position`, or nothing. Follows the same grammar as
// Parser::parseNumber but also needs white space, punctuation or the end after it.
std::optional<int> endOfJSONNumber(const Graphemes &g, int position)
{
    int i = position;
    const int n = g.count();
    if (g.is(i, u'-')) {
        ++i;
        if (i >= n)
            return std::nullopt;
    }
    if (g.is(i, u'0')) {
        ++i;
    } else if (g.isNonZeroDigit(i)) {
        while (i < n && g.isDigit(i))
            ++i;
    } else {
        return std::nullopt;
    }
    if (i < n && g.is(i, u'.')) {
        ++i;
        if (i >= n || !g.isDigit(i))
            return std::nullopt;
        while (i < n && g.isDigit(i))
            ++i;
    }
    if (i < n && (g.is(i, u'e') || g.is(i, u'E'))) {
        ++i;
        if (i < n && (g.is(i, u'+') || g.is(i, u'-')))
            ++i;
        if (i >= n || !g.isDigit(i))
            return std::nullopt;
        while (i < n && g.isDigit(i))
            ++i;
    }
    // Rejects digits that run into other text: "12ab" is not a number, while "12," ends at index
    // 2.
    if (i < n && !g.isBoundary(i))
        return std::nullopt;
    return i;
}

std::optional<int> endOfJSONLiteral(const Graphemes &g, int position)
{
    for (const char *literal : {"true", "false", "null"}) {
        const int length = int(qstrlen(literal));
        bool matches = position + length <= g.count();
        for (int k = 0; matches && k < length; ++k)
            matches = g.is(position + k, char16_t(literal[k]));
        if (!matches)
            continue;
        const int end = position + length;
        if (end >= g.count() || g.isBoundary(end))
            return end;
        // The three literals start with different letters, so once one has matched no other can.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool looksLikeJSON(const QString &text)
{
    const QString trimmed = text.trimmed();
    return (trimmed.startsWith(u'{') && trimmed.endsWith(u'}')) || (trimmed.startsWith(u'[') && trimmed.endsWith(u']'));
}

// Tests only the opening bracket, so text whose closing bracket is not typed yet still qualifies
// for colouring, unlike in looksLikeJSON().
bool shouldHighlightAsJSON(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(u'{') || trimmed.startsWith(u'[');
}

namespace {

// The text written again by `write` from its parse; the text itself when it is not JSON.
template <typename Write>
QString rewritten(const QString &text, Write write)
{
    // A cheap test of both ends before the real parse. It trims all Unicode white space while the
    // parser skips only JSON's four kinds, so text led by a no-break space passes here, fails to
    // parse and is returned as it was.
    if (!looksLikeJSON(text))
        return text;
    // Must stay alive until `write` returns, because it owns the nodes that `root` leads to.
    Parser parser(text);
    const Node *root = parser.parseDocument();
    if (!root)
        return text;
    QString out;
    out.reserve(text.size());
    write(out, *root);
    return out;
}

} // namespace

QString prettyJSON(const QString &text)
{
    return rewritten(text, [](QString &out, const Node &root) { writePretty(out, root, 0); });
}

QString compactJSON(const QString &text)
{
    return rewritten(text, [](QString &out, const Node &root) { writeCompact(out, root); });
}

// Each branch moves i forward, so the spans come out in ascending order and never overlap;
// highlightBlock() relies on that for its binary search. Clusters that fit no token get no span.
QList<TokenSpan> tokenSpans(const QString &text)
{
    QList<TokenSpan> spans;
    const Graphemes g(text);
    const auto span = [&](int from, int to, TokenKind kind) {
        // Turns cluster indices into UTF-16 offsets, the unit that setFormat() counts in.
        spans.append({g.start(from), g.start(to) - g.start(from), kind});
    };
    int i = 0;
    while (i < g.count()) {
        if (g.is(i, u'"')) {
            const int end = endOfJSONString(g, i);
            int next = end;
            // A string is a key when the next cluster after any white space is a colon: in {"a" :
            // "b"} the first string is a key and the second, followed by a brace, a value.
            while (next < g.count() && g.isSpace(next))
                ++next;
            span(i, end, next < g.count() && g.is(next, u':') ? TokenKind::keyString : TokenKind::valueString);
            i = end;
        } else if (const auto number = endOfJSONNumber(g, i)) {
            span(i, *number, TokenKind::number);
            i = *number;
        } else if (const auto literal = endOfJSONLiteral(g, i)) {
            span(i, *literal, TokenKind::literal);
            i = *literal;
        } else if (g.isPunctuation(i)) {
            span(i, i + 1, g.is(i, u':') ? TokenKind::colon : TokenKind::symbol);
            ++i;
        } else {
            ++i;
        }
    }
    return spans;
}

QColor keyStringColour(bool dark)
{
    return dark ? QColor::fromRgbF(0.88f, 0.64f, 0.34f) : QColor::fromRgbF(0.72f, 0.41f, 0.12f);
}

QColor valueStringColour(bool dark)
{
    return dark ? QColor::fromRgbF(0.37f, 0.74f, 0.50f) : QColor::fromRgbF(0.17f, 0.56f, 0.35f);
}

Highlighter::Highlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

// Call this after each change of the text. Qt highlights edited blocks by itself, but with the
// spans stored here, whose offsets fit only the text last scanned.
void Highlighter::apply(const QString &text, bool asJSON, const Theme &theme, const QColor &keyString, const QColor &valueString)
{
    const auto &colours = theme.colours();
    // The order must match the declaration order of TokenKind, because highlightBlock() uses the
    // kind as an index into formats_.
    const QColor byKind[6] = {keyString, valueString, colours.number, colours.keyword, colours.operator_, colours.symbol};
    for (int kind = 0; kind < 6; ++kind)
        formats_[kind].setForeground(byKind[kind]);
    // Set before rehighlight(), which calls highlightBlock() for the blocks at once and reads
    // these spans.
    spans_ = asJSON && !text.isEmpty() ? tokenSpans(text) : QList<TokenSpan>();
    rehighlight();
}

void Highlighter::highlightBlock(const QString &text)
{
    const int start = currentBlock().position();
    const int end = start + int(text.size());
    // The first span that ends inside or after this block.
    auto span = std::lower_bound(spans_.cbegin(), spans_.cend(), start,
                                 [](const TokenSpan &token, int position) { return token.start + token.length <= position; });
    for (; span != spans_.cend() && span->start < end; ++span) {
        // A string's span may cross line breaks, so it is cut to this block and made relative to
        // it: a span from 5 to 15 in a block from 8 to 12 formats 4 characters from 0.
        const int from = std::max(span->start, start);
        const int to = std::min(span->start + span->length, end);
        if (to > from)
            setFormat(from - start, to - from, formats_[int(span->kind)]);
    }
}

} // namespace vorn::QuickLookJSON
