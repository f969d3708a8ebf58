#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/CancellationToken.h"
#include "Services/Bedrock/BedrockGLMChatMessage.h"
#include "Services/Bedrock/BedrockGLMError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class CognitoCredentialManager;

// The one client of the cloud model's chat-completions interface: each call takes temporary
// credentials, sends the signed request and turns the answer into a result; the caller runs
// any tool calls and sends their results in a later call. Calls are independent and may run
// at once; their work runs off the main thread. Errors of credentials, JSON coding and the
// transfer reach the caller unchanged; a refused authorisation (401, 403) drops the cached
// credentials and sends the request once more with new ones.
class BedrockGLMService {
public:
    struct Options {
        // CognitoCredentialManager::shared() when unset.
        std::shared_ptr<CognitoCredentialManager> credentialManager;
        // BedrockConfig's endpoint when unset.
        std::function<QUrl()> chatCompletionsURL;
    };
    using Delta = std::function<void(const QString &)>;

    explicit BedrockGLMService(Options options = {});
    ~BedrockGLMService();
    static BedrockGLMService &shared();

    const std::shared_ptr<CognitoCredentialManager> &credentialManager() const { return credentialManager_; }

    // Reads the whole answer. Throws BedrockGLMError (httpError, missingMessage), DecodingError,
    // the credentials' errors or NetworkError. Cancelling aborts the transfer.
    QCoro::Task<BedrockGLMChatResult> chatCompletion(QList<BedrockGLMChatMessage> messages,
                                                     std::optional<QString> systemPrompt,
                                                     QList<BedrockGLMToolDefinition> tools, int maxTokens,
                                                     QString model, double temperature,
                                                     BedrockThinkingMode thinkingMode,
                                                     CancellationToken cancellation = {});

    // Reads the answer as server-sent events. The non-empty reasoning and text fragments go to
    // their callbacks on the main thread in the order they came, reasoning first within an event;
    // the fragments of one kind already received when the reader would wait for more go as one.
    // Reading waits until the callback has returned. The callbacks are not kept after the call.
    QCoro::Task<BedrockGLMChatResult> chatCompletionStream(QList<BedrockGLMChatMessage> messages,
                                                           std::optional<QString> systemPrompt,
                                                           QList<BedrockGLMToolDefinition> tools, int maxTokens,
                                                           QString model, double temperature,
                                                           BedrockThinkingMode thinkingMode, Delta onTextDelta,
                                                           Delta onThinkingDelta = {},
                                                           CancellationToken cancellation = {});

    // Thinking, then text, then one tool-use block per call; arguments that are no JSON object
    // give an empty input.
    static QList<ResponseContentBlock> buildResponseContent(const BedrockGLMChatMessage &message);

private:
    std::shared_ptr<CognitoCredentialManager> credentialManager_;
    std::function<QUrl()> chatCompletionsURL_;
    // Where the calls' own work runs.
    Actor worker_{QStringLiteral("bedrock")};
};

} // namespace vorn
