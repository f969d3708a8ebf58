/*
 * Runs one chat exchange with the model: it encodes the conversation, signs and posts it with
 * temporary credentials, and turns the answer into an assistant message plus content blocks. Both
 * public calls do their work on the service's worker and share signedRequest() and
 * buildResponseContent(). The plain call decodes the whole body at once, while the streamed one
 * lets readStream() gather the event fragments and pass them to the callbacks on the way. In both,
 * a first 401 or 403 leads to new credentials and one resend; a second one reaches the caller as
 * an error.
 */
#include "Services/Bedrock/BedrockGLMService.h"

#include "Concurrency/MainActor.h"
#include "Database/DecodingError.h"
#include "Platform/HTTPSession.h"
#include "Services/Bedrock/AWSSignatureV4.h"
#include "Services/Bedrock/BedrockConfig.h"
#include "Services/Bedrock/BedrockGLMWire.h"
#include "Services/Bedrock/CognitoCredentialManager.h"
#include "Utilities/StrictUTF8.h"

#include <chrono>
#include <map>

namespace vorn {

using AWSSignatureV4::AWSCredentials;

namespace {

constexpr auto requestTimeout = std::chrono::seconds(300);
// Region and service are part of what a Version 4 signature covers, so they have to agree with the
// endpoint the request goes to.
const QString region = QStringLiteral("us-east-1");
const QString service = QStringLiteral("bedrock");

bool refusedAuthorisation(int statusCode)
{
    return statusCode == 401 || statusCode == 403;
}

// Built afresh for each attempt, since the signature depends on the credentials and on the time of
// signing.
HTTPRequest signedRequest(const QUrl &url, const QByteArray &body, bool stream, const AWSCredentials &credentials,
                          const CancellationToken &cancellation)
{
    HTTPRequest request;
    request.request = QNetworkRequest(url);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.request.setRawHeader("Accept", stream ? "text/event-stream" : "application/json");
    request.method = "POST";
    // The signature includes a hash of the body, so the bytes signed here and the bytes assigned
    // below must be the same.
    AWSSignatureV4::sign(request.request, request.method, body, credentials, region, service);
    request.body = body;
    request.timeout = requestTimeout;
    request.cancellation = cancellation;
    return request;
}

// A tool call being put together from stream pieces: a later non-empty id or name replaces the
// earlier one, while argument pieces are joined.
struct StreamingToolCall {
    QString id;
    QString name;
    QString arguments;
};

// What one streamed attempt gives: a result, or a refused status with its joined body.
struct StreamOutcome {
    int statusCode = 0;
    QString body;
    BedrockGLMChatResult result;
};

// Completes only after the callback has run on the main thread, which is what holds the reader
// back. An unset callback costs no hop.
QCoro::Task<> deliver(const BedrockGLMService::Delta &callback, QString fragment)
{
    if (callback)
        co_await MainActor::run([callback, fragment = std::move(fragment)] { callback(fragment); });
}

// Hands on the fragments read and not yet delivered, all of one kind.
QCoro::Task<> deliverPending(const BedrockGLMService::Delta &onTextDelta, const BedrockGLMService::Delta &onThinkingDelta,
                             QString &pending, bool pendingIsReasoning)
{
    // The exchange empties `pending` as its text is handed over, so the next fragment starts a new
    // batch and nothing is delivered twice.
    if (!pending.isEmpty())
        co_await deliver(pendingIsReasoning ? onThinkingDelta : onTextDelta, std::exchange(pending, QString()));
}

// The callbacks are taken by value so that the coroutine keeps its own copies across suspensions;
// `stream` is a reference and must outlive the task.
QCoro::Task<StreamOutcome> readStream(HTTPLineStream &stream, BedrockGLMService::Delta onTextDelta,
                                      BedrockGLMService::Delta onThinkingDelta)
{
    StreamOutcome outcome;
    outcome.statusCode = stream.statusCode();
    if (outcome.statusCode == 0)
        throw BedrockGLMError::invalidResponse();
    // An error body is no event stream. It is collected and returned rather than thrown, because
    // the caller decides by the status whether to resend or to fail.
    if (outcome.statusCode != 200) {
        QByteArray joined;
        while (auto line = co_await stream.nextLine())
            joined += *line;
        outcome.body = QString::fromUtf8(joined);
        co_return outcome;
    }

    QString text;
    QString reasoning;
    // Keyed by the call's index, so interleaved pieces find their own call and the finished calls
    // come out in index order.
    std::map<qint64, StreamingToolCall> toolCalls;
    // Fragments already received go to the main thread together, one hop for all the events of
    // a read rather than one per event: a fast stream is not held to the main thread's pace.
    // Each kind's fragments keep their order against the other's.
    QString pending;
    bool pendingIsReasoning = false;
    for (;;) {
        // Delivers only when the next read would have to wait. If events with "He", "l" and "lo"
        // are all buffered, they are read first and the callback gets "Hello" once.
        if (!stream.hasBufferedLine())
            co_await deliverPending(onTextDelta, onThinkingDelta, pending, pendingIsReasoning);
        const std::optional<QByteArray> line = co_await stream.nextLine();
        if (!line)
            break;
        if (!line->startsWith("data: "))
            continue;
        const QByteArrayView payload = QByteArrayView(*line).sliced(6);
        // The end marker is not JSON, so it must be caught before decoding. The end of the stream
        // finishes the answer as well.
        if (payload == "[DONE]")
            break;
        BedrockGLMWire::StreamChunk chunk;
        try {
            chunk = BedrockGLMWire::StreamChunk::decode(payload);
        } catch (const DecodingError &) {
            // An event that cannot be decoded is skipped and reading goes on, whereas the plain
            // call lets the same error reach its caller.
            continue;
        }
        if (!chunk.hasChoice)
            continue;
        if (chunk.reasoningContent && !chunk.reasoningContent->isEmpty()) {
            reasoning += *chunk.reasoningContent;
            // A change of kind flushes the older batch, and this must come before the flag
            // changes, because the flag selects the callback. With reasoning "Hmm" pending, a text
            // "Hi" first sends "Hmm" to the thinking callback and then becomes the new batch.
            if (!pendingIsReasoning)
                co_await deliverPending(onTextDelta, onThinkingDelta, pending, pendingIsReasoning);
            pendingIsReasoning = true;
            pending += *chunk.reasoningContent;
        }
        if (chunk.content && !chunk.content->isEmpty()) {
            text += *chunk.content;
            if (pendingIsReasoning)
                co_await deliverPending(onTextDelta, onThinkingDelta, pending, pendingIsReasoning);
            pendingIsReasoning = false;
            pending += *chunk.content;
        }
        for (BedrockGLMWire::StreamChunk::DeltaToolCall &delta : chunk.toolCalls) {
            // A piece without an index belongs to call 0; the first piece for an index creates its
            // entry. Argument pieces such as {"a" and :1} join to {"a":1}.
            StreamingToolCall &call = toolCalls[delta.index.value_or(0)];
            if (delta.id && !delta.id->isEmpty())
                call.id = std::move(*delta.id);
            if (delta.name && !delta.name->isEmpty())
                call.name = std::move(*delta.name);
            if (delta.arguments && !delta.arguments->isEmpty())
                call.arguments += *delta.arguments;
        }
    }

    // Leaving the loop at the end marker bypasses the check at its top, so the last batch may
    // still be waiting here.
    co_await deliverPending(onTextDelta, onThinkingDelta, pending, pendingIsReasoning);

    QList<BedrockGLMToolCall> calls;
    for (auto &[index, call] : toolCalls) {
        // A call that received no name is dropped, as nothing says which tool to run. One without
        // an id gets it from its index, so index 2 becomes "tool_2".
        if (call.name.isEmpty())
            continue;
        calls.append({call.id.isEmpty() ? QStringLiteral("tool_%1").arg(index) : std::move(call.id), std::move(call.name),
                      std::move(call.arguments)});
    }
    BedrockGLMChatMessage &message = outcome.result.assistantMessage;
    message.role = BedrockGLMChatMessage::Role::assistant;
    // Empty text, reasoning or calls stay unset, so "nothing came" looks the same to later code as
    // an absent member.
    if (!text.isEmpty())
        message.content = std::move(text);
    if (!reasoning.isEmpty())
        message.reasoningContent = std::move(reasoning);
    if (!calls.isEmpty())
        message.toolCalls = std::move(calls);
    outcome.result.content = BedrockGLMService::buildResponseContent(message);
    co_return outcome;
}

} // namespace

BedrockGLMService::BedrockGLMService(Options options)
    : credentialManager_(options.credentialManager ? std::move(options.credentialManager)
                                                   : CognitoCredentialManager::shared()),
      chatCompletionsURL_(options.chatCompletionsURL ? std::move(options.chatCompletionsURL)
                                                     : std::function<QUrl()>(&BedrockConfig::bedrockRuntimeChatCompletionsURL))
{
}

BedrockGLMService::~BedrockGLMService() = default;

BedrockGLMService &BedrockGLMService::shared()
{
    // Created on first use and not destroyed, so it remains usable while other static objects are
    // torn down at exit.
    static BedrockGLMService *service = new BedrockGLMService;
    return *service;
}

QList<ResponseContentBlock> BedrockGLMService::buildResponseContent(const BedrockGLMChatMessage &message)
{
    QList<ResponseContentBlock> blocks;
    if (message.reasoningContent && !message.reasoningContent->isEmpty())
        blocks.append({ResponseContentBlock::Thinking{*message.reasoningContent, QString()}});
    if (message.content && !message.content->isEmpty())
        blocks.append({ResponseContentBlock::Text{*message.content}});
    if (message.toolCalls) {
        for (const BedrockGLMToolCall &call : *message.toolCalls) {
            QVariantMap input;
            std::optional<QString> inputError;
            try {
                // Valid JSON that is not an object, such as [1], leaves the input empty without an
                // error. Only a depth error is recorded on the block.
                const JSONValue arguments = JSONValue::parse(call.arguments.toUtf8());
                if (arguments.objectValue())
                    input = arguments.toSendable().toMap();
            } catch (const JSONDepthError &error) {
                inputError = QString::fromStdString(error.what());
            } catch (const DecodingError &) {
                // Unreadable arguments give an empty input; the call keeps its text.
            }
            blocks.append({ResponseContentBlock::ToolUse{call.id, call.name, std::move(input), std::move(inputError)}});
        }
    }
    return blocks;
}

QCoro::Task<BedrockGLMChatResult> BedrockGLMService::chatCompletion(QList<BedrockGLMChatMessage> messages,
                                                                    std::optional<QString> systemPrompt,
                                                                    QList<BedrockGLMToolDefinition> tools,
                                                                    int maxTokens, QString model, double temperature,
                                                                    BedrockThinkingMode thinkingMode,
                                                                    CancellationToken cancellation)
{
    // The task works through `this`, so the service must outlive its running calls. The arguments
    // are moved into the closure and do not depend on the caller's variables.
    co_return co_await worker_.run([this, messages = std::move(messages), systemPrompt = std::move(systemPrompt),
                                    tools = std::move(tools), maxTokens, model = std::move(model), temperature,
                                    thinkingMode, cancellation]() -> QCoro::Task<BedrockGLMChatResult> {
        AWSCredentials credentials = co_await credentialManager_->getCredentials();
        // Encoded once and used for both attempts; only the signed headers differ on a resend.
        const QByteArray body = BedrockGLMWire::ChatCompletionRequest{
            model, systemPrompt, messages, tools, false, temperature, thinkingMode, maxTokens}
                                    .encode();
        const QUrl url = chatCompletionsURL_();
        HTTPResponse response = co_await HTTPSession::shared().data(signedRequest(url, body, false, credentials, cancellation));
        if (refusedAuthorisation(response.statusCode)) {
            // The refused credentials must be dropped before asking again, or the cache could
            // return them. There is no loop: a second refusal falls through to the status check
            // and is thrown as httpError.
            co_await credentialManager_->invalidate(credentials);
            credentials = co_await credentialManager_->getCredentials();
            response = co_await HTTPSession::shared().data(signedRequest(url, body, false, credentials, cancellation));
        }
        if (response.statusCode != 200)
            throw BedrockGLMError::httpError(response.statusCode,
                                             strictUTF8(response.body).value_or(QStringLiteral("Unknown error")));
        BedrockGLMWire::ChatCompletionResponse decoded = BedrockGLMWire::ChatCompletionResponse::decode(response.body);
        if (!decoded.firstMessage)
            throw BedrockGLMError::missingMessage();
        BedrockGLMChatResult result{std::move(*decoded.firstMessage), {}};
        result.content = buildResponseContent(result.assistantMessage);
        co_return result;
    });
}

QCoro::Task<BedrockGLMChatResult> BedrockGLMService::chatCompletionStream(
    QList<BedrockGLMChatMessage> messages, std::optional<QString> systemPrompt, QList<BedrockGLMToolDefinition> tools,
    int maxTokens, QString model, double temperature, BedrockThinkingMode thinkingMode, Delta onTextDelta,
    Delta onThinkingDelta, CancellationToken cancellation)
{
    co_return co_await worker_.run([this, messages = std::move(messages), systemPrompt = std::move(systemPrompt),
                                    tools = std::move(tools), maxTokens, model = std::move(model), temperature,
                                    thinkingMode, onTextDelta = std::move(onTextDelta),
                                    onThinkingDelta = std::move(onThinkingDelta),
                                    cancellation]() -> QCoro::Task<BedrockGLMChatResult> {
        const QByteArray body = BedrockGLMWire::ChatCompletionRequest{
            model, systemPrompt, messages, tools, true, temperature, thinkingMode, maxTokens}
                                    .encode();
        const QUrl url = chatCompletionsURL_();
        // Runs at most twice: attempt 0 may continue after a refusal, while attempt 1 either
        // returns or throws.
        for (int attempt = 0;; ++attempt) {
            const AWSCredentials credentials = co_await credentialManager_->getCredentials();
            StreamOutcome outcome = co_await HTTPSession::shared().lines(
                signedRequest(url, body, true, credentials, cancellation),
                [onTextDelta, onThinkingDelta](HTTPLineStream &stream) {
                    return readStream(stream, onTextDelta, onThinkingDelta);
                });
            // Resending cannot repeat fragments to the callbacks, because readStream() calls them
            // only for status 200.
            if (refusedAuthorisation(outcome.statusCode) && attempt == 0) {
                co_await credentialManager_->invalidate(credentials);
                continue;
            }
            if (outcome.statusCode != 200)
                throw BedrockGLMError::httpError(outcome.statusCode, outcome.body);
            co_return std::move(outcome.result);
        }
    });
}

} // namespace vorn
