// The code view's completion and information commands.

#include "CodeEditor/CodeView.h"

#include "Concurrency/TaskHandle.h"
#include "Shared/PopupPanel.h"

#include <QKeyEvent>
#include <QTextBlock>

#include <coroutine>

using namespace std::chrono_literals;

namespace vorn {

namespace {

// Resumes the awaiting coroutine once the clock's delay has passed. Nothing cancels the wait:
// the coroutine checks its generation when it wakes.
struct ClockSleep {
    // Borrowed, not owned, and used only while the wait is being set up; after that the clock
    // holds just the coroutine handle.
    TooltipClock &clock;
    std::chrono::milliseconds delay;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The coroutine stays suspended until the clock runs this callback. It must run at most
        // once, since resuming a finished coroutine is undefined.
        clock.schedule(delay, [handle] { handle.resume(); });
    }
    void await_resume() const {}
};

// The `$` is left out here, though currentIdentifierRange accepts it, so the two walks can start
// at different places.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

} // namespace

CompletionPanel *CodeView::completionPanel()
{
    // Built on first use, so even a visibility test through this accessor creates the panel.
    if (!completionPanel_)
        completionPanel_ = new CompletionPanel(this);
    return completionPanel_;
}

std::shared_ptr<LanguageService> CodeView::completionService() const
{
    return codeStorageDelegate().languageService();
}

// Walks back from the start of the selection, so text after the caret is never part of the range.
// In `a.$foo` with the caret at 6 it passes the `$` and stops at the dot, giving {2, 4};
// rangeForUserCompletion stops at the `$` and gives {3, 3}. With no identifier before the caret
// the length is 0.
TextRange CodeView::currentIdentifierRange() const
{
    const QString &text = storage_->string();
    const int n = int(text.size());
    const int e = std::max(0, std::min(textCursor().selectionStart(), n));
    int s = e;
    while (s > 0) {
        const QChar c = text[s - 1];
        // A letter stored as a surrogate pair ends the identifier, so the range can't start in the
        // middle of one.
        if (c.isSurrogate())
            break;
        if (c != u'_' && c != u'$' && !c.isLetterOrNumber() && !c.isMark())
            break;
        --s;
    }
    return {s, e - s};
}

// Finds the word that the list is anchored to. The text replaced on commit comes from
// currentIdentifierRange instead.
TextRange CodeView::rangeForUserCompletion() const
{
    const QString &text = storage_->string();
    const int e = std::max(0, std::min(textCursor().selectionStart(), int(text.size())));
    int s = e;
    while (s > 0 && isWordCharacter(text[s - 1]))
        --s;
    return {s, e - s};
}

// Looks at the one character before the caret and returns it if the service lists it. Without a
// service, or at the start of the text, there is none.
std::optional<QString> CodeView::completionTriggerCharacterAtInsertionPoint() const
{
    const auto service = completionService();
    if (!service)
        return std::nullopt;
    const int p = textCursor().selectionStart();
    const QString &text = storage_->string();
    if (p == 0 || p > int(text.size()))
        return std::nullopt;
    const QString character = text.mid(p - 1, 1);
    if (character[0].isSurrogate())
        return std::nullopt; // half of a character
    // A service that has not yet supplied its characters counts as having none.
    if (service->triggerCharacters.current().value_or(QStringList()).contains(character))
        return character;
    return std::nullopt;
}

// Stricter than isWordCharacter: a combining mark extends a word but does not count as a typed
// word character.
bool CodeView::lastTypedCharacterIsWordCharacter() const
{
    const int p = textCursor().selectionStart();
    const QString &text = storage_->string();
    if (p == 0 || p > int(text.size()))
        return false;
    const QChar c = text[p - 1];
    return c.isLetterOrNumber() || c == u'_';
}

// Only the start of the range counts; its length is ignored. The position is clamped because the
// range may be older than the text, and the rectangle is mapped through the viewport because
// cursorRect answers in viewport coordinates.
QRectF CodeView::firstRectForCharacterRange(TextRange range) const
{
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(range.location, 0, storage_->length()));
    const QRect local = cursorRect(cursor);
    return QRectF(QRectF(viewport()->mapToGlobal(local.topLeft()), QSizeF(local.size())));
}

// The coroutine reads `task` and `generation` from the closure, not from its own frame, so the
// closure has to live until the task ends.
void CodeView::startCompletionTask(std::function<QCoro::Task<>(int generation)> task)
{
    // Callers raise the counter first, so this is the number of their own request. Any later raise
    // makes it stale.
    const int generation = completionGeneration_;
    detach([task = std::move(task), generation]() -> QCoro::Task<> { co_await task(generation); });
}

