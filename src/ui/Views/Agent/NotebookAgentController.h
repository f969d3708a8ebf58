#pragma once

#include "Views/Notebook/Agent/AgentChatController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vorn {

class AgentChatInputView;
class AgentEmptyStateView;
class AgentHeaderView;
class AgentMessageListController;
class NotebookDataController;

// The agent panel of a notebook window, the inspector of its agent-panel split: the header, the
// conversation (or the suggestions while the chat is empty) and the prompt input, over the
// notebook's one agent state. A first prompt handed over by the notebook's empty page is sent
// once, when the panel has loaded the chats or later when it arrives.
class NotebookAgentController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookAgentController(NotebookDataController &dataController, QWidget *parent = nullptr);
    NotebookAgentController(NotebookDataController &dataController, AgentChatController::Options options, QWidget *parent = nullptr);
    ~NotebookAgentController() override;

    AgentChatController &chatController() const { return *chatController_; }
    AgentHeaderView *headerView() const { return headerView_; }
    AgentEmptyStateView *emptyStateView() const { return emptyStateView_; }
    AgentMessageListController *messageListController() const { return messageListController_; }
    AgentChatInputView *chatInputView() const { return chatInputView_; }
    // The history list while it is open.
    QWidget *chatHistoryPopover() const { return chatHistoryPopover_; }

    void showChatHistoryPopover();

protected:
    // Each time the panel comes on screen the caret goes to the prompt.
    void showEvent(QShowEvent *event) override;

private:
    void setupViews();
    void wireCallbacks();
    void startObserving();
    void syncEmptyStateVisibility();
    void syncHeaderTitle();
    void syncHeaderActions();
    void syncAvailableConnections();
    void trackConnectionNames();
    void trackCurrentChatTitle();
    void handlePendingMessage();
    void closeChatHistoryPopover();

    NotebookDataController &dataController_;
    std::unique_ptr<AgentChatController> chatController_;
    AgentHeaderView *headerView_ = nullptr;
    AgentEmptyStateView *emptyStateView_ = nullptr;
    AgentMessageListController *messageListController_ = nullptr;
    AgentChatInputView *chatInputView_ = nullptr;
    QPointer<QWidget> chatHistoryPopover_;
    QObject *connectionWatch_ = nullptr;
    QMetaObject::Connection titleConnection_;
};

} // namespace vorn
