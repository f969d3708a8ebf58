/*
 * Keeps a scrolling column of row widgets in step with the chat controller's messages, streamed
 * parts and error. Observation loops set up in the constructor call syncMessageRows,
 * updateStreamingRow and updateErrorBanner, and these add, convert or delete widgets and end in a
 * scroll to the bottom where content was added or changed. Rows and the banner share one layout
 * whose last item is a stretch, so insertions go just before it. Two flags govern scrolling:
 * userScrolledAway_ stops the following, and suppressScrollTracking_ keeps the list's own
 * scrolling from being read as the user's.
 */
#include "Views/Notebook/Agent/AgentMessageListController.h"

#include "Models/AgentMessage.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Views/Notebook/Agent/AgentAppearance.h"
#include "Shared/Symbol.h"
#include "Views/Notebook/Agent/AgentAnimations.h"
#include "Views/Notebook/Agent/AgentChatController.h"
#include "Views/Notebook/Agent/AgentMessageRowView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vorn {

namespace {

// "Something went wrong" over the failure text, on a soft red card with an icon well.
class ErrorBanner final : public QWidget {
public:
    ErrorBanner(const QString &text, QWidget *parent) : QWidget(parent)
    {
        Palette::repaintOnAppearanceChange(this);
        setMinimumHeight(54);
        auto *layout = new QGridLayout(this);
        // The left margin of 52 leaves room for the painted icon well: 12 to its left edge, 30 for
        // its width, 10 before the text.
        layout->setContentsMargins(12 + 30 + 10, 11, 14, 12);
        layout->setVerticalSpacing(2);
        auto *title = new QLabel(tr("Something went wrong"), this);
        QFont titleFont = title->font();
        titleFont.setPixelSize(13);
        titleFont.setWeight(QFont::Medium);
        title->setFont(titleFont);
        message_ = new QLabel(text, this);
        message_->setObjectName(QStringLiteral("errorMessage"));
        // Plain text, so markup inside a failure message shows literally instead of being
        // rendered.
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        QFont messageFont = message_->font();
        messageFont.setPixelSize(12);
        message_->setFont(messageFont);
        // Caps the message at three lines. With a line spacing of 15 the label gets at most 45
        // pixels, and longer text is cut off there.
        message_->setMaximumHeight(QFontMetrics(messageFont).lineSpacing() * 3);
        followLabelColor(message_, NamedColor::secondaryLabel);
        layout->addWidget(title, 0, 0);
        layout->addWidget(message_, 1, 0);
    }
    QLabel *message() const { return message_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read at paint time rather than stored, so a repaint is enough to pick up a new
        // appearance.
        const bool dark = Palette::shared().isDarkMode();
        painter.setBrush(dark ? QColor::fromRgbF(1.0, 0.35, 0.30, 0.08) : QColor::fromRgbF(0.9, 0.2, 0.15, 0.06));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        // The well spans 12 to 42 on both axes, which puts its center at 27. The 14-pixel symbol
        // below is therefore drawn from 20 to 34.
        const QRectF well(12, 12, 30, 30);
        painter.setBrush(dark ? QColor::fromRgbF(1.0, 0.35, 0.30, 0.15) : QColor::fromRgbF(0.9, 0.2, 0.15, 0.10));
        painter.drawRoundedRect(well, 8, 8);
        Symbol("exclamationmark.circle")
            .draw(painter, QRectF(well.center() - QPointF(7, 7), QSizeF(14, 14)),
                  dark ? QColor::fromRgbF(1.0, 0.45, 0.40) : QColor::fromRgbF(0.85, 0.2, 0.15));
    }

private:
    QLabel *message_;
};

} // namespace

AgentMessageListController::AgentMessageListController(AgentChatController &chatController, QWidget *parent)
    : QWidget(parent), chatController_(chatController), scrollArea_(new QScrollArea(this)), document_(new QWidget), stack_(new QVBoxLayout(document_))
{
    setObjectName(QStringLiteral("AgentMessageList"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scrollArea_);
    // 12 in from both sides, 12 above the first row, rows 2 apart, 112 below the last one.
    stack_->setContentsMargins(12, 12, 12, 112);
    stack_->setSpacing(2);
    // The stretch takes up spare height, so a short conversation stays at the top. It has to
    // remain the last item: addRow and showErrorBanner insert at count() - 1, and the rebuild
    // stops when one item is left.
    stack_->addStretch(1);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document takes the viewport's width, so rows wrap to the panel instead of running off
    // where no horizontal bar could reach them.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(document_);
    // setWidget turns the fill on; the list shows the panel's background.
    document_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    QScrollBar *bar = scrollArea_->verticalScrollBar();
    // Fires for user scrolling and for setValue calls alike, which is why scrollPositionChanged
    // has to consult the suppression flag.
    connect(bar, &QScrollBar::valueChanged, this, [this] { scrollPositionChanged(); });
    // New content while following: keep the bottom in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (userScrolledAway_)
            return;
        // The earlier value is put back instead of plain false, so a range change arriving while
        // another method holds the suppression does not end it early.
        const bool suppressed = suppressScrollTracking_;
        suppressScrollTracking_ = true;
        scrollArea_->verticalScrollBar()->setValue(maximum);
        suppressScrollTracking_ = suppressed;
    });

    (new ObservationLoop(this, [this] { syncMessageRows(); }))
        ->track(&chatController_, &AgentChatController::messagesChanged)
        .track(&chatController_, &AgentChatController::isStreamingChanged);
    (new ObservationLoop(this, [this] { updateStreamingRow(); }))->track(&chatController_, &AgentChatController::streamingPartsChanged);
    (new ObservationLoop(this, [this] { updateErrorBanner(); }))->track(&chatController_, &AgentChatController::errorChanged);
}

