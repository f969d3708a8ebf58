/*
 * Builds and paints one conversation row in one of three forms chosen in the constructor: a user
 * bubble, a stored reply or a live streaming view. A live row takes updateParts until
 * markFinalized turns it into a stored reply, after which further parts are ignored. The member
 * pointers record the form, since those of the other forms stay null and the methods test them
 * before acting. Action bar visibility comes from two flags, hovering and always visible, joined
 * in updateActionBarVisibility.
 */
#include "Views/Notebook/Agent/AgentMessageRowView.h"

#include "Shared/Palette.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Notebook/Agent/MessageActionBars.h"
#include "Views/Notebook/Agent/StreamingPartsView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vorn {

namespace {

constexpr int bubbleHorizontalInset = 12;
constexpr int bubbleVerticalInset = 8;
constexpr double bubbleWidthFraction = 0.8;

// A hidden action bar keeps its space in the layout, so the row does not change height as the
// pointer enters and leaves.
void retainSizeWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

AgentMessageRowView::AgentMessageRowView(AgentMessageRole role, const QString &content, const QDateTime &createdAt,
                                         std::optional<AgentMessageFeedback> feedback, bool isStreaming, QWidget *parent)
    : QWidget(parent), role_(role), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 4, 0, 4);
    layout_->setSpacing(4);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnAppearanceChange(this);
    // The user role is tested first, so isStreaming has no effect on a user row. A live row has no
    // action bar until it is finalized.
    if (role == AgentMessageRole::user) {
        buildUser(content, createdAt);
    } else if (isStreaming) {
        isStreamingRow_ = true;
        streamingPartsView_ = new StreamingPartsView(this);
        streamingPartsView_->showPlaceholder();
        layout_->addWidget(streamingPartsView_);
    } else {
        buildAssistant(content, feedback);
    }
}

AgentMessageRowView::~AgentMessageRowView() = default;

QColor AgentMessageRowView::userBubbleColor(bool dark) { return dark ? QColor(229, 126, 82) : QColor(185, 85, 49); }

// Measures in two passes: unwrapped for the natural width, then at the chosen width for the
// height. In a row 500 wide the limit is 400 - 24 = 376, so text 120.4 wide gets 121 and text 900
// wide wraps at 376.
QSize AgentMessageRowView::userTextSize(const QString &text, const QFont &font, int rowWidth)
{
    const double maximum = std::max(0.0, rowWidth * bubbleWidthFraction - 2 * bubbleHorizontalInset);
    // A row of 30 or less leaves no room once the insets are taken off: 30 × 0.8 - 24 is 0.
    if (maximum <= 0)
        return {1, 1};
    QTextDocument document;
    document.setDefaultFont(font);
    // The bubble's layout adds the insets itself, so a document margin would count them twice.
    document.setDocumentMargin(0);
    QTextOption option;
    // Lets a long unbroken word, such as a web address, break in the middle instead of exceeding
    // the limit.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    // A width of -1 turns wrapping off, which makes idealWidth the width of the longest line.
    // Rounding up afterwards keeps that line from wrapping for want of a fraction of a pixel.
    document.setTextWidth(-1);
    const int width = std::max(std::min(int(std::ceil(document.idealWidth())), int(maximum)), 1);
    document.setTextWidth(width);
    const int height = int(std::ceil(document.size().height()));
    return {width, std::max(height, 1)};
}

void AgentMessageRowView::buildUser(const QString &content, const QDateTime &createdAt)
{
    // Kept apart from the label because both copying and measuring use the original text.
    userContent_ = content;
    bubble_ = new QWidget(this);
    auto *bubbleLayout = new QVBoxLayout(bubble_);
    bubbleLayout->setContentsMargins(bubbleHorizontalInset, bubbleVerticalInset, bubbleHorizontalInset, bubbleVerticalInset);
    userText_ = new QLabel(bubble_);
    userText_->setTextFormat(Qt::PlainText);
    userText_->setWordWrap(true);
    userText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    userText_->setText(content);
    QPalette palette = userText_->palette();
    // White in both appearances, as the text sits on the painted bubble color and not on the
    // panel.
    palette.setColor(QPalette::WindowText, Qt::white);
    userText_->setPalette(palette);
    bubbleLayout->addWidget(userText_);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the bubble and pushes it to the right edge.
    line->addStretch();
    line->addWidget(bubble_);
    layout_->addLayout(line);

    userActionBar_ = new UserMessageActionBar(createdAt, this);
    retainSizeWhenHidden(userActionBar_);
    userActionBar_->onCopy = [row = QPointer(this)] {
        if (row)
            row->copyToClipboard(row->userContent_);
    };
    layout_->addWidget(userActionBar_);
    updateActionBarVisibility();
}

