#pragma once

#include "Models/AgentMessageFeedback.h"
#include "Models/AgentMessageRole.h"
#include "Models/StreamingPart.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vorn {

class MarkdownContentView;
class AssistantMessageActionBar;
class StreamingPartsView;
class UserMessageActionBar;

// One row of the agent conversation: a user message as a bubble at the right edge, a stored
// reply as rendered text over the full width with its action bar, or the live row of a reply
// being streamed, turned in place into a stored reply's row by markFinalized.
class AgentMessageRowView final : public QWidget {
    Q_OBJECT
public:
    AgentMessageRowView(AgentMessageRole role, const QString &content, const QDateTime &createdAt,
                        std::optional<AgentMessageFeedback> feedback, bool isStreaming, QWidget *parent = nullptr);
    ~AgentMessageRowView() override;

    // 229/126/82 in the dark appearance, 185/85/49 in the light one.
    static QColor userBubbleColor(bool dark);
    // The user text's size in a row of `rowWidth`: wrapped at 0.8 × width − 24, never below 1×1.
    static QSize userTextSize(const QString &text, const QFont &font, int rowWidth);

    std::function<void()> onRetry;
    std::function<void(std::optional<AgentMessageFeedback>)> onFeedbackChanged;

    void updateParts(const StreamingParts &parts);
    void markFinalized(const QString &content, const QDateTime &createdAt, std::optional<AgentMessageFeedback> feedback);
    void setActionBarAlwaysVisible(bool visible);

    AgentMessageRole role() const { return role_; }
    bool isStreamingRow() const { return isStreamingRow_; }
    bool isActionBarAlwaysVisible() const { return actionBarAlwaysVisible_; }
    QWidget *actionBar() const;
    AssistantMessageActionBar *assistantActionBar() const { return assistantActionBar_; }
    UserMessageActionBar *userActionBar() const { return userActionBar_; }
    StreamingPartsView *streamingPartsView() const { return streamingPartsView_; }
    MarkdownContentView *contentView() const { return contentView_; }
    QLabel *userTextLabel() const { return userText_; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildUser(const QString &content, const QDateTime &createdAt);
    // `shown`, when given, is the view that showed the reply as it streamed: it is kept where it is.
    void buildAssistant(const QString &content, std::optional<AgentMessageFeedback> feedback,
                        MarkdownContentView *shown = nullptr);
    void recalculateTextSize();
    void updateActionBarVisibility();
    void copyToClipboard(const QString &text);

    AgentMessageRole role_;
    QVBoxLayout *layout_;
    QWidget *bubble_ = nullptr;
    QLabel *userText_ = nullptr;
    QString userContent_;
    MarkdownContentView *contentView_ = nullptr;
    StreamingPartsView *streamingPartsView_ = nullptr;
    UserMessageActionBar *userActionBar_ = nullptr;
    AssistantMessageActionBar *assistantActionBar_ = nullptr;
    bool isHovering_ = false;
    bool isStreamingRow_ = false;
    bool actionBarAlwaysVisible_ = false;
};

} // namespace vorn
