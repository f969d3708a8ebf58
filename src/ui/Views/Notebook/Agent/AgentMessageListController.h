#pragma once

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorn {

class AgentChatController;
class AgentMessage;
class AgentMessageRowView;

// The scrolling conversation of the agent panel: a row per stored message of the open chat, a
// live row for the reply being streamed and a banner for the last run's failure. Stored rows are
// made once; the list is rebuilt only when the conversation shrank or its first message changed,
// and the live row becomes the stored reply's row in place. It follows the bottom while the
// user is within 60 points of it.
class AgentMessageListController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int nearBottomThreshold = 60;

    explicit AgentMessageListController(AgentChatController &chatController, QWidget *parent = nullptr);
    ~AgentMessageListController() override;

    // Observed state, for the panel and tests.
    const QList<QUuid> &renderedMessageIds() const { return renderedMessageIds_; }
    AgentMessageRowView *streamingRow() const { return streamingRow_; }
    AgentMessageRowView *lastAssistantRow() const { return lastAssistantRow_; }
    QList<AgentMessageRowView *> rows() const;
    QWidget *errorBanner() const { return errorBanner_; }
    bool userScrolledAway() const { return userScrolledAway_; }
    QScrollArea *scrollArea() const { return scrollArea_; }
    // Counts full rebuilds, so a caller can tell a rebuild from an append.
    int rebuildCount() const { return rebuildCount_; }
    bool isNearBottom(int threshold = nearBottomThreshold) const;

    void syncMessageRows();
    void updateStreamingRow();
    void updateErrorBanner();
    void scrollToBottom();

private:
    AgentMessageRowView *makeRow(const std::shared_ptr<AgentMessage> &message);
    void wireCallbacks(AgentMessageRowView &row, const std::shared_ptr<AgentMessage> &message);
    void addRow(QWidget *row, bool animated);
    void removeStreamingRow();
    void removeErrorBanner();
    void showErrorBanner(const QString &text);
    void scrollPositionChanged();

    AgentChatController &chatController_;
    QScrollArea *scrollArea_;
    QWidget *document_;
    QVBoxLayout *stack_;
    QList<QUuid> renderedMessageIds_;
    QPointer<AgentMessageRowView> streamingRow_;
    QPointer<AgentMessageRowView> lastAssistantRow_;
    QPointer<QWidget> errorBanner_;
    bool userScrolledAway_ = false;
    bool suppressScrollTracking_ = false;
    int rebuildCount_ = 0;
};

} // namespace vorn