AgentMessageListController::~AgentMessageListController() = default;

// Walks the layout from top to bottom. The stretch has no widget and the banner fails the cast, so
// both are left out, while a live streaming row is included.
QList<AgentMessageRowView *> AgentMessageListController::rows() const
{
    QList<AgentMessageRowView *> rows;
    for (int index = 0; index < stack_->count(); ++index)
        if (auto *row = qobject_cast<AgentMessageRowView *>(stack_->itemAt(index)->widget()))
            rows.append(row);
    return rows;
}

// With a maximum of 1000 and a threshold of 60, a value of 940 counts as near and 939 does not.
// Content that fits the viewport has a maximum of 0 and is near by definition.
bool AgentMessageListController::isNearBottom(int threshold) const
{
    const QScrollBar *bar = scrollArea_->verticalScrollBar();
    return bar->maximum() - bar->value() <= threshold;
}

// Works in both directions: leaving the bottom zone stops the following, and scrolling back into
// it starts it again.
void AgentMessageListController::scrollPositionChanged()
{
    if (!suppressScrollTracking_)
        userScrolledAway_ = !isNearBottom();
}

// Appends rows for new messages where it can and rebuilds otherwise, then brings the live row in
// line with isStreaming. Stored messages come first on purpose: a finished reply must claim the
// live row before the last step would delete it.
void AgentMessageListController::syncMessageRows()
{
    // Held while rows come and go, so position changes caused here do not alter userScrolledAway_.
    // Both ways out of this method go through scrollToBottom, which releases it.
    suppressScrollTracking_ = true;
    const auto &messages = chatController_.messages();
    // With a, b, c rendered, a list of a, b is shorter and rebuilds, as does one that starts with
    // x. A list of a, b, c, d keeps the rows and appends from index 3. Changes to a message
    // already rendered are not detected here.
    const bool rebuild = messages.size() < renderedMessageIds_.size() ||
                         (!messages.isEmpty() && !renderedMessageIds_.isEmpty() && messages.first()->id() != renderedMessageIds_.first());
    if (rebuild) {
        ++rebuildCount_;
        // If a reply is still streaming after the rebuild, the code further down makes a new live
        // row from the current parts.
        removeStreamingRow();
        // Empties the layout down to the stretch. takeAt hands over the item but not its widget,
        // so both are deleted. An error banner goes with the rows, and its QPointer then reads
        // null.
        while (stack_->count() > 1) {
            QLayoutItem *item = stack_->takeAt(0);
            delete item->widget();
            delete item;
        }
        renderedMessageIds_.clear();
        lastAssistantRow_.clear();
        for (const auto &message : messages) {
            AgentMessageRowView *row = makeRow(message);
            if (message->role() == AgentMessageRole::assistant) {
                // The permanently visible action bar moves along with the newest reply, so the
                // previous holder gives it up first.
                if (lastAssistantRow_)
                    lastAssistantRow_->setActionBarAlwaysVisible(false);
                lastAssistantRow_ = row;
            }
            addRow(row, false);
            renderedMessageIds_.append(message->id());
        }
        if (lastAssistantRow_)
            lastAssistantRow_->setActionBarAlwaysVisible(true);
    } else {
        for (qsizetype index = renderedMessageIds_.size(); index < messages.size(); ++index) {
            const auto &message = messages[index];
            const bool assistant = message->role() == AgentMessageRole::assistant;
            // The live row already shows this reply, so it is converted in place instead of being
            // replaced by a second row.
            if (assistant && streamingRow_) {
                if (lastAssistantRow_)
                    lastAssistantRow_->setActionBarAlwaysVisible(false);
                streamingRow_->markFinalized(message->content(), message->createdAt(), message->feedback());
                // The live row was created without callbacks, since there was no stored message
                // whose id they could pass on.
                wireCallbacks(*streamingRow_, message);
                streamingRow_->setActionBarAlwaysVisible(true);
                lastAssistantRow_ = streamingRow_;
                // From here on the row belongs to a stored message. If the pointer stayed set,
                // removeStreamingRow would delete that message's row once streaming ends.
                streamingRow_.clear();
            } else {
                if (assistant && lastAssistantRow_)
                    lastAssistantRow_->setActionBarAlwaysVisible(false);
                AgentMessageRowView *row = makeRow(message);
                if (assistant) {
                    row->setActionBarAlwaysVisible(true);
                    lastAssistantRow_ = row;
                }
                addRow(row, true);
            }
            renderedMessageIds_.append(message->id());
        }
    }

    if (chatController_.isStreaming()) {
        if (!streamingRow_) {
            // A new live row brings the view back to the bottom even if the user had scrolled up
            // before.
            userScrolledAway_ = false;
            auto *row = new AgentMessageRowView(AgentMessageRole::assistant, QString(), QDateTime::currentDateTimeUtc(), std::nullopt, true);
            addRow(row, true);
            row->updateParts(chatController_.streamingParts());
            streamingRow_ = row;
            scrollToBottom();
            return;
        }
    } else {
        // Reached with a live row still present when streaming ended without a stored reply to
        // take it over. After a conversion the pointer is null and this does nothing.
        removeStreamingRow();
    }
    scrollToBottom();
}

