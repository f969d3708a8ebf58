#pragma once

#include "CodeEditor/CodeStorageDelegate.h"
#include "CodeEditor/Theme.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace vorn {

// The text under a code view: a QTextDocument whose every edit the storage delegate sees before
// anything reads the new lines, and whose token colours are laid into the blocks' layouts
// (never into the text or its undo history).
class CodeStorage : public QObject {
    Q_OBJECT

public:
    CodeStorage(QTextDocument *document, LanguageDefinition language, Theme theme,
                std::function<void(const QString &)> setText);

    QTextDocument *document() const { return document_; }
    CodeStorageDelegate &delegate() { return *delegate_; }
    const CodeStorageDelegate &delegate() const { return *delegate_; }
    // The text with LF between lines and every other character as stored.
    const QString &string() const { return text_; }
    int length() const { return int(text_.size()); }

    const Theme &theme() const { return theme_; }
    void setTheme(const Theme &theme);

    TokenAnswer tokenAt(int position) const { return delegate_->tokenAt(position); }
    QColor colour(const LineToken &token) const;
    // Paints the token colours of the blocks that `range` touches.
    void setHighlightingAttributes(TextRange range);

    // Replaces a range (clamped to the text). Deleting the opening bracket of an empty pair
    // deletes the pair. Runs inside the caller's edit block when there is one.
    void replaceCharacters(TextRange range, const QString &text);
    // Inserts the closing text the last typed character asked for, in the typing's own undo
    // step; answers its length (0 when there is none).
    int applyPendingCompletion();

    // CR and CRLF (and paragraph separators) as LF: the document makes a block of each.
    static QString normalised(QString text);

signals:
    void edited();

private:
    void handleContentsChange(int position, int removed, int added);
    void process(const QString &newText, TextRange editedRange, int changeInLength);
    QString documentText() const;

    QTextDocument *document_;
    Theme theme_;
    QString text_;
    std::unique_ptr<CodeStorageDelegate> delegate_;
    bool colouring_ = false;
    bool processedAhead_ = false; // the document's next report is an edit already processed
};

} // namespace vorn
