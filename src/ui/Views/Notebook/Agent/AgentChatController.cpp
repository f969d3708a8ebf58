/*
 * Runs the agent chat of one notebook: it stores the messages, drives a turn of model rounds and
 * tool calls, and applies the notebook changes the tools have queued. send and retry prepare the
 * message list and start a detached task; performAgentLoop shows its progress in streamingParts_
 * and stores one assistant message at the end. streamingTaskID_ names the turn in force and is
 * replaced whenever a turn starts or is stopped, so late callbacks of an older turn can be told
 * apart. The controller may be destroyed during any co_await in a turn, so a QPointer is tested
 * before members are used again. Older messages are folded into a summary to keep requests short.
 */
#include "Views/Notebook/Agent/AgentChatController.h"

#include "Concurrency/SharedFuture.h"
#include "Concurrency/Sleep.h"
#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Platform/FetchDescriptor.h"
#include "Platform/ModelContext.h"
#include "Services/Agent/AgentReplyMarkup.h"
#include "Services/Agent/ToolMetadata.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/ErrorDescription.h"
#include "Utilities/GraphemeText.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vorn {

namespace {

namespace Markup = AgentReplyMarkup;

// The instructions for refreshConversationSummaryIfNeeded. Rule 5 relies on the request that
// method builds, which carries the previous summary and the new transcript in separate sections.
const QString memoryPrompt = QStringLiteral(
    "You maintain compact memory for Vorn AI notebook conversations.\n"
    "\n"
    "Return plain text only under these headings:\n"
    "Goals:\n"
    "Database facts:\n"
    "Notebook progress:\n"
    "Open questions:\n"
    "Constraints:\n"
    "\n"
    "Rules:\n"
    "1. Keep only durable facts that matter for future turns.\n"
    "2. Preserve exact table names, column names, block titles, tool names, and connection names when they appear.\n"
    "3. Preserve unresolved user requests and decisions already made.\n"
    "4. Exclude chain-of-thought, temporary speculation, and conversational filler.\n"
    "5. If a previous summary exists, merge it with the new transcript into one refreshed summary.\n"
    "6. Keep the result concise and factual.\n"
    "7. Use short bullet-style lines under each heading, not paragraphs.\n"
    "8. If a name or value is uncertain, omit it rather than paraphrasing it.");

// The call's input as compact JSON text, for the display lookup: a map with limit 5 gives
// {"limit":5}, and an empty map gives {}.
QString argumentsText(const QVariantMap &input)
{
    const QJsonDocument document(QJsonObject::fromVariantMap(input));
    if (!document.isObject())
        return QStringLiteral("{}");
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Counts characters as a reader sees them, so an emoji made of two UTF-16 units adds 1.
// cachedTotalCharacters_ is the sum of these lengths, and each place that changes messages_ has to
// keep it so.
qsizetype lengthOf(const AgentMessage &message) { return UnicodeText::graphemeCount(Markup::normalizedMessageContent(message)); }

// A tool call's own task: it keeps the engine alive while it runs.
QCoro::Task<QString> runTool(std::shared_ptr<NotebookAgentEngine> engine, AgentToolCall call, AgentConnections connections, AgentBlocks blocks)
{
    // The arguments are taken by value and live in the coroutine's own frame, so they last as long
    // as the call does, whatever happens to the turn that started it.
    co_return co_await engine->executeToolCall(std::move(call), std::move(connections), std::move(blocks));
}

} // namespace

AgentChatController::AgentChatController(QUuid notebookId, ModelContainer &modelContainer, NotebookDataController *notebookDataController,
                                         QObject *parent)
    : AgentChatController(notebookId, modelContainer, notebookDataController, Options{}, parent)
{
}

AgentChatController::AgentChatController(QUuid notebookId, ModelContainer &modelContainer, NotebookDataController *notebookDataController,
                                         Options options, QObject *parent)
    : QObject(parent), notebookId_(notebookId), modelContainer_(modelContainer), notebookDataController_(notebookDataController),
      service_(options.service ? options.service : &BedrockGLMService::shared()),
      engine_(std::make_shared<NotebookAgentEngine>(NotebookAgentEngine::Options{.service = service_, .driverFactory = std::move(options.driverFactory)}))
{
    // The context is picked in order: the one in the options, then the notebook's own, and last a
    // new one. Sharing the notebook's context lets chat and notebook objects be saved together.
    context_ = options.modelContext;
    if (!context_ && notebookDataController)
        context_ = &notebookDataController->modelContext();
    if (!context_) {
        // context_ is a plain pointer in all three cases; ownContext_ holds the object in this
        // case alone.
        ownContext_ = std::make_unique<ModelContext>(modelContainer_);
        context_ = ownContext_.get();
    }
}

AgentChatController::~AgentChatController()
{
    // Cancelling does not wait. The task finds its pointer to the controller empty at its next
    // check and returns.
    streamingTask_.cancel();
}

// ---- Observed state

void AgentChatController::setMessages(QList<std::shared_ptr<AgentMessage>> messages)
{
    // The lists are compared by pointer, so a changed field within a message, as in setFeedback,
    // does not count as a change and emits nothing.
    if (messages == messages_)
        return;
    messages_ = std::move(messages);
    Q_EMIT messagesChanged();
}

void AgentChatController::setChats(QList<std::shared_ptr<AgentChat>> chats)
{
    if (chats == chats_)
        return;
    chats_ = std::move(chats);
    Q_EMIT chatsChanged();
}

void AgentChatController::setCurrentChat(std::shared_ptr<AgentChat> chat)
{
    if (chat == currentChat_)
        return;
    currentChat_ = std::move(chat);
    Q_EMIT currentChatChanged();
}

void AgentChatController::setIsStreaming(bool value)
{
    if (value == isStreaming_)
        return;
    isStreaming_ = value;
    Q_EMIT isStreamingChanged();
}

void AgentChatController::setStreamingParts(StreamingParts parts)
{
    if (parts == streamingParts_)
        return;
    streamingParts_ = std::move(parts);
    Q_EMIT streamingPartsChanged();
}

void AgentChatController::setError(std::optional<QString> error)
{
    if (error == error_)
        return;
    error_ = std::move(error);
    Q_EMIT errorChanged();
}

void AgentChatController::setSelectedConnections(AgentConnections connections)
{
    if (connections == selectedConnections_)
        return;
    selectedConnections_ = std::move(connections);
    Q_EMIT selectedConnectionsChanged();
}

// Sets the controller's flag and the notebook's together; setting one alone would leave the
// notebook view at odds with the chat.
void AgentChatController::setStreamingFlags(bool value)
{
    setIsStreaming(value);
    if (notebookDataController_)
        notebookDataController_->setIsAgentStreaming(value);
}

// ---- Store

void AgentChatController::save()
{
    // A failure to save ends here, and callers carry on with the objects in memory.
    try {
        context_->save();
    } catch (...) {
    }
}

qint64 AgentChatController::countMessages(const AgentChat &chat)
{
    try {
        return context_->fetchCount<AgentMessage>({.predicate = Predicate::equal(QStringLiteral("chatId"), chat.id())});
    } catch (...) {
        // A count that fails reads as 0, which load and createNewChat take to mean an empty chat.
        return 0;
    }
}

// Order matters to the message list but not to deleteChat, which passes false. A failed fetch
// gives an empty list.
QList<std::shared_ptr<AgentMessage>> AgentChatController::fetchMessages(const AgentChat &chat, bool sorted)
{
    try {
        FetchDescriptor descriptor{.predicate = Predicate::equal(QStringLiteral("chatId"), chat.id())};
        if (sorted)
            descriptor.sortBy = {SortDescriptor::forward(QStringLiteral("createdAt"))};
        const auto found = context_->fetch<AgentMessage>(descriptor);
        return QList<std::shared_ptr<AgentMessage>>(found.begin(), found.end());
    } catch (...) {
        return {};
    }
}

void AgentChatController::appendStoredMessage(const std::shared_ptr<AgentMessage> &message)
{
    // Works on a copy: appending to messages_ directly would leave setMessages with two equal
    // lists and no signal. The message must already be in the store, since this method neither
    // inserts nor saves.
    QList<std::shared_ptr<AgentMessage>> messages = messages_;
    messages << message;
    setMessages(std::move(messages));
    cachedTotalCharacters_ += lengthOf(*message);
}

// ---- Chats

void AgentChatController::load()
{
    // Fetched newest first, an order that the uses of chats_.first() here depend on. Loading ends
    // on an empty chat: the newest one if it has no messages, otherwise a new one.
    QList<std::shared_ptr<AgentChat>> chats;
    try {
        const auto found = context_->fetch<AgentChat>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebookId_),
                                                       .sortBy = {SortDescriptor::reverse(QStringLiteral("createdAt"))}});
        chats = QList<std::shared_ptr<AgentChat>>(found.begin(), found.end());
    } catch (...) {
    }
    setChats(chats);
    if (chats_.isEmpty()) {
        createNewChat();
        return;
    }
    if (countMessages(*chats_.first()) == 0) {
        setCurrentChat(chats_.first());
        loadMessages(chats_.first());
        return;
    }
    createNewChat();
}

