#include "Drivers/PostgreSQL/PostgreSQLParser.h"

#include <pg_query.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The UTF-8 bytes of one UTF-16 unit at `i`, as QString::toUtf8 writes it (a lone surrogate as
// U+FFFD), and how many units it takes.
std::pair<qsizetype, qsizetype> utf8Width(const QString &text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return {1, 1};
    if (c < 0x800)
        return {2, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {4, 2};
    return {3, 1};
}

// Walks `text` forward from byte to byte, giving the QString index of each UTF-8 offset the
// parser names; offsets come in rising order.
class OffsetMap {
public:
    explicit OffsetMap(const QString &text) : text_(text) {}
    qsizetype indexOf(qint64 byte)
    {
        while (byte_ < byte && index_ < text_.size()) {
            const auto [bytes, units] = utf8Width(text_, index_);
            byte_ += bytes;
            index_ += units;
        }
        return index_;
    }

private:
    const QString &text_;
    qint64 byte_ = 0;
    qsizetype index_ = 0;
};

// Only what the server's scanner takes for blanks: a no-break space is part of a name to it.
bool isServerBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// Reads the varint at `at`; false past the end.
bool readVarint(const uint8_t *&at, const uint8_t *end, uint64_t &value)
{
    value = 0;
    for (int shift = 0; at < end && shift < 64; shift += 7) {
        const uint8_t byte = *at++;
        value |= uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Skips a protocol-buffer field of `wireType`; false on a malformed buffer.
bool skipField(const uint8_t *&at, const uint8_t *end, uint64_t wireType)
{
    uint64_t size = 0;
    switch (wireType) {
    case 0:
        return readVarint(at, end, size);
    case 1:
        size = 8;
        break;
    case 2:
        if (!readVarint(at, end, size))
            return false;
        break;
    case 5:
        size = 4;
        break;
    default:
        return false;
    }
    if (size > uint64_t(end - at))
        return false;
    at += size;
    return true;
}

// The byte ranges of the comments the library's scanner finds in `utf8`, from its ScanResult
// (tokens = 2; a token's start = 1, end = 2, kind = 4).
QList<std::pair<qint64, qint64>> commentsOf(const QByteArray &utf8)
{
    constexpr uint64_t sqlComment = 275;
    constexpr uint64_t cComment = 276;
    QList<std::pair<qint64, qint64>> comments;
    PgQueryScanResult scan = pg_query_scan(utf8.constData());
    if (!scan.error) {
        const auto *at = reinterpret_cast<const uint8_t *>(scan.pbuf.data);
        const uint8_t *end = at + scan.pbuf.len;
        uint64_t key = 0;
        while (at < end && readVarint(at, end, key)) {
            if (key != ((2 << 3) | 2)) {
                if (!skipField(at, end, key & 7))
                    break;
                continue;
            }
            uint64_t size = 0;
            if (!readVarint(at, end, size) || size > uint64_t(end - at))
                break;
            const uint8_t *tokenEnd = at + size;
            uint64_t start = 0, stop = 0, kind = 0, field = 0;
            while (at < tokenEnd && readVarint(at, tokenEnd, field)) {
                uint64_t value = 0;
                if ((field & 7) != 0) {
                    if (!skipField(at, tokenEnd, field & 7))
                        break;
                    continue;
                }
                if (!readVarint(at, tokenEnd, value))
                    break;
                if ((field >> 3) == 1)
                    start = value;
                else if ((field >> 3) == 2)
                    stop = value;
                else if ((field >> 3) == 4)
                    kind = value;
            }
            at = tokenEnd;
            if ((kind == sqlComment || kind == cComment) && start < stop && stop <= uint64_t(utf8.size()))
                comments.append({qint64(start), qint64(stop)});
        }
    }
    pg_query_free_scan_result(scan);
    return comments;
}

// Reads libpg_query's JSON tree in one pass, keeping only what the checks ask of each
// statement; building the whole tree would cost several times the parse itself. The tree is
// {"stmts": [{"stmt": {"<Kind>": {<fields>}}, "stmt_location": n, "stmt_len": n}, ...]}, with
// empty fields left out.
class TreeReader final {
public:
    struct Statement {
        PostgreSQLStatement facts;
        qint64 location = 0;
        qint64 length = 0;
        std::vector<std::pair<qint64, std::string>> calls;
    };
    std::vector<Statement> statements;

    // A null, a Boolean or a fraction: nothing the checks read.
    bool scalar() { return value(); }
    bool integer(qint64 number)
    {
        const size_t n = stack_.size();
        if (n == 3 && stack_[2].key == "stmt_location")
            current().location = number;
        else if (n == 3 && stack_[2].key == "stmt_len")
            current().length = number;
        else if (!calls_.empty() && n == calls_.back().depth && stack_.back().key == "location")
            calls_.back().location = number;
        return value();
    }
    bool string(const std::string &text)
    {
        const size_t n = stack_.size();
        if (n == 5 && stack_[4].key == "kind" && current().facts.kind == QLatin1String("TransactionStmt"))
            current().facts.transactionKind = QString::fromStdString(text);
        if (!calls_.empty() && n == calls_.back().depth + 3 && stack_[calls_.back().depth - 1].key == "funcname" &&
            stack_.back().key == "sval")
            calls_.back().name = text; // the last part of the name
        return value();
    }
    bool startObject()
    {
        const bool call = pendingCall_;
        value();
        if (stack_.size() == 2)
            statements.emplace_back();
        stack_.push_back({true, {}});
        if (call)
            calls_.push_back({stack_.size(), {}, -1});
        return true;
    }
    bool key(const std::string &name)
    {
        const size_t n = stack_.size();
        stack_.back().key = name;
        if (n == 4)
            current().facts.kind = QString::fromStdString(name);
        else if (n == 6 && stack_[4].key == "query" && current().facts.innerKind.isEmpty())
            current().facts.innerKind = QString::fromStdString(name);
        else if (n == 5 && name == "sortClause")
            current().facts.ordered = true;
        if (n >= 4 && (name == "InsertStmt" || name == "UpdateStmt" || name == "DeleteStmt" || name == "MergeStmt" ||
                       name == "intoClause" || name == "lockingClause"))
            current().facts.writes = true;
        pendingCall_ = n >= 4 && name == "FuncCall";
        return true;
    }
    bool endObject()
    {
        if (!calls_.empty() && calls_.back().depth == stack_.size()) {
            if (!calls_.back().name.empty())
                current().calls.emplace_back(calls_.back().location, std::move(calls_.back().name));
            calls_.pop_back();
        }
        stack_.pop_back();
        return true;
    }
    bool startArray()
    {
        value();
        stack_.push_back({false, {}});
        return true;
    }
    bool endArray()
    {
        stack_.pop_back();
        return true;
    }

private:
    struct Frame {
        bool object;
        std::string key;
    };
    struct Call {
        size_t depth; // the stack's size inside the FuncCall's object
        std::string name;
        qint64 location;
    };

    Statement &current() { return statements.empty() ? outside_ : statements.back(); }
    bool value()
    {
        pendingCall_ = false;
        return true;
    }

    std::vector<Frame> stack_;
    std::vector<Call> calls_;
    Statement outside_;
    bool pendingCall_ = false;
};

// Feeds the JSON the library wrote to `sax`'s callbacks, several times faster than a general
// JSON parser: the text is the library's own (compact and well-formed), so a malformed one is
// only refused, never guessed at. Iterative, so a deeply nested tree costs no stack.
bool readJSON(const char *at, TreeReader &sax)
{
    std::string text;
    std::vector<char> open; // '{' or '[' of each container being read
    const auto blanks = [&] {
        while (*at == ' ' || *at == '\n' || *at == '\t' || *at == '\r')
            ++at;
    };
    const auto hex4 = [&](uint32_t &unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *at++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    };
    const auto string = [&] {
        if (*at != '"')
            return false;
        ++at;
        text.clear();
        for (;;) {
            const char *run = at;
            while (*at != '"' && *at != '\\' && *at != '\0')
                ++at;
            text.append(run, size_t(at - run));
            if (*at == '"') {
                ++at;
                return true;
            }
            if (*at == '\0')
                return false;
            ++at; // the backslash
            const char escaped = *at++;
            switch (escaped) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                uint32_t code = 0;
                if (!hex4(code))
                    return false;
                if (code >= 0xD800 && code < 0xDC00) {
                    uint32_t low = 0;
                    if (at[0] != '\\' || at[1] != 'u')
                        return false;
                    at += 2;
                    if (!hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                if (code < 0x80) {
                    text += char(code);
                } else if (code < 0x800) {
                    text += char(0xC0 | (code >> 6));
                    text += char(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    text += char(0xE0 | (code >> 12));
                    text += char(0x80 | ((code >> 6) & 0x3F));
                    text += char(0x80 | (code & 0x3F));
                } else {
                    text += char(0xF0 | (code >> 18));
                    text += char(0x80 | ((code >> 12) & 0x3F));
                    text += char(0x80 | ((code >> 6) & 0x3F));
                    text += char(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                return false;
            }
        }
    };
    const auto word = [&](const char *literal) {
        const size_t n = std::strlen(literal);
        if (std::strncmp(at, literal, n) != 0)
            return false;
        at += n;
        return true;
    };
    // One value; a container's opening is pushed and its members read by the loop below.
    const auto value = [&] {
        blanks();
        switch (*at) {
        case '{':
            ++at;
            open.push_back('{');
            return sax.startObject();
        case '[':
            ++at;
            open.push_back('[');
            return sax.startArray();
        case '"':
            return string() && sax.string(text);
        case 't':
            return word("true") && sax.scalar();
        case 'f':
            return word("false") && sax.scalar();
        case 'n':
            return word("null") && sax.scalar();
        default: {
            const char *start = at;
            if (*at == '-')
                ++at;
            bool integral = true;
            while ((*at >= '0' && *at <= '9') || *at == '.' || *at == 'e' || *at == 'E' || *at == '+' || *at == '-') {
                integral = integral && *at >= '0' && *at <= '9';
                ++at;
            }
            if (at == start)
                return false;
            return integral ? sax.integer(std::strtoll(start, nullptr, 10)) : sax.scalar();
        }
        }
    };
    if (!value())
        return false;
    // Inside a container: at its first member, or after one.
    bool first = true;
    while (!open.empty()) {
        blanks();
        const char closing = open.back() == '{' ? '}' : ']';
        if (*at == closing) {
            ++at;
            open.pop_back();
            if (!(closing == '}' ? sax.endObject() : sax.endArray()))
                return false;
            first = false;
            continue;
        }
        if (!first) {
            if (*at != ',')
                return false;
            ++at;
            blanks();
        }
        if (open.back() == '{') {
            if (!string() || !sax.key(text))
                return false;
            blanks();
            if (*at++ != ':')
                return false;
        }
        const size_t depth = open.size();
        if (!value())
            return false;
        first = open.size() > depth;
    }
    blanks();
    return *at == '\0';
}

QString trimmedBlanks(const QString &text, qsizetype from, qsizetype to)
{
    while (from < to && isServerBlank(text[from]))
        ++from;
    while (to > from && isServerBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Runs `read` (pg_query_parse or pg_query_split_with_parser) on `utf8`. The library's scanner
// (PostgreSQL 15.1's) takes a comment for the end of a string the server continues on the next
// line (E'a' -- note\n'b'), or of a Unicode name before its UESCAPE (U&"a" /* c */ UESCAPE '!');
// the text then fails to parse. A comment is blank space to the server wherever it accepts the
// text, so such a text is read again with its comments blanked, byte for byte, which keeps every
// position as written.
template <typename Result>
Result readByLibrary(const QByteArray &utf8, Result (*read)(const char *), void (*release)(Result))
{
    Result result = read(utf8.constData());
    if (!result.error)
        return result;
    const QList<std::pair<qint64, qint64>> comments = commentsOf(utf8);
    if (comments.isEmpty())
        return result;
    QByteArray blanked = utf8;
    for (const auto &[start, stop] : comments)
        std::memset(blanked.data() + start, ' ', size_t(stop - start));
    Result again = read(blanked.constData());
    if (again.error) {
        release(again);
        return result;
    }
    release(result);
    return again;
}

} // namespace

DatabaseError PostgreSQLParser::Parsed::errorFor(const QString &text) const
{
    const SyntaxError failure = error.value_or(SyntaxError{QStringLiteral("syntax error")});
    return DatabaseError::operationFailed(failure.message, std::nullopt,
                                          failure.position > 0 ? std::optional<qint64>(failure.position) : std::nullopt,
                                          std::nullopt, text);
}

QStringList PostgreSQLParser::Parsed::texts() const
{
    QStringList texts;
    texts.reserve(statements.size());
    for (const PostgreSQLStatement &statement : statements)
        texts.append(statement.text);
    return texts;
}

std::optional<QStringList> PostgreSQLParser::split(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const PgQuerySplitResult result = readByLibrary(utf8, pg_query_split_with_parser, pg_query_free_split_result);
    if (result.error) {
        pg_query_free_split_result(result);
        return std::nullopt;
    }
    QStringList statements;
    OffsetMap offsets(text);
    for (int i = 0; i < result.n_stmts; ++i) {
        const qint64 location = result.stmts[i]->stmt_location;
        const qsizetype from = offsets.indexOf(location);
        const qsizetype to = offsets.indexOf(location + result.stmts[i]->stmt_len);
        statements.append(trimmedBlanks(text, from, to));
    }
    pg_query_free_split_result(result);
    return statements;
}

PostgreSQLParser::Parsed PostgreSQLParser::parse(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    PgQueryParseResult result = readByLibrary(utf8, pg_query_parse, pg_query_free_parse_result);
    Parsed parsed;
    if (result.error) {
        parsed.error = SyntaxError{QString::fromUtf8(result.error->message), result.error->cursorpos};
        pg_query_free_parse_result(result);
        return parsed;
    }
    TreeReader reader;
    const bool read = readJSON(result.parse_tree, reader);
    pg_query_free_parse_result(result);
    if (!read) {
        parsed.error = SyntaxError{QStringLiteral("The parser's tree could not be read")};
        return parsed;
    }
    // The server reads the text up to its first NUL, as libpq sends it.
    const qint64 length = qint64(std::strlen(utf8.constData()));
    OffsetMap offsets(text);
    for (TreeReader::Statement &statement : reader.statements) {
        const qsizetype from = offsets.indexOf(statement.location);
        const qsizetype to = offsets.indexOf(statement.length > 0 ? statement.location + statement.length : length);
        // Members of the tree's objects come in key order: the calls are put back in text order.
        std::stable_sort(statement.calls.begin(), statement.calls.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &call : statement.calls) {
            const QString name = QString::fromStdString(call.second);
            if (!statement.facts.functions.contains(name))
                statement.facts.functions.append(name);
        }
        statement.facts.text = trimmedBlanks(text, from, to);
        parsed.statements.append(std::move(statement.facts));
    }
    return parsed;
}

} // namespace vorn
