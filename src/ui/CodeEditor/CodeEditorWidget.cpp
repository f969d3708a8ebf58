/*
 * Connects a code view controller to state that the host keeps in bindings. Host changes, whether
 * through a binding or one of the setters that schedule, end in updateViewController, which
 * compares each value with the controller's and pushes the ones that differ. The way back runs
 * through the Coordinator, the controller's delegate, which writes text, selections and scroll
 * offset into the bindings and hands info and actions to the host's callbacks. Comparing in both
 * directions keeps a value from circling between the two sides. The coordinator must outlive the
 * controller that reports to it.
 */
#include "CodeEditor/CodeEditorWidget.h"

#include "CodeEditor/CodeStorage.h"
#include "CodeEditor/CodeView.h"
#include "Concurrency/TaskHandle.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"

#include <QFontMetricsF>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

using namespace CodeEditorTypes;

double lineHeight(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent() - metrics.leading());
}

// Coordinator ------------------------------------------------------------------------------------

CodeEditorWidget::Coordinator::Coordinator(Binding<QString> text, Binding<Position> position,
                                                  SetActions setActions, SetInfo setInfo)
    : text_(std::move(text)), position_(std::move(position)), setActions_(std::move(setActions)),
      setInfo_(std::move(setInfo))
{
}

// Only stores the callbacks. A newly set one hears nothing until the next setActions or setInfo
// call.
void CodeEditorWidget::Coordinator::updateCallbacks(SetActions setActions, SetInfo setInfo)
{
    setActions_ = std::move(setActions);
    setInfo_ = std::move(setInfo);
}

// Until this runs, the user's edits still go to the previous bindings, so updateViewController
// calls it before it touches the text.
void CodeEditorWidget::Coordinator::updateBindings(Binding<QString> text, Binding<Position> position)
{
    text_ = std::move(text);
    position_ = std::move(position);
}

void CodeEditorWidget::Coordinator::setActions(Actions actions)
{
    // The value is kept even when no callback is set, because updateViewController later copies
    // it, alters one field and sets it again.
    actions_ = std::move(actions);
    if (setActions_.setActions)
        setActions_.setActions(actions_);
}

void CodeEditorWidget::Coordinator::setInfo(Info info)
{
    info_ = std::move(info);
    if (setInfo_.setInfo)
        setInfo_.setInfo(info_);
}

void CodeEditorWidget::Coordinator::codeEditorDidChangeText(CodeEditorViewController *, const QString &text)
{
    // Text that came from the binding is reported back unchanged; skipping the write then spares a
    // further round of change and update.
    if (text_.get() != text)
        text_.set(text);
}

void CodeEditorWidget::Coordinator::codeEditorDidChangeSelection(CodeEditorViewController *,
                                                                        const std::vector<TextRange> &selections)
{
    // Selections and scroll offset share one binding, so the half that did not change is copied
    // from its present value; otherwise moving the caret would reset the scroll offset.
    const Position position = position_.get();
    if (position.selections != selections)
        position_.set(Position(selections, position.verticalScrollPosition));
}

void CodeEditorWidget::Coordinator::codeEditorDidScroll(CodeEditorViewController *, double verticalPosition)
{
    const Position position = position_.get();
    // A tolerance rather than equality: going from 0.5 to 0.50003 differs by 0.00003 and is
    // dropped, while 0.5 to 0.501 is written. updateViewController uses the same limit in the
    // other direction.
    if (std::abs(position.verticalScrollPosition - verticalPosition) > 0.0001)
        position_.set(Position(position.selections, verticalPosition));
}

void CodeEditorWidget::Coordinator::codeEditorDidUpdateInfo(CodeEditorViewController *, const Info &info)
{
    setInfo(info);
}

void CodeEditorWidget::Coordinator::codeEditorDidUpdateActions(CodeEditorViewController *, const Actions &actions)
{
    setActions(actions);
}

// Host ------------------------------------------------------------------------------------------

