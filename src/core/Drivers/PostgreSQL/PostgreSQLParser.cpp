#include "Drivers/PostgreSQL/PostgreSQLParser.h"

#include <pg_query.h>

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The bytes that are read and sent for `text`: its UTF-8, a lone surrogate as U+FFFD, and
// nothing past a NUL, where libpq stops sending and the library stops reading.
QByteArray sentBytes(const QString &text)
{
    QByteArray utf8;
    qsizetype lone = -1;
    for (qsizetype i = 0; i < text.size() && lone < 0; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            lone = i;
    }
    if (lone < 0) {
        utf8 = text.toUtf8();
    } else {
        QString whole = text;
        for (qsizetype i = lone; i < whole.size(); ++i) {
            if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate())
                ++i;
            else if (whole[i].isSurrogate())
                whole[i] = QChar::ReplacementCharacter;
        }
        utf8 = whole.toUtf8();
    }
    const qsizetype nul = utf8.indexOf('\0');
    if (nul >= 0)
        utf8.truncate(nul);
    return utf8;
}

// Only what the server's scanner takes for blanks: a no-break space is part of a name to it.
bool isServerBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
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


// The scanner's token numbers the reading needs (the library's Token enumeration).
constexpr uint64_t identToken = 258;
constexpr uint64_t sqlCommentToken = 275;
constexpr uint64_t cCommentToken = 276;

struct Token {
    qint64 start = 0;
    qint64 end = 0;
    uint64_t kind = 0;
    bool keyword = false;

    bool isComment() const { return kind == sqlCommentToken || kind == cCommentToken; }
};

struct Scan {
    std::vector<Token> tokens;
    // Where a token the scanner could not finish (an open quote or comment) starts, in bytes.
    std::optional<qint64> openAt;
};

// The byte offset of the 1-based character position `position` in `utf8`.
qint64 byteOfCharacter(const QByteArray &utf8, qint64 position)
{
    qint64 characters = 0;
    for (qint64 i = 0; i < utf8.size(); ++i) {
        if ((uchar(utf8[i]) & 0xC0) != 0x80 && ++characters == position)
            return i;
    }
    return utf8.size();
}

// The tokens of `utf8` as the library's scanner reads them, from its ScanResult (tokens = 2; a
// token's start = 1, end = 2, kind = 4, keyword kind = 5).
Scan scan(const QByteArray &utf8)
{
    Scan result;
    PgQueryScanResult scanned = pg_query_scan(utf8.constData());
    if (scanned.error) {
        result.openAt = byteOfCharacter(utf8, scanned.error->cursorpos);
        pg_query_free_scan_result(scanned);
        return result;
    }
    const auto *at = reinterpret_cast<const uint8_t *>(scanned.pbuf.data);
    const uint8_t *end = at + scanned.pbuf.len;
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
        uint64_t start = 0, stop = 0, kind = 0, keyword = 0, field = 0;
        while (at < tokenEnd && readVarint(at, tokenEnd, field)) {
            uint64_t value = 0;
            if ((field & 7) != 0) {
                if (!skipField(at, tokenEnd, field & 7))
                    break;
                continue;
            }
            if (!readVarint(at, tokenEnd, value))
                break;
            switch (field >> 3) {
            case 1: start = value; break;
            case 2: stop = value; break;
            case 4: kind = value; break;
            case 5: keyword = value; break;
            default: break;
            }
        }
        at = tokenEnd;
        if (start <= stop && stop <= uint64_t(utf8.size()))
            result.tokens.push_back({qint64(start), qint64(stop), kind, keyword != 0});
    }
    pg_query_free_scan_result(scanned);
    return result;
}

// `utf8` with the first comment the library's scanner finds blanked, byte for byte, which keeps
// every position as written; none when it finds none.
std::optional<QByteArray> firstCommentBlanked(const QByteArray &utf8)
{
    for (const Token &token : scan(utf8).tokens) {
        if (!token.isComment())
            continue;
        QByteArray blanked = utf8;
        std::memset(blanked.data() + token.start, ' ', size_t(token.end - token.start));
        return blanked;
    }
    return std::nullopt;
}

