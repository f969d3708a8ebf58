/*
 * Drives a plain-text code editor whose text, tokens and line map live behind a storage object and
 * its delegate. A key press passes the completion panel, the read-only check and the special keys
 * before the widget's own handling; the edit comes back through the storage's signal, which
 * refreshes the gutter, the message views and the completion check. Editing commands turn each
 * selected range into a new one within one undo step. The selection is split between the text
 * cursor and a list of further ranges, which a caret move by the user clears. Language service
 * messages become floating child views plus coloured bands, keyed by bundle id.
 */
#include "CodeEditor/CodeView.h"

#include "Concurrency/TaskHandle.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/UnbrokenRunWrap.h"
#include "Utilities/NotificationNames.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <cmath>

namespace vorn {

Q_LOGGING_CATEGORY(codeViewLog, "CodeView")
Q_LOGGING_CATEGORY(codeActionsLog, "CodeActions")

CodeView::CodeView(LanguageDefinition language, CodeEditorTypes::LayoutConfiguration viewLayout,
                   CodeEditorTypes::IndentationConfiguration indentationConfiguration, Theme theme,
                   std::function<void(const QString &)> setText,
                   std::function<void(const std::vector<LocatedMessage> &)> setMessages, QWidget *parent)
    : QPlainTextEdit(parent), indentation(indentationConfiguration), theme_(std::move(theme)), language_(language),
      viewLayout_(viewLayout), setMessages_(std::move(setMessages))
{
    document()->setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    setCenterOnScroll(false);
    // The parameter may be moved from here because the initialiser list has already copied it into
    // language_. Storage and gutter have to exist before setTheme below, which hands the theme to
    // both and then tiles the gutter from the storage's line map.
    storage_ = new CodeStorage(document(), std::move(language), theme_, std::move(setText));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    new UnbrokenRunWrap(this);
    gutter_ = new GutterView(this, theme_);
    setFrameShape(QFrame::NoFrame);
    setTheme(theme_);
    setViewLayout(viewLayout_);
    // Shown or not, the editor takes the colours of a new appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        // The observer compares darkness first, so a notification that leaves the appearance as
        // dark or light as the theme already is costs no re-theming.
        const bool dark = Palette::shared().isDarkMode();
        if (theme_.isDark() != dark)
            setTheme(theme_.resolvedFor(dark));
    });

    connect(storage_, &CodeStorage::edited, this, &CodeView::handleTextEdited);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeView::handleCursorChange);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CodeView::handleCursorChange);
    // A scroll moves the gutter's pixels by the same dy and repaints the strip beside the changed
    // rectangle. The message views are placed by hand in viewport coordinates, so they have to be
    // laid out again on each scroll.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            gutter_->scroll(0, dy);
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
        if (dy != 0)
            layoutMessageViews();
    });
    tile();
    refreshExtraSelections();

    // Connected after the creator has finished setting the view up.
    QTimer::singleShot(0, this, [this] {
        detach([self = QPointer(this)]() -> QCoro::Task<> {
            if (!self)
                co_return;
            // Copied out before the wait, because the view may be destroyed while the coroutine is
            // suspended and the error path below still needs the name.
            const QString name = self->language_.name;
            try {
                co_await self->startLanguageService();
            } catch (const std::exception &error) {
                qCDebug(codeViewLog, "Failed to start language service for %s: %s", qPrintable(name), error.what());
            }
        });
    });
}

CodeView::~CodeView()
{
    // The panel is this view's, though it hangs on the page as a child overlay (what places it
    // under the caret without taking the keyboard, on Wayland too): it goes with this view, and
    // with the page only when the page goes first.
    delete completionPanel_.data();
    delete infoPopover_.data();
    // Both subscriptions hold callbacks that use this view, so they are ended together with it.
    diagnostics_.cancel();
    events_.cancel();
}

// Replaces the whole text from outside. The text is normalised before the comparison, so input
// that differs only in what normalising removes counts as equal and leaves the caret, the undo
// history and the completion state untouched.
void CodeView::setText(const QString &text)
{
    const QString normalised = CodeStorage::normalised(text);
    if (normalised == storage_->string())
        return;
    // Not the user's typing: no completion is asked for it, and none asked before still fits.
    ++completionGeneration_;
    if (completionPanel_)
        completionPanel_->close();
    // While this flag is set, handleTextEdited queues no completion check. Together with the
    // raised generation it covers both sides: a check queued earlier with generation 4 finds 5
    // when it runs and does nothing, and the replacement itself queues none.
    replacingText_ = true;
    insertedClosings_.clear();
    QTextCursor cursor(document());
    // The edit block makes the replacement a single undo step.
    cursor.beginEditBlock();
    storage_->replaceCharacters({0, storage_->length()}, normalised);
    cursor.endEditBlock();
    replacingText_ = false;
}

// Applies fonts and colours to the widget, its viewport, the storage and the gutter. It ends with
// tile because the gutter's width is measured on the digits of the font just set.
void CodeView::setTheme(const Theme &theme)
{
    theme_ = theme;
    setFont(theme_.font());
    QPalette palette = this->palette();
    const Theme::Colours &c = theme_.colours();
    palette.setColor(QPalette::Base, c.background);
    palette.setColor(QPalette::Window, c.background);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Highlight, c.selection);
    palette.setColor(QPalette::HighlightedText, c.text);
    setPalette(palette);
    viewport()->setPalette(palette);
    setCursorWidth(2);
    storage_->setTheme(theme_);
    gutter_->setTheme(theme_);
    refreshExtraSelections();
    tile();
}

void CodeView::setLanguage(LanguageDefinition language)
{
    if (language == language_)
        return;
    const QString previous = language_.name;
    // Set before the asynchronous change, so a second call with the same language returns at the
    // check above while the first is still under way. The old service's subscriptions are
    // cancelled at once too, so its messages stop arriving during the switch.
    language_ = language;
    diagnostics_.cancel();
    events_.cancel();
    detach([self = QPointer(this), language, previous]() -> QCoro::Task<> {
        if (!self)
            co_return;
        try {
            // The view can be destroyed during this wait, hence the guarded pointer is tested
            // again before anything is touched. Only after the delegate has changed over are the
            // whole text's highlighting attributes set again and the new service started.
            co_await self->codeStorageDelegate().change(language, self->text());
            if (!self)
                co_return;
            self->storage_->setHighlightingAttributes({0, self->storage_->length()});
            co_await self->startLanguageService();
        } catch (const std::exception &error) {
            if (self)
                qCDebug(codeViewLog, "Failed to change language from %s to %s: %s", qPrintable(previous),
                        qPrintable(self->language_.name), error.what());
        }
        if (self)
            QTimer::singleShot(0, self, [self] { self->setFont(self->theme_.font()); });
    });
}

