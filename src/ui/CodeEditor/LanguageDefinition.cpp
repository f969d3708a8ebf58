#include "CodeEditor/LanguageDefinition.h"

#include <algorithm>

namespace vorn {

std::optional<QString> LanguageDefinition::lexeme(TokenKind kind) const
{
    switch (kind.kind) {
    case TokenKind::roundBracketOpen: return QStringLiteral("(");
    case TokenKind::roundBracketClose: return QStringLiteral(")");
    case TokenKind::squareBracketOpen: return QStringLiteral("[");
    case TokenKind::squareBracketClose: return QStringLiteral("]");
    case TokenKind::curlyBracketOpen: return QStringLiteral("{");
    case TokenKind::curlyBracketClose: return QStringLiteral("}");
    case TokenKind::singleLineComment: return singleLineComment;
    case TokenKind::nestedCommentOpen:
        return nestedComment ? std::optional(nestedComment->first) : std::nullopt;
    case TokenKind::nestedCommentClose:
        return nestedComment ? std::optional(nestedComment->second) : std::nullopt;
    default: return std::nullopt;
    }
}

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

} // namespace

LanguageDefinition LanguageDefinition::none()
{
    LanguageDefinition definition;
    definition.name = QStringLiteral("Text");
    return definition;
}

std::optional<Tokeniser> Tokeniser::make(const LanguageDefinition &definition)
{
    Tokeniser tokeniser;
    auto add = [&](const std::optional<QString> &pattern, TokenKind::Kind kind) {
        if (!pattern)
            return true;
        QRegularExpression expression(*pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!expression.isValid())
            return false;
        expression.optimize();
        tokeniser.patterns_.push_back({expression, kind});
        return true;
    };
    if (!add(definition.stringRegex, TokenKind::string) || !add(definition.characterRegex, TokenKind::character)
        || !add(definition.numberRegex, TokenKind::number) || !add(definition.identifierRegex, TokenKind::identifier)
        || !add(definition.operatorRegex, TokenKind::operator_))
        return std::nullopt;
    tokeniser.lineComment_ = definition.singleLineComment.value_or(QString());
    if (definition.nestedComment) {
        if (definition.nestedComment->first.isEmpty() || definition.nestedComment->second.isEmpty())
            return std::nullopt;
        tokeniser.commentOpen_ = definition.nestedComment->first;
        tokeniser.commentClose_ = definition.nestedComment->second;
    }
    tokeniser.nests_ = definition.nestedCommentsNest;
    for (const LanguageDefinition::QuotedString &quoted : definition.quotedStrings) {
        // State tells a dollar tag and an escaping quote's close by these.
        if (quoted.quote == u'$' || quoted.quote == u'\\')
            return std::nullopt;
        tokeniser.quotedStrings_.push_back(quoted);
    }
    if (definition.dollarQuotedStrings) {
        tokeniser.dollarTag_ = QRegularExpression(QStringLiteral("\\$(?:[\\p{L}_][\\p{L}\\p{N}_]*)?\\$"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
        tokeniser.dollarTag_.optimize();
    }
    tokeniser.caseInsensitive_ = definition.caseInsensitiveReservedIdentifiers;
    for (const QString &word : definition.reservedIdentifiers)
        tokeniser.reservedIdentifiers_.append(tokeniser.caseInsensitive_ ? word.toLower() : word);
    std::sort(tokeniser.reservedIdentifiers_.begin(), tokeniser.reservedIdentifiers_.end());
    tokeniser.reservedOperators_ = definition.reservedOperators;
    tokeniser.reservedOperators_.removeAll(QString());
    std::stable_sort(tokeniser.reservedOperators_.begin(), tokeniser.reservedOperators_.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    tokeniser.square_ = definition.supportsSquareBrackets;
    tokeniser.curly_ = definition.supportsCurlyBrackets;
    return tokeniser;
}

namespace {

// An anchored match at `at`. Without the option PCRE2 first checks that the whole subject is
// valid UTF-16, at every match: over a long line that check is most of the work, and it grows
// with the square of the line. The tokeniser's subject has its lone surrogates replaced and
// every offset it matches at starts a code point.
QRegularExpressionMatch matchAt(const QRegularExpression &expression, const QString &subject, int at)
{
    return expression.match(subject, at, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption
                                | QRegularExpression::DontCheckSubjectStringMatchOption);
}

// A quote's close as State keeps it: after a backslash when a backslash escapes inside.
QString quoteClose(QChar quote, bool backslashEscapes)
{
    return backslashEscapes ? QString(u'\\') + quote : QString(quote);
}

} // namespace

int Tokeniser::literalEnd(QStringView text, int from, const QString &close)
{
    if (close.startsWith(u'$')) {
        const qsizetype found = text.indexOf(close, from);
        return found < 0 ? -1 : int(found + close.size());
    }
    const bool escapes = close.size() == 2;
    const QChar quote = close.back();
    const int n = int(text.size());
    for (int j = from; j < n; ++j) {
        if (escapes && text[j] == u'\\') {
            ++j; // the next character, whatever it is, stands for itself
            continue;
        }
        if (text[j] != quote)
            continue;
        if (j + 1 < n && text[j + 1] == quote) {
            ++j; // doubled: the quote itself
            continue;
        }
        return j + 1;
    }
    return -1;
}

std::optional<std::pair<QString, int>> Tokeniser::quotedStringAt(QStringView text, int at) const
{
    for (const LanguageDefinition::QuotedString &quoted : quotedStrings_)
        for (const QString &prefix : quoted.prefixes) {
            const int quote = at + int(prefix.size());
            if (quote < int(text.size()) && text[quote] == quoted.quote
                && text.mid(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0)
                return std::pair(quoteClose(quoted.quote, quoted.backslashEscapes), quote + 1);
        }
    return std::nullopt;
}

std::vector<Token> Tokeniser::tokenise(QStringView text, State &state) const
{
    std::vector<Token> tokens;
    const int n = int(text.size());
    // The line's text may end with its terminator; a literal left open stops before it.
    int contentEnd = n;
    while (contentEnd > 0 && isLineBreak(text[contentEnd - 1]))
        --contentEnd;
    // A literal the line before left open: this line is inside it up to its close.
    int i = 0;
    if (!state.literalClose.isEmpty()) {
        const int end = literalEnd(text, 0, state.literalClose);
        if (end < 0) {
            if (contentEnd > 0)
                tokens.push_back({TokenKind::string, {0, contentEnd}});
            return tokens;
        }
        if (end > 0)
            tokens.push_back({TokenKind::string, {0, end}});
        state.literalClose.clear();
        i = end;
    }
    // The patterns match UTF-16; a lone surrogate would fail every match, so it stands in as
    // U+FFFD (one unit, so that offsets hold). The copy is what every match reads.
    QString owned = text.toString();
    for (qsizetype k = 0; k < owned.size(); ++k) {
        if (owned[k].isHighSurrogate() && k + 1 < owned.size() && owned[k + 1].isLowSurrogate())
            ++k;
        else if (owned[k].isSurrogate())
            owned[k] = QChar::ReplacementCharacter;
    }
    auto startsWith = [&](int i, const QString &lead) {
        return !lead.isEmpty() && text.mid(i).startsWith(lead);
    };
    while (i < n) {
        if (state.commentDepth > 0) {
            // Only the comment's own delimiters count here; jump to the nearer one.
            const int open = commentOpen_.isEmpty() || !nests_ ? -1 : int(text.indexOf(commentOpen_, i));
            const int close = commentClose_.isEmpty() ? -1 : int(text.indexOf(commentClose_, i));
            if (open < 0 && close < 0)
                break;
            if (open >= 0 && (close < 0 || open < close)) {
                tokens.push_back({TokenKind::nestedCommentOpen, {open, int(commentOpen_.size())}});
                ++state.commentDepth;
                i = open + int(commentOpen_.size());
            } else {
                tokens.push_back({TokenKind::nestedCommentClose, {close, int(commentClose_.size())}});
                --state.commentDepth;
                i = close + int(commentClose_.size());
            }
            continue;
        }
        const QChar c = text[i];
        if (c.isSpace() || c.isNull()) {
            ++i;
            continue;
        }
        if (startsWith(i, commentOpen_)) {
            tokens.push_back({TokenKind::nestedCommentOpen, {i, int(commentOpen_.size())}});
            state.commentDepth = 1;
            i += int(commentOpen_.size());
            continue;
        }
        if (startsWith(i, commentClose_)) {
            tokens.push_back({TokenKind::nestedCommentClose, {i, int(commentClose_.size())}});
            i += int(commentClose_.size());
            continue;
        }
        if (startsWith(i, lineComment_)) {
            tokens.push_back({TokenKind::singleLineComment, {i, int(lineComment_.size())}});
            i += int(lineComment_.size());
            continue;
        }
        std::optional<TokenKind::Kind> bracket;
        switch (c.unicode()) {
        case u'(': bracket = TokenKind::roundBracketOpen; break;
        case u')': bracket = TokenKind::roundBracketClose; break;
        case u'[': if (square_) bracket = TokenKind::squareBracketOpen; break;
        case u']': if (square_) bracket = TokenKind::squareBracketClose; break;
        case u'{': if (curly_) bracket = TokenKind::curlyBracketOpen; break;
        case u'}': if (curly_) bracket = TokenKind::curlyBracketClose; break;
        default: break;
        }
        if (bracket) {
            tokens.push_back({*bracket, {i, 1}});
            ++i;
            continue;
        }
        // A literal that may span lines: a quoted string, or a $tag$ body.
        std::optional<std::pair<QString, int>> literal = quotedStringAt(text, i);
        if (!literal && c == u'$' && dollarTag_.isValid() && !dollarTag_.pattern().isEmpty()) {
            if (const auto tag = matchAt(dollarTag_, owned, i); tag.hasMatch())
                literal = std::pair(tag.captured(), i + int(tag.capturedLength()));
        }
        if (literal) {
            const int end = literalEnd(text, literal->second, literal->first);
            tokens.push_back({TokenKind::string, {i, (end < 0 ? contentEnd : end) - i}});
            if (end < 0) {
                state.literalClose = literal->first;
                break;
            }
            i = end;
            continue;
        }
        // A string literal is taken where one starts (a quoted name pattern may reach further,
        // to the line's last quote); otherwise the longest match wins, on a tie the earlier
        // pattern (reserved operators last).
        int bestLength = 0;
        TokenKind::Kind bestKind = TokenKind::identifier;
        bool isString = false;
        for (const Pattern &pattern : patterns_) {
            const auto match = matchAt(pattern.expression, owned, i);
            if (match.hasMatch() && match.capturedLength() > 0 && pattern.kind == TokenKind::string) {
                bestLength = int(match.capturedLength());
                bestKind = TokenKind::string;
                isString = true;
                break;
            }
            if (match.hasMatch() && match.capturedLength() > bestLength) {
                bestLength = int(match.capturedLength());
                bestKind = pattern.kind;
            }
        }
        for (const QString &reserved : isString ? QStringList() : reservedOperators_) {
            if (reserved.size() > bestLength && startsWith(i, reserved)) {
                bestLength = int(reserved.size());
                bestKind = TokenKind::symbol;
                break;
            }
        }
        if (bestLength == 0) {
            // A character no rule covers is no token; a pair of surrogates is one character.
            i += c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
            continue;
        }
        if (bestKind == TokenKind::identifier) {
            const QString word = caseInsensitive_ ? text.mid(i, bestLength).toString().toLower()
                                                  : text.mid(i, bestLength).toString();
            if (std::binary_search(reservedIdentifiers_.begin(), reservedIdentifiers_.end(), word))
                bestKind = TokenKind::keyword;
        } else if (bestKind == TokenKind::operator_ && reservedOperators_.contains(text.mid(i, bestLength).toString())) {
            bestKind = TokenKind::symbol;
        }
        tokens.push_back({bestKind, {i, bestLength}});
        i += bestLength;
    }
    return tokens;
}

} // namespace vorn
