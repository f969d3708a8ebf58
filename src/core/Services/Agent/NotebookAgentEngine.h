#pragma once

#include "Concurrency/CancellationToken.h"
#include "Services/Agent/AgentDriverSession.h"
#include "Services/Agent/AgentQueuedChanges.h"
#include "Services/Bedrock/BedrockGLMChatMessage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class BedrockGLMService;
class Connection;
class NotebookBlock;

using AgentConnections = std::vector<std::shared_ptr<Connection>>;
using AgentBlocks = std::vector<std::shared_ptr<NotebookBlock>>;

// One tool call of a model round: its id, the tool's name and its decoded arguments.
struct AgentToolCall {
    QString id;
    QString name;
    QVariantMap input;
    // Set when the arguments were refused: the call answers with it and runs no tool.
    std::optional<QString> inputError;
};

// The outcome of one model round.
struct AgentRoundResult {
    // The text blocks joined with nothing between them.
    QString text;
    QList<AgentToolCall> toolCalls;
    QList<ResponseContentBlock> responseContent;
    BedrockGLMChatMessage assistantMessage;
};

struct AgentGenerationConfig {
    BedrockThinkingMode thinkingMode = BedrockThinkingMode::enabled;
    double temperature = 0.2;
    friend bool operator==(const AgentGenerationConfig &, const AgentGenerationConfig &) = default;
};

// The notebook agent's side that talks to the model and answers its tool calls. Lives on the
// main thread. Tool executors never touch the notebook: they answer the model with text and
// queue the changes they ask for, which the chat controller applies after the round. Every
// failure of a tool is a text that begins with "Error" and queues nothing.
class NotebookAgentEngine {
public:
    struct Options {
        // BedrockGLMService::shared() when unset.
        BedrockGLMService *service = nullptr;
        // DatabaseDriverFactory when unset.
        AgentDriverSession::DriverFactory driverFactory;
    };
    using Delta = std::function<void(const QString &)>;

    NotebookAgentEngine();
    explicit NotebookAgentEngine(Options options);
    ~NotebookAgentEngine();

    // One streamed round. Fails with the AI service's error; cancelling aborts the transfer.
    QCoro::Task<AgentRoundResult> performRound(QList<BedrockGLMChatMessage> messages, AgentConnections connections,
                                               AgentBlocks blocks, std::optional<QString> conversationSummary,
                                               Delta onToken, Delta onThinking, CancellationToken cancellation = {});
    // Never fails: the result text for the model.
    QCoro::Task<QString> executeToolCall(AgentToolCall call, AgentConnections connections, AgentBlocks blocks);

    const QList<BlockCreationRequest> &pendingBlockCreations() const { return pendingBlockCreations_; }
    const std::optional<NotebookInfoUpdate> &pendingNotebookInfoUpdate() const { return pendingNotebookInfoUpdate_; }
    const std::optional<DashboardArrangementRequest> &pendingDashboardArrangement() const { return pendingDashboardArrangement_; }
    void clearPendingCreations();

    // Keychain id of a Convex connection to its deployment names; an empty list records a
    // listing that failed, which is not tried again.
    const QMap<QString, QStringList> &convexDeployments() const { return convexDeployments_; }
    QCoro::Task<> prefetchConvexDeployments(AgentConnections connections);

    AgentDriverSession &driverSession() { return *driverSession_; }

    // 15 tools, 16 with a Convex connection.
    QList<BedrockGLMToolDefinition> buildTools(const AgentConnections &connections) const;
    QString buildSystemPrompt(const AgentConnections &connections, const AgentBlocks &blocks,
                              const std::optional<QString> &conversationSummary) const;
    static QString convexHint(const AgentConnections &connections);
    static AgentGenerationConfig generationConfig(const QList<BedrockGLMChatMessage> &messages);

    static QString formatQueryResults(const QList<QueryResult> &results);
    static QString formatSchemaResult(const DatabaseSchemaResult &schema);
    static QString formatStoredQuery(const QString &query, const QString &databaseType);
    static QString qualifiedTableName(const std::optional<QString> &schemaName, const QString &tableName);
    static bool isNumericColumn(const DatabaseSchemaInfo &column);
    static QString convexQueryGuide();
    // The refusal of a query that begins with a write keyword.
    static QString readOnlyRefusal();

private:
    QCoro::Task<QString> executeListTables(QVariantMap json, AgentConnections connections);
    QCoro::Task<QString> executeListDatabases(QVariantMap json, AgentConnections connections);
    QCoro::Task<QString> executeGetTableSchema(QVariantMap json, AgentConnections connections);
    QCoro::Task<QString> executeRunQuery(QVariantMap json, AgentConnections connections);
    QCoro::Task<QString> executeChartBlock(QVariantMap json, AgentConnections connections, AgentBlocks blocks, bool update);
    QString executeTextBlock(const QVariantMap &json, const AgentBlocks &blocks, bool update);
    QString executeQueryBlock(const QVariantMap &json, const AgentConnections &connections, const AgentBlocks &blocks, bool update);
    QString executeSingleValueBlock(const QVariantMap &json, const AgentConnections &connections, const AgentBlocks &blocks, bool update);
    QString executeSetNotebookInfo(const QVariantMap &json);
    QString executeArrangeDashboard(const QVariantMap &json);
    static QString executeListNotebookBlocks(const AgentBlocks &blocks);

    BedrockGLMService *service_;
    std::unique_ptr<AgentDriverSession> driverSession_;
    QList<BlockCreationRequest> pendingBlockCreations_;
    std::optional<NotebookInfoUpdate> pendingNotebookInfoUpdate_;
    std::optional<DashboardArrangementRequest> pendingDashboardArrangement_;
    QMap<QString, QStringList> convexDeployments_;
    QList<BedrockGLMToolDefinition> ownTools_;
    BedrockGLMToolDefinition convexQueryGuideTool_;
};

} // namespace vorn