// The statements the scanner finds in `utf8`, as byte ranges from just past the semicolon
// before to the one that ends each: cut at semicolons outside parentheses (a rule's actions in
// parentheses are one statement), pieces of nothing but comments left out. A quote or comment
// left open runs to the end, the statement it is in with it. The library's own scanner split
// would drop a statement without a keyword in it (SELEC 1) and all that follows a surplus
// closing parenthesis, so the cut is made from its tokens here.
std::vector<std::pair<qint64, qint64>> piecesOf(const QByteArray &utf8)
{
    Scan scanned = scan(utf8);
    const std::optional<qint64> openAt = scanned.openAt;
    if (openAt)
        scanned = scan(utf8.left(*openAt));
    std::vector<std::pair<qint64, qint64>> pieces;
    qint64 start = 0;
    qint64 depth = 0;
    bool code = false;
    for (const Token &token : scanned.tokens) {
        if (token.isComment())
            continue;
        if (token.kind == ';' && depth == 0) {
            if (code)
                pieces.emplace_back(start, token.start);
            start = token.end;
            code = false;
            continue;
        }
        if (token.kind == '(')
            ++depth;
        else if (token.kind == ')')
            depth = std::max<qint64>(0, depth - 1);
        code = true;
    }
    if (code || openAt)
        pieces.emplace_back(start, utf8.size());
    return pieces;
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
        else if (!names_.empty() && n == names_.back().depth && stack_.back().key == "location")
            names_.back().location = number;
        return value();
    }
    bool string(const std::string &text)
    {
        const size_t n = stack_.size();
        if (n == 5 && stack_[4].key == "kind" && current().facts.kind == QLatin1String("TransactionStmt"))
            current().facts.transactionKind = QString::fromStdString(text);
        if (!names_.empty()) {
            Name &name = names_.back();
            if (name.kind == Name::relation && n == name.depth &&
                (stack_.back().key == "schemaname" || stack_.back().key == "relname")) {
                (stack_.back().key == "schemaname" ? name.schema : name.relname) = text;
            } else if (name.kind != Name::relation && n == name.depth + 3 && isList(name.kind, stack_[name.depth - 1].key) &&
                       stack_.back().key == "sval") {
                name.parts.push_back(text);
            }
        }
        return value();
    }
    bool startObject()
    {
        const std::optional<Name::Kind> pending = pending_;
        value();
        if (stack_.size() == 2)
            statements.emplace_back();
        stack_.push_back({true, {}});
        if (pending)
            names_.push_back({*pending, stack_.size()});
        else if (!names_.empty() && names_.back().kind == Name::function && stack_.size() == names_.back().depth + 2 &&
                 stack_[names_.back().depth - 1].key == "args")
            ++names_.back().arguments; // a member of the call's argument list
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
        pending_.reset();
        if (n >= 4) {
            if (name == "FuncCall")
                pending_ = Name::function;
            else if (name == "RangeVar")
                pending_ = Name::relation;
            else if (name == "A_Expr" || name == "SubLink")
                pending_ = Name::operation;
            else if (name == "typeName")
                pending_ = Name::type;
            else if (name == "ColumnRef")
                pending_ = Name::column;
        }
        return true;
    }
    bool endObject()
    {
        if (!names_.empty() && names_.back().depth == stack_.size()) {
            finish(names_.back());
            names_.pop_back();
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
    // A node that names something in the catalog, being read.
    struct Name {
        enum Kind { function, relation, operation, type, column } kind;
        size_t depth; // the stack's size inside the node's object
        std::vector<std::string> parts = {};
        std::string schema = {};
        std::string relname = {};
        qint64 location = -1;
        int arguments = 0;
    };
    // Whether the node's member `key` is the list of its name's parts.
    static bool isList(Name::Kind kind, const std::string &key)
    {
        switch (kind) {
        case Name::function: return key == "funcname";
        case Name::operation: return key == "name" || key == "operName"; // an A_Expr's, a SubLink's
        case Name::type: return key == "names";
        case Name::column: return key == "fields";
        case Name::relation: break;
        }
        return false;
    }
    static void addOnce(QList<QStringList> &list, const std::vector<std::string> &parts)
    {
        QStringList name;
        for (const std::string &part : parts)
            name.append(QString::fromStdString(part));
        if (!name.isEmpty() && !list.contains(name))
            list.append(name);
    }
    void finish(Name &name)
    {
        PostgreSQLStatement &facts = current().facts;
        switch (name.kind) {
        case Name::function:
            if (name.parts.empty())
                break;
        {
            current().calls.emplace_back(name.location, name.parts.back()); // the last part of the name
            PostgreSQLCall call{{}, name.arguments};
            for (const std::string &part : name.parts)
                call.name.append(QString::fromStdString(part));
            if (!facts.calls.contains(call))
                facts.calls.append(std::move(call));
            break;
        }
        case Name::relation:
            if (!name.relname.empty()) {
                std::vector<std::string> parts;
                if (!name.schema.empty())
                    parts.push_back(name.schema);
                parts.push_back(name.relname);
                addOnce(facts.relations, parts);
            }
            break;
        case Name::operation:
            addOnce(facts.operators, name.parts);
            break;
        case Name::type:
            addOnce(facts.types, name.parts);
            break;
        case Name::column:
            if (name.parts.size() >= 2) {
                const QString last = QString::fromStdString(name.parts.back());
                if (!facts.columnFunctions.contains(last))
                    facts.columnFunctions.append(last);
            }
            break;
        }
    }

    Statement &current() { return statements.empty() ? outside_ : statements.back(); }
    bool value()
    {
        pending_.reset();
        return true;
    }

    std::vector<Frame> stack_;
    std::vector<Name> names_;
    Statement outside_;
    std::optional<Name::Kind> pending_;
};

// Feeds the JSON the library wrote to `sax`'s callbacks, several times faster than a general
// JSON parser: the text is the library's own (compact and well-formed), so a malformed one is
// only refused, never guessed at. Iterative, so a deeply nested tree costs no stack.
template <typename Reader>
bool readJSON(const char *at, Reader &sax)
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


// Collects the SQL of a PL/pgSQL function's tree (every PLpgSQL_expr's "query") and whether
// any statement runs SQL built at run time, which no reading can judge.
class RoutineReader final {
public:
    std::vector<std::string> queries;
    bool dynamic = false;

    bool scalar() { return true; }
    bool integer(qint64) { return true; }
    bool string(const std::string &text)
    {
        if (keys_.size() >= 2 && keys_.back() == "query" && keys_[keys_.size() - 2] == "PLpgSQL_expr")
            queries.push_back(text);
        return true;
    }
    bool startObject()
    {
        keys_.emplace_back();
        return true;
    }
    bool key(const std::string &name)
    {
        keys_.back() = name;
        if (name == "PLpgSQL_stmt_dynexecute" || name == "PLpgSQL_stmt_dynfors" || name == "dynquery")
            dynamic = true;
        return true;
    }
    bool endObject()
    {
        keys_.pop_back();
        return true;
    }
    bool startArray()
    {
        keys_.emplace_back();
        return true;
    }
    bool endArray()
    {
        keys_.pop_back();
        return true;
    }

private:
    std::vector<std::string> keys_;
};

// The JSON writer of pg_query_parse recurses once for each level of the tree, and a chain of
// operators (1+1+1...) is as deep as it is long: it took up to 64 bytes of stack for each byte
// of such a text, past any thread's 8 MB at 130 KB. A text that short runs here; a longer one on
// a thread of its own with a stack twice that for each byte, reserved, not touched, until used.
constexpr qsizetype parsedInPlace = 32 * 1024;
constexpr size_t stackPerByte = 128;
constexpr size_t baseStack = size_t(8) << 20;

std::optional<PgQueryParseResult> parseTree(const QByteArray &utf8)
{
    if (utf8.size() <= parsedInPlace)
        return pg_query_parse(utf8.constData());
    struct Call {
        const char *text;
        PgQueryParseResult result;
    } call{utf8.constData(), {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    int failed = pthread_attr_setstacksize(&attributes, baseStack + stackPerByte * size_t(utf8.size()));
    if (!failed) {
        failed = pthread_create(
            &thread, &attributes,
            +[](void *argument) -> void * {
                auto *call = static_cast<Call *>(argument);
                call->result = pg_query_parse(call->text);
                return nullptr;
            },
            &call);
    }
    pthread_attr_destroy(&attributes);
    if (failed)
        return std::nullopt;
    pthread_join(thread, nullptr);
    return call.result;
}

// What one call of the library made of one range of the text.
struct Attempt {
    // Locations relative to the range; only a location and a length where no facts were asked.
    std::vector<TreeReader::Statement> statements;
    std::optional<PostgreSQLParser::SyntaxError> error;
    // The error is at the end of the range: it may be the start of a longer statement.
    bool atEnd = false;
    // What was read: the range's bytes, or those with their comments blanked.
    QByteArray read;
};

Attempt libraryRead(const QByteArray &bytes, bool facts)
{
    Attempt attempt;
    attempt.read = bytes;
    const auto failed = [&](const PgQueryError *error) {
        attempt.error = PostgreSQLParser::SyntaxError{QString::fromUtf8(error->message), error->cursorpos};
        attempt.atEnd = std::strstr(error->message, "at end of input") != nullptr;
    };
    if (!facts) {
        const PgQuerySplitResult result = pg_query_split_with_parser(bytes.constData());
        if (result.error) {
            failed(result.error);
        } else {
            for (int i = 0; i < result.n_stmts; ++i) {
                TreeReader::Statement &statement = attempt.statements.emplace_back();
                statement.location = result.stmts[i]->stmt_location;
                statement.length = result.stmts[i]->stmt_len;
            }
        }
        pg_query_free_split_result(result);
        return attempt;
    }
    const std::optional<PgQueryParseResult> result = parseTree(bytes);
    if (!result) {
        attempt.error = PostgreSQLParser::SyntaxError{QStringLiteral("The text is too long for the parser to read")};
        return attempt;
    }
    if (result->error) {
        failed(result->error);
        pg_query_free_parse_result(*result);
        return attempt;
    }
    TreeReader reader;
    const bool read = readJSON(result->parse_tree, reader);
    pg_query_free_parse_result(*result);
    if (!read)
        attempt.error = PostgreSQLParser::SyntaxError{QStringLiteral("The parser's tree could not be read")};
    else
        attempt.statements = std::move(reader.statements);
    return attempt;
}

// The library's reading of `bytes`. The library's scanner (PostgreSQL 15.1's) takes a comment
// for the end of a string the server continues on the next line (E'a' -- note\n'b'), or of a
// Unicode name before its UESCAPE (U&"a" /* c */ UESCAPE '!'), and the text then fails to
// parse: such a text is read again with its comments blanked, one at a time from the first,
// since a comment blanked changes where the strings after it end, and so which later comments
// there are. That reading stands only once the scanner finds no comment left, and the blanked
// bytes, not the text as written, are then what is sent: nothing the two scanners could read
// apart is left in them.
Attempt readRange(const QByteArray &bytes, bool facts)
{
    Attempt first = libraryRead(bytes, facts);
    if (!first.error)
        return first;
    QByteArray blanked = bytes;
    // Far more comments than a text needs this for: such a text is left unread.
    for (int round = 0; round < 64; ++round) {
        std::optional<QByteArray> again = firstCommentBlanked(blanked);
        if (!again) {
            if (round == 0)
                return first;
            Attempt read = libraryRead(blanked, facts);
            return read.error ? first : read;
        }
        blanked = std::move(*again);
    }
    return first;
}

// One statement of a reading: a byte range of what was read, and what the parser made of it
// (none where it could not read it).
struct Cut {
    qint64 from = 0;
    qint64 to = 0;
    std::optional<TreeReader::Statement> statement;
};

struct Reading {
    // The bytes the statements are cut from: the text's, with comments blanked where a
    // statement was read that way.
    QByteArray sent;
    std::vector<Cut> cuts;
    std::optional<PostgreSQLParser::SyntaxError> error;
};

void addCuts(Reading &reading, Attempt &attempt, qint64 base, qint64 length)
{
    for (TreeReader::Statement &statement : attempt.statements) {
        const qint64 from = base + statement.location;
        const qint64 to = base + (statement.length > 0 ? statement.location + statement.length : length);
        reading.cuts.push_back({from, to, std::move(statement)});
    }
}

// The reading of `utf8`, whole where the parser reads it; else, for `each`, statement by
// statement as piecesOf cuts it, a piece whose reading ends in mid-statement joined to the next
// until the grammar reads them as one.
Reading readText(const QByteArray &utf8, bool facts, bool each)
{
    Reading reading;
    Attempt whole = readRange(utf8, facts);
    if (!whole.error) {
        reading.sent = std::move(whole.read);
        addCuts(reading, whole, 0, utf8.size());
        return reading;
    }
    reading.sent = utf8;
    if (!each) {
        reading.error = whole.error;
        return reading;
    }
    const std::vector<std::pair<qint64, qint64>> pieces = piecesOf(utf8);
    bool unread = false;
    for (size_t i = 0; i < pieces.size();) {
        for (size_t j = i;; ++j) {
            const qint64 from = pieces[i].first;
            const qint64 to = pieces[j].second;
            Attempt part = readRange(utf8.mid(from, to - from), facts);
            if (!part.error) {
                reading.sent.replace(from, to - from, part.read);
                addCuts(reading, part, from, to - from);
                i = j + 1;
                break;
            }
            if (part.atEnd && j + 1 < pieces.size())
                continue;
            reading.cuts.push_back({pieces[i].first, pieces[i].second, std::nullopt});
            unread = true;
            ++i;
            break;
        }
    }
    if (unread)
        reading.error = whole.error;
    return reading;
}

std::pair<qint64, qint64> trimmedBlanks(const QByteArray &bytes, qint64 from, qint64 to)
{
    while (from < to && isServerBlank(bytes[from]))
        ++from;
    while (to > from && isServerBlank(bytes[to - 1]))
        --to;
    return {from, to};
}

PostgreSQLParser::Parsed parsedOf(Reading reading)
{
    PostgreSQLParser::Parsed parsed;
    parsed.error = reading.error;
    if (reading.error && reading.cuts.empty())
        return parsed;
    parsed.statements.reserve(qsizetype(reading.cuts.size()));
    for (Cut &cut : reading.cuts) {
        const auto [from, to] = trimmedBlanks(reading.sent, cut.from, cut.to);
        PostgreSQLStatement facts;
        if (cut.statement) {
            TreeReader::Statement &statement = *cut.statement;
            // Members of the tree's objects come in key order: the calls are put back in text order.
            std::stable_sort(statement.calls.begin(), statement.calls.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &call : statement.calls) {
                const QString name = QString::fromStdString(call.second);
                if (!statement.facts.functions.contains(name))
                    statement.facts.functions.append(name);
            }
            facts = std::move(statement.facts);
        } else {
            facts.read = false;
        }
        facts.bytes = reading.sent.mid(from, to - from);
        facts.text = QString::fromUtf8(facts.bytes);
        parsed.statements.append(std::move(facts));
    }
    return parsed;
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

PostgreSQLParser::Parsed PostgreSQLParser::parse(const QString &text)
{
    return parsedOf(readText(sentBytes(text), true, false));
}

PostgreSQLParser::Parsed PostgreSQLParser::parseEach(const QString &text)
{
    return parsedOf(readText(sentBytes(text), true, true));
}

QList<QByteArray> PostgreSQLParser::split(const QString &text)
{
    const QByteArray utf8 = sentBytes(text);
    const Reading reading = readText(utf8, false, true);
    QList<QByteArray> statements;
    statements.reserve(qsizetype(reading.cuts.size()));
    // The text as written: a reading with comments blanked only placed the cuts.
    for (const Cut &cut : reading.cuts) {
        const auto [from, to] = trimmedBlanks(utf8, cut.from, cut.to);
        statements.append(utf8.mid(from, to - from));
    }
    return statements;
}

std::optional<QStringList> PostgreSQLParser::routineQueries(const QString &definition)
{
    const QByteArray utf8 = sentBytes(definition);
    const PgQueryPlpgsqlParseResult result = pg_query_parse_plpgsql(utf8.constData());
    std::optional<QStringList> queries;
    RoutineReader reader;
    if (!result.error && result.plpgsql_funcs && readJSON(result.plpgsql_funcs, reader) && !reader.dynamic) {
        queries.emplace();
        for (const std::string &query : reader.queries)
            queries->append(QString::fromStdString(query));
    }
    pg_query_free_plpgsql_parse_result(result);
    return queries;
}

QString PostgreSQLParser::firstWord(const QByteArray &statement)
{
    for (const Token &token : scan(statement).tokens) {
        if (token.isComment() || token.kind == '(')
            continue;
        if (!token.keyword && token.kind != identToken)
            return {};
        return QString::fromUtf8(statement.mid(token.start, token.end - token.start)).toUpper();
    }
    return {};
}

} // namespace vorn
