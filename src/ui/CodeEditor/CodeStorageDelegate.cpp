/*
 * Keeps the line map, with tokens, comment ranges and bracket depths per line, in step with the
 * text and tells the language service about edits. Each edit enters through processEdit, which
 * updates the line map, rescans the lines concerned, works out a bracket completion and then
 * queues the change for the service. Each line stores the state it starts and ends with, so a
 * rescan can begin at the edited line and stop once the state agrees again. Semantic tokens are
 * fetched asynchronously and merged into the stored ones back on the main thread. Token queries
 * read the line map alone, so they are right only after the edit has been processed.
 */
#include "CodeEditor/CodeStorageDelegate.h"

#include "CodeEditor/MainThread.h"
#include "Concurrency/TaskHandle.h"

#include <QPointer>

namespace vorn {

Q_LOGGING_CATEGORY(codeStorageDelegateLog, "CodeStorageDelegate")

namespace {

// Converts between text positions and line and column by reading the delegate's line map at the
// time of the call. With a line starting at 20, position 25 is column 5 of that line. The QPointer
// lets the converter outlive the delegate: the two conversions then throw lineMapUnavailable and
// length answers nothing.
class LineMapLocationService final : public LocationConverter {
public:
    explicit LineMapLocationService(CodeStorageDelegate *delegate) : delegate_(delegate) {}