// Drops the running turn along with what it has streamed so far; cancelStreaming is the variant
// that keeps the partial reply.
void AgentChatController::abandonTurn()
{
    // Changed before the cancel, so a piece of text arriving from now on no longer belongs to the
    // current turn.
    streamingTaskID_ = QUuid::createUuid();
    if (streamingTask_.isValid()) {
        streamingTask_.cancel();
        streamingTask_ = {};
    }
    turnChatId_.reset();
    setStreamingParts({});
    setStreamingFlags(false);
}

void AgentChatController::createNewChat()
{
    abandonTurn();
    resetConversationSummary();
    // An unused newest chat is taken again, so asking for a new chat several times in a row does
    // not pile up empty ones.
    if (!chats_.isEmpty() && countMessages(*chats_.first()) == 0) {
        setCurrentChat(chats_.first());
        loadMessages(chats_.first());
        return;
    }
    auto chat = std::make_shared<AgentChat>(notebookId_, QStringLiteral("New Chat"));
    context_->insert(chat);
    save();
    QList<std::shared_ptr<AgentChat>> chats = chats_;
    // Put at the front to keep the newest-first order that load set up.
    chats.prepend(chat);
    setChats(std::move(chats));
    setCurrentChat(chat);
    loadMessages(chat);
}

void AgentChatController::selectChat(const std::shared_ptr<AgentChat> &chat)
{
    if (!chat)
        return;
    // Only a turn of another chat is given up; choosing the chat whose turn is running lets it go
    // on.
    if (turnChatId_ && *turnChatId_ != chat->id())
        abandonTurn();
    setCurrentChat(chat);
    loadMessages(chat);
}