CodeEditorWidget::CodeEditorWidget(Binding<QString> text, Binding<Position> position,
                                                 Binding<Messages> messages, LanguageDefinition language,
                                                 std::optional<UndoCoalescingSignal> breakUndoCoalescing,
                                                 bool autoFocus, QWidget *parent)
    : QWidget(parent), language_(std::move(language)), autoFocus_(autoFocus), text_(std::move(text)),
      position_(std::move(position)), messages_(std::move(messages))
{
    // The coordinator exists before the controller gets its delegate, and it holds its own copies
    // of the bindings and callbacks, which is why each update has to renew them.
    coordinator_ = std::make_unique<Coordinator>(text_, position_, setActions_, setInfo_);

    auto *controller = new CodeEditorViewController(language_, theme_, layoutConfiguration_,
                                                    indentationConfiguration_, this);
    controller->setDelegate(coordinator_.get());
    coordinator_->updateCallbacks(setActions_, setInfo_);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(controller->view());
    controller_ = controller;
    // The view follows a new appearance itself; the theme held here follows too, so that the next
    // update does not hand it back the old one.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        theme_ = theme_.resolvedFor(Palette::shared().isDarkMode());
        scheduleUpdate();
    });

    // The first fill is marked as programmatic. Text goes in first because selections and scroll
    // offset refer to it. Unlike in an update, nothing is compared here and an empty selection
    // list is passed on too.
    controller->updatingProgrammatically = true;
    controller->setText(text_.get());
    const Position start = position_.get();
    controller->setSelections(start.selections);
    controller->setVerticalScrollPosition(start.verticalScrollPosition);
    controller->setMessages(messages_.get());
    controller->updatingProgrammatically = false;

    if (breakUndoCoalescing)
        listenForUndoCoalescing(*breakUndoCoalescing);
    controller->autoFocusOnAppear = autoFocus_;

    observeBindings();
    // Run at once instead of scheduled, so the widget leaves its constructor with any dynamic
    // height already set.
    updateViewController();
}

CodeEditorWidget::~CodeEditorWidget()
{
    // The controller and its view go before the coordinator it reports to.
    if (controller_)
        controller_->setDelegate(nullptr);
    // Left to the QObject parent, the controller would be deleted in the base class destructor,
    // after the members, coordinator_ among them, are gone. If the controller has already been
    // destroyed, the QPointer is null and the delete does nothing.
    delete controller_.data();
}

void CodeEditorWidget::listenForUndoCoalescing(UndoCoalescingSignal signal)
{
    // The loop holds the controller through a QPointer, so it does not keep it alive. It ends when
    // next() yields a false result, or at the first signal after the controller has gone.
    detach([signal, controller = controller_]() -> QCoro::Task<> {
        while (co_await signal.next()) {
            if (!controller)
                co_return;
            controller->breakUndoCoalescing();
        }
    });
}

void CodeEditorWidget::observeBindings()
{
    textObservation_ = text_.changed([this] { scheduleUpdate(); });
    positionObservation_ = position_.changed([this] { scheduleUpdate(); });
    messagesObservation_ = messages_.changed([this] { scheduleUpdate(); });
}

void CodeEditorWidget::scheduleUpdate()
{
    // Three setters called in a row start one timer: the first raises the flag and the other two
    // return here.
    if (updateScheduled_)
        return;
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct updateViewController call clears the flag, so a timer still waiting from before
        // it finds nothing left to do.
        if (updateScheduled_)
            updateViewController();
    });
}

void CodeEditorWidget::setBindings(Binding<QString> text, Binding<Position> position, Binding<Messages> messages)
{
    text_ = std::move(text);
    position_ = std::move(position);
    messages_ = std::move(messages);
    // The observations belong to the earlier bindings and are replaced, so that changes of the new
    // ones schedule updates.
    observeBindings();
    scheduleUpdate();
}

void CodeEditorWidget::setLanguage(LanguageDefinition language)
{
    language_ = std::move(language);
    scheduleUpdate();
}

void CodeEditorWidget::setTheme(Theme theme)
{
    theme_ = std::move(theme);
    scheduleUpdate();
}

void CodeEditorWidget::setLayoutConfiguration(LayoutConfiguration layout)
{
    layoutConfiguration_ = layout;
    scheduleUpdate();
}

void CodeEditorWidget::setIndentationConfiguration(IndentationConfiguration indentation)
{
    indentationConfiguration_ = indentation;
    scheduleUpdate();
}

void CodeEditorWidget::setSetActions(SetActions setActions)
{
    setActions_ = std::move(setActions);
    scheduleUpdate();
}

void CodeEditorWidget::setSetInfo(SetInfo setInfo)
{
    setInfo_ = std::move(setInfo);
    scheduleUpdate();
}

void CodeEditorWidget::setReadOnly(bool readOnly)
{
    // Applied at once, unlike the other setters, since updateViewController does not carry the
    // read-only state.
    readOnly_ = readOnly;
    if (controller_)
        controller_->setReadOnly(readOnly);
}