void CodeView::setViewLayout(CodeEditorTypes::LayoutConfiguration layout)
{
    viewLayout_ = layout;
    setLineWrapMode(layout.wrapText ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// Opens the document with the current language's service and listens to its messages and token
// events. It runs once after construction and again after each language change; a language without
// a service leaves the view unsubscribed.
QCoro::Task<> CodeView::startLanguageService()
{
    // Cancelling first means a restart does not leave an earlier subscription delivering the same
    // messages a second time.
    diagnostics_.cancel();
    events_.cancel();
    auto service = codeStorageDelegate().languageService();
    if (!service)
        co_return;
    codeStorageDelegate().openDocument(text());
    // A message list goes to the host's callback first, if there is one, and then into this view,
    // where it replaces the messages shown before.
    diagnostics_ = service->diagnostics.subscribe(this, [this](const std::vector<LocatedMessage> &messages) {
        if (setMessages_)
            setMessages_(messages);
        update(messages);
    });
    events_ = service->events.subscribe(this, [this](const LanguageServiceEvent &event) {
        codeStorageDelegate().requestSemanticTokens(event.semanticTokensAvailable);
    });
}

// Selections -----------------------------------------------------------------------------------

std::vector<TextRange> CodeView::selectedRanges() const
{
    // The text cursor contributes one range even when nothing is selected, as a caret of length 0,
    // so the result is never empty. Sorting by location lets callers treat the front as the
    // topmost range.
    const QTextCursor cursor = textCursor();
    std::vector<TextRange> ranges = additionalSelections_;
    ranges.push_back({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    std::sort(ranges.begin(), ranges.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    return ranges;
}

// The topmost range becomes the text cursor's selection and the rest go into
// additionalSelections_. Given {9,0} and {4,2}, sorting makes the cursor select 4 to 6 and leaves
// a further caret at 9. An empty list changes nothing, as a view has at least one caret.
void CodeView::setSelectedRanges(std::vector<TextRange> ranges)
{
    if (ranges.empty())
        return;
    for (TextRange &range : ranges) {
        // A range may come from a stored position of another text: never past this one.
        if (range.length < 0)
            range.length = 0;
        range = range.clamped(storage_->length());
    }
    std::sort(ranges.begin(), ranges.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    const std::vector<TextRange> old = selectedRanges();
    // setTextCursor emits the cursor signals synchronously, and handleCursorChange would take that
    // for a move by the user and clear the additional selections. The flag stays up until the
    // explicit call below has run as well.
    settingSelection_ = true;
    QTextCursor cursor = textCursor();
    cursor.setPosition(ranges.front().location);
    cursor.setPosition(ranges.front().end(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    additionalSelections_.assign(ranges.begin() + 1, ranges.end());
    // If only the additional ranges differ, the text cursor has not moved and Qt emits nothing, so
    // the change is detected here by comparing the full lists before and after.
    if (old != selectedRanges())
        handleCursorChange();
    settingSelection_ = false;
}

CodeEditorTypes::Position CodeView::position() const
{
    return {selectedRanges(), verticalScrollPosition()};
}

void CodeView::setPosition(const CodeEditorTypes::Position &position)
{
    // The selection goes first because setting the text cursor may scroll the caret into view; the
    // stored scroll position then has the last word.
    setSelectedRanges(position.selections);
    setVerticalScrollPosition(position.verticalScrollPosition);
}

double CodeView::verticalScrollPosition() const
{
    // The scroll bar of a QPlainTextEdit counts lines, not pixels. With a line spacing of 17 a bar
    // value of 12 is reported as 204, and the setter divides by the same spacing to get back to
    // 12.
    return verticalScrollBar()->value() * fontMetrics().lineSpacing();
}

void CodeView::setVerticalScrollPosition(double y)
{
    // std::clamp lets a NaN through and rounding one to an integer gives no usable value, so it is
    // dropped here.
    if (std::isnan(y))
        return;
    const double line = fontMetrics().lineSpacing();
    const double clamped = std::clamp(y / line, 0.0, double(verticalScrollBar()->maximum()));
    if (std::abs(clamped - verticalScrollBar()->value()) * line > 0.0001)
        verticalScrollBar()->setValue(int(std::lround(clamped)));
}

CodeEditorTypes::SelectionSummary CodeView::selectionSummary() const
{
    return CodeEditorTypes::SelectionSummary::of(selectedRanges(), codeStorage().delegate().lineMap());
}

// Runs for cursor moves and selection changes alike, and once more from setSelectedRanges. One
// user action may therefore bring several calls, and each has to leave the state consistent by
// itself.
void CodeView::handleCursorChange()
{
    // A caret the user moved ends the other selections.
    if (!settingSelection_)
        additionalSelections_.clear();
    // While a completion is being applied the cursor jumps through undo, insertion and selection.
    // Judging the inserted closings by those passing positions would drop entries that are still
    // wanted.
    if (!completing_)
        forgetInsertedClosingsAwayFromCaret();
    const auto ranges = selectedRanges();
    std::optional<int> line;
    if (ranges.size() == 1 && ranges.front().length == 0)
        line = codeStorageDelegate().lineMap().lineOf(ranges.front().location);
    oldLastLineOfInsertionPoint_ = line;
    refreshExtraSelections();
    gutter_->update();
    // Posted to the event loop, so the layout of message views happens after the current edit or
    // key press is finished. Qt drops the call if the view is gone by then.
    QTimer::singleShot(0, this, [this] {
        collapseMessageViews();
        updateMessageLineHighlights();
    });
    emit selectionDidChange();
}

std::optional<QRectF> CodeView::currentLineHighlightRect() const
{
    const auto ranges = selectedRanges();
    if (ranges.size() != 1 || ranges.front().length != 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(ranges.front().location);
    if (!block.isValid())
        return std::nullopt;
    const QTextLayout *layout = block.layout();
    // lineForTextPosition expects a position relative to its block, so the block's start is
    // subtracted. A block not laid out yet yields an invalid line, and the whole block's rectangle
    // is used instead.
    const QTextLine line = layout->lineForTextPosition(ranges.front().location - block.position());
    const QRectF blockRect = blockBoundingGeometry(block).translated(contentOffset());
    if (!line.isValid())
        return QRectF(0, blockRect.top(), viewport()->width(), blockRect.height());
    return QRectF(0, blockRect.top() + line.y(), viewport()->width(), line.height());
}

// Rebuilds the complete list each time, since setExtraSelections replaces whatever was set before.
// The caret band, message bands and additional selections therefore have to be gathered here
// together; setting one kind elsewhere would erase the others.
void CodeView::refreshExtraSelections()
{
    QList<QTextEdit::ExtraSelection> selections;
    // The caret's band first: a message's band lies over it, so a marked line under the caret
    // still shows its mark.
    const auto ranges = selectedRanges();
    if (ranges.size() == 1 && ranges.front().length == 0) {
        QTextEdit::ExtraSelection current;
        current.cursor = textCursor();
        current.cursor.clearSelection();
        current.format.setBackground(theme_.colours().currentLine);
        current.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(current);
    }
    // A message's band spans the view's width on every line it covers: a caret on each line
    // with a full-width format, as a selection of the text would stop where the text does.
    const auto &map = codeStorageDelegate().lineMap();
    for (const auto &[id, info] : messageViews_) {
        const int lastLine = info.line + (info.invalidated ? 0 : info.telescope.value_or(0));
        const QColor colour = Palette::withOpacity(info.invalidated ? QColor(128, 128, 128) : info.colour, 0.1);
        for (int line = info.line; line <= lastLine; ++line) {
            const auto *entry = map.lookup(line);
            if (!entry)
                break;
            QTextCursor lineCursor(document());
            lineCursor.setPosition(std::min(entry->range.location, storage_->length()));
            // Every visual line of a wrapped text line.
            do {
                // A full-width format colours one visual line, so the cursor steps down through a
                // wrapped line and adds a band for each. The loop stops when the step fails,
                // enters another block or reaches the end of the line's range.
                QTextEdit::ExtraSelection band;
                band.cursor = lineCursor;
                band.format.setBackground(colour);
                band.format.setProperty(QTextFormat::FullWidthSelection, true);
                selections.append(band);
            } while (lineCursor.movePosition(QTextCursor::Down) && lineCursor.block().position() == entry->range.location
                     && lineCursor.position() < std::min(entry->range.end(), storage_->length()));
        }
    }
    for (const TextRange &range : additionalSelections_) {
        QTextEdit::ExtraSelection extra;
        extra.cursor = QTextCursor(document());
        extra.cursor.setPosition(range.location);
        // A further caret has no width of its own, so it is drawn as a tinted cell over the next
        // character: a caret at 7 covers 7 to 8. The clamp keeps the cursor inside the document.
        extra.cursor.setPosition(range.length > 0 ? range.end() : std::min(range.end() + 1, storage_->length()),
                                 QTextCursor::KeepAnchor);
        extra.format.setBackground(range.length > 0 ? theme_.colours().selection
                                                    : Palette::withOpacity(theme_.colours().cursor, 0.35));
        selections.append(extra);
    }
    setExtraSelections(selections);
}

// Layout ---------------------------------------------------------------------------------------

int CodeView::gutterWidth() const
{
    // Four digits, measured on the digits themselves: the gutter draws nothing else, and a fixed
    // font's widest glyph (a wide symbol) may be several digits wide.
    const QFontMetricsF metrics(font());
    double digit = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
    // With a widest digit of 7.2 this gives 28.8, which is rounded up to 29 pixels. The gutter is
    // tested for null below, in which case this standard width stands alone.
    const double standard = 4 * digit;
    // Past the standard width's four digits the gutter grows, so that no number loses a digit.
    const int lines = codeStorageDelegate().lineMap().count();
    return int(std::ceil(std::max(standard, gutter_ ? gutter_->widthForLines(lines) : 0.0)));
}

// Places the gutter in the left margin of the viewport. The digit count is remembered so that
// handleTextEdited comes back here when the count changes, as from 999 to 1000 lines, and not on
// every edit.
void CodeView::tile()
{
    gutterDigits_ = int(QString::number(codeStorageDelegate().lineMap().count()).size());
    const int width = gutterWidth();
    // Changing the margins resizes the viewport, which leads back through resizeEvent into this
    // method. Setting them only when they differ is what ends that recursion.
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);
    const QRect contents = contentsRect();
    const QRect frame(contents.left(), contents.top(), width, contents.height());
    if (gutter_->geometry() != frame)
        gutter_->setGeometry(frame);
    document()->setDocumentMargin(5);
    updateMessageLineHighlights();
}

void CodeView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the viewport has its new width, from which the message
    // views are measured.
    QPlainTextEdit::resizeEvent(event);
    tile();
    layoutMessageViews();
}

// Text changes ---------------------------------------------------------------------------------

void CodeView::handleTextEdited()
{
    // Messages on lines touched by the edit are greyed rather than removed; they stay until the
    // next list from the service replaces them or they are retracted.
    const auto ids = codeStorageDelegate().lastInvalidatedMessageIDs;
    if (!ids.empty())
        invalidateMessageViews(ids);
    // The gutter's width follows the number of digits of the last line's number.
    if (int(QString::number(codeStorageDelegate().lineMap().count()).size()) != gutterDigits_)
        tile();
    gutter_->update();
    QTimer::singleShot(0, this, [this] { layoutMessageViews(); });
    // Once the edit, and the caret's move with it, are done; a dismissal or a replaced text in
    // between (the host ran the query typed so far) ends the check, so that nothing typed before
    // it opens the panel after it.
    if (!completionCheckPending_ && !replacingText_) {
        // Several edits reported before the queue is served share one check, as when a completed
        // bracket pair undoes, inserts and types again. The flag is cleared as the check runs, so
        // the next edit can queue another.
        completionCheckPending_ = true;
        QMetaObject::invokeMethod(this, [this, generation = completionGeneration_] {
            completionCheckPending_ = false;
            if (generation == completionGeneration_)
                considerCompletionFor(rangeForUserCompletion());
        }, Qt::QueuedConnection);
    }
}

bool CodeView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void CodeView::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    // Inserting through the text cursor replaces a selection with the pasted text, in the same
    // normalised form that setText uses. Rich content is reduced to its plain text.
    textCursor().insertText(CodeStorage::normalised(source->text()));
}

// The order of the tests matters. An open completion panel gets the key first; a read-only view
// then leaves before any editing key; stepping over a closing text has to come before insertion,
// or the character would be doubled. What no branch takes goes to the base class as an ordinary
// keystroke.
void CodeView::keyPressEvent(QKeyEvent *event)
{
    if (handlePanelKey(event))
        return;
    // A read-only view moves, selects and copies; the editing keys below never reach it.
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The keypad bit is masked out here and kept apart, so the Enter key of the keypad counts as
    // plain but is not taken for Return below. It reaches the base class and gets no predicted
    // indentation.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool plain = modifiers == Qt::NoModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (Keymap::matches(event, KeyCommand::deleteWordBackward)) {
        performWordBackwardDelete();
        return;
    }
    if (stepOverInsertedClosing(event))
        return;
    // Cleared before the edit, so that complete, which runs after it, acts on what this keystroke
    // asked for and not on a leftover request.
    storage_->delegate().pendingCompletion.reset();
    // Undo never leaves half of a completed pair. A character that may open a pair, and the
    // keystroke after an opening (the one its closing text comes with), are undo steps of their
    // own; the closing text then joins the opening's step, so that undo takes back the typed
    // character first and the pair whole next. A keystroke that opens a pair itself keeps the
    // closing texts with it.
    const bool ownStep = mayOpenPair(event) || followsTypedOpening();
    auto complete = [this, ownStep] {
        auto &delegate = storage_->delegate();
        if (!delegate.pendingCompletion)
            return;
        const auto [caret, closing] = *delegate.pendingCompletion;
        completing_ = true;
        int applied = 0;
        const TokenAnswer typedToken = storage_->tokenAt(caret - 1);
        const QString typed = textOf({caret - 1, 1});
        // Handles the keystroke after an opening. With "(" typed and then "a", the text is "(a"
        // and the request is ")" at 2. Undo takes it back to "(", the closing is applied at 1 to
        // give "()", and "a" is inserted again at 1 as its own step, giving "(a)" with the caret
        // at 2.
        if (ownStep && !(typedToken.kind && typedToken.kind->isOpening()) && document()->availableUndoSteps() > 0) {
            const QString before = storage_->string();
            document()->undo();
            // The undo step may have held more than the one typed character. Unless the text is
            // exactly the former one without it, the undo is reversed and the closing text is
            // applied in the plain way below.
            if (storage_->string() == QString(before).remove(caret - 1, 1)) {
                delegate.pendingCompletion = std::pair(caret - 1, closing);
                applied = storage_->applyPendingCompletion();
                QTextCursor step(document());
                step.beginEditBlock();
                step.setPosition(caret - 1);
                step.insertText(typed);
                step.endEditBlock();
                // Typed again, the character completes nothing more.
                delegate.pendingCompletion.reset();
                delegate.lastTypedToken.reset();
            } else {
                document()->redo();
                // Undo and redo are edits themselves and may have altered the request, so it is
                // written back before use.
                delegate.pendingCompletion = std::pair(caret, closing);
            }
        }
        if (!applied)
            applied = storage_->applyPendingCompletion();
        if (applied > 0) {
            // The caret goes between the typed character and the closing text, where typing
            // continues.
            setSelectedRanges({{caret, 0}});
            InsertedClosing inserted{QTextCursor(document()), QTextCursor(document()), closing};
            inserted.anchor.setPosition(caret - 1);
            // The two cursors bracket what is typed inside the pair. In "(a)" the anchor is at 1
            // and the closing cursor at 2; typing "b" at 2 pushes the closing cursor to 3, still
            // right before ")". The anchor keeps its place even when text is inserted exactly
            // there.
            inserted.anchor.setKeepPositionOnInsert(true);
            inserted.closing.setPosition(caret);
            insertedClosings_.push_back(std::move(inserted));
        }
        completing_ = false;
    };
    // The keystroke's own edit, then its completion.
    auto keystroke = [&](const std::function<void()> &edit) {
        // The block is closed before complete runs, because complete may call undo and needs this
        // keystroke to be a finished step.
        if (ownStep) {
            QTextCursor step(document());
            step.beginEditBlock();
            edit();
            step.endEditBlock();
        } else {
            edit();
        }
        complete();
    };
    // Tab indents; Ctrl+Tab and Ctrl+Shift+Tab move the keyboard on, as in the desktop's text views.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (modifiers & Qt::ControlModifier)
        && !(modifiers & (Qt::AltModifier | Qt::MetaModifier))) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_Tab && plain) {
        keystroke([this] { insertTab(); });
        return;
    }
    if (event->key() == Qt::Key_Return && plain && !keypad) {
        keystroke([this] { insertReturn(); });
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::ShiftModifier) {
        // A line break, never the document's in-block line separator; one typed after "{" is
        // completed as Return's is.
        keystroke([this] { textCursor().insertText(QStringLiteral("\n")); });
        return;
    }
    const auto ranges = selectedRanges();
    const bool singleCaret = ranges.size() == 1 && ranges.front().length == 0;
    if (singleCaret && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && plain) {
        // The character about to go is the one before the caret for Backspace and the one after it
        // for Delete. Backspace at the start of the text gives -1, for which no token is asked and
        // the base class handles the key.
        const int at = event->key() == Qt::Key_Backspace ? ranges.front().location - 1 : ranges.front().location;
        const TokenAnswer token = at >= 0 ? storage_->tokenAt(at) : TokenAnswer{};
        if (at >= 0 && token.kind && token.kind->isOpening()) {
            // The storage deletes an empty pair whole, as one undo step.
            replace({at, 1}, QString());
            QTextCursor cursor = textCursor();
            cursor.setPosition(std::min(at, storage_->length()));
            setTextCursor(cursor);
            return;
        }
    }
    keystroke([this, event] { QPlainTextEdit::keyPressEvent(event); });
}

// Tells whether the caret stands directly behind the opening token typed last. If the caret has
// moved since, or there is a selection, the next key is treated as unrelated to that opening.
bool CodeView::followsTypedOpening() const
{
    const auto ranges = selectedRanges();
    if (ranges.size() != 1 || ranges.front().length != 0)
        return false;
    const auto &last = storage_->delegate().lastTypedToken;
    return last && last->kind && last->kind->isOpening() && last->effectiveRange.end() == ranges.front().location;
}

bool CodeView::mayOpenPair(QKeyEvent *event) const
{
    const QString typed = event->text();
    if (typed.size() != 1)
        return false;
    const LanguageDefinition &language = storage_->delegate().language();
    for (const auto kind : {TokenKind::roundBracketOpen, TokenKind::squareBracketOpen, TokenKind::curlyBracketOpen,
                            TokenKind::nestedCommentOpen})
        if (const auto lexeme = language.lexeme(kind); lexeme && lexeme->endsWith(typed))
            return true;
    return false;
}

// Moves the caret over a closing text that completion inserted when the user types that same text,
// instead of inserting it twice. Closing characters the user wrote are not in insertedClosings_
// and are typed normally. Returns true when the key has been used up.
bool CodeView::stepOverInsertedClosing(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const auto ranges = selectedRanges();
    if (ranges.size() != 1 || ranges.front().length != 0)
        return false;
    const int caret = ranges.front().location;
    // An opening bracket typed just before, not completed yet, is what this character closes.
    const auto &last = storage_->delegate().lastTypedToken;
    if (last && last->kind && last->kind->isOpening() && last->effectiveRange.end() == caret)
        return false;
    for (auto inserted = insertedClosings_.begin(); inserted != insertedClosings_.end(); ++inserted) {
        // Besides position and first character, the document is compared with the stored text,
        // since an edit may have changed or removed the closing text after it was inserted.
        if (inserted->closing.position() != caret || !inserted->text.startsWith(typed)
            || textOf({caret, int(inserted->text.size())}) != inserted->text)
            continue;
        inserted->text.remove(0, 1);
        inserted->closing.setPosition(caret + 1);
        if (inserted->text.isEmpty())
            insertedClosings_.erase(inserted);
        storage_->delegate().pendingCompletion.reset();
        storage_->delegate().lastTypedToken.reset();
        setSelectedRanges({{caret + 1, 0}});
        return true;
    }
    return false;
}

void CodeView::forgetInsertedClosingsAwayFromCaret()
{
    if (insertedClosings_.empty())
        return;
    const QTextCursor cursor = textCursor();
    const bool caret = additionalSelections_.empty() && !cursor.hasSelection();
    // An entry survives while a lone caret is between its two cursors, both ends included. In
    // "(ab)" with anchor 1 and closing 3, positions 1 to 3 keep it; moving to 4 or selecting text
    // drops it, and a ")" typed later is an ordinary character.
    std::erase_if(insertedClosings_, [&](const InsertedClosing &inserted) {
        return !caret || cursor.position() < inserted.anchor.position() || cursor.position() > inserted.closing.position();
    });
}

// Editing commands -----------------------------------------------------------------------------

void CodeView::processSelectedRanges(const std::function<TextRange(TextRange)> &f)
{
    const std::vector<TextRange> ranges = selectedRanges();
    if (ranges.empty())
        return;
    // One undo step for the whole command.
    QTextCursor block(document());
    block.beginEditBlock();
    std::vector<TextRange> answers;
    // Ranges are handled from the bottom up, because an edit shifts everything after it: the
    // ranges still to come lie above and keep their positions. The answers arrive in descending
    // order, which setSelectedRanges sorts again.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        answers.push_back(f(*range));
    block.endEditBlock();
    setSelectedRanges(answers);
}

// Carries a selection across the replacement of another range by a text of the given length.
// Commands that edit several lines call it after each edit to keep track of what the user had
// selected.
TextRange adjustSelection(TextRange selection, TextRange replaced, int replacementLength)
{
    const int s = selection.location, n = selection.length, r = replaced.location, m = replaced.length;
    const int d = replacementLength - m;
    // A selection behind the replaced range moves by the change in length: {10,3} becomes {12,3}
    // when {4,2} is replaced by four characters.
    if (s > r && s >= r + m)
        return s + d < 0 ? selection : TextRange{s + d, n};
    // A selection ending at or before the edit stays as it is. That includes a caret exactly at an
    // insertion point, which remains in front of the inserted text.
    if (s <= r && s + n <= r)
        return selection;
    // A selection that encloses the edit keeps its start and changes its length: {4,10} becomes
    // {4,12} when {6,2} grows to four characters. Text inserted right at the start of a non-empty
    // selection is therefore taken into it.
    if (s <= r && s + n >= r + m)
        return n + d < 0 ? selection : TextRange{s, n + d};
    const int inside = std::min(s + n, r + m) - std::max(s, r);
    if (replacementLength >= inside)
        return selection;
    return {s, n - (inside - replacementLength)};
}

TextRange CodeView::insertTab(TextRange range)
{
    const auto &map = codeStorageDelegate().lineMap();
    const auto line = map.lineOf(range.location);
    const auto *entry = line ? map.lookup(*line) : nullptr;
    if (!entry)
        return range;
    const int column = range.location - entry->range.location;
    const int tabWidth = std::max(indentation.tabWidth, 1);
    // Spaces fill up to the next tab stop and not by a fixed amount: at column 6 with a tab width
    // of 4 it is 4 * 2 - 6 = 2 spaces. The minimum of 1 above keeps the division valid.
    const QString text = indentation.preference == CodeEditorTypes::IndentationConfiguration::Preference::preferTabs
                             ? QStringLiteral("\t")
                             : QString(tabWidth * (column / tabWidth + 1) - column, u' ');
    replace(range, text);
    return {range.location + int(text.size()), 0};
}

void CodeView::insertTab()
{
    using TabKey = CodeEditorTypes::IndentationConfiguration::TabKey;
    processSelectedRanges([this](TextRange range) {
        switch (indentation.tabKey) {
        case TabKey::indentsAlways: return reindent(range);
        case TabKey::insertsTab: return insertTab(range);
        case TabKey::identsInWhitespace: break;
        }
        if (range.length > 0)
            return insertTab(range);
        const auto &map = codeStorageDelegate().lineMap();
        const auto line = map.lineOf(range.location);
        const auto *entry = line ? map.lookup(*line) : nullptr;
        if (!entry)
            return range;
        const auto current = currentIndentation(*line);
        if (!current)
            return range;
        // Inside the leading whitespace Tab reindents the line, and from its end onwards it
        // inserts a tab. With an indentation of 4, a caret at column 2 reindents and one at column
        // 4 inserts.
        if (range.location - entry->range.location < *current)
            return reindent(range);
        return insertTab(range);
    });
}

void CodeView::insertReturn()
{
    processSelectedRanges([this](TextRange range) {
        // Measured before the replacement, while the line's tokens and the range's location still
        // describe the same text.
        const int width = indentation.indentOnReturn ? predictedIndentationAfter(range.location) : 0;
        const QString text = u'\n' + indentation.indentation(width);
        replace(range, text);
        return TextRange{range.location + int(text.size()), 0};
    });
}

// Gives the indentation for a line broken at the position. Where indentation carries scope it is
// that of the text before the position; elsewhere it comes from the depth of curly brackets. An
// unknown line, or one without token information, gives 0.
int CodeView::predictedIndentationAfter(int position) const
{
    const auto &map = storage_->delegate().lineMap();
    const auto line = map.lineOf(position);
    const auto *entry = line ? map.lookup(*line) : nullptr;
    if (!entry)
        return 0;
    const int column = position - entry->range.location;
    if (language_.indentationSensitiveScoping)
        return CodeEditorTypes::IndentationConfiguration::currentIndentation(textOf({entry->range.location, column}));
    if (!entry->info)
        return 0;
    int open = 0, close = 0;
    for (const Token &token : entry->info->tokens) {
        // Token locations are relative to the line, like column, and run in ascending order, so
        // the first one at or past the caret ends the count. A bracket behind the caret moves to
        // the new line and must not count.
        if (token.range.location >= column)
            break;
        open += token.kind.kind == TokenKind::curlyBracketOpen;
        close += token.kind.kind == TokenKind::curlyBracketClose;
    }
    // A line that starts at depth 1 and opens one more bracket before the caret gives (1 + 1 - 0)
    // * 4 = 8 columns at an indent width of 4.
    return (entry->info->curlyBracketDepthStart + open - close) * indentation.indentWidth;
}

int CodeView::predictedIndentation(int line) const
{
    const auto &map = storage_->delegate().lineMap();
    if (language_.indentationSensitiveScoping) {
        for (int l = line; l >= 0; --l)
            if (const auto *entry = map.lookup(l))
                return CodeEditorTypes::IndentationConfiguration::startOfText(textOf(entry->range)).value_or(0);
        return 0;
    }
    const auto *entry = map.lookup(line);
    if (!entry || !entry->info)
        return 0;
    return entry->info->curlyBracketDepthStart * indentation.indentWidth;
}

// An unknown line gives no value rather than 0, so callers can tell a missing line from one
// without indentation.
std::optional<int> CodeView::currentIndentation(int line) const
{
    const auto *entry = storage_->delegate().lineMap().lookup(line);
    if (!entry)
        return std::nullopt;
    return CodeEditorTypes::IndentationConfiguration::currentIndentation(textOf(entry->range));
}

TextRange CodeView::reindent(TextRange range)
{
    const auto &map = codeStorageDelegate().lineMap();
    const LineRange lines = map.linesContaining(range);
    if (lines.isEmpty())
        return range;
    if (range.length == 0) {
        const int width = predictedIndentation(lines.lower);
        const auto current = currentIndentation(lines.lower);
        const auto *entry = map.lookup(lines.lower);
        if (!current || !entry)
            return range;
        const QString text = indentation.indentation(width);
        // Read before the replacement, because the edit updates the line map and the entry may no
        // longer describe this line. The caret ends up behind the new indentation, wherever in the
        // line it stood.
        const int start = entry->range.location;
        replace({start, *current}, text);
        return {start + int(text.size()), 0};
    }
    TextRange selection = range;
    // Going downwards works here since each line is looked up anew after the edit above it, and
    // indentation contains no line break, so the line numbers in lines stay right.
    for (int line = lines.lower; line < lines.upper; ++line) {
        const int width = predictedIndentation(line);
        const auto current = currentIndentation(line);
        const auto *entry = map.lookup(line);
        if (!current || !entry)
            return selection;
        const QString text = indentation.indentation(width);
        const TextRange replaced{entry->range.location, *current};
        replace(replaced, text);
        selection = adjustSelection(selection, replaced, int(text.size()));
    }
    return selection;
}

void CodeView::reindent()
{
    processSelectedRanges([this](TextRange range) { return reindent(range); });
}

// Shifts each line touched by a selection by one indentation step, whole lines even when they are
// selected in part. The selection is adjusted after each line's edit.
void CodeView::shiftLeftOrRight(bool doShiftLeft)
{
    processSelectedRanges([this, doShiftLeft](TextRange range) {
        const auto &map = codeStorageDelegate().lineMap();
        const LineRange lines = map.linesContaining(range);
        TextRange selection = range;
        for (int line = lines.lower; line < lines.upper; ++line) {
            const auto *entry = map.lookup(line);
            if (!entry)
                continue;
            const int start = entry->range.location;
            if (!doShiftLeft) {
                const QString text = indentation.defaultIndentation();
                replace({start, 0}, text);
                selection = adjustSelection(selection, {start, 0}, int(text.size()));
                continue;
            }
            int remaining = indentation.indentWidth, consumed = 0;
            const int tabWidth = std::max(indentation.tabWidth, 1);
            QString replacement;
            bool beyond = false;
            // Consumes leading blanks until one indent width of columns is gone. Any other
            // character sets remaining to 0 and ends the loop, so a line indented by 2 loses just
            // those 2 at a width of 4.
            while (remaining >= 1) {
                if (start + consumed >= storage_->length()) {
                    beyond = true;
                    break;
                }
                const QChar c = storage_->string()[start + consumed];
                if (c == u' ') {
                    --remaining;
                    ++consumed;
                } else if (c == u'\t') {
                    // A tab reaches to the next stop, so its width depends on what precedes it:
                    // after one space at a tab width of 4 it counts 3.
                    const int rest = consumed % tabWidth;
                    const int w = rest == 0 ? tabWidth : tabWidth - rest;
                    if (remaining >= w) {
                        remaining -= w;
                    } else {
                        // A tab wider than what is left to remove is taken out whole and its
                        // surplus put back as spaces. With an indent width of 2 and a tab width of
                        // 4, a leading tab becomes two spaces.
                        replacement += QString(w - remaining, u' ');
                        remaining = 0;
                    }
                    ++consumed;
                } else {
                    remaining = 0;
                }
            }
            if (beyond)
                continue;
            replace({start, consumed}, replacement);
            selection = adjustSelection(selection, {start, consumed}, int(replacement.size()));
        }
        return selection;
    });
}

// Duplicates the selected text behind itself and selects the copy, or for a caret duplicates the
// whole line and moves the caret to the same column of the copy.
void CodeView::duplicate()
{
    processSelectedRanges([this](TextRange range) {
        if (range.length > 0) {
            replace({range.end(), 0}, textOf(range));
            return TextRange{range.end(), range.length};
        }
        const auto &map = codeStorageDelegate().lineMap();
        const auto line = map.lineOf(range.location);
        const auto *entry = line ? map.lookup(*line) : nullptr;
        if (!entry)
            return range;
        const TextRange whole = entry->range;
        QString copy = textOf(whole);
        // The last line has no break of its own: the copy brings one.
        if (whole.length == 0 || !isLineTerminator(copy.back())) {
            // The empty length is tested first because back() needs a non-empty string. For a last
            // line "ab" with the caret at 1, the text becomes "ab", a break and "ab", and the
            // caret goes to 1 + 2 + 1 = 4, again between "a" and "b".
            replace({whole.end(), 0}, u'\n' + copy);
            return TextRange{range.location + whole.length + 1, 0};
        }
        replace({whole.end(), 0}, copy);
        return TextRange{range.location + whole.length, 0};
    });
}

// Looks at the first token alone, so a line with code before its comment does not count as
// commented. A true result also guarantees that the entry, its info and a first token exist, which
// uncommentLine relies on.
bool CodeView::isCommented(int line) const
{
    const auto *entry = storage_->delegate().lineMap().lookup(line);
    return entry && entry->info && !entry->info->tokens.empty()
        && entry->info->tokens.front().kind.kind == TokenKind::singleLineComment;
}

// Toggles comments per selected range: a caret or a selection over several lines uses the
// single-line lead, and a selection within one line uses the nested pair where the language has
// one.
void CodeView::comment()
{
    processSelectedRanges([this](TextRange range) {
        const auto &map = codeStorageDelegate().lineMap();
        const LineRange lines = map.linesContaining(range);
        if (lines.isEmpty())
            return range;
        const auto lead = language_.singleLineComment;
        TextRange selection = range;
        auto commentLine = [&](int line) {
            const auto *entry = map.lookup(line);
            if (!lead || !entry)
                return;
            replace({entry->range.location, 0}, *lead);
            selection = adjustSelection(selection, {entry->range.location, 0}, int(lead->size()));
        };
        auto uncommentLine = [&](int line) {
            if (!isCommented(line))
                return;
            const auto *entry = map.lookup(line);
            // The token's location is relative to its line, so the line's start is added to get a
            // document position.
            const TextRange leadRange{entry->range.location + entry->info->tokens.front().range.location,
                                      entry->info->tokens.front().range.length};
            replace(leadRange, QString());
            selection = adjustSelection(selection, leadRange, 0);
        };
        if (range.length == 0) {
            isCommented(lines.lower) ? uncommentLine(lines.lower) : commentLine(lines.lower);
            return selection;
        }
        if (lines.count() > 1) {
            // The first and last lines decide for the block. If either is uncommented, all lines
            // get a lead, including those that have one already; repeating the command then
            // restores them. When uncommenting, lines without a lead are skipped.
            const bool uncomment = isCommented(lines.lower) && isCommented(lines.upper - 1);
            for (int line = lines.upper - 1; line >= lines.lower; --line)
                uncomment ? uncommentLine(line) : commentLine(line);
            return selection;
        }
        const auto *entry = map.lookup(lines.lower);
        if (!entry)
            return range;
        const auto pair = language_.nestedComment;
        if (entry->info) {
            const int offset = range.location - entry->range.location;
            for (const TextRange &span : entry->info->commentRanges) {
                // The span has to enclose the selection and begin with a nested opening token.
                // This leaves out single-line comments, which also appear among the comment spans.
                const bool bracketed = span.location <= offset && offset + range.length <= span.end()
                    && std::any_of(entry->info->tokens.begin(), entry->info->tokens.end(), [&](const Token &token) {
                           return token.kind.kind == TokenKind::nestedCommentOpen && token.range.location == span.location;
                       });
                if (!bracketed || !pair)
                    continue;
                const TextRange b{entry->range.location + span.location, span.length};
                const int open = int(pair->first.size()), close = int(pair->second.size());
                // A comment that runs on past its line has no closing text here to remove.
                if (textOf({b.end() - close, close}) != pair->second || b.length < open + close)
                    break;
                // The closing text goes first, since removing the opening would shift its
                // position.
                replace({b.end() - close, close}, QString());
                replace({b.location, open}, QString());
                const int innerEnd = b.end() - open - close;
                const int start = range.location - open;
                if (start >= innerEnd || start < b.location)
                    return range;
                return TextRange{start, std::min(range.end() - open, innerEnd) - start};
            }
            for (const TextRange &span : entry->info->commentRanges) {
                const int end = offset + range.length;
                // A selection with an end in a comment that does not enclose it would get markers
                // crossing that comment's bounds. The whole line is toggled instead.
                if (span.contains(offset) || span.contains(end)) {
                    isCommented(lines.lower) ? uncommentLine(lines.lower) : commentLine(lines.lower);
                    return selection;
                }
            }
        }
        if (!pair)
            return range;
        replace({range.end(), 0}, pair->second);
        replace({range.location, 0}, pair->first);
        return TextRange{range.location + int(pair->first.size()), range.length};
    });
}

// Deletes the topmost selection, or else the word before the topmost caret together with the
// punctuation and blanks after it. Other ranges are dropped by the selection set at the end. Each
// early return has to close the edit block opened above it.
void CodeView::performWordBackwardDelete()
{
    const auto ranges = selectedRanges();
    if (ranges.empty())
        return;
    const TextRange first = ranges.front();
    QTextCursor block(document());
    block.beginEditBlock();
    if (first.length > 0) {
        replace(first, QString());
        block.endEditBlock();
        setSelectedRanges({{first.location, 0}});
        return;
    }
    const QString &text = storage_->string();
    const int e = std::min(first.location, int(text.size()));
    if (e <= 0) {
        block.endEditBlock();
        return;
    }
    auto isWord = [](QChar c) { return c == u'_' || c == u'$' || c.isLetterOrNumber(); };
    auto isBreak = [](QChar c) { return isLineTerminator(c) || c == QChar(0x85); };
    int f = e;
    // First passes blanks and punctuation backwards, then one run of word characters. In "foo.bar,
    // " from 9 the first loop stops at 7 and the second at 4, leaving "foo.". Breaks stop the
    // first loop, so a deletion does not cross into the line above unless the break is all there
    // is.
    while (f > 0 && !isWord(text[f - 1]) && !isBreak(text[f - 1]) && !text[f - 1].isSurrogate())
        --f;
    while (f > 0 && isWord(text[f - 1]))
        --f;
    TextRange deletion{f, e - f};
    if (deletion.length == 0) {
        // A line break alone, or a whole surrogate pair, never half of one.
        deletion = {e - 1, 1};
        if (e >= 2 && text[e - 1].isLowSurrogate() && text[e - 2].isHighSurrogate())
            deletion = {e - 2, 2};
    }
    replace(deletion, QString());
    block.endEditBlock();
    setSelectedRanges({{deletion.location, 0}});
}

// Messages -------------------------------------------------------------------------------------

void CodeView::update(const std::vector<LocatedMessage> &messages)
{
    // Each list is complete in itself, so the old messages are all withdrawn before the new ones
    // are added. A message the delegate does not accept yields no bundle and gets no view.
    retractMessages(std::nullopt);
    for (const LocatedMessage &message : messages)
        if (const auto bundle = codeStorageDelegate().add(message))
            updateMessageView(*bundle, message.location.line);
    lastMessages_ = messages;
    layoutMessageViews();
    refreshExtraSelections();
}

void CodeView::retractMessages(std::optional<LineRange> lines)
{
    const auto &map = codeStorageDelegate().lineMap();
    // No range means every line, and here all views go as well, whatever ids they carry. With a
    // range, upper is exclusive and just the bundles found on those lines are withdrawn.
    if (!lines) {
        for (int line = 0; line < map.count(); ++line)
            codeStorageDelegate().removeMessages(line);
        removeMessageViews(std::nullopt);
        return;
    }
    std::vector<QUuid> ids;
    for (int line = lines->lower; line < lines->upper; ++line)
        if (const auto bundle = codeStorageDelegate().messages(line)) {
            ids.push_back(bundle->id);
            codeStorageDelegate().removeMessages(line);
        }
    removeMessageViews(ids);
}

void CodeView::updateMessageView(const LineInfo::MessageBundle &bundle, int line)
{
    if (!codeStorageDelegate().lineMap().lookup(line))
        return;
    // The former view of this bundle goes first, so there is one view per id even when the bundle
    // is shown again with more messages. An empty bundle leaves it at the removal.
    removeMessageViews(std::vector{bundle.id});
    if (bundle.messages.empty())
        return;
    auto *view = new MessageContainerView(bundle.messages, defaultMessageTheme, theme_.colours().background,
                                          MessageGeometry{}, font().pointSizeF(), viewport());
    view->show();
    MessageInfo info;
    info.view = view;
    info.colour = defaultMessageTheme(EditorMessage::grouped(bundle.messages).front().first).colour;
    info.line = line;
    // Several messages on one line may extend over different numbers of lines, so the band follows
    // a telescope just when the message is alone; otherwise it marks the one line.
    if (bundle.messages.size() == 1)
        info.telescope = bundle.messages.front().telescope;
    messageViews_[bundle.id] = info;
}

void CodeView::removeMessageViews(const std::optional<std::vector<QUuid>> &ids)
{
    for (auto it = messageViews_.begin(); it != messageViews_.end();) {
        // No list means all views, while an empty list removes none. The view pointer may already
        // be null, which delete accepts, and erase returns the next entry so the loop goes on
        // validly.
        if (!ids || std::find(ids->begin(), ids->end(), it->first) != ids->end()) {
            delete it->second.view.data();
            it = messageViews_.erase(it);
        } else {
            ++it;
        }
    }
    refreshExtraSelections();
}

void CodeView::invalidateMessageViews(const std::optional<std::vector<QUuid>> &ids)
{
    for (auto &[id, info] : messageViews_)
        if (!ids || std::find(ids->begin(), ids->end(), id) != ids->end()) {
            info.invalidated = true;
            if (info.view)
                info.view->setInvalidated(true);
        }
    refreshExtraSelections();
}

void CodeView::collapseMessageViews()
{
    for (auto &[id, info] : messageViews_)
        if (info.view && info.view->isExpanded())
            info.view->setExpanded(false);
    layoutMessageViews();
}

void CodeView::updateMessageLineHighlights()
{
    refreshExtraSelections();
}

void CodeView::layoutMessageViews()
{
    for (const auto &[id, info] : messageViews_)
        layoutMessageView(id);
}

// The platform's layout cannot narrow one line's first fragment to make room, so the view
// floats over the right end of the line: as wide as the room right of the text allows, never
// narrower than its minimum.
void CodeView::layoutMessageView(const QUuid &id)
{
    const auto found = messageViews_.find(id);
    if (found == messageViews_.end() || !found->second.view)
        return;
    MessageInfo &info = found->second;
    const auto *entry = codeStorageDelegate().lineMap().lookup(info.line);
    if (!entry)
        return;
    const QTextBlock block = document()->findBlock(entry->range.location);
    // The first visual line is read below, which needs a block that has been laid out. Without one
    // the view stays where it is until the next layout.
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
        return;
    const QRectF frame = blockBoundingGeometry(block).translated(contentOffset());
    const QTextLine first = block.layout()->lineAt(0);
    const double textRight = document()->documentMargin() + first.naturalTextWidth();
    const double width = viewport()->width();
    MessageGeometry geometry;
    // In a viewport 800 wide, with text ending at 305, the inline view may take 800 - 305 - 8 =
    // 487. Text reaching past the edge gives 0 rather than a negative width. The popup gets (800 -
    // 20) * 0.75 = 585 and starts below all visual lines of the block.
    geometry.lineWidth = std::max(0.0, width - textRight - 8);
    geometry.lineHeight = first.height();
    geometry.popupWidth = (width - 20) * 0.75;
    geometry.popupOffset = frame.height() + 2;
    // Layout runs on every scroll and edit, so an unchanged geometry is not handed over again. The
    // move comes after it, because the view's width, which aligns it to the right edge, can change
    // with the geometry.
    if (!(info.view->geometry() == geometry))
        info.view->setGeometry(geometry);
    info.view->move(int(width - info.view->width()), int(frame.top() + first.y()));
    info.view->setVisible(block.isVisible());
}

} // namespace vorn