void AgentChatController::loadMessages(const std::shared_ptr<AgentChat> &chat)
{
    if (!chat)
        return;
    setMessages(fetchMessages(*chat, true));
    // The reset sets the character total to 0, so it has to come before the sum below. It also
    // invalidates a summary request still under way for the earlier messages.
    resetConversationSummary();
    for (const auto &message : messages_)
        cachedTotalCharacters_ += lengthOf(*message);
}

void AgentChatController::deleteChat(const std::shared_ptr<AgentChat> &chat)
{
    if (!chat)
        return;
    // Copied first, because the id is still needed for the list and the current chat after the
    // object has been removed from the store.
    const QUuid id = chat->id();
    if (turnChatId_ && *turnChatId_ == id)
        abandonTurn();
    // The messages are tied to the chat by its id and are removed one by one before the chat
    // itself.
    for (const auto &message : fetchMessages(*chat, false))
        context_->remove(*message);
    context_->remove(*chat);
    save();
    QList<std::shared_ptr<AgentChat>> chats = chats_;
    chats.removeIf([&](const std::shared_ptr<AgentChat> &candidate) { return candidate->id() == id; });
    setChats(std::move(chats));
    // Deleting another chat leaves the view alone. Deleting the one on show moves to the newest
    // that remains, or creates one so that the view has a chat to show.
    if (currentChat_ && currentChat_->id() == id) {
        if (!chats_.isEmpty()) {
            setCurrentChat(chats_.first());
            loadMessages(chats_.first());
        } else {
            createNewChat();
        }
    }
}

// ---- Messages

void AgentChatController::send(const QString &text)
{
    // The trimmed text decides whether there is anything to send and serves as the title; the
    // message itself keeps the text as typed.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !currentChat_ || isStreaming_)
        return;
    // The first message names the chat. The title is cut at 60 visible characters, so a combined
    // character is not split.
    if (messages_.isEmpty()) {
        currentChat_->setTitle(graphemePrefix(trimmed, 60));
        currentChat_->setUpdatedAt(QDateTime::currentDateTimeUtc());
        save();
    }
    auto message = std::make_shared<AgentMessage>(currentChat_->id(), AgentMessageRole::user, text);
    context_->insert(message);
    save();
    appendStoredMessage(message);
    // Set before the task starts, so that another send or retry is turned away while this turn
    // runs. The message is in the list by now because the turn builds its request from messages_.
    setStreamingFlags(true);
    startStreamingTask(currentChat_);
}

void AgentChatController::cancelStreaming()
{
    streamingTaskID_ = QUuid::createUuid();
    if (streamingTask_.isValid()) {
        streamingTask_.cancel();
        streamingTask_ = {};
    }
    turnChatId_.reset();
    // Has to be read before the streamed parts are cleared below, as it is built from them. The
    // cancelled loop returns without storing its own reply, so the partial text is stored once.
    const QString partial = buildFinalContent();
    if (!partial.isEmpty() && currentChat_) {
        auto message = std::make_shared<AgentMessage>(currentChat_->id(), AgentMessageRole::assistant, partial);
        context_->insert(message);
        save();
        appendStoredMessage(message);
    }
    setStreamingParts({});
    setStreamingFlags(false);
}

// Removes the given message and all after it, then runs a new turn on the rest. With question,
// answer, question, answer, retrying the last answer keeps the first three. An unknown id changes
// nothing.
void AgentChatController::retry(const QUuid &messageId)
{
    if (isStreaming_ || !currentChat_ || messages_.isEmpty())
        return;
    const auto found = std::find_if(messages_.begin(), messages_.end(), [&](const auto &message) { return message->id() == messageId; });
    if (found == messages_.end())
        return;
    const qsizetype from = found - messages_.begin();
    QList<std::shared_ptr<AgentMessage>> kept = messages_.mid(0, from);
    // Reads the old list, so it has to come before setMessages replaces it.
    for (qsizetype index = from; index < messages_.size(); ++index)
        context_->remove(*messages_[index]);
    setMessages(std::move(kept));
    // The summary may cover messages that were just removed, so it is dropped and the total is
    // counted afresh.
    resetConversationSummary();
    for (const auto &message : messages_)
        cachedTotalCharacters_ += lengthOf(*message);
    save();
    setStreamingFlags(true);
    startStreamingTask(currentChat_);
}

