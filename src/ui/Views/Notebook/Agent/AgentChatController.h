#pragma once

#include "Concurrency/CancellationToken.h"
#include "Concurrency/TaskHandle.h"
#include "Models/AgentMessageFeedback.h"
#include "Models/StreamingPart.h"
#include "Services/Agent/NotebookAgentEngine.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class AgentChat;
class AgentMessage;
class BedrockGLMService;
class Connection;
class ModelContainer;
class ModelContext;
class NotebookBlock;
class NotebookDataController;

// The agent state and operations of one notebook window: its chats, the open chat's messages,
// the running turn and its streamed parts, the conversation memory, and the application of the
// notebook changes the agent's tools queue. Lives on the GUI thread; every change signal fires
// only when the value changed. No operation reports a failure: store failures are absorbed, and
// a failed turn shows its description in error().
//
// A turn runs as one detached task. Only the current turn (the latest started, neither stopped
// nor abandoned) touches the streaming flags and parts; choosing or deleting another chat stops
// it as a new chat does, and its reply is stored under its own chat and shown only while that
// chat is open. A stopped turn applies none of the notebook changes its tools queued.
class AgentChatController final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The data controller's context when unset (or one of the controller's own without one).
        ModelContext *modelContext = nullptr;
        // BedrockGLMService::shared() when unset; also the engine's.
        BedrockGLMService *service = nullptr;
        // DatabaseDriverFactory when unset.
        AgentDriverSession::DriverFactory driverFactory;
    };

    static constexpr qsizetype summaryTriggerMessageCount = 18;
    static constexpr qsizetype recentMessageWindow = 10;
    static constexpr qsizetype summaryCharacterThreshold = 12000;

    AgentChatController(QUuid notebookId, ModelContainer &modelContainer, NotebookDataController *notebookDataController,
                        QObject *parent = nullptr);
    AgentChatController(QUuid notebookId, ModelContainer &modelContainer, NotebookDataController *notebookDataController,
                        Options options, QObject *parent = nullptr);
    ~AgentChatController() override;

    const QList<std::shared_ptr<AgentMessage>> &messages() const { return messages_; }
    const QList<std::shared_ptr<AgentChat>> &chats() const { return chats_; }
    const std::shared_ptr<AgentChat> &currentChat() const { return currentChat_; }
    bool isStreaming() const { return isStreaming_; }
    const StreamingParts &streamingParts() const { return streamingParts_; }
    const std::optional<QString> &error() const { return error_; }
    const AgentConnections &selectedConnections() const { return selectedConnections_; }
    void setSelectedConnections(AgentConnections connections);
    const std::optional<QString> &conversationSummary() const { return conversationSummary_; }
    qsizetype summarizedMessageCount() const { return summarizedMessageCount_; }
    qsizetype cachedTotalCharacters() const { return cachedTotalCharacters_; }
    NotebookAgentEngine &engine() { return *engine_; }
    // The running turn, until it ends or is stopped.
    const TaskHandle &streamingTask() const { return streamingTask_; }

    void load();
    // Stops any turn without storing it, then opens an empty chat (the head chat when it is
    // still empty, else a new one).
    void createNewChat();
    // Makes the chat the open one (stopping a turn of another chat) and loads its messages.
    void selectChat(const std::shared_ptr<AgentChat> &chat);
    void loadMessages(const std::shared_ptr<AgentChat> &chat);
    void deleteChat(const std::shared_ptr<AgentChat> &chat);
    void send(const QString &text);
    // Stops the turn and stores what was streamed so far.
    void cancelStreaming();
    void retry(const QUuid &messageId);
    void setFeedback(std::optional<AgentMessageFeedback> feedback, const QUuid &messageId);

Q_SIGNALS:
    void messagesChanged();
    void chatsChanged();
    void currentChatChanged();
    void isStreamingChanged();
    void streamingPartsChanged();
    void errorChanged();
    void selectedConnectionsChanged();
    void conversationSummaryChanged();

private:
    void setMessages(QList<std::shared_ptr<AgentMessage>> messages);
    void setChats(QList<std::shared_ptr<AgentChat>> chats);
    void setCurrentChat(std::shared_ptr<AgentChat> chat);
    void setIsStreaming(bool value);
    void setStreamingParts(StreamingParts parts);
    void setError(std::optional<QString> error);
    void setStreamingFlags(bool value);
    void save();
    qint64 countMessages(const AgentChat &chat);
    QList<std::shared_ptr<AgentMessage>> fetchMessages(const AgentChat &chat, bool sorted);
    void appendStoredMessage(const std::shared_ptr<AgentMessage> &message);
    // Cancels the turn without storing anything and clears the streaming state.
    void abandonTurn();

    void startStreamingTask(std::shared_ptr<AgentChat> chat);
    QCoro::Task<> performAgentLoop(std::shared_ptr<AgentChat> chat, QUuid turnId, CancellationToken token);
    bool isCurrentTurn(const QUuid &turnId) const { return streamingTaskID_ == turnId; }
    QList<BedrockGLMChatMessage> buildBedrockGLMMessages() const;
    void appendOrUpdateText(const QString &token);
    void appendOrUpdateThinking(const QString &token);
    QString serializeThinking(const QList<ResponseContentBlock> &content);
    QString buildFinalContent() const;

    void resetConversationSummary();
    bool shouldSummarizeConversation() const;
    QCoro::Task<> refreshConversationSummaryIfNeeded();

    void applyQueuedChanges();
    void handleBlockCreation(const BlockCreationRequest &request);
    void handleBlockUpdate(const BlockCreationRequest &request, const QUuid &targetId);
    void handleNotebookInfoUpdate(const NotebookInfoUpdate &update);
    void handleDashboardArrangement(const DashboardArrangementRequest &request);
    static void revealBlocksSequentially(QList<std::shared_ptr<NotebookBlock>> blocks, QPointer<NotebookDataController> dataController);
    void markToolCallComplete(const QString &id, const QString &displayText);

    QUuid notebookId_;
    ModelContainer &modelContainer_;
    std::unique_ptr<ModelContext> ownContext_;
    ModelContext *context_ = nullptr;
    QPointer<NotebookDataController> notebookDataController_;
    BedrockGLMService *service_ = nullptr;
    std::shared_ptr<NotebookAgentEngine> engine_;

    QList<std::shared_ptr<AgentMessage>> messages_;
    QList<std::shared_ptr<AgentChat>> chats_;
    std::shared_ptr<AgentChat> currentChat_;
    bool isStreaming_ = false;
    StreamingParts streamingParts_;
    std::optional<QString> error_;
    AgentConnections selectedConnections_;
    TaskHandle streamingTask_;
    QUuid streamingTaskID_ = QUuid::createUuid();
    // The chat of the running turn.
    std::optional<QUuid> turnChatId_;
    std::optional<QDateTime> reasoningStartTime_;
    std::optional<QString> conversationSummary_;
    qsizetype summarizedMessageCount_ = 0;
    qsizetype cachedTotalCharacters_ = 0;
    // Moves on every reset, so a summary that arrives afterwards is dropped.
    quint64 memoryGeneration_ = 0;
};

} // namespace vorn
