/*
 * Turns a typed question into the open tab's filter through the chat service, then has the host
 * load documents with it. A submit starts a detached coroutine that builds a system prompt from
 * the tab's table, waits for the model's reply, stores it through the host's callbacks and starts
 * the load. The processing stage lives with the host, and updateButtons() reads it back, so the
 * code here that sets the stage calls updateButtons() afterwards. A request has its own
 * cancellation token; once the wait ends, the token and alive_ decide whether the reply may still
 * touch the view.
 */
#include "Views/Documents/FloatingActionBar/AISearchView.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"

#include "Database/UnicodeText.h"
#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/AnalyticsService.h"
#include "Services/Bedrock/BedrockGLMError.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/DebugLog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

namespace {

class TableChip final : public QWidget {
public:
    TableChip(const QString &name, QWidget *parent) : QWidget(parent), name_(name)
    {
        const QFontMetrics metrics(TextStyles::font(TextStyle::caption));
        // Left margin 8, icon 12, gap 4, text, right margin 8, so a name 50 pixels wide gives 82.
        // paintEvent() starts the text at 24, the sum of the first three, so the two must change
        // together.
        setFixedSize(8 + 12 + 4 + metrics.horizontalAdvance(name_) + 8, metrics.height() + 8);
        installCustomTooltip(this, QStringLiteral("This table schema is shared with LLM provider"),
                             {.position = TooltipPosition::top, .delay = 0.2, .spacing = 4});
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
        // The half-pixel inset centres the 1-pixel pen on whole pixels; without it the outline
        // would blur and be cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor secondary = Palette::color(NamedColor::secondaryLabel, dark);
        Symbol("table").draw(painter, QRectF(8, (height() - 12) / 2.0, 12, 12), secondary);
        painter.setFont(TextStyles::font(TextStyle::caption));
        painter.setPen(secondary);
        painter.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, name_);
    }

private:
    QString name_;
};

} // namespace

// The timer slots read inputs_.clock, not the parameter, which has already been moved from. This
// relies on inputs_ being declared before both slots in the class.
AISearchView::AISearchView(Inputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), submitEffect_(inputs_.clock), focusTask_(inputs_.clock)
{
    setMaximumWidth(500);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 10);
    column->setSpacing(8);
    field_ = ModeBarControls::textField(QStringLiteral("Ask what to find (e.g. id: 2)..."), 14, this);
    field_->setMinimumWidth(420);
    // The filter sees Return and Escape before the line edit handles them.
    field_->installEventFilter(this);
    column->addWidget(field_);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    chip_ = new TableChip(inputs_.tableName, this);
    actions->addWidget(chip_, 0, Qt::AlignBottom);
    actions->addStretch(1);
    close_ = new StyledButton(QStringLiteral("Close  ESC"), AIBackButtonStyle(), this);
    // A click on a button must not take the focus from the field; otherwise fieldHadFocus_ would
    // be false for a request started with Send.
    close_->setFocusPolicy(Qt::NoFocus);
    actions->addWidget(close_, 0, Qt::AlignBottom);
    stop_ = new StyledButton(ChatSendButtonStyle(), this);
    stop_->setSymbol(Symbol("stop.fill"));
    stop_->setFocusPolicy(Qt::NoFocus);
    send_ = new StyledButton(ChatSendButtonStyle(), this);
    send_->setSymbol(Symbol("arrow.up"));
    send_->setFocusPolicy(Qt::NoFocus);
    actions->addWidget(stop_, 0, Qt::AlignBottom);
    actions->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(actions);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onBack)
            inputs_.onBack();
    });
    connect(stop_, &QAbstractButton::clicked, this, &AISearchView::cancelProcessing);
    connect(send_, &QAbstractButton::clicked, this, &AISearchView::submit);
    connect(field_, &QLineEdit::textChanged, this, &AISearchView::updateButtons);
    // Calls processingStage(), so the host's callback must already work when the view is built.
    updateButtons();
    Palette::repaintOnAppearanceChange(this);
}

AISearchView::~AISearchView()
{
    *alive_ = false;
    // Leaving AI search drops the request: its reply is not applied to a view that is gone.
    request_.cancel();
}

void AISearchView::paintEvent(QPaintEvent *)
{
}

// Derives the controls' state from the host's stage and the field's text, so it has to run after
// either changes. Stop and Send are never shown together: the stage picks one.
void AISearchView::updateButtons()
{
    const bool idle = inputs_.processingStage() == ProcessingStage::idle;
    field_->setEnabled(idle);
    stop_->setVisible(!idle);
    send_->setVisible(idle);
    send_->setEnabled(!field_->text().trimmed().isEmpty());
}

void AISearchView::processingStageDidChange()
{
    updateButtons();
}

// Returning true keeps the key from the field and from further handling. With Shift or Ctrl held,
// the key goes on as usual.
bool AISearchView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            submit();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (inputs_.onBack)
                inputs_.onBack();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The text is copied before the coroutine starts, and the shared flag is tested before any member
// is used, because detached work is not tied to the view's lifetime.
void AISearchView::submit()
{
    const QString text = field_->text();
    detach([this, alive = alive_, text]() -> QCoro::Task<> {
        if (*alive)
            co_await processNaturalLanguageQuery(text);
    });
}