// Changes the message in place and saves it. Passing none clears the feedback, and an id that is
// not in the list is ignored.
void AgentChatController::setFeedback(std::optional<AgentMessageFeedback> feedback, const QUuid &messageId)
{
    for (const auto &message : messages_) {
        if (message->id() != messageId)
            continue;
        message->setFeedback(feedback);
        save();
        return;
    }
}

// ---- The turn

void AgentChatController::startStreamingTask(std::shared_ptr<AgentChat> chat)
{
    streamingTaskID_ = QUuid::createUuid();
    // A turn still running is cancelled first, so that one turn at a time counts as current.
    if (streamingTask_.isValid()) {
        streamingTask_.cancel();
        streamingTask_ = {};
    }
    const QUuid turnId = QUuid::createUuid();
    streamingTaskID_ = turnId;
    turnChatId_ = chat->id();
    QPointer<AgentChatController> self(this);
    // The task holds the chat strongly and the controller weakly: a turn does not keep the
    // controller alive.
    streamingTask_ = detach([self, chat, turnId](CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->performAgentLoop(chat, turnId, token);
        // A turn that has been replaced must leave these fields alone, or it would clear the
        // handle and chat id of the turn that followed it.
        if (self && self->isCurrentTurn(turnId)) {
            self->streamingTask_ = {};
            self->turnChatId_.reset();
        }
    });
}

// Turns the stored messages into the model's conversation, leaving out those the summary covers.
// With 20 messages of which 12 are summarized, numbers 12 to 19 are sent; without a summary all
// are considered.
QList<BedrockGLMChatMessage> AgentChatController::buildBedrockGLMMessages() const
{
    qsizetype skip = 0;
    if (conversationSummary_ && summarizedMessageCount_ > 0)
        skip = std::min(summarizedMessageCount_, messages_.size());
    QList<BedrockGLMChatMessage> conversation;
    for (qsizetype index = skip; index < messages_.size(); ++index) {
        const AgentMessage &message = *messages_[index];
        if (message.role() == AgentMessageRole::user) {
            conversation << BedrockGLMChatMessage{.role = BedrockGLMChatMessage::Role::user, .content = message.content()};
            continue;
        }
        // Stored replies contain sections for thinking and tool calls that serve the display. They
        // are taken out here, and a reply with nothing left is not sent.
        const QString text = Markup::stripSerializedTags(message.content());
        if (!text.isEmpty())
            conversation << BedrockGLMChatMessage{.role = BedrockGLMChatMessage::Role::assistant, .content = text};
    }
    return conversation;
}

void AgentChatController::appendOrUpdateText(const QString &token)
{
    StreamingParts parts = streamingParts_;
    // A piece continues the last part if that is text, otherwise it opens a new one: "Hel" and
    // "lo" become one part, while text after a tool call starts its own. The parts thus keep the
    // order in which they arrived.
    if (!parts.isEmpty() && parts.last().asText())
        parts.last() = StreamingPart::text(parts.last().asText()->text + token);
    else
        parts << StreamingPart::text(token);
    setStreamingParts(std::move(parts));
}

void AgentChatController::appendOrUpdateThinking(const QString &token)
{
    StreamingParts parts = streamingParts_;
    if (!parts.isEmpty() && parts.last().asThinking()) {
        parts.last() = StreamingPart::thinking(parts.last().asThinking()->text + token);
    } else {
        // The clock starts with the first piece of a thinking section; the pieces that follow
        // extend the part and leave the start alone.
        reasoningStartTime_ = QDateTime::currentDateTimeUtc();
        parts << StreamingPart::thinking(token);
    }
    setStreamingParts(std::move(parts));
}

// Turns the thinking of a finished round into reply markup. The time runs from the first streamed
// piece until now and is used up by the first block, so a further block in the same response has
// no start time.
QString AgentChatController::serializeThinking(const QList<ResponseContentBlock> &content)
{
    QString text;
    for (const ResponseContentBlock &block : content) {
        const auto *thinking = block.thinking();
        if (!thinking)
            continue;
        text += Markup::thinkingSection(thinking->text, Markup::thinkingDuration(reasoningStartTime_));
        reasoningStartTime_.reset();
    }
    return text;
}

// The streamed parts in the same markup as a finished reply, so that a stopped reply can be
// displayed like any other. It changes no state and must run before the parts are cleared.
QString AgentChatController::buildFinalContent() const
{
    QString text;
    for (const StreamingPart &part : streamingParts_) {
        if (const auto *thinking = part.asThinking())
            text += Markup::thinkingSection(thinking->text, Markup::thinkingDuration(reasoningStartTime_));
        else if (const auto *reply = part.asText())
            text += reply->text;
        else if (const auto *call = part.asToolCall())
            Markup::appendToolCallLine(text, call->name, call->displayText);
    }
    return text;
}