    // Read on the main thread only, where the line map lives.
    TextLocation textLocation(int position) const override
    {
        if (!delegate_)
            throw LocationConversionError(LocationConversionError::Kind::lineMapUnavailable);
        const auto line = delegate_->lineMap().lineOf(position);
        const auto *entry = line ? delegate_->lineMap().lookup(*line) : nullptr;
        if (!entry)
            throw LocationConversionError(LocationConversionError::Kind::locationOutOfBounds);
        return {*line, position - entry->range.location};
    }
    int location(TextLocation location) const override
    {
        if (!delegate_)
            throw LocationConversionError(LocationConversionError::Kind::lineMapUnavailable);
        const auto *entry = delegate_->lineMap().lookup(location.line);
        if (!entry)
            throw LocationConversionError(LocationConversionError::Kind::lineOutOfBounds);
        return entry->range.location + location.column;
    }
    std::optional<int> length(int line) const override
    {
        if (!delegate_)
            return std::nullopt;
        const auto *entry = delegate_->lineMap().lookup(line);
        return entry ? std::optional(entry->range.length) : std::nullopt;
    }

private:
    QPointer<CodeStorageDelegate> delegate_;
};

} // namespace

CodeStorageDelegate::CodeStorageDelegate(LanguageDefinition language, std::function<void(const QString &)> setText)
    : language_(std::move(language)), tokeniser_(Tokeniser::make(language_)), setText_(std::move(setText)),
      serviceQueue_(codeStorageDelegateLog)
{
}

CodeStorageDelegate::~CodeStorageDelegate()
{
    // Stopping may take longer than this object lives, so the detached coroutine holds its own
    // copy of the service and never touches the delegate. A failure is swallowed, as nobody is
    // left to hear of it.
    if (auto service = language_.languageService)
        detach([service]() -> QCoro::Task<> {
            try {
                co_await service->stop();
            } catch (...) {
            }
        });
}

std::shared_ptr<LocationConverter> CodeStorageDelegate::makeLocationService()
{
    return std::make_shared<LineMapLocationService>(this);
}

void CodeStorageDelegate::openDocument(const QString &text)
{
    serviceQueue_.enqueue(language_.languageService, LanguageServiceQueue::Open{text, revision_, makeLocationService()});
}

// The range is given in the new text and d is the change in length, so the replaced part was
// edited.length - d characters long. Results of the previous edit are cleared first, so readers
// never take them for this one's.
void CodeStorageDelegate::processEdit(const QString &text, TextRange edited, int d)
{
    tokenInvalidationRange.reset();
    tokenInvalidationLines.reset();
    pendingCompletion.reset();
    ++revision_;
    const int l = edited.location, m = edited.length;

    // Affected lines, their message ids and the old end column must be taken before
    // updateAfterEditing, while the map still describes the old text.
    const LineRange affected = lineMap_.linesAffected(edited, d);
    lastInvalidatedMessageIDs.clear();
    for (int line = affected.lower; line < affected.upper; ++line)
        if (const auto *entry = lineMap_.lookup(line); entry && entry->info && entry->info->messages)
            lastInvalidatedMessageIDs.push_back(entry->info->messages->id);
    int oldEndColumn = 0;
    if (!affected.isEmpty())
        if (const auto *last = lineMap_.lookup(affected.upper - 1))
            oldEndColumn = (l + m - d) - last->range.location;

    lineMap_.updateAfterEditing(text, edited, d);
    // Needs the updated line map, and has to come before tokenCompletion, which looks up the token
    // at the typed character.
    const auto [range, lines] = tokenise(edited, text);

    // Also true for the first character typed into an empty text and for deleting everything, so
    // the service then gets the document opened anew instead of a patch.
    processingStringReplacement = l == 0 && m == text.size();
    if (d == 1) {
        // Both d and m must be 1: replacing two characters by three also changes the length by 1
        // but is not typing.
        processingOneCharacterAddition = m == 1;
        if (m == 1) {
            const QString close = tokenCompletion(text, l);
            if (!close.isEmpty())
                pendingCompletion = std::pair(l + 1, close);
        }
    } else {
        processingOneCharacterAddition = false;
    }
    tokenInvalidationRange = range;
    tokenInvalidationLines = lines;
    if (setText_)
        setText_(text);

    // Good for one edit only; the flag is cleared as it is used.
    if (skipNextChangeNotificationToLanguageService) {
        skipNextChangeNotificationToLanguageService = false;
        return;
    }
    if (!language_.languageService)
        return;
    if (processingStringReplacement) {
        // The whole text supersedes every patch still waiting.
        openDocument(text);
        return;
    }
    DocumentChange change;
    change.revision = revision_;
    change.position = l;
    change.changeInLength = d;
    const auto endLine = lineMap_.lineOf(l + m);
    if (endLine && !affected.isEmpty())
        change.lineChange = *endLine - (affected.upper - 1);
    if (endLine)
        change.columnChange = (l + m - lineMap_.lookup(*endLine)->range.location) - oldEndColumn;
    change.newText = text.mid(l, m);
    serviceQueue_.enqueue(language_.languageService, change);
}

// depth, curly and openCommentStart go in as the previous line left them and come out for the next
// one, while round and square brackets are only balanced within the line.
LineInfo CodeStorageDelegate::scanLine(std::vector<Token> tokens, int lineLength, int &depth, int &curly,
                                       std::optional<int> &openCommentStart) const
{
    LineInfo info;
    info.commentDepthStart = depth;
    info.curlyBracketDepthStart = curly;
    int round = 0, square = 0;
    for (const Token &token : tokens) {
        bool stop = false;
        switch (token.kind.kind) {
        case TokenKind::roundBracketOpen: ++round; break;
        case TokenKind::roundBracketClose: --round; break;
        case TokenKind::squareBracketOpen: ++square; break;
        case TokenKind::squareBracketClose: --square; break;
        case TokenKind::curlyBracketOpen: ++curly; break;
        case TokenKind::curlyBracketClose: --curly; break;
        case TokenKind::nestedCommentOpen:
            if (depth == 0)
                openCommentStart = token.range.location;
            ++depth;
            break;
        case TokenKind::nestedCommentClose:
            // A close without an open comment is ignored, so it cannot push the depth below zero.
            if (depth < 1)
                break;
            if (depth == 1 && openCommentStart) {
                info.commentRanges.push_back({*openCommentStart, token.range.end() - *openCommentStart});
                openCommentStart.reset();
            }
            --depth;
            break;
        case TokenKind::singleLineComment:
            info.commentRanges.push_back({token.range.location, lineLength - token.range.location});
            // Whatever follows on the line is comment text, so its brackets must not count.
            stop = true;
            break;
        default: break;
        }
        if (stop)
            break;
    }
    // A comment still open covers the rest of the line, and the next line then continues it from
    // column 0.
    if (openCommentStart && depth >= 1) {
        info.commentRanges.push_back({*openCommentStart, lineLength - *openCommentStart});
        openCommentStart = 0;
    }
    info.roundBracketDiff = round;
    info.squareBracketDiff = square;
    info.commentDepthEnd = depth;
    info.curlyBracketDepthEnd = curly;
    info.tokens = std::move(tokens);
    return info;
}

std::pair<TextRange, int> CodeStorageDelegate::tokenise(TextRange range, const QString &text)
{
    if (!tokeniser_)
        return {range, 1};
    const LineRange lines = lineMap_.linesContaining(range);
    const TextRange span = lineMap_.charRangeOf(lines);
    // Lines that reach outside the text cannot be read, so the given range is returned without
    // scanning.
    if (span.location < 0 || span.end() > text.size())
        return {range, lines.count()};

    // Scanning resumes from the end state of the line before; without a scanned line there, it
    // starts outside comments and literals.
    int depth = 0, curly = 0;
    QString literal;
    if (const auto *previous = lineMap_.lookup(lines.lower - 1); previous && previous->info) {
        depth = previous->info->commentDepthEnd;
        curly = previous->info->curlyBracketDepthEnd;
        literal = previous->info->literalCloseEnd;
    }
    // One line from the state the line before left: comment depth and any open literal.
    const auto scan = [&](const TextRange &line, std::optional<int> &commentStart) {
        Tokeniser::State state{depth, literal};
        std::vector<Token> own = tokeniser_->tokenise(QStringView(text).mid(line.location, line.length), state);
        LineInfo info = scanLine(std::move(own), line.length, depth, curly, commentStart);
        // The exchange records the literal open at the line's start while moving on to the one
        // open at its end, so the next call begins from there.
        info.literalCloseStart = std::exchange(literal, state.literalClose);
        info.literalCloseEnd = literal;
        return info;
    };
    std::optional<int> openCommentStart = depth >= 1 ? std::optional(0) : std::nullopt;
    // Line by line, each from the depth the scan reached: a comment opening after a line
    // comment's lead is a token of that line but opens nothing, which one run over the whole
    // span would not know.
    for (int i = lines.lower; i < lines.upper; ++i) {
        const auto *entry = lineMap_.lookup(i);
        if (!entry)
            continue;
        lineMap_.setInfoOf(i, scan(entry->range, openCommentStart));
    }

    TextRange affected = span;
    int count = lines.count();
    for (int u = lines.upper; u < lineMap_.count(); ++u) {
        const auto &entry = lineMap_.lines[size_t(u)];
        if (entry.range.location < 0 || entry.range.end() > text.size())
            continue;
        if (entry.info && entry.info->commentDepthStart == depth && entry.info->literalCloseStart == literal)
            break;
        std::optional<int> lineCommentStart = depth >= 1 ? std::optional(0) : std::nullopt;
        const TextRange line = entry.range;
        lineMap_.setInfoOf(u, scan(line, lineCommentStart));
        affected = affected.united(line);
        ++count;
    }
    // Asks for the lines of the edit itself, without those the loop above added.
    requestSemanticTokens(lines);
    return {affected, count};
}

// A bracket is completed one character late, when the character after it shows what belongs
// inside. "(" is only remembered; "a" typed next returns ")", for "(a)". "[" returns "])", for
// "([])", and a typed ")" returns nothing. A newline after "{" returns a second newline and "}",
// leaving an empty line between the brackets.
QString CodeStorageDelegate::tokenCompletion(const QString &text, int p)
{
    if (p < 0 || p >= text.size())
        return {};
    const QChar c = text[p];
    const std::optional<TokenAnswer> previous = lastTypedToken;
    const TokenAnswer current = tokenAt(p);
    lastTypedToken = current.kind ? std::optional(current) : std::nullopt;

    // Completion needs the new character right behind the remembered token; typing elsewhere in
    // between breaks the pair.
    if (!previous || !previous->kind || p != previous->effectiveRange.end())
        return {};
    // The character has become part of the previous token, as when "*" turns "(" into a comment
    // opening "(*". That longer token is now the remembered one, and the next character may
    // complete it.
    if (current.kind && current.effectiveRange.intersected(previous->effectiveRange).length > 0)
        return {};
    const auto closingKind = previous->kind->closing();
    if (!previous->kind->isOpening() || !closingKind)
        return {};
    const auto close = language_.lexeme(*closingKind);
    if (!close)
        return {};
    QString insertion;
    if (!current.kind) {
        const bool newline = isLineTerminator(c) || c == QChar(0x85);
        if (c.isSurrogate())
            insertion = *close;
        else if (newline && (previous->kind->kind == TokenKind::curlyBracketOpen
                             || previous->kind->kind == TokenKind::nestedCommentOpen))
            insertion = QString(c) + *close;
        else
            insertion = *close;
    } else if (current.kind->kind == closingKind->kind) {
        return {};
    } else if (const auto inner = current.kind->closing(); current.kind->isOpening() && inner && language_.lexeme(*inner)) {
        insertion = *language_.lexeme(*inner) + *close;
    } else {
        insertion = *close;
    }
    // Forgotten once completed, so inserting the closing text, itself an edit that may be one
    // character long, does not ask for another completion.
    lastTypedToken.reset();
    return insertion;
}

// Both parameters are taken by value because the coroutine may suspend, and references to the
// caller's objects could be dead when it resumes.
QCoro::Task<> CodeStorageDelegate::change(LanguageDefinition language, QString text)
{
    if (language == language_)
        co_return;
    if (auto service = language_.languageService) {
        // Changes still waiting are meant for the service being stopped, so they are dropped
        // first.
        serviceQueue_.clear();
        QPointer<CodeStorageDelegate> alive(this);
        co_await service->stop(); // a failure leaves the current definition in place
        co_await OnMainThread();
        if (!alive)
            co_return; // the editor went away meanwhile
    }
    // Compared before language_ is overwritten. A definition that differs only in other respects
    // keeps the tokeniser and the stored tokens.
    const bool newSyntax = !language.sameSyntax(language_);
    language_ = std::move(language);
    if (newSyntax) {
        tokeniser_ = Tokeniser::make(language_);
        tokenise({0, int(text.size())}, text);
    }
}

// Answers for a column within the line, with the range in text positions. Between tokens the
// answer has no kind and covers the whole gap: with tokens {0, 3} and {4, 2} on a line starting at
// 10, column 3 gives {13, 1}. Behind the last token the gap runs to the line's end. This relies on
// the tokens being in ascending order.
std::optional<TokenAnswer> CodeStorageDelegate::tokenOn(int line, int p) const
{
    const auto *entry = lineMap_.lookup(line);
    if (!entry || !entry->info)
        return std::nullopt;
    const int start = entry->range.location;
    int previousEnd = 0;
    for (const Token &token : entry->info->tokens) {
        if (p < token.range.location)
            return TokenAnswer{std::nullopt, {start + previousEnd, token.range.location - previousEnd}};
        if (token.range.contains(p))
            return TokenAnswer{token.kind, {start + token.range.location, token.range.length}};
        previousEnd = token.range.end();
    }
    return TokenAnswer{std::nullopt, {start + previousEnd, entry->range.length - previousEnd}};
}

TokenAnswer CodeStorageDelegate::tokenAt(int position) const
{
    if (const auto line = lineMap_.lineContaining(position))
        if (const auto *entry = lineMap_.lookup(*line))
            if (auto answer = tokenOn(*line, position - entry->range.location))
                return *answer;
    // Positions outside the lines, or on a line not scanned yet, still get an answer: one
    // character without a kind.
    return {std::nullopt, {position, 1}};
}

// Merges two ordered lists per line, tokens and comment ranges, into one sequence; comments are
// reported without a kind. The item that covers the start position is reported whole, even where
// it begins earlier. The walk ends when the block returns false.
void CodeStorageDelegate::enumerateTokens(int from, const std::function<bool(const LineToken &)> &block) const
{
    const auto first = lineMap_.lineContaining(from);
    if (!first)
        return;
    for (int line = *first; line < lineMap_.count(); ++line) {
        const auto &entry = lineMap_.lines[size_t(line)];
        if (!entry.info)
            continue;
        int s = line == *first ? from - entry.range.location : 0;
        const auto &tokens = entry.info->tokens;
        const auto &comments = entry.info->commentRanges;
        size_t t = 0, c = 0;
        auto report = [&](TextRange range, std::optional<TokenKind> kind) {
            const TextRange shifted{range.location + entry.range.location, range.length};
            if (shifted.location < 0)
                return true;
            return block(LineToken{shifted, range.location, kind});
        };
        while (t < tokens.size()) {
            // On a tie the comment goes first, and s then moves behind it, so tokens inside the
            // comment are passed over. In "a // b" the comment {2, 4} sets s to 6, and a token
            // "//" at {2, 2} is not reported.
            if (c < comments.size() && comments[c].location <= tokens[t].range.location) {
                const TextRange span = comments[c++];
                if (span.end() - 1 >= s) {
                    if (!report(span, std::nullopt))
                        return;
                    s = span.end();
                }
            } else {
                const Token &token = tokens[t++];
                if (token.range.end() - 1 >= s && !report(token.range, token.kind))
                    return;
            }
        }
        for (; c < comments.size(); ++c)
            if (comments[c].end() - 1 >= s) {
                if (!report(comments[c], std::nullopt))
                    return;
                s = comments[c].end();
            }
    }
}

void CodeStorageDelegate::enumerateTokens(TextRange range, const std::function<bool(const LineToken &)> &block) const
{
    // The end is tested after the block has run, so the last token reported may reach past the
    // range or lie wholly behind it. Callers that need exact bounds must cut it.
    enumerateTokens(range.location, [&](const LineToken &token) {
        return block(token) && token.range.end() < range.end();
    });
}

void CodeStorageDelegate::requestSemanticTokens(LineRange lines)
{
    if (lines.isEmpty() || !language_.languageService)
        return;
    detach([self = QPointer(this), service = language_.languageService, lines]() -> QCoro::Task<> {
        std::vector<std::vector<Token>> answer;
        // The failure is carried out of the handlers because C++ allows no co_await inside a catch
        // block, and the switch to the main thread has to follow in either case.
        std::optional<std::string> failure;
        try {
            answer = co_await service->tokens(lines);
        } catch (const std::exception &error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown failure";
        }
        co_await OnMainThread();
        if (failure) {
            qCDebug(codeStorageDelegateLog, "Failed to get semantic tokens for line range %d..<%d: %s",
                    lines.lower, lines.upper, failure->c_str());
            co_return;
        }
        // The delegate may have been destroyed while the service worked; self may be used only
        // from here on.
        if (!self)
            co_return;
        if (int(answer.size()) != lines.count()) {
            qCDebug(codeStorageDelegateLog,
                    "Language service returned an array of incorrect length; expected %ld, but got %ld",
                    long(lines.count()), long(answer.size()));
            co_return;
        }
        for (int i = 0; i < lines.count(); ++i)
            self->merge(answer[size_t(i)], lines.lower + i);
        if (self->tokensChanged)
            self->tokensChanged(self->lineMap_.charRangeOf(lines));
    });
}

// Walks both lists once, so both must be ascending. A semantic token changes only the kind of a
// stored one, and only where the ranges are identical and the stored kind is identifier or
// operator; one at {4, 3} leaves a stored {4, 5} as it is. Keywords, literals and brackets found
// by the tokeniser stay.
void CodeStorageDelegate::merge(const std::vector<Token> &semanticTokens, int line)
{
    const auto *entry = lineMap_.lookup(line);
    if (!entry || !entry->info || semanticTokens.empty())
        return;
    LineInfo info = *entry->info;
    size_t next = 0;
    for (Token &stored : info.tokens) {
        while (next < semanticTokens.size() && semanticTokens[next].range.location <= stored.range.location) {
            const Token &semantic = semanticTokens[next++];
            const auto kind = semantic.kind.kind;
            if (semantic.range == stored.range
                && (stored.kind.kind == TokenKind::identifier || stored.kind.kind == TokenKind::operator_)
                && (kind == TokenKind::identifier || kind == TokenKind::operator_ || kind == TokenKind::keyword))
                stored.kind = semantic.kind;
        }
    }
    lineMap_.setInfoOf(line, std::move(info));
}

// The first message on a line creates a bundle with a new id, and later ones join it. That id is
// what processEdit collects when an edit affects the line. Nothing is stored, and nothing
// returned, for a line the map does not know or has not scanned.
std::optional<LineInfo::MessageBundle> CodeStorageDelegate::add(const LocatedMessage &message)
{
    const auto *entry = lineMap_.lookup(message.location.line);
    if (!entry || !entry->info)
        return std::nullopt;
    LineInfo info = *entry->info;
    if (!info.messages)
        info.messages = LineInfo::MessageBundle{QUuid::createUuid(), {message.entity}};
    else
        info.messages->add(message.entity);
    // Copied before info is moved into the line map.
    auto bundle = info.messages;
    lineMap_.setInfoOf(message.location.line, std::move(info));
    return bundle;
}

std::optional<LineInfo::MessageBundle> CodeStorageDelegate::messages(int line) const
{
    const auto *entry = lineMap_.lookup(line);
    if (!entry || !entry->info)
        return std::nullopt;
    return entry->info->messages;
}

void CodeStorageDelegate::removeMessages(int line)
{
    const auto *entry = lineMap_.lookup(line);
    if (!entry || !entry->info || !entry->info->messages)
        return;
    // The line's info is copied, changed and set again, so tokens and depths survive and only the
    // messages go.
    LineInfo info = *entry->info;
    info.messages.reset();
    lineMap_.setInfoOf(line, std::move(info));
}

} // namespace vorn
