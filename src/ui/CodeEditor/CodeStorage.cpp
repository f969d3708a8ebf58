/*
 * Keeps a plain string with LF line ends in step with a QTextDocument and passes each edit to the
 * storage delegate, which updates lines and tokens. Edits arrive either through the document's
 * contentsChange signal or directly from replaceCharacters and applyPendingCompletion; both ways
 * meet in process, which then lays the token colours into the block layouts. One flag keeps an
 * edit handled directly from being processed again when the document reports it, another ignores
 * reports that the colouring itself causes. Positions are the same in the string and in the
 * document.
 */
#include "CodeEditor/CodeStorage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace vorn {

CodeStorage::CodeStorage(QTextDocument *document, LanguageDefinition language, Theme theme,
                         std::function<void(const QString &)> setText)
    : QObject(document), document_(document), theme_(std::move(theme)),
      delegate_(std::make_unique<CodeStorageDelegate>(std::move(language), std::move(setText)))
{
    // Text already in the document is processed as a single insertion, "abc" as range {0, 3} with
    // a change of 3, so lines and tokens exist before the first signal is connected.
    text_ = documentText();
    if (!text_.isEmpty())
        process(text_, {0, int(text_.size())}, int(text_.size()));
    connect(document_, &QTextDocument::contentsChange, this, &CodeStorage::handleContentsChange);
    delegate_->tokensChanged = [this](TextRange range) { setHighlightingAttributes(range); };
}

QString CodeStorage::normalised(QString text)
{
    // CRLF has to go first: were lone CRs replaced before it, "a\r\nb" would become "a\n\nb" and
    // gain a line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(0x2029), u'\n');
    return text;
}

QString CodeStorage::documentText() const
{
    // The raw text keeps characters such as no-break spaces, which toPlainText would convert. The
    // separator is swapped one for one, so positions stay valid.
    QString text = document_->toRawText();
    text.replace(QChar(0x2029), u'\n');
    return text;
}

void CodeStorage::handleContentsChange(int position, int removed, int added)
{
    if (colouring_)
        return;
    const int documentLength = document_->characterCount() - 1; // without the final separator
    // replaceCharacters processed it edit by edit. The document may also report such an edit
    // early (an empty report while the block is open), so the flag alone proves nothing: only
    // a document that already reads as our text was processed.
    if (std::exchange(processedAhead_, false) && documentLength == length() && documentText() == text_)
        return;
    // The usual edit reports exactly what it changed: take just the new characters.
    if (position >= 0 && removed >= 0 && added >= 0 && position + removed <= length()
        && position + added <= documentLength && added - removed == documentLength - length()) {
        QTextCursor cursor(document_);
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        QString inserted = cursor.selectedText();
        inserted.replace(QChar(0x2029), u'\n');
        if (inserted.size() == added) {
            QString newText = text_;
            newText.replace(position, removed, inserted);
            // Equal lengths and equal text mean that only formatting changed, which needs no new
            // tokens.
            if (removed != added || newText != text_)
                process(newText, {position, added}, added - removed);
            return;
        }
    }
    QString newText = documentText();
    if (newText == text_)
        return; // attributes only
    // Replacing "abc" by "hello" may be reported as 4 removed and 6 added, one separator too many
    // each. Then n is 5 and d is 2, the added length is cut to 5, and 5 - 2 gives the 3 characters
    // really replaced.
    const int n = int(newText.size());
    const int d = n - int(text_.size());
    const int location = std::clamp(position, 0, n);
    int length = std::clamp(added, 0, n - location);
    // The document may report more than it changed (a whole-text replacement counts its final
    // block separator); a replaced length below zero is no edit it can have made.
    if (length - d < 0 || length - d > int(text_.size()) - location)
        length = n - location;
    process(newText, {location, length}, d);
}

void CodeStorage::process(const QString &newText, TextRange editedRange, int changeInLength)
{
    // The string is set first because colouring clamps to its length. The signal comes last, so
    // its receivers find lines, tokens and colours up to date.
    text_ = newText;
    delegate_->processEdit(text_, editedRange, changeInLength);
    if (delegate_->tokenInvalidationRange)
        setHighlightingAttributes(delegate_->tokenInvalidationRange->united(editedRange));
    emit edited();
}