QCoro::Task<> AgentChatController::performAgentLoop(std::shared_ptr<AgentChat> chat, QUuid turnId, CancellationToken token)
{
    QPointer<AgentChatController> self(this);
    // Held for the whole turn, because the engine is still used by running tools even if the
    // controller goes away.
    const std::shared_ptr<NotebookAgentEngine> engine = engine_;
    // Clears what an earlier turn may have left: its streamed parts, its error and any notebook
    // changes it queued but did not apply.
    setStreamingParts({});
    setError(std::nullopt);
    engine->clearPendingCreations();
    co_await engine->prefetchConvexDeployments(selectedConnections_);
    if (!self)
        co_return;

    // Collects the text of all rounds, which is stored as a single message once the turn is over.
    QString reply;
    std::exception_ptr failure;
    try {
        // Comes before the conversation is built, since the summary decides how many messages are
        // left out of it. A failure here ends the turn like a failed round.
        co_await refreshConversationSummaryIfNeeded();
        if (!self)
            co_return;
        // Tool calls and their results are added to this local list alone; what is stored of them
        // is the display line in the reply.
        QList<BedrockGLMChatMessage> conversation = buildBedrockGLMMessages();
        // A round is one answer of the model plus the tools it asks for. The limit stops a model
        // that keeps calling tools, and the reply gathered by then is still stored.
        for (int round = 0; round < 100; ++round) {
            if (token.isCancelled())
                break;
            // Taken anew for each round, so that the model and its tools see the blocks changed by
            // the round before.
            const AgentBlocks blocks = notebookDataController_ ? notebookDataController_->blocks() : AgentBlocks{};
            const AgentRoundResult result = co_await engine->performRound(
                conversation, selectedConnections_, blocks, conversationSummary_,
                [self, turnId](const QString &piece) {
                    // A piece may still arrive after the turn was stopped or replaced, and must
                    // not end up among the parts of another turn.
                    if (self && self->isCurrentTurn(turnId))
                        self->appendOrUpdateText(piece);
                },
                [self, turnId](const QString &piece) {
                    if (self && self->isCurrentTurn(turnId))
                        self->appendOrUpdateThinking(piece);
                },
                token);
            if (!self)
                co_return;
            reply += serializeThinking(result.responseContent) + result.text;
            // An answer without tool calls is the final one.
            if (result.toolCalls.isEmpty())
                break;
            // The message that makes the calls has to precede the tool results, which refer back
            // to it by call id.
            conversation << result.assistantMessage;

            // Keeps each call's argument text for the display line made after the tool has run.
            // Entries have the same positions as the calls and their results.
            struct Announced {
                QString id;
                QString name;
                QString arguments;
            };
            QList<Announced> announced;
            StreamingParts parts = streamingParts_;
            for (const AgentToolCall &call : result.toolCalls) {
                const QString arguments = argumentsText(call.input);
                const ToolMetadata::DisplayInfo info = ToolMetadata::displayInfo(call.name, arguments);
                // Shown as not yet complete while the tool runs; markToolCallComplete later finds
                // the part by its id. Rounds are counted from 1 here.
                parts << StreamingPart::toolCall({call.id, call.name, info.text, info.icon, false, round + 1});
                announced << Announced{call.id, call.name, arguments};
            }
            if (isCurrentTurn(turnId))
                setStreamingParts(std::move(parts));

            // All calls are started before the first is awaited, so they overlap. Awaiting them in
            // list order puts the result of the first call at position 0, whichever finishes
            // first.
            QList<SharedFuture<QString>> running;
            for (const AgentToolCall &call : result.toolCalls)
                running << SharedFuture<QString>(runTool(engine, call, selectedConnections_, blocks));
            QStringList results;
            for (const SharedFuture<QString> &task : running)
                results << co_await task.value();
            if (!self)
                co_return;

            // A stopped turn leaves the notebook as it is.
            if (token.isCancelled())
                engine->clearPendingCreations();
            else
                applyQueuedChanges();

            // The results go back in call order, each with its call's id. A cancel stops this as
            // well, and the check at the top of the next round then ends the loop.
            for (qsizetype position = 0; position < results.size(); ++position) {
                if (token.isCancelled())
                    break;
                const Announced &call = announced[position];
                const QString displayText = ToolMetadata::displayInfo(call.name, call.arguments).text;
                markToolCallComplete(call.id, displayText);
                Markup::appendToolCallLine(reply, call.name, displayText);
                conversation << BedrockGLMChatMessage{.role = BedrockGLMChatMessage::Role::tool, .content = results[position],
                                                      .toolCallId = call.id, .name = call.name};
            }
        }
    } catch (...) {
        // Kept instead of handled on the spot, because the controller has to be checked before any
        // member can be set.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Stopping a turn can itself make a request fail, and that is not reported as an error. A real
    // failure does not discard the reply gathered so far, which is stored below.
    if (failure && !token.isCancelled())
        setError(localizedDescription(failure));

    // cancelStreaming and abandonTurn have already cleared the state and stored what they keep.
    // The clean-up here applies if the cancelled turn is still the current one.
    if (token.isCancelled()) {
        if (isCurrentTurn(turnId)) {
            setStreamingFlags(false);
            setStreamingParts({});
        }
        co_return;
    }
    if (!reply.isEmpty()) {
        // Filed under the chat the turn was started for, which need not be the one on show; the
        // visible list gets it only if the two are the same.
        auto message = std::make_shared<AgentMessage>(chat->id(), AgentMessageRole::assistant, reply);
        context_->insert(message);
        save();
        if (currentChat_ && currentChat_->id() == chat->id())
            appendStoredMessage(message);
    }
    // The stored message is already in the list when the streamed parts go, so the reply does not
    // disappear in between.
    if (isCurrentTurn(turnId)) {
        setStreamingParts({});
        setStreamingFlags(false);
    }
}

// ---- Memory

void AgentChatController::resetConversationSummary()
{
    // Raised even when there is no summary, because a request for one may be under way and its
    // answer would no longer fit.
    ++memoryGeneration_;
    if (conversationSummary_) {
        conversationSummary_.reset();
        Q_EMIT conversationSummaryChanged();
    }
    summarizedMessageCount_ = 0;
    // Callers that go on with a list of messages have to add up their lengths again afterwards.
    cachedTotalCharacters_ = 0;
}

// Either limit is enough: many short messages or a few long ones. A value exactly at the limit
// does not count as over it.
bool AgentChatController::shouldSummarizeConversation() const
{
    return messages_.size() > summaryTriggerMessageCount || cachedTotalCharacters_ > summaryCharacterThreshold;
}

QCoro::Task<> AgentChatController::refreshConversationSummaryIfNeeded()
{
    if (!shouldSummarizeConversation())
        co_return;
    // The most recent messages stay out of the summary and are sent in full. For a window of 10, a
    // list of 30 gives a cutoff of 20; if 12 were summarized before, messages 12 to 19 are folded
    // in now.
    const qsizetype cutoff = std::max<qsizetype>(0, messages_.size() - recentMessageWindow);
    if (summarizedMessageCount_ >= cutoff)
        co_return;
    QList<std::pair<AgentMessageRole, QString>> aged;
    for (qsizetype index = summarizedMessageCount_; index < cutoff; ++index)
        aged << std::pair{messages_[index]->role(), messages_[index]->content()};
    const QString transcript = Markup::buildTranscript(aged);
    // Nothing worth summarizing: the count moves on without a request, so these messages are not
    // examined again next time.
    if (transcript.isEmpty()) {
        summarizedMessageCount_ = cutoff;
        co_return;
    }
    // The earlier summary is sent along because the answer replaces it; facts missing from the new
    // text would be lost.
    const QString request = QStringLiteral("<previous_summary>\n") + conversationSummary_.value_or(QStringLiteral("None"))
                            + QStringLiteral("\n</previous_summary>\n\n<new_transcript>\n") + transcript + QStringLiteral("\n</new_transcript>");
    // The answer belongs to this chat as it stands now; a reset or another chat drops it.
    const quint64 generation = memoryGeneration_;
    QPointer<AgentChatController> self(this);
    const BedrockGLMChatResult result = co_await service_->chatCompletion(
        {BedrockGLMChatMessage{.role = BedrockGLMChatMessage::Role::user, .content = request}}, memoryPrompt, {}, 1200,
        QStringLiteral("zai.glm-5"), 0.1, BedrockThinkingMode::disabled);
    // The pointer is tested first, since the generation is a member and cannot be read once the
    // controller is gone.
    if (!self || generation != memoryGeneration_)
        co_return;
    // An answer without text leaves summary and count as they were, so the same messages are tried
    // again on a later turn.
    if (!result.assistantMessage.content)
        co_return;
    const QString summary = result.assistantMessage.content->trimmed();
    if (summary.isEmpty())
        co_return;
    // Summary and count change together: the count says how many messages this text stands for.
    conversationSummary_ = summary;
    summarizedMessageCount_ = cutoff;
    Q_EMIT conversationSummaryChanged();
}

// ---- Applying queued notebook changes

void AgentChatController::applyQueuedChanges()
{
    // Blocks are created or updated first and the dashboard is arranged last, so the arrangement
    // works on a list that includes this round's new blocks.
    const QList<BlockCreationRequest> creations = engine_->pendingBlockCreations();
    const std::optional<NotebookInfoUpdate> info = engine_->pendingNotebookInfoUpdate();
    const std::optional<DashboardArrangementRequest> arrangement = engine_->pendingDashboardArrangement();
    for (const BlockCreationRequest &request : creations)
        handleBlockCreation(request);
    if (info)
        handleNotebookInfoUpdate(*info);
    if (arrangement)
        handleDashboardArrangement(*arrangement);
    // Emptied once applied, or the next round would apply the same changes again.
    engine_->clearPendingCreations();
}

namespace {

// The first query block, in notebook order, whose stored output name is exactly `outputName`.
void resolveSourceQuery(ChartBlockConfig &config, const std::optional<QString> &outputName, const AgentBlocks &blocks)
{
    // Without a name, or when no query block matches, the config keeps the source it came with.
    if (!outputName)
        return;
    for (const auto &block : blocks) {
        if (block->blockType() != NotebookBlockKind::query)
            continue;
        const auto query = block->queryBlockConfig();
        if (query && query->outputName == *outputName) {
            config.sourceQueryBlockId = block->id().toString(QUuid::WithoutBraces).toUpper();
            return;
        }
    }
}

} // namespace

void AgentChatController::handleBlockCreation(const BlockCreationRequest &request)
{
    // A target id makes the request an update of an existing block instead of a new one.
    if (request.targetBlockId) {
        handleBlockUpdate(request, *request.targetBlockId);
        return;
    }
    NotebookDataController *data = notebookDataController_;
    if (!data)
        return;
    switch (request.kind) {
    case NotebookBlockKind::chart: {
        data->addChartBlock();
        if (data->blocks().empty() || !request.config)
            break;
        // The block just added is taken to be the last in the list, and is filled in afterwards.
        // Without a config it stays as it was added.
        const auto block = data->blocks().back();
        ChartBlockConfig config = *request.config;
        block->setTitle(request.title);
        // New blocks of each kind start hidden on the dashboard; handleDashboardArrangement is
        // what reveals them.
        block->setIsHiddenInDashboard(true);
        resolveSourceQuery(config, request.sourceQueryOutputName, data->blocks());
        block->saveChartConfig(config);
        data->updateBlock(*block);
        break;
    }
    case NotebookBlockKind::text: {
        data->addTextBlock();
        if (data->blocks().empty())
            break;
        const auto block = data->blocks().back();
        block->setTitle(request.title);
        block->setIsHiddenInDashboard(true);
        block->setTextContent(request.textContent.value_or(QString()));
        data->updateBlock(*block);
        break;
    }
    case NotebookBlockKind::singleValue: {
        const AgentBlocks &blocks = data->blocks();
        // Single values are kept together: the new one goes right after the last of them, or to
        // the top if there are none. In a list of query, value, value, text the last value is at
        // 2, so the new one is inserted at 3.
        qsizetype index = 0;
        for (qsizetype position = qsizetype(blocks.size()) - 1; position >= 0; --position)
            if (blocks[position]->blockType() == NotebookBlockKind::singleValue) {
                index = position + 1;
                break;
            }
        data->insertSingleValueBlock(index);
        if (index < qsizetype(data->blocks().size()) && request.singleValueConfig) {
            const auto block = data->blocks()[index];
            block->setTitle(request.title);
            block->setIsHiddenInDashboard(true);
            // Set inline only if the block before it is a single value too, so the first of a
            // group starts its own row.
            if (index > 0 && data->blocks()[index - 1]->blockType() == NotebookBlockKind::singleValue)
                block->setNotebookInline(true);
            block->saveSingleValueConfig(*request.singleValueConfig);
            data->updateBlock(*block);
        }
        break;
    }
    case NotebookBlockKind::query: {
        data->addQueryBlock();
        if (data->blocks().empty() || !request.queryBlockConfig)
            break;
        const auto block = data->blocks().back();
        block->setTitle(request.title);
        block->setIsHiddenInDashboard(true);
        block->saveQueryBlockConfig(*request.queryBlockConfig);
        data->updateBlock(*block);
        break;
    }
    }
    data->invalidateDashboardBlocks();
}

// Changes an existing block in place. A missing block, or a chart, value or query request without
// its config, leaves the notebook unchanged.
void AgentChatController::handleBlockUpdate(const BlockCreationRequest &request, const QUuid &targetId)
{
    NotebookDataController *data = notebookDataController_;
    if (!data)
        return;
    std::shared_ptr<NotebookBlock> block;
    for (const auto &candidate : data->blocks())
        if (candidate->id() == targetId) {
            block = candidate;
            break;
        }
    // A block of another kind keeps its content: the executor already refused such an update,
    // and one that got here (the block changed meanwhile) changes nothing.
    if (!block || block->blockType() != request.kind)
        return;
    switch (request.kind) {
    case NotebookBlockKind::chart: {
        if (!request.config)
            return;
        ChartBlockConfig config = *request.config;
        resolveSourceQuery(config, request.sourceQueryOutputName, data->blocks());
        // An empty title in an update means keep the present one, whereas a creation sets the
        // title as given.
        if (!request.title.isEmpty())
            block->setTitle(request.title);
        block->saveChartConfig(config);
        data->updateBlock(*block);
        // Saving changes the stored block; the view model on screen is refreshed separately to
        // pick up the new config.
        data->refreshChartViewModel(targetId, config);
        break;
    }
    // Replaces the text and leaves the title as it is. A request without text empties the block.
    case NotebookBlockKind::text:
        block->setTextContent(request.textContent.value_or(QString()));
        data->updateBlock(*block);
        break;
    case NotebookBlockKind::singleValue:
        if (!request.singleValueConfig)
            return;
        if (!request.title.isEmpty())
            block->setTitle(request.title);
        block->saveSingleValueConfig(*request.singleValueConfig);
        data->updateBlock(*block);
        data->refreshSingleValueViewModel(targetId);
        break;
    case NotebookBlockKind::query:
        if (!request.queryBlockConfig)
            return;
        if (!request.title.isEmpty())
            block->setTitle(request.title);
        block->saveQueryBlockConfig(*request.queryBlockConfig);
        data->updateBlock(*block);
        data->refreshQueryViewModel(targetId);
        break;
    }
}

// The title is set as given, while an empty description keeps the one the notebook has.
void AgentChatController::handleNotebookInfoUpdate(const NotebookInfoUpdate &update)
{
    NotebookDataController *data = notebookDataController_;
    if (!data)
        return;
    data->setTitle(update.title);
    if (!update.description.isEmpty())
        data->setDescriptionText(update.description);
}

void AgentChatController::handleDashboardArrangement(const DashboardArrangementRequest &request)
{
    NotebookDataController *data = notebookDataController_;
    if (!data)
        return;
    QList<std::shared_ptr<NotebookBlock>> reveal;
    for (qsizetype index = 0; index < request.layouts.size(); ++index) {
        const DashboardBlockLayout &layout = request.layouts[index];
        // Text that is not a valid id parses to the null id, and that layout is skipped.
        const QUuid id = QUuid::fromString(layout.blockId);
        if (id.isNull())
            continue;
        std::shared_ptr<NotebookBlock> block;
        for (const auto &candidate : data->blocks())
            if (candidate->id() == id) {
                block = candidate;
                break;
            }
        if (!block)
            continue;
        // The position in the request is the order, counting skipped entries too: if the second of
        // three is unknown, the others get 0 and 2, which still sort correctly.
        block->setDashboardSortOrder(index);
        // Sizes are brought into range: a width of 0.05 becomes 0.1 and 1.5 becomes 1.0, while a
        // height of 40 becomes 80. Values left out of the request keep the block's own.
        if (layout.widthFraction)
            block->setBlockWidthFraction(std::clamp(*layout.widthFraction, 0.1, 1.0));
        if (layout.height)
            block->setBlockHeight(std::max(*layout.height, 80.0));
        if (layout.inline_)
            block->setDashboardInline(*layout.inline_);
        // A hidden block that is named without a hidden flag, or with false, is gathered for the
        // reveal instead of shown at once. A visible block changes only if the flag is given.
        if (block->isHiddenInDashboard() && !layout.hidden.value_or(false))
            reveal << block;
        else if (layout.hidden)
            block->setIsHiddenInDashboard(*layout.hidden);
    }
    const auto byDashboardOrder = [](const auto &a, const auto &b) { return a->dashboardSortOrder() < b->dashboardSortOrder(); };
    std::stable_sort(reveal.begin(), reveal.end(), byDashboardOrder);
    // The first block appears at once with the new layout; the rest follow one at a time.
    if (!reveal.isEmpty())
        reveal.first()->setIsHiddenInDashboard(false);
    if (request.switchToDashboard && data->viewMode() != NotebookViewMode::dashboard)
        data->setViewMode(NotebookViewMode::dashboard);
    data->invalidateDashboardBlocks();
    data->saveContext();
    if (reveal.size() > 1)
        revealBlocksSequentially(reveal.mid(1), data);
}

void AgentChatController::revealBlocksSequentially(QList<std::shared_ptr<NotebookBlock>> blocks, QPointer<NotebookDataController> dataController)
{
    // Runs on its own and not as part of the turn, so stopping the turn does not stop the reveal.
    // With four blocks in all, the first is already showing and the others come after about 300,
    // 500 and 700 milliseconds.
    detach([blocks = std::move(blocks), dataController]() -> QCoro::Task<> {
        co_await sleepFor(std::chrono::milliseconds(300));
        for (const auto &block : blocks) {
            // The notebook may be closed between two steps, which ends the reveal. Each step is
            // saved, so the blocks shown by then stay shown.
            if (!dataController)
                co_return;
            block->setIsHiddenInDashboard(false);
            dataController->invalidateDashboardBlocks();
            dataController->saveContext();
            co_await sleepFor(std::chrono::milliseconds(200));
        }
    });
}

void AgentChatController::markToolCallComplete(const QString &id, const QString &displayText)
{
    StreamingParts parts = streamingParts_;
    // Searched from the end, where the parts of the current round are. The part is replaced as a
    // whole in a copy, so that setStreamingParts sees a difference and signals it. If the parts
    // were cleared meanwhile, nothing matches and nothing changes.
    for (qsizetype index = parts.size() - 1; index >= 0; --index) {
        const auto *call = parts[index].asToolCall();
        if (!call || call->id != id)
            continue;
        StreamingPart::ToolCall complete = *call;
        complete.displayText = displayText;
        complete.isComplete = true;
        parts[index] = StreamingPart::toolCall(std::move(complete));
        setStreamingParts(std::move(parts));
        return;
    }
}

} // namespace vorn
