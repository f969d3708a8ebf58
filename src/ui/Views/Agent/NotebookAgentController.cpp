/*
 * Builds the agent panel and keeps its views in step with one AgentChatController. Callbacks set
 * on the header, the input and the empty state carry what the user does to the chat controller,
 * the data controller or a sibling view. Change signals carry state back: they rerun small sync
 * methods that read the current state afresh and push it into the views. Construction depends on
 * its order: views before the callbacks set on them, chats loaded before the first sync, a waiting
 * prompt last.
 */
#include "Views/Agent/NotebookAgentController.h"

#include "Models/AgentChat.h"
#include "Models/Connection.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Views/Notebook/Agent/AgentChatHistoryPopoverController.h"
#include "Views/Notebook/Agent/AgentChatInputView.h"
#include "Views/Notebook/Agent/AgentMessageListController.h"
#include "Views/Notebook/Agent/AgentMessageRowView.h"
#include "Views/Notebook/Agent/AgentPanelChrome.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vorn {

NotebookAgentController::NotebookAgentController(NotebookDataController &dataController, QWidget *parent)
    : NotebookAgentController(dataController, AgentChatController::Options{}, parent)
{
}

NotebookAgentController::NotebookAgentController(NotebookDataController &dataController, AgentChatController::Options options,
                                                 QWidget *parent)
    : QWidget(parent), dataController_(dataController),
      chatController_(std::make_unique<AgentChatController>(dataController.notebookId(), dataController.modelContainer(), &dataController,
                                                            std::move(options)))
{
    setObjectName(QStringLiteral("NotebookAgent"));
    Palette::repaintOnAppearanceChange(this);
    setupViews();
    wireCallbacks();
    // The syncs below read the messages and the current chat, so the chats are loaded first.
    chatController_->load();
    syncEmptyStateVisibility();
    syncHeaderTitle();
    syncHeaderActions();
    syncAvailableConnections();
    startObserving();
    // A prompt stored before the panel existed sends no further change signal, so it is looked for
    // once here; startObserving covers those that come later.
    handlePendingMessage();
}

// Members are destroyed before the QWidget base deletes the child widgets. Left to that order, the
// message list would still exist when chatController_, on which it was built, is already gone.
NotebookAgentController::~NotebookAgentController()
{
    closeChatHistoryPopover();
    // The views observe the agent state; they go before it.
    delete messageListController_;
    messageListController_ = nullptr;
}

void NotebookAgentController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    chatInputView_->focusInput();
}

void NotebookAgentController::setupViews()
{
    headerView_ = new AgentHeaderView(this);
    messageListController_ = new AgentMessageListController(*chatController_, this);
    emptyStateView_ = new AgentEmptyStateView(this);
    chatInputView_ = new AgentChatInputView(dataController_.connections(), this);

    // The list and the empty state share the middle cell; only one of them shows. The empty
    // state rests on the input and never rises above the header.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView_, 0, 0);
    layout->addWidget(messageListController_, 1, 0);
    layout->addWidget(emptyStateView_, 1, 0, Qt::AlignBottom);
    layout->addWidget(chatInputView_, 2, 0);
    layout->setRowStretch(1, 1);
}

void NotebookAgentController::wireCallbacks()
{
    // The callbacks hold a guarded pointer instead of a bare this, so one that runs after the
    // panel is gone does nothing.
    const QPointer<NotebookAgentController> self(this);
    headerView_->onClose = [self] {
        if (self)
            self->dataController_.setIsRightSidebarVisible(false);
    };
    headerView_->onCompose = [self] {
        // A chat without messages already serves as a new one, so composing again does not ask for
        // a second empty chat.
        if (self && !self->chatController_->messages().isEmpty())
            self->chatController_->createNewChat();
    };
    headerView_->onNewChat = [self] {
        if (self)
            self->showChatHistoryPopover();
    };
    chatInputView_->onSend = [self](const QString &text) {
        if (!self)
            return;
        self->chatController_->send(text);
        self->chatInputView_->setIsStreaming(true);
    };
    chatInputView_->onStop = [self] {
        if (self)
            self->chatController_->cancelStreaming();
    };
    emptyStateView_->onSuggestionSelected = [self](const QString &text) {
        if (self)
            self->chatInputView_->setText(text);
    };
    chatInputView_->onConnectionsChanged = [self](const AgentConnections &connections) {
        if (self)
            self->chatController_->setSelectedConnections(connections);
    };
}

void NotebookAgentController::startObserving()
{
    (new ObservationLoop(this, [this] { syncEmptyStateVisibility(); }))
        ->track(chatController_.get(), &AgentChatController::messagesChanged)
        .track(chatController_.get(), &AgentChatController::isStreamingChanged);
    (new ObservationLoop(this, [this] {
        syncHeaderTitle();
        syncHeaderActions();
    }))->track(chatController_.get(), &AgentChatController::currentChatChanged);
    // The open chat's title follows its first prompt.
    connect(chatController_.get(), &AgentChatController::currentChatChanged, this, [this] { trackCurrentChatTitle(); });
    // The connection above answers later changes of chat; this call hooks the chat that is current
    // already, if there is one.
    trackCurrentChatTitle();
    (new ObservationLoop(this, [this] { handlePendingMessage(); }))->track(&dataController_, &NotebookDataController::pendingAgentMessageChanged);
    (new ObservationLoop(this, [this] { syncAvailableConnections(); }))->track(&dataController_, &NotebookDataController::connectionsChanged);
}