QCoro::Task<> AISearchView::processNaturalLanguageQuery(QString search)
{
    if (search.isEmpty())
        co_return;
    // A local copy of the shared pointer lets the flag be read after the wait, even when the view
    // and its members are gone.
    const auto alive = alive_;
    // Taken before the wait for the analytics call, which receives this count and not the
    // question.
    const qint64 queryLength = UnicodeText::graphemeCount(search);
    // An earlier request is cancelled before its token is replaced, so its coroutine returns at
    // the check after its wait. The local copy stays tied to this request even if a later one
    // overwrites request_.
    request_.cancel();
    const CancellationToken token;
    request_ = token;
    // Disabling the field below moves the focus away; a failure or a stop gives it back to a
    // field that had it.
    fieldHadFocus_ = field_->hasFocus();
    inputs_.setProcessingStage(ProcessingStage::writingQuery);
    updateButtons();
    // Holds the connection instance across the wait, independently of the view.
    const auto instance = inputs_.instance;
    std::exception_ptr failure;
    QString reply;
    try {
        reply = co_await performAIQuery(instance ? instance->databaseService() : nullptr, search, token);
    } catch (...) {
        // Kept for later instead of handled here, so that the check below comes first and the
        // failure of a stopped request changes nothing.
        failure = std::current_exception();
    }
    // Stopped, superseded or left: the reply goes nowhere.
    if (!*alive || token.isCancelled())
        co_return;
    if (failure) {
        // Enables the field again, which has to come before setFocus(): a disabled widget cannot
        // take the focus.
        handleQueryError(failure);
        if (fieldHadFocus_)
            field_->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // A reply without content arrives here as an empty string and is set like any other.
    inputs_.setFilter(reply);
    if (instance)
        if (const auto analytics = instance->databaseService()->analytics())
            analytics->trackAISearch(instance->connection()->databaseType(), queryLength, 0);
    // Reads the filter back from the host, so the load uses what the host now holds.
    processQueryResult(inputs_.filter());
}

// Throws invalidResponse when there is no selected tab or database service; the caller catches it
// at its co_await. A cancel during the prompt's build returns an empty string, which the caller
// drops because it tests the same token.
QCoro::Task<QString> AISearchView::performAIQuery(std::shared_ptr<DatabaseService> databaseService, QString search,
                                                  CancellationToken token)
{
    const auto instance = inputs_.instance;
    const auto tab = instance ? instance->selectedTab() : nullptr;
    if (!tab || !databaseService)
        throw BedrockGLMError::invalidResponse();
    // Read before the first wait: the view may be gone after it.
    BedrockGLMService &service = inputs_.chatService ? *inputs_.chatService : BedrockGLMService::shared();
    const QString systemPrompt = co_await databaseService->buildSystemPrompt(tab->name(), tab->databaseSchema());
    if (token.isCancelled())
        co_return QString();
    // The question is sent as a single user message, so earlier questions have no influence on the
    // answer.
    const BedrockGLMChatResult result = co_await service.chatCompletion(
        {BedrockGLMChatMessage{.role = BedrockGLMChatMessage::Role::user, .content = search}}, systemPrompt, {}, maxTokens,
        model, temperature, BedrockThinkingMode::disabled, token);
    co_return result.assistantMessage.content.value_or(QString()).trimmed();
}

// The stage stays busy for 150 ms after the load is requested, then goes back to idle and the
// field can be used again. The callback may capture this, because submitEffect_ is a member and
// cancels its timer when destroyed.
void AISearchView::processQueryResult(const QString &filter)
{
    field_->clear();
    if (inputs_.onLoadDocuments)
        inputs_.onLoadDocuments(filter);
    inputs_.setIsSubmitAnimating(true);
    submitEffect_.start(150, [this] {
        inputs_.setIsSubmitAnimating(false);
        inputs_.setProcessingStage(ProcessingStage::idle);
        updateButtons();
        field_->setFocus(Qt::OtherFocusReason);
    });
}

// The error goes to the debug log, and the question stays in the field for another try, since the
// text is cleared on success alone.
void AISearchView::handleQueryError(std::exception_ptr error)
{
    debugLog(QStringLiteral("Error: ") + localizedDescription(error));
    inputs_.setProcessingStage(ProcessingStage::idle);
    updateButtons();
}

// The coroutine returns without touching the stage once it sees the cancelled token, so the stage
// is reset here. Focus comes last because updateButtons() must enable the field first.
void AISearchView::cancelProcessing()
{
    request_.cancel();
    inputs_.setProcessingStage(ProcessingStage::idle);
    updateButtons();
    if (fieldHadFocus_)
        field_->setFocus(Qt::OtherFocusReason);
}

// The step reschedules itself through a weak pointer, since a strong one stored inside itself
// would never be freed. The pending timer's closure holds the strong reference, so the step is
// released when no further try is scheduled. Tries fall at about 0, 16, 32 and so on up to 112 ms;
// the ninth call finds the count at 8 and stops.
void AISearchView::focusSearchField()
{
    focusTask_.cancel();
    focusTries_ = 0;
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, weak = std::weak_ptr(step)] {
        if (focusTries_ >= 8 || inputs_.processingStage() != ProcessingStage::idle)
            return;
        ++focusTries_;
        field_->setFocus(Qt::OtherFocusReason);
        if (auto again = weak.lock())
            focusTask_.start(16, [again] { (*again)(); });
    };
    // Even the first try goes through the clock, so the focus does not move inside the caller's
    // own call.
    focusTask_.start(0, [step] { (*step)(); });
}

} // namespace vorn