// The row is created without a parent. Inserting it into the layout in addRow gives it one, so a
// row from here must be passed on to addRow.
AgentMessageRowView *AgentMessageListController::makeRow(const std::shared_ptr<AgentMessage> &message)
{
    auto *row = new AgentMessageRowView(message->role(), message->content(), message->createdAt(), message->feedback(), false);
    wireCallbacks(*row, message);
    return row;
}

// The callbacks share ownership of the message, so its id stays available for as long as the row
// exists. The list is held through a QPointer and checked at each call.
void AgentMessageListController::wireCallbacks(AgentMessageRowView &row, const std::shared_ptr<AgentMessage> &message)
{
    row.onRetry = [list = QPointer(this), message] {
        if (list)
            list->chatController_.retry(message->id());
    };
    row.onFeedbackChanged = [list = QPointer(this), message](std::optional<AgentMessageFeedback> feedback) {
        if (list)
            list->chatController_.setFeedback(feedback, message->id());
    };
}

void AgentMessageListController::addRow(QWidget *row, bool animated)
{
    row->setSizePolicy(QSizePolicy::Preferred, row->sizePolicy().verticalPolicy());
    stack_->insertWidget(stack_->count() - 1, row);
    if (animated)
        AgentAnimations::fadeAndSlideIn(row, 20, 300);
}

// Without a live row nothing is drawn, but scrollToBottom must still run to release the
// suppression set here.
void AgentMessageListController::updateStreamingRow()
{
    suppressScrollTracking_ = true;
    if (streamingRow_)
        streamingRow_->updateParts(chatController_.streamingParts());
    scrollToBottom();
}

void AgentMessageListController::updateErrorBanner()
{
    if (const auto &error = chatController_.error())
        showErrorBanner(*error);
    else
        removeErrorBanner();
}

void AgentMessageListController::removeStreamingRow()
{
    if (!streamingRow_)
        return;
    stack_->removeWidget(streamingRow_);
    delete streamingRow_.data();
    streamingRow_.clear();
}

void AgentMessageListController::removeErrorBanner()
{
    if (!errorBanner_)
        return;
    stack_->removeWidget(errorBanner_);
    delete errorBanner_.data();
    errorBanner_.clear();
}

// An existing banner is replaced rather than updated, so there is at most one and a new failure
// fades in again. It goes below the rows present at that moment.
void AgentMessageListController::showErrorBanner(const QString &text)
{
    removeErrorBanner();
    auto *banner = new ErrorBanner(text, nullptr);
    banner->setObjectName(QStringLiteral("AgentErrorBanner"));
    stack_->insertWidget(stack_->count() - 1, banner);
    AgentAnimations::fadeIn(banner, 250);
    errorBanner_ = banner;
    scrollToBottom();
}

void AgentMessageListController::scrollToBottom()
{
    // The position is left alone while the user reads further up, but the flag is still released.
    // Callers set it and rely on this method to clear it, and if it stayed set, later user
    // scrolling would go unnoticed.
    if (userScrolledAway_) {
        suppressScrollTracking_ = false;
        return;
    }
    suppressScrollTracking_ = true;
    QScrollBar *bar = scrollArea_->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The range follows the layout later: rangeChanged keeps the bottom then, under its own
    // suppression, and a clamp to a smaller range lands on the bottom. Released at once, so a
    // scroll of the user's right after a delta is never taken for the list's own.
    suppressScrollTracking_ = false;
}

} // namespace vorn
