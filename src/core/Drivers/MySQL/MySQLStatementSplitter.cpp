#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <span>

namespace vorn {

namespace {

// How a text's quotes are read: the session's sql_mode decides whether a backslash escapes
// inside them (not under NO_BACKSLASH_ESCAPES, nor in ANSI_QUOTES names).
struct Quoting {
    bool backslashInSingleQuotes = true;
    bool backslashInDoubleQuotes = true;
};

// The spans the lexer cuts a text into. A version comment whose inside runs is cut into its
// opening ("/*!50000"), the code inside and its closing "*/"; one skipped is a comment.
enum class Span { code, quoted, comment, runOpening, runClosing, unclearOpening };

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0d);
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// One past the quoted stretch opening at `at` (the text's end when it never closes): a doubled
// quote stays inside, and with `backslashes` a backslash keeps the next character.
qsizetype quotedEnd(const QString &text, qsizetype at, bool backslashes)
{
    const QChar quote = text[at];
    const qsizetype size = text.size();
    qsizetype j = at + 1;
    while (j < size) {
        if (backslashes && text[j] == u'\\') {
            j += 2;
            continue;
        }
        if (text[j] == quote) {
            if (j + 1 < size && text[j + 1] == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    return std::min(j + 1, size);
}

// "#", or "--" before an ASCII blank or control character (NUL and DEL among them) or the end.
bool opensLineComment(const QString &text, qsizetype at)
{
    if (text[at] == u'#')
        return true;
    const qsizetype size = text.size();
    if (text[at] != u'-' || at + 1 >= size || text[at + 1] != u'-')
        return false;
    return at + 2 >= size || text[at + 2].unicode() <= 0x20 || text[at + 2].unicode() == 0x7f;
}

// Where the line comment opening at `at` ends: before the next line feed or NUL.
qsizetype lineCommentEnd(const QString &text, qsizetype at)
{
    const qsizetype size = text.size();
    while (at < size && text[at] != u'\n' && text[at] != QChar(0))
        ++at;
    return at;
}

// One past the "*/" that closes a comment whose inside starts at `at` (the text's end when none
// does), with `nesting` levels of "/* */" allowed inside.
qsizetype blockCommentEnd(const QString &text, qsizetype at, int nesting)
{
    const qsizetype size = text.size();
    if (nesting == 0) {
        const qsizetype end = text.indexOf(QStringView(u"*/"), at);
        return end < 0 ? size : end + 2;
    }
    while (at < size) {
        const QChar c = text[at++];
        if (at < size && c == u'/' && text[at] == u'*') {
            at = blockCommentEnd(text, at + 1, nesting - 1);
            continue;
        }
        if (at < size && c == u'*' && text[at] == u'/')
            return at + 1;
    }
    return size;
}

struct VersionOpening {
    enum Reading { none, runs, skipped, unclear } reading;
    // The marker and the version digits the server takes.
    qsizetype length;
};

// How `server` reads the comment opening at `at` ("/*" there).
VersionOpening versionOpening(const QString &text, qsizetype at, const MySQLServerKind &server)
{
    using Flavour = MySQLServerKind::Flavour;
    const QStringView rest = QStringView(text).sliced(at);
    const bool mariaDBMarker = rest.startsWith(u"/*M!");
    const qsizetype marker = mariaDBMarker && server.flavour != Flavour::mySQL ? 4 : rest.startsWith(u"/*!") ? 3 : 0;
    if (marker == 0)
        return {VersionOpening::none, 2};
    qsizetype digits = 0;
    while (marker + digits < rest.size() && digits < 7 && isAsciiDigit(rest[marker + digits]))
        ++digits;
    if (digits < 5)
        return {mariaDBMarker && server.flavour == Flavour::unknown ? VersionOpening::unclear : VersionOpening::runs, marker};
    // MySQL's newer servers may take a sixth digit.
    if (!server.isKnown() || (!server.isMariaDB() && digits > 5))
        return {VersionOpening::unclear, marker + digits};
    const qsizetype length = server.isMariaDB() ? std::min<qsizetype>(digits, 6) : 5;
    const unsigned long version = rest.sliced(marker, length).toULong();
    // MariaDB skips MySQL 5.7's and later versions but in its own marker.
    const bool runs = version <= server.version
                      && (!server.isMariaDB() || mariaDBMarker || version < 50700 || version > 99999);
    return {runs ? VersionOpening::runs : VersionOpening::skipped, marker + length};
}

// Whether a character may stand inside a stretch of code the lexer hands on whole.
bool isPlainCode(QChar c)
{
    switch (c.unicode()) {
    case u'\'': case u'"': case u'`': case u'#': case u'-': case u'/': case u'*': case u';':
        return false;
    default:
        return true;
    }
}

// Walks `text` as the server's lexer does and hands each span to `visit(kind, begin, end)`,
// until the visitor answers false. A semicolon is a code span of its own.
template<typename Visit>
void lex(const QString &text, const MySQLServerKind &server, Quoting quoting, Visit &&visit)
{
    const qsizetype size = text.size();
    bool running = false;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        const bool commentOpens = c == u'/' && i + 1 < size && text[i + 1] == u'*';
        qsizetype end = i + 1;
        Span kind = Span::code;
        if (c == u'\'' || c == u'"' || c == u'`') {
            end = quotedEnd(text, i, c == u'\'' ? quoting.backslashInSingleQuotes
                                                : c == u'"' && quoting.backslashInDoubleQuotes);
            kind = Span::quoted;
        } else if (opensLineComment(text, i)) {
            end = lineCommentEnd(text, i);
            kind = Span::comment;
        } else if (commentOpens) {
            const VersionOpening opening = versionOpening(text, i, server);
            kind = Span::comment;
            if (opening.reading == VersionOpening::none) {
                end = blockCommentEnd(text, i + 2, 0);
            } else if (opening.reading == VersionOpening::skipped) {
                end = blockCommentEnd(text, i + opening.length, 1);
            } else {
                end = i + opening.length;
                running = true;
                kind = opening.reading == VersionOpening::runs ? Span::runOpening : Span::unclearOpening;
            }
        } else if (running && c == u'*' && i + 1 < size && text[i + 1] == u'/') {
            end = i + 2;
            running = false;
            kind = Span::runClosing;
        } else if (c != u';') {
            while (end < size && isPlainCode(text[end]))
                ++end;
        }
        if (!visit(kind, i, end))
            return;
        i = end;
    }
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// The name a quoted stretch holds when it is a plain word ("`LOAD_FILE`" calls the built-in as
// the bare word does); empty otherwise.
QStringView quotedWord(const QString &text, qsizetype at, qsizetype end)
{
    // A doubled quote inside is no word character either.
    if (end - at < 3 || text[end - 1] != text[at])
        return {};
    const QStringView name = QStringView(text).sliced(at + 1, end - at - 2);
    return std::all_of(name.cbegin(), name.cend(), isWordCharacter) ? name : QStringView();
}

// The code of `text` as the server would read it under one way of quoting: every string
// becomes one placeholder word, a name quoted as a plain word that word, every comment a blank,
// a version comment's markers blanks; with the first version comment the server may read
// either way.
struct Reading {
    QString code;
    std::optional<QString> unclearOpening;
};

Reading readingOf(const QString &text, const MySQLServerKind &server, Quoting quoting)
{
    Reading reading;
    // No span grows by more than two characters, and each holds one at least.
    reading.code.resize(text.size() * 3);
    QChar *out = reading.code.data();
    const auto put = [&](QStringView piece) {
        std::copy(piece.begin(), piece.end(), out);
        out += piece.size();
    };
    lex(text, server, quoting, [&](Span kind, qsizetype begin, qsizetype end) {
        if (kind == Span::code) {
            put(QStringView(text).sliced(begin, end - begin));
        } else if (kind == Span::quoted) {
            const QChar quote = text[begin];
            // Without backslashes a double-quoted stretch may be a name (ANSI_QUOTES).
            const bool name = quote == u'`' || (quote == u'"' && !quoting.backslashInDoubleQuotes);
            const QStringView word = name ? quotedWord(text, begin, end) : QStringView();
            *out++ = u' ';
            put(word.isEmpty() ? QStringView(u"0") : word);
            *out++ = u' ';
        } else {
            if (kind == Span::unclearOpening && !reading.unclearOpening)
                reading.unclearOpening = text.mid(begin, end - begin);
            *out++ = u' ';
        }
        return true;
    });
    reading.code.truncate(out - reading.code.data());
    return reading;
}

qsizetype pastBlanks(const QString &code, qsizetype at)
{
    while (at < code.size() && isBlank(code[at]))
        ++at;
    return at;
}

// Named locks, and the locking service's, are held until the session releases them.
const QStringList &lockFunctions()
{
    static const QStringList names{QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
                                   QStringLiteral("RELEASE_ALL_LOCKS"), QStringLiteral("SERVICE_GET_READ_LOCKS"),
                                   QStringLiteral("SERVICE_GET_WRITE_LOCKS"), QStringLiteral("SERVICE_RELEASE_LOCKS")};
    return names;
}

// LOAD_FILE reads a file of the server's host. The rest are MySQL's families that change
// replication, server-wide tokens or the keyring, or read and set the audit log.
const QStringList &outsideFamilies()
{
    static const QStringList families{QStringLiteral("GROUP_REPLICATION_"), QStringLiteral("ASYNCHRONOUS_CONNECTION_FAILOVER_"),
                                      QStringLiteral("VERSION_TOKENS_"), QStringLiteral("KEYRING_KEY_"),
                                      QStringLiteral("AUDIT_LOG_")};
    return families;
}

// Whether a name beginning with `c` may be one of those judged below: most calls are not, and
// are passed over without being copied.
bool mayBeJudged(QChar c)
{
    static const QString initials = [] {
        QString letters = QStringLiteral("LL"); // LAST_INSERT_ID, LOAD_FILE
        for (const QStringList *names : {&lockFunctions(), &outsideFamilies()})
            for (const QString &name : *names)
                letters += name.front();
        return letters;
    }();
    return c.unicode() < 0x80 && initials.contains(c.toUpper());
}

// What one reading's code does that a read may not: the first call of each kind.
struct Calls {
    std::optional<QString> sessionChange;
    std::optional<QString> outsideCall;
};

// Judges every call in `code`: a word followed by "(", whatever stands before it, so that a
// qualified name ("mariadb_schema.LOAD_FILE") counts as well.
Calls callsIn(const QString &code)
{
    Calls calls;
    if (code.contains(QStringView(u":=")))
        calls.sessionChange = QStringLiteral("it assigns a user variable");
    const QStringList &families = outsideFamilies();
    const qsizetype size = code.size();
    for (qsizetype i = 0; i < size && !(calls.sessionChange && calls.outsideCall);) {
        if (!isWordCharacter(code[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && isWordCharacter(code[end]))
            ++end;
        const qsizetype begin = i;
        i = end;
        const qsizetype open = pastBlanks(code, end);
        if (open >= size || code[open] != u'(' || !mayBeJudged(code[begin]))
            continue;
        const QString word = code.mid(begin, end - begin).toUpper();
        if (!calls.sessionChange) {
            if (lockFunctions().contains(word)) {
                calls.sessionChange = QStringLiteral("it calls ") + word;
            } else if (word == QLatin1String("LAST_INSERT_ID")) {
                // Without an argument it only reads.
                const qsizetype argument = pastBlanks(code, open + 1);
                if (argument < size && code[argument] != u')')
                    calls.sessionChange = QStringLiteral("it sets LAST_INSERT_ID");
            }
        }
        if (!calls.outsideCall
            && (word == QLatin1String("LOAD_FILE")
                || std::any_of(families.cbegin(), families.cend(), [&](const QString &family) { return word.startsWith(family); })))
            calls.outsideCall = word;
    }
    return calls;
}

// Whether a routine body's code sets a user variable by statement: SET @v = ..., or INTO @v
// (a quoted name, @`v` or @'v', reads as a blank-surrounded word or placeholder).
bool bodyAssignsUserVariable(const QString &code)
{
    static const QRegularExpression set(QStringLiteral(R"((?<![\w$@])SET\s[^;]*(?<![\w$@])@(?!@)\s*[\w$.]*\s*:?=)"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression into(QStringLiteral(R"((?<![\w$@])INTO\s+(?:[\w$.]+\s*,\s*)*@(?!@))"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return code.contains(u'@') && (set.match(code).hasMatch() || into.match(code).hasMatch());
}

// Every way the session may read `text`'s quotes: its sql_mode decides, and a text can change it
// for itself (SET STATEMENT ... FOR).
constexpr std::array<Quoting, 3> quotings{{{true, true}, {true, false}, {false, false}}};

// The ways of quoting that may read `text` apart: without a backslash only ANSI_QUOTES tells
// them apart.
std::span<const Quoting> quotingsOf(const QString &text)
{
    return std::span(quotings).first(text.contains(u'\\') ? 3 : 2);
}

// The lexer's way of quoting for a session's.
Quoting quotingOf(const MySQLQuoting &quoting)
{
    return {quoting.backslashEscapes, quoting.backslashEscapes && !quoting.ansiQuotes};
}

// Hands `atEnd` each semicolon that ends a statement: outside quotes and comments, and outside
// what a version comment runs.
template<typename AtEnd>
void statementEnds(const QString &text, const MySQLServerKind &server, Quoting quoting, AtEnd &&atEnd)
{
    bool running = false;
    lex(text, server, quoting, [&](Span kind, qsizetype begin, qsizetype end) {
        if (kind == Span::runOpening || kind == Span::unclearOpening)
            running = true;
        else if (kind == Span::runClosing)
            running = false;
        atEnd(kind, begin, end, !running && kind == Span::code && text[begin] == u';');
        return true;
    });
}

// Whether a span holds code: a quote or a name is code, and so is a version comment that runs.
bool holdsCode(const QString &text, Span kind, qsizetype begin, qsizetype end)
{
    if (kind == Span::code)
        return !mysqlTrimmed(QStringView(text).sliced(begin, end - begin)).isEmpty();
    return kind != Span::comment;
}

struct Piece {
    QString statement;
    // One past the statement's semicolon, or the text's end.
    qsizetype end;
};

QList<Piece> piecesOf(const QString &text, const MySQLServerKind &server, const MySQLQuoting &quoting)
{
    QList<Piece> pieces;
    qsizetype start = 0;
    bool hasCode = false;
    const auto finish = [&](qsizetype end, qsizetype next) {
        const QStringView piece = mysqlTrimmed(QStringView(text).sliced(start, end - start));
        if (hasCode && !piece.isEmpty())
            pieces.append({piece.toString(), next});
        hasCode = false;
    };
    statementEnds(text, server, quotingOf(quoting), [&](Span kind, qsizetype begin, qsizetype end, bool endsStatement) {
        if (endsStatement) {
            finish(begin, end);
            start = end;
        } else {
            hasCode = hasCode || holdsCode(text, kind, begin, end);
        }
    });
    finish(text.size(), text.size());
    return pieces;
}

} // namespace

MySQLQuoting MySQLQuoting::ofSQLMode(QStringView sqlMode)
{
    MySQLQuoting quoting;
    for (const QStringView mode : sqlMode.split(u',')) {
        const QStringView name = mode.trimmed();
        if (name.compare(u"NO_BACKSLASH_ESCAPES", Qt::CaseInsensitive) == 0)
            quoting.backslashEscapes = false;
        else if (name.compare(u"ANSI_QUOTES", Qt::CaseInsensitive) == 0)
            quoting.ansiQuotes = true;
    }
    return quoting;
}

QStringList splitMySQLStatements(const QString &text, const MySQLServerKind &server, const MySQLQuoting &quoting)
{
    QStringList statements;
    for (Piece &piece : piecesOf(text, server, quoting))
        statements.append(std::move(piece.statement));
    return statements;
}

QList<qsizetype> mysqlClosingEnds(const QString &text, const MySQLServerKind &server, const MySQLQuoting &quoting)
{
    QList<qsizetype> ends;
    statementEnds(text, server, quotingOf(quoting), [&](Span kind, qsizetype begin, qsizetype end, bool endsStatement) {
        if (endsStatement)
            ends.append(begin);
        else if (holdsCode(text, kind, begin, end))
            ends.clear();
    });
    return ends;
}

QStringList mysqlLeadingWords(const QString &text, const MySQLServerKind &server, qsizetype count)
{
    QStringList words;
    if (count <= 0)
        return words;
    // A quote ends the words whatever it holds: the quoting does not matter.
    lex(text, server, Quoting{}, [&](Span kind, qsizetype begin, qsizetype end) {
        if (kind == Span::quoted) {
            words.append(text.mid(begin, 1));
            return false;
        }
        if (kind != Span::code)
            return true;
        for (qsizetype i = begin; i < end;) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            qsizetype wordEnd = i;
            while (wordEnd < end && text[wordEnd].isLetter())
                ++wordEnd;
            if (wordEnd == i) {
                words.append(text.mid(i, 1));
                return false;
            }
            words.append(text.mid(i, wordEnd - i));
            if (words.size() == count)
                return false;
            i = wordEnd;
        }
        return true;
    });
    return words;
}

MySQLScript::MySQLScript(QString text, MySQLServerKind server, MySQLQuoting quoting)
    : text_(std::move(text)), server_(server), quoting_(quoting), lastBackslash_(text_.lastIndexOf(u'\\'))
{
    cutFrom(0);
}

void MySQLScript::cutFrom(qsizetype at)
{
    // The rest begins outside any quote, comment or version comment: it reads alone as it reads
    // within the whole text.
    pieces_.clear();
    nextPiece_ = 0;
    const QString rest = at == 0 ? text_ : text_.mid(at);
    for (const auto &[statement, end] : piecesOf(rest, server_, quoting_))
        pieces_.append({statement, at + end});
}

std::optional<QString> MySQLScript::next()
{
    if (nextPiece_ >= pieces_.size())
        return std::nullopt;
    const Piece &piece = pieces_[nextPiece_++];
    restBegins_ = piece.end;
    return piece.statement;
}

bool MySQLScript::restDependsOnQuoting() const
{
    // Only a backslash reads otherwise under another quoting.
    return lastBackslash_ >= restBegins_;
}

void MySQLScript::readRestWith(const MySQLQuoting &quoting)
{
    if (quoting == quoting_)
        return;
    quoting_ = quoting;
    if (restDependsOnQuoting())
        cutFrom(restBegins_);
}

QStringView mysqlTrimmed(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

MySQLReadFindings mysqlReadFindings(const QString &text, const MySQLServerKind &server, bool body)
{
    const std::span<const Quoting> ways = quotingsOf(text);
    std::array<Reading, quotings.size()> readings;
    for (size_t i = 0; i < ways.size(); ++i)
        readings[i] = readingOf(text, server, ways[i]);
    const auto first = [&](const auto &find) -> std::optional<QString> {
        for (size_t i = 0; i < ways.size(); ++i)
            if (auto answer = find(readings[i]))
                return answer;
        return std::nullopt;
    };
    MySQLReadFindings findings;
    findings.unclearReading = first([](const Reading &reading) -> std::optional<QString> {
        if (!reading.unclearOpening)
            return std::nullopt;
        return QStringLiteral("it is unclear how this server reads ") + *reading.unclearOpening;
    });
    std::array<Calls, quotings.size()> calls;
    for (size_t i = 0; i < ways.size(); ++i) {
        calls[i] = callsIn(readings[i].code);
        if (body && !calls[i].sessionChange && bodyAssignsUserVariable(readings[i].code))
            calls[i].sessionChange = QStringLiteral("it assigns a user variable");
    }
    for (size_t i = 0; i < ways.size() && !findings.sessionChange; ++i)
        findings.sessionChange = calls[i].sessionChange;
    for (size_t i = 0; i < ways.size() && !findings.outsideCall; ++i)
        findings.outsideCall = calls[i].outsideCall;
    return findings;
}

MySQLReferences mysqlReferences(const QString &text, const MySQLServerKind &server)
{
    MySQLReferences references;
    const auto add = [](QList<MySQLObjectName> &names, MySQLObjectName name) {
        if (!names.contains(name))
            names.append(std::move(name));
    };
    for (const Quoting &quoting : quotingsOf(text)) {
        // The names read so far that a dot joins, and whether the last thing read was one.
        QStringList chain;
        bool dotPending = false;
        bool afterCall = false;
        const auto endChain = [&](bool called) {
            if (chain.isEmpty())
                return;
            if (called || afterCall) {
                add(references.routines, {chain.size() > 1 ? chain[chain.size() - 2] : QString(), chain.back()});
            } else {
                for (qsizetype i = 0; i < chain.size(); ++i) {
                    add(references.relations, {QString(), chain[i]});
                    if (i > 0)
                        add(references.relations, {chain[i - 1], chain[i]});
                }
            }
            afterCall = !called && !afterCall && chain.size() == 1 && chain[0].compare(u"CALL", Qt::CaseInsensitive) == 0;
            chain.clear();
            dotPending = false;
        };
        const auto name = [&](QString word) {
            if (!dotPending)
                endChain(false);
            chain.append(std::move(word));
            dotPending = false;
        };
        lex(text, server, quoting, [&](Span kind, qsizetype begin, qsizetype end) {
            if (kind == Span::quoted) {
                const QChar quote = text[begin];
                if (quote == u'`' || (quote == u'"' && !quoting.backslashInDoubleQuotes)) {
                    const qsizetype inner = end - begin >= 2 && text[end - 1] == quote ? end - begin - 2 : end - begin - 1;
                    name(text.mid(begin + 1, inner).replace(QString(2, quote), QString(quote)));
                } else {
                    endChain(false);
                }
                return true;
            }
            if (kind != Span::code)
                return true;
            for (qsizetype i = begin; i < end;) {
                const QChar c = text[i];
                if (isWordCharacter(c)) {
                    qsizetype wordEnd = i;
                    while (wordEnd < end && isWordCharacter(text[wordEnd]))
                        ++wordEnd;
                    const QString word = text.mid(i, wordEnd - i);
                    // A number, or what follows a variable's @, names nothing in the catalog.
                    const bool number = std::all_of(word.cbegin(), word.cend(), isAsciiDigit);
                    if (number || (i > 0 && text[i - 1] == u'@'))
                        endChain(false);
                    else
                        name(word);
                    i = wordEnd;
                    continue;
                }
                if (c == u'.' && !chain.isEmpty())
                    dotPending = true;
                else if (c == u'(')
                    endChain(true);
                else if (!isBlank(c))
                    endChain(false);
                ++i;
            }
            return true;
        });
        endChain(false);
    }
    return references;
}

std::optional<QString> mysqlUnclearReading(const QString &text, const MySQLServerKind &server)
{
    return mysqlReadFindings(text, server).unclearReading;
}

std::optional<QString> mysqlSessionChange(const QString &text, const MySQLServerKind &server)
{
    return mysqlReadFindings(text, server).sessionChange;
}

std::optional<QString> mysqlOutsideCall(const QString &text, const MySQLServerKind &server)
{
    return mysqlReadFindings(text, server).outsideCall;
}

} // namespace vorn
