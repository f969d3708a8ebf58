/*
 * Drives a code view for a host: setters push values into the view, and the user's changes travel
 * back through handlers to the delegate. The view is built on first use from the values given to
 * the constructor. While text, selections or scroll position are being set,
 * updatingProgrammatically is raised, so that reports made by the view during the call are
 * dropped. Scroll reports are gathered and sent from a later turn of the event loop. Show and hide
 * events of the outer widget switch scroll observation on and off and start or cancel the
 * automatic focus.
 */
#include "CodeEditor/CodeEditorViewController.h"

#include "CodeEditor/CodeStorage.h"
#include "CodeEditor/CodeView.h"
#include "Concurrency/Sleep.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vorn {

using namespace CodeEditorTypes;

bool sameMessages(const std::vector<LocatedMessage> &a, const std::vector<LocatedMessage> &b)
{
    if (a.size() != b.size())
        return false;
    // Two messages count as the same when entity id, line and column agree; nothing else is
    // compared. Sorting removes the order but keeps duplicates, so x,x,y differs from x,y,y.
    auto keys = [](const std::vector<LocatedMessage> &messages) {
        std::vector<std::tuple<QString, int, int>> result;
        result.reserve(messages.size());
        for (const LocatedMessage &m : messages)
            result.emplace_back(m.entity.id.toString(), m.location.line, m.location.column);
        std::sort(result.begin(), result.end());
        return result;
    };
    return keys(a) == keys(b);
}

CodeEditorViewController::CodeEditorViewController(LanguageDefinition language, Theme theme,
                                                   LayoutConfiguration layout, IndentationConfiguration indentation,
                                                   QObject *parent)
    : QObject(parent), initialLanguage_(std::move(language)), initialTheme_(std::move(theme)), initialLayout_(layout),
      initialIndentation_(indentation)
{
    // A view made after an appearance change starts in that appearance's colours.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        initialTheme_ = initialTheme_.resolvedFor(Palette::shared().isDarkMode());
    });
}

CodeEditorViewController::~CodeEditorViewController()
{
    // Cleared first, so that nothing the view does while it is being torn down, such as a hide
    // event, reaches the host.
    delegate_ = nullptr;
    autoFocusTask_.cancel();
    extraActionsSubscription_.cancel();
    // The pointer is null if a parent widget has already deleted the view, and deleting null does
    // nothing.
    delete scrollView_.data();
}

QWidget *CodeEditorViewController::view()
{
    loadView();
    return scrollView_;
}

void CodeEditorViewController::loadView()
{
    // The guarded pointer turns null when a parent deletes the widget. A later call then builds a
    // new view from the initial values, not from those set since.
    if (scrollView_)
        return;
    // The scroll view's role: no border, no background, 8-point insets around the text view,
    // which scrolls itself.
    auto *scrollView = new QWidget;
    scrollView->setAutoFillBackground(false);
    scrollView->setAttribute(Qt::WA_NoSystemBackground);
    scrollView->resize(100, 40);
    auto *box = new QVBoxLayout(scrollView);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(0);
    scrollView_ = scrollView;
    scrollViewObject_ = scrollView;

    // The view keeps these callbacks, so they go through a guarded pointer and do nothing once the
    // controller is gone.
    QPointer<CodeEditorViewController> self(this);
    auto *codeView = new CodeView(
        initialLanguage_, initialLayout_, initialIndentation_, initialTheme_,
        [self](const QString &text) {
            if (self)
                self->handleTextChange(text);
        },
        [self](const std::vector<LocatedMessage> &messages) {
            if (self)
                self->setMessages(messages);
        },
        scrollView);
    codeView->resize(100, 40);
    codeView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->addWidget(codeView);
    codeView_ = codeView;
    codeViewObject_ = codeView;
    // setReadOnly() merely stores its flag while there is no view, so it takes effect here.
    applyReadOnly();

    // Works on a copy so that the selection summary is kept and only the language name changes.
    Info info = currentInfo_;
    info.language = initialLanguage_.name;
    setCurrentInfo(info);
    codeView->codeStorageDelegate().skipNextChangeNotificationToLanguageService = true;
    connect(codeView, &CodeView::selectionDidChange, this, &CodeEditorViewController::handleSelectionDidChange);

    Actions actions;
    actions.language.name = initialLanguage_.name;
    // The actions are copied out to the host and may outlive the view; a call made after that does
    // nothing.
    QPointer<CodeView> weakView(codeView);
    actions.info = [weakView] {
        if (weakView)
            weakView->infoAction();
    };
    actions.completions = [weakView] {
        if (weakView)
            weakView->completionAction();
    };
    // Must come before setExtraActions(), which copies currentActions_ and replaces only the list.
    // In the reverse order the empty list in this local value would overwrite the service's.
    setCurrentActions(actions);
    if (auto service = codeView->codeStorageDelegate().languageService())
        setExtraActions(service->extraActions.current().value_or(std::vector<ExtraAction>{}));
    subscribeToExtraActions(initialLanguage_);

    scrollView->installEventFilter(this);
    // The visible text moves with either scroll bar.
    for (QScrollBar *bar : {codeView->verticalScrollBar(), codeView->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // The connection exists from loading on, but movements count only between show and
            // hide.
            if (observingScroll_)
                reportScroll();
        });
    codeView->installEventFilter(this);
}

