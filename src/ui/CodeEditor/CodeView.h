#pragma once

#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/CodeStorage.h"
#include "CodeEditor/CompletionPanel.h"
#include "CodeEditor/GutterView.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/MessageViews.h"
#include "CodeEditor/InfoPopover.h"
#include "CodeEditor/Theme.h"
#include "Shared/TooltipClock.h"

#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorn {

Q_DECLARE_LOGGING_CATEGORY(codeViewLog)
Q_DECLARE_LOGGING_CATEGORY(codeActionsLog)

// A selection moved and resized for the replacement of `replaced` by text of the given length.
TextRange adjustSelection(TextRange selection, TextRange replaced, int replacementLength);

// The editor's text view: tokenised, coloured text with a gutter, a band under the caret's
// line, inline messages at the right end of their lines, and the editing commands. Positions
// are UTF-16 offsets into text(), which has LF between lines.
class CodeView : public QPlainTextEdit {
    Q_OBJECT

public:
    struct MessageInfo {
        QPointer<MessageContainerView> view;
        QColor colour;
        int line = 0;
        std::optional<int> telescope;
        bool invalidated = false;
    };

    CodeView(LanguageDefinition language, CodeEditorTypes::LayoutConfiguration viewLayout,
             CodeEditorTypes::IndentationConfiguration indentation, Theme theme,
             std::function<void(const QString &)> setText,
             std::function<void(const std::vector<LocatedMessage> &)> setMessages, QWidget *parent = nullptr);
    ~CodeView() override;

    CodeStorage &codeStorage() { return *storage_; }
    const CodeStorage &codeStorage() const { return *storage_; }
    CodeStorageDelegate &codeStorageDelegate() { return storage_->delegate(); }
    const CodeStorageDelegate &codeStorageDelegate() const { return storage_->delegate(); }
    GutterView *gutterView() const { return gutter_; }

    QString text() const { return storage_->string(); }
    // Replaces the whole text (CR and CRLF as LF) as one undoable edit.
    void setText(const QString &text);

    const Theme &theme() const { return theme_; }
    void setTheme(const Theme &theme);
    const LanguageDefinition &language() const { return language_; }
    void setLanguage(LanguageDefinition language);
    const CodeEditorTypes::LayoutConfiguration &viewLayout() const { return viewLayout_; }
    void setViewLayout(CodeEditorTypes::LayoutConfiguration layout);
    CodeEditorTypes::IndentationConfiguration indentation;

    // Every selection in text order; ranges given are clamped to the text.
    std::vector<TextRange> selectedRanges() const;
    void setSelectedRanges(std::vector<TextRange> ranges);
    CodeEditorTypes::Position position() const;
    void setPosition(const CodeEditorTypes::Position &position);
    double verticalScrollPosition() const;
    void setVerticalScrollPosition(double y);
    CodeEditorTypes::SelectionSummary selectionSummary() const;

    QCoro::Task<> startLanguageService();
    bool isLanguageServiceConnected() const { return diagnostics_.isActive(); }

    // Messages.
    void update(const std::vector<LocatedMessage> &messages);
    void retractMessages(std::optional<LineRange> lines);
    void invalidateMessageViews(const std::optional<std::vector<QUuid>> &ids);
    void collapseMessageViews();
    void updateMessageLineHighlights();
    const std::map<QUuid, MessageInfo> &messageViews() const { return messageViews_; }

    // Editing commands, each one undoable step over every selection.
    void insertTab();
    void insertReturn();
    void reindent();
    void shiftLeftOrRight(bool doShiftLeft);
    void duplicate();
    void comment();
    void performWordBackwardDelete();
    void processSelectedRanges(const std::function<TextRange(TextRange)> &f);