// Picks one of three courses: a trigger character asks at the caret, a typed word character asks
// at the end of the range, and any other change only refreshes or closes a list that is already
// open.
void CodeView::considerCompletionFor(TextRange range)
{
    // Every change ends the request in flight, whether or not a new one follows.
    ++completionGeneration_;
    const bool oneCharacter = codeStorageDelegate().processingOneCharacterAddition;
    QPointer<CodeView> self(this);
    // Tested before the word case, because a trigger character needs a request even when the range
    // is empty.
    if (const auto character = completionTriggerCharacterAtInsertionPoint(); character && oneCharacter) {
        startCompletionTask([self, character = *character](int generation) -> QCoro::Task<> {
            if (self)
                co_await self->computeAndShowCompletions(self->textCursor().selectionStart(),
                                                         CompletionTrigger::character, character, generation);
        });
        return;
    }
    if (range.length > 0 && oneCharacter && lastTypedCharacterIsWordCharacter()) {
        startCompletionTask([self, range](int generation) -> QCoro::Task<> {
            if (!self)
                co_return;
            // The first letters of a word wait, so that they do not each cost a request.
            if (range.length <= 2 && !self->completionPanel()->isVisible()) {
                // These 200 ms come before the 16 ms in computeAndShowCompletions. If three
                // letters are typed quickly, the first two requests wake up stale and only the
                // third, which skips this wait, goes on.
                co_await ClockSleep{*self->completionClock_, 200ms};
                // The view may be gone after the wait, so the pointer is tested before the counter
                // is read through it.
                if (!self || generation != self->completionGeneration_)
                    co_return;
            }
            co_await self->computeAndShowCompletions(range.end(), std::nullopt, QString(), generation);
        });
        return;
    }
    if (!completionPanel()->isVisible())
        return;
    // With no word left to complete, the open list closes instead of asking again.
    if (range.length < 1) {
        completionPanel()->close();
        return;
    }
    startCompletionTask([self, range](int generation) -> QCoro::Task<> {
        if (self)
            co_await self->computeAndShowCompletions(range.end(), CompletionTrigger::incomplete, QString(), generation);
    });
}

// Works as a toggle. The counter is raised in both directions, so that a late answer can't reopen
// a list just closed.
void CodeView::completionAction()
{
    ++completionGeneration_;
    if (completionPanel()->isVisible()) {
        completionPanel()->close();
        return;
    }
    QPointer<CodeView> self(this);
    startCompletionTask([self](int generation) -> QCoro::Task<> {
        if (self)
            co_await self->computeAndShowCompletions(self->textCursor().selectionStart(), std::nullopt, QString(),
                                                     generation);
    });
}

void CodeView::dismissCompletions()
{
    ++completionGeneration_;
    // Tests the pointer itself, since completionPanel() would create a panel only to find it
    // hidden.
    if (completionPanel_ && completionPanel_->isVisible())
        completionPanel_->close();
}

// Joins the current generation without raising it, so a request already in flight is not ended by
// this one.
QCoro::Task<> CodeView::computeAndShowCompletions(int location, std::optional<CompletionTrigger> reason, QString character)
{
    co_await computeAndShowCompletions(location, reason, std::move(character), completionGeneration_);
}

QCoro::Task<> CodeView::computeAndShowCompletions(int location, std::optional<CompletionTrigger> reason,
                                                  QString character, int generation)
{
    // The shared pointer keeps the service alive across the waits below, even if the view changes
    // to another one.
    auto service = completionService();
    if (!service)
        co_return;
    QPointer<CodeView> self(this);
    auto cancelled = [&] { return !self || generation != self->completionGeneration_; };
    // A burst of changes ends this request before it reaches the service. A cancelled request
    // is the normal fate of all but the last key of a burst, not a failure: nothing is logged.
    co_await ClockSleep{*completionClock_, 16ms};
    if (cancelled())
        co_return;
    // Done after the wait and with no suspension before the request, so that `location` is looked
    // up in the text as it stands at the end of the burst.
    if (auto *whole = dynamic_cast<DisplayInfoLanguageService *>(service.get()))
        whole->updateDocumentTextImmediately(text());
    // An explicit reason wins; otherwise an open list means that its contents are being asked for
    // again.
    const CompletionTrigger trigger =
        reason.value_or(completionPanel()->isVisible() ? CompletionTrigger::incomplete : CompletionTrigger::standard);
    CompletionList answer;
    try {
        answer = co_await service->completions(location, trigger, trigger == CompletionTrigger::character ? character : QString());
    } catch (const std::exception &error) {
        qCDebug(codeActionsLog, "Completion action failed: %s", error.what());
        co_return;
    }
    // An answer that arrives after a newer change is dropped.
    if (cancelled())
        co_return;
    // The word is found again from the present caret, which can have moved during the request
    // without any change to the text.
    showCompletions(std::move(answer), rangeForUserCompletion());
}