void CodeEditorViewController::subscribeToExtraActions(const LanguageDefinition &language)
{
    if (!language.languageService) {
        // Assigning an empty subscription drops the one to the previous service, whose lists would
        // otherwise keep arriving.
        extraActionsSubscription_ = {};
        return;
    }
    // The stream hands each list over on a later turn of the main loop, the current one first.
    extraActionsSubscription_ = language.languageService->extraActions.subscribe(
        this, [this](const std::vector<ExtraAction> &actions) { setExtraActions(actions); });
}

void CodeEditorViewController::setExtraActions(std::vector<ExtraAction> extraActions)
{
    Actions actions = currentActions_;
    actions.language.extraActions = std::move(extraActions);
    setCurrentActions(std::move(actions));
}

void CodeEditorViewController::setCurrentActions(Actions actions)
{
    // Stored before the delegate is called, so a host that reads currentActions() from its
    // callback sees the new value.
    currentActions_ = std::move(actions);
    if (delegate_)
        delegate_->codeEditorDidUpdateActions(this, currentActions_);
}

void CodeEditorViewController::setCurrentInfo(Info info)
{
    // Same order as for the actions. There is no comparison with the old value, so the delegate is
    // told even when nothing differs.
    currentInfo_ = std::move(info);
    if (delegate_)
        delegate_->codeEditorDidUpdateInfo(this, currentInfo_);
}

// Properties ------------------------------------------------------------------------------------

QString CodeEditorViewController::text()
{
    loadView();
    return codeView_ ? codeView_->text() : QString();
}

void CodeEditorViewController::setText(const QString &text)
{
    loadView();
    if (!codeView_)
        return;
    // The view keeps LF between lines: a host's CRLF text is the text already shown.
    if (CodeStorage::normalised(text) == codeView_->text())
        return;
    // Both flags go up before the text is replaced, as changes may be signalled during the call.
    // This one is a plain flag, not a depth count, so setters that use it must not be nested: the
    // inner reset would let the outer one's remaining reports through.
    updatingProgrammatically = true;
    codeView_->codeStorageDelegate().skipNextChangeNotificationToLanguageService = true;
    codeView_->setText(text);
    // The user's next edit is a step of its own, never part of the host's replacement.
    breakUndoCoalescing();
    updatingProgrammatically = false;
}