void CodeEditorWidget::updateViewController()
{
    // Cleared first, so a change made while this update runs can schedule another one.
    updateScheduled_ = false;
    CodeEditorViewController *controller = controller_;
    if (!controller)
        return;
    controller->updatingProgrammatically = true;
    // The coordinator is renewed before the controller is changed, so whatever the changes below
    // report reaches the host's current bindings and callbacks.
    coordinator_->updateCallbacks(setActions_, setInfo_);
    coordinator_->updateBindings(text_, position_);
    CodeView *codeView = controller->codeView();
    if (!codeView) {
        controller->updatingProgrammatically = false;
        return;
    }

    // Text. The view keeps LF between lines, so a host's CRLF text is already shown.
    const QString text = text_.get();
    if (CodeStorage::normalised(text) != codeView->text()) {
        // Ends the running undo group first, so the host's replacement does not join the user's
        // typing.
        controller->breakUndoCoalescing();
        controller->setText(text);
        // Raised again after calls into the controller, so the remaining steps count as
        // programmatic whatever state the call left the flag in.
        controller->updatingProgrammatically = true;
        if (codeView->language() == language_) {
            // The font is captured by value and applied on the next turn of the event loop. With
            // codeView as context object, Qt drops the call if the view is destroyed before then.
            QTimer::singleShot(0, codeView, [codeView, font = theme_.font()] { codeView->setFont(font); });
        }
    }

    const Messages messages = messages_.get();
    if (!sameMessages(controller->messages(), messages))
        controller->setMessages(messages);

    // Selections, compared as the controller applies them; an empty list is never applied.
    const Position position = position_.get();
    if (!position.selections.empty()
        && controller->clampedToText(position.selections) != controller->selections()) {
        controller->setSelections(position.selections);
        controller->updatingProgrammatically = true;
        Info info = coordinator_->info();
        info.selectionSummary = SelectionSummary::of(position.selections, codeView->codeStorageDelegate().lineMap());
        coordinator_->setInfo(std::move(info));
    }

    // With a line height of 17, ten lines give 170, while three give 51 and are raised to 100. A
    // font without a usable height counts as 14 per line. Text was applied above, so the count is
    // that of the new text.
    if (layoutConfiguration_.dynamicHeight) {
        const double line = lineHeight(codeView->font());
        const int lines = codeView->codeStorageDelegate().lineMap().count();
        double height = (line > 0 ? line : 14) * lines;
        if (height <= 100)
            height = 100;
        dynamicHeight_ = int(std::ceil(height));
        controller->view()->setFixedHeight(*dynamicHeight_);
    }

    // Compares the copy of the position read before the selections were applied, so scrolling
    // caused by that step is measured against the host's wish and corrected.
    if (std::abs(position.verticalScrollPosition - controller->verticalScrollPosition()) > 0.0001) {
        controller->setVerticalScrollPosition(position.verticalScrollPosition);
        controller->updatingProgrammatically = true;
    }

    if (theme_.id() != controller->theme().id())
        controller->setTheme(theme_);
    if (layoutConfiguration_.rawValue() != controller->layout().rawValue())
        controller->setLayout(layoutConfiguration_);
    if (indentationConfiguration_.rawValue() != controller->indentation().rawValue())
        controller->setIndentation(indentationConfiguration_);

    if (!(language_ == controller->language())) {
        // Both values must be read before setLanguage, after which the controller no longer holds
        // the language it is compared with.
        const auto previousService = codeView->codeStorageDelegate().languageService();
        const bool sameService = language_.languageService == controller->language().languageService;
        controller->setLanguage(language_);
        controller->updatingProgrammatically = true;
        Info info = coordinator_->info();
        info.language = language_.name;
        coordinator_->setInfo(std::move(info));
        if (!sameService) {
            if (previousService) {
                Actions actions = coordinator_->actions();
                actions.language.extraActions = previousService->extraActions.current().value_or(std::vector<ExtraAction>{});
                coordinator_->setActions(std::move(actions));
            }
            if (language_.languageService) {
                Coordinator *coordinator = coordinator_.get();
                coordinator_->extraActionsSubscription_ = language_.languageService->extraActions.subscribe(
                    this, [coordinator](const std::vector<ExtraAction> &extraActions) {
                        // Starts from the actions as they stand when the service reports, so only
                        // the extra actions are replaced.
                        Actions actions = coordinator->actions();
                        actions.language.extraActions = extraActions;
                        coordinator->setActions(std::move(actions));
                    });
            } else {
                coordinator_->extraActionsSubscription_ = {};
            }
        }
    }
    controller->updatingProgrammatically = false;
}

} // namespace vorn
