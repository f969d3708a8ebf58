#pragma once

#include "CodeEditor/TextRange.h"
#include "Models/DatabaseType.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

class LanguageService;

// What a language service knows about an identifier or operator beyond its lexical kind.
enum class Flavour {
    typeClass, typeStructure, typeEnumeration, typeProtocol, typeOther,
    module, parameter, typeParameter, variable, property, enumerationCase,
    function, method, macro, modifier,
};

inline bool isTypeFlavour(Flavour flavour) { return flavour <= Flavour::typeOther; }

struct TokenKind {
    enum Kind {
        identifier, operator_,
        roundBracketOpen, roundBracketClose,
        squareBracketOpen, squareBracketClose,
        curlyBracketOpen, curlyBracketClose,
        string, character, number,
        singleLineComment, nestedCommentOpen, nestedCommentClose,
        keyword, symbol, regexp,
    };

    Kind kind = identifier;
    std::optional<Flavour> flavour; // identifiers and operators only

    TokenKind() = default;
    TokenKind(Kind k, std::optional<Flavour> f = std::nullopt) : kind(k), flavour(f) {}

    bool isOpening() const
    {
        return kind == roundBracketOpen || kind == squareBracketOpen || kind == curlyBracketOpen
            || kind == nestedCommentOpen;
    }
    // The kind that closes an opening kind.
    std::optional<TokenKind> closing() const
    {
        switch (kind) {
        case roundBracketOpen: return TokenKind(roundBracketClose);
        case squareBracketOpen: return TokenKind(squareBracketClose);
        case curlyBracketOpen: return TokenKind(curlyBracketClose);
        case nestedCommentOpen: return TokenKind(nestedCommentClose);
        default: return std::nullopt;
        }
    }
    friend bool operator==(const TokenKind &, const TokenKind &) = default;
};

struct Token {
    TokenKind kind;
    TextRange range;
    friend bool operator==(const Token &, const Token &) = default;
};

// A language's lexical syntax, and optionally the service that answers semantic questions.
struct LanguageDefinition {
    QString name;
    bool supportsSquareBrackets = false;
    bool supportsCurlyBrackets = false;
    bool caseInsensitiveReservedIdentifiers = false;
    bool indentationSensitiveScoping = false;
    std::optional<QString> stringRegex;
    std::optional<QString> characterRegex;
    std::optional<QString> numberRegex;
    std::optional<QString> singleLineComment;
    std::optional<std::pair<QString, QString>> nestedComment;
    // Whether an opening inside a comment goes one level deeper, or is plain comment text.
    bool nestedCommentsNest = true;
    // String literals read by the tokeniser itself, before any pattern, each of which may go on
    // past its line: after one of `prefixes` (any case; empty for none), the text up to the next
    // `quote`, which stands for itself inside when doubled, and when `backslashEscapes` a
    // backslash takes the character after it (a line break too) as itself.
    struct QuotedString {
        QChar quote;
        QStringList prefixes = {QString()};
        bool backslashEscapes = false;
    };
    std::vector<QuotedString> quotedStrings;
    // Whether $tag$ ... $tag$ quotes a body that may span lines.
    bool dollarQuotedStrings = false;
    std::optional<QString> identifierRegex;
    std::optional<QString> operatorRegex;
    QStringList reservedIdentifiers;
    QStringList reservedOperators;
    std::shared_ptr<LanguageService> languageService;
    // The engine whose dialect this reads; none for a language of no engine, or for the syntax
    // the SQL engines share.
    std::optional<DatabaseType> engine;

    // The fixed text of a kind: brackets and comment delimiters; none for every other kind.
    std::optional<QString> lexeme(TokenKind kind) const;

    // Same name, engine and service object.
    friend bool operator==(const LanguageDefinition &a, const LanguageDefinition &b)
    {
        return a.sameSyntax(b) && a.languageService == b.languageService;
    }
    // Whether the two split text alike: the same name and engine, whatever their services.
    bool sameSyntax(const LanguageDefinition &other) const { return name == other.name && engine == other.engine; }

    static LanguageDefinition none(); // "Text": no tokens at all
    // SQL as the engines share it.
    static LanguageDefinition sql(std::shared_ptr<LanguageService> service = nullptr);
    // SQL as `engine` reads it: its strings, quoted names and comments; none, or an engine
    // without SQL, for the shared syntax.
    static LanguageDefinition sql(std::optional<DatabaseType> engine, std::shared_ptr<LanguageService> service = nullptr);
    // The keywords sql() highlights, lower case: the words a bare SQL name must not be.
    static const QStringList &sqlKeywords();
    static LanguageDefinition javascript(std::shared_ptr<LanguageService> service = nullptr);
    // MongoDB query and shell text.
    static LanguageDefinition mongodb(std::shared_ptr<LanguageService> service = nullptr);
};

// Splits text into tokens by a language definition. The state is code, a nested comment at
// depth n (n >= 1), in which only comment openings and closings are reported, or a string
// literal left open at the end of a line, which the next line goes on with.
class Tokeniser {
public:
    struct State {
        int commentDepth = 0; // 0: code
        // What closes the open literal: its quote, after a backslash when a backslash inside
        // escapes the next character; or its dollar tag. Empty outside one.
        QString literalClose;
        friend bool operator==(const State &, const State &) = default;
    };

    // None when a pattern of the definition does not compile.
    static std::optional<Tokeniser> make(const LanguageDefinition &definition);

    // Tokens of `text` in order, ranges relative to its start; `state` is updated to the state
    // at the end of the text.
    std::vector<Token> tokenise(QStringView text, State &state) const;
    std::vector<Token> tokenise(QStringView text) const
    {
        State state;
        return tokenise(text, state);
    }

private:
    // Where the literal that `close` ends finishes in `text` from `from`: just past its close;
    // -1 when it goes on past the text.
    static int literalEnd(QStringView text, int from, const QString &close);
    // The close (as State keeps it) of the quoted string that starts at `at`, and where its
    // text starts, just past its opening quote.
    std::optional<std::pair<QString, int>> quotedStringAt(QStringView text, int at) const;

    struct Pattern {
        QRegularExpression expression;
        TokenKind::Kind kind;
    };
    std::vector<Pattern> patterns_;
    QString lineComment_;
    QString commentOpen_;
    QString commentClose_;
    QStringList reservedIdentifiers_;  // sorted, lower-cased when case-insensitive
    QStringList reservedOperators_;    // longest first
    bool caseInsensitive_ = false;
    bool nests_ = true;
    std::vector<LanguageDefinition::QuotedString> quotedStrings_;
    QRegularExpression dollarTag_;
    bool square_ = false;
    bool curly_ = false;
};

} // namespace vorn