std::vector<TextRange> CodeEditorViewController::clampedToText(std::vector<TextRange> selections) const
{
    // Does not load the view. Before loading, ranges are clamped against an empty text.
    const int length = codeView_ ? int(codeView_->text().size()) : 0;
    for (TextRange &range : selections) {
        // A negative length is made zero before the range is clamped, so such a range becomes a
        // caret at its location.
        range.length = std::max(range.length, 0);
        range = range.clamped(length);
    }
    // Sorted because the result is compared with, and stands for, ranges in text order. Ranges
    // with the same location may end up in either order.
    std::sort(selections.begin(), selections.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    return selections;
}

std::vector<TextRange> CodeEditorViewController::selections()
{
    loadView();
    return codeView_ ? codeView_->selectedRanges() : std::vector<TextRange>{};
}

void CodeEditorViewController::setSelections(std::vector<TextRange> selections)
{
    loadView();
    // The text view needs at least one range: an empty list keeps the selection.
    if (!codeView_ || selections.empty())
        return;
    // A host's stored position may come from another text: never select outside this one.
    selections = clampedToText(std::move(selections));
    // Compared after clamping, so a stored position that lies outside the text but clamps to the
    // current selection changes nothing.
    if (selections == codeView_->selectedRanges())
        return;
    updatingProgrammatically = true;
    codeView_->setSelectedRanges(selections);
    updatingProgrammatically = false;
}

double CodeEditorViewController::verticalScrollPosition()
{
    loadView();
    return codeView_ ? codeView_->verticalScrollPosition() : 0;
}

void CodeEditorViewController::setVerticalScrollPosition(double position)
{
    loadView();
    // NaN needs its own test: comparisons with it are false, so the tolerance check alone would
    // let it through. A decoded Position can contain one, as strtod() accepts "nan".
    if (!codeView_ || std::isnan(position) || std::abs(position - codeView_->verticalScrollPosition()) <= 0.0001)
        return;
    updatingProgrammatically = true;
    codeView_->setVerticalScrollPosition(position);
    updatingProgrammatically = false;
}

const Theme &CodeEditorViewController::theme()
{
    loadView();
    return codeView_ ? codeView_->theme() : initialTheme_;
}

void CodeEditorViewController::setTheme(const Theme &theme)
{
    loadView();
    if (!codeView_ || theme.id() == codeView_->theme().id())
        return;
    codeView_->setTheme(theme);
}

LayoutConfiguration CodeEditorViewController::layout()
{
    loadView();
    return codeView_ ? codeView_->viewLayout() : initialLayout_;
}

void CodeEditorViewController::setLayout(const LayoutConfiguration &layout)
{
    loadView();
    if (!codeView_ || layout.rawValue() == codeView_->viewLayout().rawValue())
        return;
    codeView_->setViewLayout(layout);
}

IndentationConfiguration CodeEditorViewController::indentation()
{
    loadView();
    return codeView_ ? codeView_->indentation : initialIndentation_;
}

void CodeEditorViewController::setIndentation(const IndentationConfiguration &indentation)
{
    loadView();
    if (!codeView_ || indentation.rawValue() == codeView_->indentation.rawValue())
        return;
    codeView_->indentation = indentation;
}

const LanguageDefinition &CodeEditorViewController::language()
{
    loadView();
    return codeView_ ? codeView_->language() : initialLanguage_;
}

void CodeEditorViewController::setLanguage(const LanguageDefinition &language)
{
    loadView();
    if (!codeView_ || language == codeView_->language())
        return;
    // This and sameService are read before the view switches. Afterwards language() is already the
    // new definition, and the comparison would find no difference.
    const auto previousService = codeView_->codeStorageDelegate().languageService();
    const bool sameService = language.languageService == codeView_->language().languageService;
    if (!sameService)
        codeView_->codeStorageDelegate().skipNextChangeNotificationToLanguageService = true;
    codeView_->setLanguage(language);
    // When just the name changed, the service's action list and the subscription stay valid and
    // are left alone.
    if (sameService)
        return;
    // The previous service's list first; the new service's follows from the subscription.
    if (previousService)
        setExtraActions(previousService->extraActions.current().value_or(std::vector<ExtraAction>{}));
    subscribeToExtraActions(language);
}

void CodeEditorViewController::setMessages(const std::vector<LocatedMessage> &messages)
{
    // Must be computed before the assignment below. The new list is stored even when it counts as
    // the same, so messages() returns what was passed last, while the view is refreshed only on a
    // difference.
    const bool changed = !sameMessages(messages, messages_);
    messages_ = messages;
    if (changed && codeView_)
        codeView_->update(messages_);
}

void CodeEditorViewController::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (codeView_)
        applyReadOnly();
}