void CodeStorage::replaceCharacters(TextRange range, const QString &replacement)
{
    range = range.clamped(length());
    // In "()" at position 4, deleting {4, 1} becomes {4, 2}. The opening token must be one
    // character long and the very next token must be its closing partner; longer openings, such as
    // those of comments, are deleted as asked.
    if (range.length == 1 && replacement.isEmpty()) {
        const TokenAnswer opening = tokenAt(range.location);
        const auto closing = opening.kind ? opening.kind->closing() : std::nullopt;
        const auto lexeme = opening.kind ? delegate_->language().lexeme(*opening.kind) : std::nullopt;
        if (opening.kind && opening.kind->isOpening() && closing && range.location + 1 < length() && lexeme
            && lexeme->size() == 1 && tokenAt(range.location + 1).kind == closing)
            range.length = 2;
    }
    const QString text = normalised(replacement);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.setPosition(range.location);
    cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // Inside an outer edit block the document reports changes only at its end; the commands
    // read the lines after each replacement, so the edit is processed here and now.
    QString expected = text_;
    expected.replace(range.location, range.length, text);
    process(expected, {range.location, int(text.size())}, int(text.size()) - range.length);
    // Must be set before the block ends, since endEditBlock may emit contentsChange right away.
    processedAhead_ = true;
    cursor.endEditBlock();
}

int CodeStorage::applyPendingCompletion()
{
    // Taken and cleared in one step, so a completion is inserted at most once. One that lies
    // beyond the present text is dropped.
    const auto pending = std::exchange(delegate_->pendingCompletion, std::nullopt);
    if (!pending || pending->first > length())
        return 0;
    QTextCursor cursor(document_);
    cursor.joinPreviousEditBlock();
    cursor.setPosition(pending->first);
    cursor.insertText(pending->second);
    QString expected = text_;
    expected.insert(pending->first, pending->second);
    process(expected, {pending->first, int(pending->second.size())}, int(pending->second.size()));
    processedAhead_ = true;
    cursor.endEditBlock();
    return int(pending->second.size());
}

void CodeStorage::setTheme(const Theme &theme)
{
    theme_ = theme;
    setHighlightingAttributes({0, length()});
}

QColor CodeStorage::colour(const LineToken &token) const
{
    const Theme::Colours &c = theme_.colours();
    // The delegate reports comment ranges as tokens without a kind.
    if (!token.kind)
        return c.comment;
    const TokenKind kind = *token.kind;
    auto flavoured = [&](const QColor &plain) {
        if (!kind.flavour)
            return plain;
        if (isTypeFlavour(*kind.flavour))
            return c.type;
        if (*kind.flavour == Flavour::property)
            return c.field;
        if (*kind.flavour == Flavour::enumerationCase)
            return c.case_;
        return plain;
    };
    switch (kind.kind) {
    case TokenKind::string: return c.string;
    case TokenKind::character: return c.character;
    case TokenKind::number: return c.number;
    case TokenKind::keyword: return c.keyword;
    case TokenKind::symbol: return c.symbol;
    case TokenKind::identifier: return flavoured(c.identifier);
    case TokenKind::operator_: return flavoured(c.operator_);
    default: return c.text;
    }
}

void CodeStorage::setHighlightingAttributes(TextRange range)
{
    // Semantic tokens arrive late, when the text may have become shorter, hence the clamping.
    range = range.clamped(length());
    QTextBlock block = document_->findBlock(range.location);
    if (!block.isValid())
        return;
    const int firstPosition = block.position();
    int lastEnd = firstPosition;
    for (; block.isValid() && block.position() <= range.end(); block = block.next()) {
        const int start = block.position();
        const int blockLength = block.length() - 1; // without the block separator
        QList<QTextLayout::FormatRange> formats;
        delegate_->enumerateTokens(TextRange{start, std::max(blockLength, 1)}, [&](const LineToken &token) {
            // The enumeration may report a token from a following line, so each one is cut to this
            // block. Formats count from the block's start: a token at 25 in a block starting at 20
            // gets start 5.
            const TextRange part = token.range.intersected({start, blockLength});
            if (part.length > 0) {
                QTextCharFormat format;
                format.setForeground(colour(token));
                formats.append({part.location - start, part.length, format});
            }
            return true;
        });
        if (block.layout()->formats() != formats)
            block.layout()->setFormats(formats);
        lastEnd = start + block.length();
        if (block.position() + block.length() > range.end() && block.position() + blockLength >= range.end())
            break;
    }
    // Formats set on a layout are not drawn by themselves; marking the blocks dirty makes the
    // document lay them out again. That can raise contentsChange, which the flag makes
    // handleContentsChange ignore.
    colouring_ = true;
    document_->markContentsDirty(firstPosition, lastEnd - firstPosition);
    colouring_ = false;
}

} // namespace vorn
