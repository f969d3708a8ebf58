#pragma once

#include "Concurrency/AsyncChannel.h"
#include "Concurrency/CancellationToken.h"
#include "Services/Bedrock/BedrockGLMChatMessage.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace vorn {

class DatabaseService;

// The query editor's two AI operations: writing a query from a request in plain language, with
// one tool that looks up a table's columns, and fixing a query that failed. Stateless; the model
// is reached through BedrockGLMService::shared() and the database through the connection's
// service, on the main thread.
class AIService {
public:
    AIService() = delete;

    // Returns at once a stream of the model's answer in pieces, exactly as written. The work
    // runs on its own to the end even when nobody reads; it finishes the stream normally or with
    // the first failure. Cancelling `cancellation` aborts the request in flight and closes the
    // stream without sending anything further.
    static AsyncChannel<QString> generateSQL(QString prompt, std::optional<QString> selectedText,
                                             std::shared_ptr<DatabaseService> databaseService,
                                             CancellationToken cancellation = {});

    // The corrected query, trimmed; empty when the model gave no text. `databaseType` is the
    // engine's name as the editor passes it ("postgres", "mysql", "MongoDB", "convex", ...).
    static QCoro::Task<QString> analyzeError(QString query, std::exception_ptr error, QString databaseType,
                                             std::shared_ptr<DatabaseService> databaseService);

    // "get_table_schema".
    static const BedrockGLMToolDefinition &schemaTool();

    // The fixing prompt for the engine: Convex and MongoDB by name in any case, SQL otherwise.
    static QString errorAnalysisSystemPrompt(const QString &databaseType, const QString &availableTables);

    // The table-schema tool's answer text; never fails: a bad argument, a missing table or a
    // failed lookup is an answer beginning "Error".
    static QCoro::Task<QString> handleSchemaToolCall(JSONValue::Object input,
                                                     std::shared_ptr<DatabaseService> databaseService);

private:
    static QCoro::Task<QString> performErrorFixRequest(QString systemPrompt, QString userPrompt);
    // One tool message per "get_table_schema" call, in order; other tools get none.
    static QCoro::Task<QList<BedrockGLMChatMessage>> collectToolResults(QList<BedrockGLMToolCall> toolCalls,
                                                                        std::shared_ptr<DatabaseService> databaseService);
};

} // namespace vorn