void CodeEditorViewController::applyReadOnly()
{
    // The order matters: setReadOnly() of Qt's text edits resets the interaction flags, so the
    // read-only flags must follow it. For the same reason nothing needs restoring when editing is
    // allowed again.
    codeView_->setReadOnly(readOnly_);
    // The caret still moves and selects from the keyboard.
    if (readOnly_)
        codeView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// As a side effect, the document's modified flag cannot serve to tell whether the text has unsaved
// changes.
void CodeEditorViewController::breakUndoCoalescing()
{
    // The document merges an edit into the previous undo step only while it stays modified.
    if (codeView_)
        codeView_->document()->setModified(false);
}

// Reports ---------------------------------------------------------------------------------------

void CodeEditorViewController::handleTextChange(const QString &text)
{
    // Dropping the report during a host's own setText() keeps a host that mirrors the text from
    // being called back for its own assignment.
    if (!updatingProgrammatically && delegate_)
        delegate_->codeEditorDidChangeText(this, text);
}

void CodeEditorViewController::handleSelectionDidChange()
{
    // A programmatic change leaves here before the summary is computed, so currentInfo() keeps its
    // summary until the next selection change by the user.
    if (updatingProgrammatically || !codeView_)
        return;
    const std::vector<TextRange> ranges = codeView_->selectedRanges();
    if (delegate_)
        delegate_->codeEditorDidChangeSelection(this, ranges);
    Info info = currentInfo_;
    info.selectionSummary = SelectionSummary::of(ranges, codeView_->codeStorageDelegate().lineMap());
    setCurrentInfo(std::move(info));
}

void CodeEditorViewController::reportScroll()
{
    // One report per turn of the main loop, read when it runs: a programmatic scroll is
    // reported too, after its setter returned.
    if (scrollReportPending_)
        return;
    // Twenty scroll bar movements in one turn start one timer and give one report with the final
    // position.
    scrollReportPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a movement caused by the delegate's reaction can schedule the next
        // report.
        scrollReportPending_ = false;
        // Checked again because the view may have been hidden or deleted, or the delegate unset,
        // since the timer was started.
        if (updatingProgrammatically || !delegate_ || !codeView_ || !observingScroll_)
            return;
        delegate_->codeEditorDidScroll(this, codeView_->verticalScrollPosition());
    });
}

bool CodeEditorViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as objects: a view being destroyed is no longer of its own type, so it is never
    // cast to it here.
    if (watched == scrollViewObject_) {
        if (event->type() == QEvent::Show)
            viewDidAppear();
        else if (event->type() == QEvent::Hide)
            viewWillDisappear();
    } else if (watched == codeViewObject_ && event->type() == QEvent::Resize && observingScroll_) {
        reportScroll();
    }
    // The base class returns false, so the watched widgets still receive the events seen here.
    return QObject::eventFilter(watched, event);
}

void CodeEditorViewController::viewDidAppear()
{
    observingScroll_ = true;
    if (!autoFocusOnAppear || didAutoFocus_)
        return;
    // Set before the first attempt: if the view is hidden during the retries, showing it again
    // does not restart them.
    didAutoFocus_ = true;
    autoFocusTask_ = detach([self = QPointer(this)](CancellationToken token) -> QCoro::Task<> {
        // With 16 ms between attempts, the retries end after roughly half a second.
        for (int attempt = 0; attempt < 30; ++attempt) {
            // Tested on each round because the controller may have been destroyed, or the view
            // hidden, during the sleep.
            if (token.isCancelled() || !self)
                co_return;
            CodeView *view = self->codeView_;
            if (view && view->isVisible() && view->window()) {
                view->setFocus(Qt::OtherFocusReason);
                // hasFocus() stays false while the window is inactive. Being the window's focus
                // widget is enough, as the focus arrives when the window is activated.
                if (view->hasFocus() || view->window()->focusWidget() == view)
                    co_return;
            }
            co_await sleepFor(std::chrono::milliseconds(16));
        }
    });
}

void CodeEditorViewController::viewWillDisappear()
{
    autoFocusTask_.cancel();
    autoFocusTask_ = {};
    // Also silences a scroll report that is already scheduled, since its timer tests this flag
    // when it runs.
    observingScroll_ = false;
}

} // namespace vorn