    // Completion. After every change of the text the view decides whether to ask its language
    // service for completions: a typed trigger character asks at once, a typed word character
    // after the word's first two letters (0.2 s later while the panel is closed), always after
    // a 16 ms wait that a faster next change cancels. Every change (and the completion command)
    // starts a new generation, and an answer for an older one is dropped.
    CompletionPanel *completionPanel();
    // The clock the waits run on (tests give it one they advance).
    void setCompletionClock(TooltipClock &clock) { completionClock_ = &clock; }
    int completionGeneration() const { return completionGeneration_; }
    void considerCompletionFor(TextRange range);
    // Toggles the panel: closes it, or asks at the caret.
    void completionAction();
    // Closes the panel and drops the request in flight, so no answer opens it later: the host
    // calls it when the text is done with, as when it is run.
    void dismissCompletions();
    // Asks the service about the text at the caret and shows its answer under it.
    void infoAction();
    QCoro::Task<> computeAndShowCompletions(int location, std::optional<CompletionTrigger> reason, QString character = {});
    void showCompletions(CompletionList completions, TextRange range);
    void showInfoPopover(InfoPopover *popover, TextRange range);
    InfoPopover *infoPopover() const { return infoPopover_; }
    // The identifier that ends at the caret ("_", "$", letters, marks and digits).
    TextRange currentIdentifierRange() const;
    // The partial word that ends at the caret: letters, marks, digits and "_".
    TextRange rangeForUserCompletion() const;
    std::optional<QString> completionTriggerCharacterAtInsertionPoint() const;
    bool lastTypedCharacterIsWordCharacter() const;
    // Where a range's text is, in global coordinates.
    QRectF firstRectForCharacterRange(TextRange range) const;

    // The current-line band: shown for a single caret, over the caret's line.
    std::optional<QRectF> currentLineHighlightRect() const;
    int gutterWidth() const;

signals:
    void selectionDidChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    friend class GutterView;

    void tile();
    void handleCursorChange();
    void handleTextEdited();
    void refreshExtraSelections();
    void updateMessageView(const LineInfo::MessageBundle &bundle, int line);
    void removeMessageViews(const std::optional<std::vector<QUuid>> &ids);
    void layoutMessageViews();
    void layoutMessageView(const QUuid &id);
    void replace(TextRange range, const QString &text) { storage_->replaceCharacters(range, text); }
    QString textOf(TextRange range) const { return storage_->string().mid(range.location, range.length); }

    // Command helpers.
    TextRange insertTab(TextRange range);
    TextRange reindent(TextRange range);
    int predictedIndentationAfter(int position) const;
    int predictedIndentation(int line) const;
    std::optional<int> currentIndentation(int line) const;
    bool isCommented(int line) const;
    bool handlePanelKey(QKeyEvent *event);
    bool stepOverInsertedClosing(QKeyEvent *event);
    // The caret directly follows an opening just typed: the next character may complete it.
    bool followsTypedOpening() const;
    // The key types a character that ends one of the language's openings.
    bool mayOpenPair(QKeyEvent *event) const;
    void forgetInsertedClosingsAwayFromCaret();
    QCoro::Task<> computeAndShowCompletions(int location, std::optional<CompletionTrigger> reason, QString character,
                                            int generation);
    void startCompletionTask(std::function<QCoro::Task<>(int generation)> task);
    std::shared_ptr<LanguageService> completionService() const;

    Theme theme_;
    LanguageDefinition language_;
    CodeEditorTypes::LayoutConfiguration viewLayout_;
    std::function<void(const std::vector<LocatedMessage> &)> setMessages_;
    CodeStorage *storage_;
    GutterView *gutter_;
    // The digits of the last line's number when the gutter was last laid out.
    int gutterDigits_ = 0;
    std::vector<TextRange> additionalSelections_;
    bool settingSelection_ = false;
    std::optional<int> oldLastLineOfInsertionPoint_ = 1;
    std::vector<LocatedMessage> lastMessages_;
    std::map<QUuid, MessageInfo> messageViews_;
    ValueStream<std::vector<LocatedMessage>>::Subscription diagnostics_;
    ValueStream<LanguageServiceEvent>::Subscription events_;
    // Lives on the view's page, which may go first.
    QPointer<CompletionPanel> completionPanel_;
    QPointer<InfoPopover> infoPopover_;
    TooltipClock *completionClock_ = &TooltipClock::system();
    int completionGeneration_ = 0;
    bool completionCheckPending_ = false;
    bool replacingText_ = false;

    // Closing text a completion inserted and nobody has typed over yet: typing its next
    // character steps over it. It lasts while the caret stays between the opening (anchor,
    // kept in place by insertions there) and the closing text; the document moves both.
    struct InsertedClosing {
        QTextCursor anchor;
        QTextCursor closing;
        QString text;
    };
    std::vector<InsertedClosing> insertedClosings_;
    bool completing_ = false;
};

} // namespace vorn