// Keeps one title connection at a time: the previous chat's is dropped first, so renaming a chat
// that is no longer open does not touch the header. The queued call reads the title from the event
// loop, after the signal's emission is over.
void NotebookAgentController::trackCurrentChatTitle()
{
    disconnect(titleConnection_);
    if (const auto &chat = chatController_->currentChat())
        titleConnection_ = connect(chat.get(), &AgentChat::titleChanged, this,
                                   [this] { QMetaObject::invokeMethod(this, [this] { syncHeaderTitle(); }, Qt::QueuedConnection); });
}

void NotebookAgentController::syncEmptyStateVisibility()
{
    // While streaming the list shows even without messages: an empty chat gives true when idle and
    // false once a reply is under way.
    const bool showEmpty = chatController_->messages().isEmpty() && !chatController_->isStreaming();
    emptyStateView_->setVisible(showEmpty);
    messageListController_->setVisible(!showEmpty);
    chatInputView_->setIsStreaming(chatController_->isStreaming());
    syncHeaderActions();
}

void NotebookAgentController::syncHeaderTitle()
{
    const auto &chat = chatController_->currentChat();
    headerView_->updateTitle(chat ? chat->title() : QStringLiteral("New Chat"));
}

void NotebookAgentController::syncHeaderActions() { headerView_->setNewChatEnabled(!chatController_->messages().isEmpty()); }

void NotebookAgentController::syncAvailableConnections()
{
    chatInputView_->updateAvailableConnections(dataController_.connections());
    trackConnectionNames();
}

// A rename refreshes the input's list as adding or removing a connection does.
void NotebookAgentController::trackConnectionNames()
{
    // The watch owns the loop that tracks the names, so deleting it ends the tracking of
    // connections that may have left the list. The rebuilt loop covers the current ones. On the
    // first call the pointer is null and the delete does nothing.
    delete connectionWatch_;
    connectionWatch_ = new QObject(this);
    auto *loop = new ObservationLoop(connectionWatch_, [this] { syncAvailableConnections(); });
    loop->setParent(connectionWatch_);
    for (const auto &connection : dataController_.connections())
        loop->track(connection.get(), &Connection::nameChanged);
}

void NotebookAgentController::handlePendingMessage()
{
    if (!dataController_.pendingAgentMessage())
        return;
    const QString prompt = *dataController_.pendingAgentMessage();
    // The slot is emptied before the send: a further pass, such as one set off by this very
    // change, finds no message and returns at the top. The prompt was copied out first because
    // clearing discards the stored value.
    dataController_.setPendingAgentMessage(std::nullopt);
    if (auto connections = dataController_.pendingAgentConnections()) {
        AgentConnections chosen = *connections;
        dataController_.setPendingAgentConnections(std::nullopt);
        // Set before the prompt is sent, so it goes out with these connections; the input gets the
        // same set so that it shows what the chat uses. With no connections handed over, the
        // current selection stays.
        chatController_->setSelectedConnections(chosen);
        chatInputView_->setSelectedConnections(chosen);
    }
    chatController_->send(prompt);
}

void NotebookAgentController::closeChatHistoryPopover()
{
    if (chatHistoryPopover_)
        chatHistoryPopover_->close();
    chatHistoryPopover_.clear();
}

void NotebookAgentController::showChatHistoryPopover()
{
    // Works as a toggle: a second call while the list is on screen closes it and builds nothing.
    if (chatHistoryPopover_ && chatHistoryPopover_->isVisible()) {
        closeChatHistoryPopover();
        return;
    }
    const auto &current = chatController_->currentChat();
    auto *content = new AgentChatHistoryPopoverController(chatController_->chats(), current ? std::optional(current->id()) : std::nullopt);
    const QPointer<NotebookAgentController> self(this);
    content->onSelectChat = [self](const std::shared_ptr<AgentChat> &chat) {
        if (!self)
            return;
        self->closeChatHistoryPopover();
        self->chatController_->selectChat(chat);
        self->syncHeaderTitle();
        self->syncHeaderActions();
    };
    content->onDeleteChat = [self](const std::shared_ptr<AgentChat> &chat) {
        if (!self)
            return;
        self->chatController_->deleteChat(chat);
        self->closeChatHistoryPopover();
        self->syncHeaderTitle();
        self->syncHeaderActions();
    };
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("AgentChatHistoryPopover"));
    placePopup(panel, headerView_, {.gap = 3}, [header = QPointer(headerView_)] { return header ? header->dropdownButtonBounds() : QRect(); });
    panel->show();
    chatHistoryPopover_ = panel;
}

} // namespace vorn