void AgentMessageRowView::buildAssistant(const QString &content, std::optional<AgentMessageFeedback> feedback,
                                         MarkdownContentView *shown)
{
    // A kept view changes only where the stored text differs from what streamed; the stored
    // text shows at once, never a frame late behind the last streamed one.
    contentView_ = shown ? shown : new MarkdownContentView(this);
    // Runs for a kept view as well, so the stored text has the last word over what was streamed.
    contentView_->updateNow(content);
    // A kept view is still inside the streaming view, which stays in the layout. Adding it here
    // would move it to a new parent.
    if (!shown)
        layout_->addWidget(contentView_);
    assistantActionBar_ = new AssistantMessageActionBar(this);
    retainSizeWhenHidden(assistantActionBar_);
    assistantActionBar_->setFeedback(feedback);
    // Both thumbs share this handler. It asks the bar for the resulting feedback at the time of
    // the click, so it need not know which one was pressed.
    auto report = [row = QPointer(this)] {
        if (row && row->onFeedbackChanged)
            row->onFeedbackChanged(row->assistantActionBar_->resolvedFeedback());
    };
    assistantActionBar_->onThumbsUp = report;
    assistantActionBar_->onThumbsDown = report;
    // Copies the plain text of the rendered view, not the content string passed in.
    assistantActionBar_->onCopyText = [row = QPointer(this)] {
        if (row)
            row->copyToClipboard(row->contentView_->plainText());
    };
    // The owner sets the row's onRetry after construction, so it is looked up at each click
    // instead of being captured here.
    assistantActionBar_->onRetry = [row = QPointer(this)] {
        if (row && row->onRetry)
            row->onRetry();
    };
    layout_->addWidget(assistantActionBar_);
    updateActionBarVisibility();
}

void AgentMessageRowView::copyToClipboard(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

void AgentMessageRowView::updateParts(const StreamingParts &parts)
{
    if (!streamingPartsView_)
        return;
    if (parts.isEmpty())
        streamingPartsView_->showPlaceholder();
    else
        streamingPartsView_->updateParts(parts);
}

// Does nothing for a user row or on a second call. The creation time is not used, as a reply's
// action bar is built without one.
void AgentMessageRowView::markFinalized(const QString &content, const QDateTime &, std::optional<AgentMessageFeedback> feedback)
{
    if (role_ != AgentMessageRole::assistant || !isStreamingRow_)
        return;
    isStreamingRow_ = false;
    // Cleared before either path below, so updateParts can no longer reach the view, even where
    // the widget itself stays on as the parent of the kept text.
    StreamingPartsView *parts = std::exchange(streamingPartsView_, nullptr);
    // A reply that streamed as answer text alone keeps the view that showed it, where it is:
    // made afresh, or even moved to another parent, a long reply held the window for as long
    // as a whole render as it finished.
    if (MarkdownContentView *shown = parts->soleTextView()) {
        buildAssistant(content, feedback, shown);
        return;
    }
    layout_->removeWidget(parts);
    delete parts;
    buildAssistant(content, feedback);
}

void AgentMessageRowView::setActionBarAlwaysVisible(bool visible)
{
    actionBarAlwaysVisible_ = visible;
    updateActionBarVisibility();
}

// Null for a live row. The cast gives both branches of the conditional a common pointer type.
QWidget *AgentMessageRowView::actionBar() const
{
    return role_ == AgentMessageRole::assistant ? static_cast<QWidget *>(assistantActionBar_) : userActionBar_;
}

void AgentMessageRowView::updateActionBarVisibility()
{
    if (QWidget *bar = actionBar())
        bar->setVisible(actionBarAlwaysVisible_ || isHovering_);
}

void AgentMessageRowView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    updateActionBarVisibility();
}

void AgentMessageRowView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    updateActionBarVisibility();
}

// The label gets its size here because the wrap limit depends on the row's width, which is not
// settled while the row is being built.
void AgentMessageRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    recalculateTextSize();
}

void AgentMessageRowView::recalculateTextSize()
{
    if (!userText_)
        return;
    const QSize size = userTextSize(userContent_, userText_->font(), width());
    userText_->setFixedSize(size);
}

// The row paints the bubble's background itself, behind its children. bubble_ is a direct child,
// so its geometry is already in the row's coordinates.
void AgentMessageRowView::paintEvent(QPaintEvent *)
{
    if (!bubble_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(userBubbleColor(Palette::shared().isDarkMode()));
    painter.drawRoundedRect(QRectF(bubble_->geometry()), 14, 14);
}

} // namespace vorn