void CodeView::showCompletions(CompletionList completions, TextRange range)
{
    completionPanel()->updatePreferredMaximumWidth(width());
    // The panel outlives this call, so its provider holds the service weakly. Once the service is
    // gone, items simply have no display info.
    std::weak_ptr<LanguageService> weak = completionService();
    if (dynamic_cast<DisplayInfoLanguageService *>(completionService().get())) {
        completionPanel()->displayInfoProvider = [weak](int id) -> std::optional<CompletionDisplayInfo> {
            if (auto service = std::dynamic_pointer_cast<DisplayInfoLanguageService>(weak.lock()))
                return service->displayInfo(id);
            return std::nullopt;
        };
    } else {
        // The panel is reused, so a provider left from an earlier service has to be removed.
        completionPanel()->displayInfoProvider = nullptr;
    }
    const QRectF anchor = firstRectForCharacterRange(range);
    QPointer<CodeView> self(this);
    completionPanel()->set(std::move(completions), anchor, [self](const CompletionProgress &progress) {
        if (!self)
            return;
        CompletionPanel *panel = self->completionPanel();
        panel->progressHandler = nullptr;
        panel->close();
        // Other kinds of progress end with the panel closed and the text untouched.
        if (const auto *chosen = std::get_if<CompletionProgress::Completion>(&progress.value)) {
            // The identifier before the caret, whatever range the item names.
            const TextRange identifier = self->currentIdentifierRange();
            QTextCursor cursor = self->textCursor();
            // Selecting the identifier makes insertText replace it. In `SELECT na` with the caret
            // at 9 the range is {7, 2}, and choosing `name` gives `SELECT name`.
            cursor.setPosition(identifier.location);
            cursor.setPosition(identifier.end(), QTextCursor::KeepAnchor);
            cursor.insertText(chosen->text);
            // textCursor() returned a copy, so the view's caret moves only when the copy is set
            // back.
            self->setTextCursor(cursor);
        }
    });
}

// Returns true when the panel has used the key, and false when the key is left to the editor.
bool CodeView::handlePanelKey(QKeyEvent *event)
{
    if (!completionPanel()->isVisible())
        return false;
    // The keypad modifier is not in this mask, so arrow keys that carry it still move the
    // selection.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Tab:
        // An item that only fills the list must not replace what was typed: the panel goes
        // and the key does its own work (a line break, a tab stop).
        if (!completionPanel()->selectionCompletesTypedText()) {
            completionPanel()->cancelSelection();
            return false;
        }
        completionPanel()->commitSelection();
        return true;
    case Qt::Key_Escape:
        // The keys before it are answered no more: a late answer would open the panel again.
        ++completionGeneration_;
        completionPanel()->cancelSelection();
        return true;
    case Qt::Key_Down:
        completionPanel()->moveSelection(1);
        return true;
    case Qt::Key_Up:
        completionPanel()->moveSelection(-1);
        return true;
    default:
        return false;
    }
}

void CodeView::infoAction()
{
    auto service = completionService();
    if (!service)
        return;
    // Three quarters of the window's width, up to 500: a window 600 wide gives 450, one 800 wide
    // gives 500.
    const double w = window() ? std::min(0.75 * window()->width(), 500.0) : 187.5;
    const QTextCursor cursor = textCursor();
    const TextRange selection{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    detach([service, selection, self = QPointer(this), w]() -> QCoro::Task<> {
        std::optional<InfoAnswer> answer;
        try {
            answer = co_await service->info(selection.location);
        } catch (const std::exception &error) {
            qCDebug(codeActionsLog, "Info action failed: %s", error.what());
            co_return;
        }
        // The widget is built only past this test, so none is made for a view that has gone.
        if (!self || !answer || !answer->view)
            co_return;
        // An answer without an anchor falls back to the selection as it was when the request
        // began.
        self->showInfoPopover(new InfoPopover(answer->view(), w), answer->anchor.value_or(selection));
    });
}

void CodeView::showInfoPopover(InfoPopover *popover, TextRange range)
{
    // One popover at a time: the former one closes before its pointer is overwritten.
    if (infoPopover_)
        infoPopover_->close();
    infoPopover_ = popover;
    // This method takes charge of the popover, so one that can't be shown has to be deleted here.
    if (!window() || !isVisible()) {
        popover->deleteLater();
        return;
    }
    // Opens a pixel under the line, from the start of the range.
    placePopup(popover, firstRectForCharacterRange(range).toRect(), {.gap = 1});
    popover->show();
}

} // namespace vorn
