/*
 * Runs one AI query request at a time from a small text prompt and streams the growing answer to
 * its host through signals. generateCommand sets the flags, starts the stream and detaches a
 * coroutine that reads it; refresh turns the flags into what is visible. isGenerating_ covers the
 * wait for the first piece and running_ the whole request, so the prompt can be dismissed while
 * pieces still arrive. Either cancel or the end of the coroutine clears running_ and emits
 * finished; the cancelled token keeps both from doing so for the same request.
 */
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"

#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionInstance.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Utilities/DebugLog.h"
#include "Views/Documents/TabContent/SQLEditor/FloatingBox.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

AICommandPrompt::AICommandPrompt(std::shared_ptr<ConnectionInstance> instance, SQLEditorAI ai, int cursorLineNumber,
                                 QString selectedText, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), ai_(std::move(ai)), cursorLineNumber_(cursorLineNumber),
      selectedText_(std::move(selectedText))
{
    // The 2 extra pixels leave one on each side of the box that paintEvent draws inset by 1, so
    // the 450-wide prompt is a 452-wide widget.
    setFixedWidth(width + 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(14);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setTextMargins(4, 0, 0, 0);
    field_->setPlaceholderText(placeholderText());
    field_->setFont(TextStyles::font(TextStyle::body));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter see Return and Escape before the line edit handles them itself.
    field_->installEventFilter(this);
    column->addWidget(field_);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    generate_ = new StyledButton(QStringLiteral("Generate \u23CE"), AICommandPromptPrimaryButtonStyle(), this);
    cancel_ = new StyledButton(QStringLiteral("Cancel  ESC"), AICommandPromptSecondaryButtonStyle(), this);
    spinner_ = new ProgressSpinner(10, this);
    error_ = new QLabel(QStringLiteral("Something went wrong. Please try again."), this);
    error_->setFont(TextStyles::font(TextStyle::caption));
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    error_->setPalette(red);
    row->addWidget(generate_);
    row->addWidget(cancel_);
    row->addWidget(spinner_);
    row->addWidget(error_);
    row->addStretch();
    column->addLayout(row);

    connect(generate_, &QAbstractButton::clicked, this, &AICommandPrompt::generateCommand);
    connect(cancel_, &QAbstractButton::clicked, this, &AICommandPrompt::cancel);
    // Editing withdraws an earlier error and re-evaluates whether Generate is enabled.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        hasError_ = false;
        refresh();
    });
    Palette::repaintOnAppearanceChange(this);
    refresh();
    adjustSize();
}

AICommandPrompt::~AICommandPrompt()
{
    // A prompt that goes away takes its request with it.
    cancellation_.cancel();
}

QString AICommandPrompt::placeholderText() const
{
    return selectedText_.isEmpty() ? QStringLiteral("What do you want to generate?")
                                   : QStringLiteral("What do you want to do with the selected query?");
}

void AICommandPrompt::refresh()
{
    generate_->setVisible(!isGenerating_);
    // Spaces alone keep the button disabled, which matches generateCommand: it trims the text and
    // refuses an empty request.
    generate_->setEnabled(!field_->text().trimmed().isEmpty());
    spinner_->setVisible(isGenerating_);
    error_->setVisible(!isGenerating_ && hasError_);
}

void AICommandPrompt::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus moves 100 ms after the show event. With field_ as the context object, the call is
    // dropped if the prompt is destroyed first.
    QTimer::singleShot(100, field_, [field = QPointer(field_)] {
        if (field)
            field->setFocus();
    });
}

bool AICommandPrompt::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary KeyPress, so the action runs on the press alone and not twice.
    if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        if (Keymap::matches(key, KeyCommand::dismissAICommandPrompt)) {
            if (press)
                cancel();
            event->accept();
            return true;
        }
        if (!isGenerating_ && Keymap::matches(key, KeyCommand::generateCommand)) {
            if (press)
                generateCommand();
            event->accept();
            return true;
        }
        // Plain Return is consumed even when nothing can be sent, so it does not travel on to a
        // parent widget.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (press && !isGenerating_ && generate_->isEnabled())
                generateCommand();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AICommandPrompt::cancel()
{
    // The token is cancelled and running_ cleared before the signals go out, so a slot that asks
    // isRunning gets false. finished follows only if a request was under way; closing an idle
    // prompt emits dismissed alone.
    cancellation_.cancel();
    const bool wasRunning = running_;
    running_ = false;
    Q_EMIT dismissed();
    if (wasRunning)
        Q_EMIT finished();
}

void AICommandPrompt::report(bool success)
{
    const auto &service = instance_->databaseService();
    if (service && service->analytics())
        service->analytics()->trackAIQueryGeneration(!selectedText_.trimmed().isEmpty(), instance_->databaseType(),
                                                     field_->text().trimmed().size(), success);
}

void AICommandPrompt::generateCommand()
{
    const QString request = field_->text().trimmed();
    // running_ is tested rather than isGenerating_, because after the first piece the latter is
    // false while the stream goes on.
    if (request.isEmpty() || running_)
        return;
    isGenerating_ = true;
    hasError_ = false;
    running_ = true;
    refresh();
    // A blank selection is passed as none; any other goes out as selected, with its outer spaces.
    const std::optional<QString> selection =
        selectedText_.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(selectedText_);
    // A fresh token per request: the one left by an earlier cancel would stop the new request at
    // once. The coroutine keeps its own copy, so replacing the member does not change what an
    // older coroutine checks.
    cancellation_ = CancellationToken();
    AsyncChannel<QString> stream = ai_.generateSQL(request, selection, instance_->databaseService(), cancellation_);
    detach([self = QPointer(this), stream, token = cancellation_]() -> QCoro::Task<> {
        QString answer;
        bool first = true;
        try {
            while (std::optional<QString> piece = co_await stream.next()) {
                // Every wait may outlast the prompt or a cancel, so both are checked before self
                // is touched again.
                if (!self || token.isCancelled())
                    co_return;
                answer += *piece;
                if (first) {
                    first = false;
                    self->isGenerating_ = false;
                    self->refresh();
                    Q_EMIT self->dismissed();
                }
                Q_EMIT self->answerChanged(answer);
            }
            if (!self || token.isCancelled())
                co_return;
            self->report(true);
            self->hasError_ = false;
            // An answer without text left no piece to end the spinner: back to idle, the request kept.
            self->isGenerating_ = false;
            self->refresh();
        } catch (...) {
            // A failure that follows a cancel is neither shown nor reported, since cancel has
            // already emitted finished.
            if (!self || token.isCancelled())
                co_return;
            self->isGenerating_ = false;
            self->hasError_ = true;
            self->refresh();
            self->report(false);
            debugLog(localizedDescription(std::current_exception()));
        }
        self->running_ = false;
        Q_EMIT self->finished();
    });
}

void AICommandPrompt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFloatingBox(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 12, 1, 0.1, 0);
}

} // namespace vorn
