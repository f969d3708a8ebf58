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
    tokeniser.multilineQuote_ = definition.multilineQuote;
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

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

} // namespace

int Tokeniser::literalEnd(QStringView text, int from, const QString &close) const
{
    if (multilineQuote_ && close == QString(*multilineQuote_)) {
        for (int j = from; j < int(text.size()); ++j) {
            if (text[j] != *multilineQuote_)
                continue;
            if (j + 1 < int(text.size()) && text[j + 1] == *multilineQuote_) {
                ++j; // doubled: the quote itself
                continue;
            }
            return j + 1;
        }
        return -1;
    }
    const qsizetype found = text.indexOf(close, from);
    return found < 0 ? -1 : int(found + close.size());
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
    // U+FFFD (one unit, so that offsets hold).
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
        if (c == u'$' && dollarTag_.isValid() && !dollarTag_.pattern().isEmpty()) {
            const auto tag = dollarTag_.match(owned, i, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (tag.hasMatch()) {
                const QString close = tag.captured();
                const int end = literalEnd(text, i + int(close.size()), close);
                tokens.push_back({TokenKind::string, {i, (end < 0 ? contentEnd : end) - i}});
                if (end < 0) {
                    state.literalClose = close;
                    break;
                }
                i = end;
                continue;
            }
        }
        // A string literal is taken where one starts (a quoted name pattern may reach further,
        // to the line's last quote); otherwise the longest match wins, on a tie the earlier
        // pattern (reserved operators last).
        int bestLength = 0;
        TokenKind::Kind bestKind = TokenKind::identifier;
        bool isString = false;
        for (const Pattern &pattern : patterns_) {
            const auto match = pattern.expression.match(owned, i, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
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
            ++i; // a character no rule covers is no token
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
        if (isString && multilineQuote_) {
            // Open at the line's end: the literal goes on in the next line.
            const QStringView literal = text.mid(i, bestLength);
            const qsizetype quote = literal.indexOf(*multilineQuote_);
            if (quote >= 0 && i + bestLength == contentEnd && literalEnd(text, i + int(quote) + 1, QString(*multilineQuote_)) < 0)
                state.literalClose = QString(*multilineQuote_);
        }
        tokens.push_back({bestKind, {i, bestLength}});
        i += bestLength;
    }
    return tokens;
}

} // namespace vorn
