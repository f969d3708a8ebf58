/*
 * Translates between the client's types and the JSON of the chat-completions interface. Encoding
 * builds an ordered document, so members are written in the order they are added. Decoding parses
 * the bytes, checks the shape through small typed readers and copies the values out, reporting bad
 * input as DecodingError. Whole answers and stream chunks share these readers but differ in
 * strictness: a finished tool call must have its id, name and arguments, while a streamed piece
 * may lack any of them.
 */
#include "Services/Bedrock/BedrockGLMWire.h"

#include "Database/DecodingError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace vorn::BedrockGLMWire {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

Json openAIMessage(const BedrockGLMChatMessage &message)
{
    Json json = Json::object();
    json["role"] = utf8(rawValue(message.role));
    // Content is written even when unset, as null; the other optional members are left out
    // instead. A turn with only tool calls therefore carries "content": null.
    json["content"] = message.content ? Json(utf8(*message.content)) : Json(nullptr);
    if (message.reasoningContent)
        json["reasoning_content"] = utf8(*message.reasoningContent);
    if (message.toolCalls) {
        Json calls = Json::array();
        // The arguments go out as a JSON string holding the model's own text, not as a nested
        // object, so they return to the service unchanged even if they are not valid JSON.
        for (const BedrockGLMToolCall &call : *message.toolCalls)
            calls.push_back({{"id", utf8(call.id)},
                             {"type", "function"},
                             {"function", {{"name", utf8(call.name)}, {"arguments", utf8(call.arguments)}}}});
        json["tool_calls"] = std::move(calls);
    }
    if (message.toolCallId)
        json["tool_call_id"] = utf8(*message.toolCallId);
    if (message.name)
        json["name"] = utf8(*message.name);
    return json;
}

Json openAIToolDef(const BedrockGLMToolDefinition &tool)
{
    Json parameters = Json::object();
    // The schema is stored as bare members, so the enclosing object is rebuilt here; a tool
    // without any gets an empty object as its parameters.
    for (const auto &[key, value] : tool.inputSchema)
        parameters[utf8(key)] = value.toJSON();
    return {{"type", "function"},
            {"function",
             {{"name", utf8(tool.name)}, {"description", utf8(tool.description)}, {"parameters", std::move(parameters)}}}};
}

// Readers of one record: a missing or null optional member is none; a wrong type fails.
[[noreturn]] void mismatch(const char *key, const char *expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        std::string("Expected to decode ") + expected + " for key \"" + key + "\"");
}

// Treats an explicit null like a missing key. The pointer refers into `object` and is valid only
// while that document lives.
const nlohmann::json *member(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Since member() hides nulls, a required key holding null is reported as not found rather than as
// a wrong type.
const nlohmann::json &required(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = member(object, key);
    if (!value)
        throw DecodingError(DecodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\"");
    return *value;
}

const nlohmann::json &requiredObject(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = required(object, key);
    if (!value.is_object())
        mismatch(key, "a dictionary");
    return value;
}

const nlohmann::json &requiredArray(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = required(object, key);
    if (!value.is_array())
        mismatch(key, "an array");
    return value;
}

const nlohmann::json *optionalArray(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = member(object, key);
    if (value && !value->is_array())
        mismatch(key, "an array");
    return value;
}

const nlohmann::json *optionalObject(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = member(object, key);
    if (value && !value->is_object())
        mismatch(key, "a dictionary");
    return value;
}

QString requiredString(const nlohmann::json &object, const char *key)
{
    const nlohmann::json &value = required(object, key);
    if (!value.is_string())
        mismatch(key, "a string");
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<QString> optionalString(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        mismatch(key, "a string");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

// Also accepts a whole number written as a float: 2.0 gives 2, while 2.5 is a mismatch.
std::optional<qint64> optionalInteger(const nlohmann::json &object, const char *key)
{
    const nlohmann::json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // The bound lies below the qint64 limit of about 9.22e18, so the cast cannot overflow. NaN
        // fails the first comparison and infinity the second.
        if (std::trunc(number) == number && std::fabs(number) < 9.0e18)
            return qint64(number);
    }
    mismatch(key, "an integer");
}

nlohmann::json parseObject(QByteArrayView json)
{
    // With exceptions turned off, the parser marks bad input as discarded, which lets the failure
    // be reported as the DecodingError that callers catch.
    nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    if (!root.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode a dictionary");
    return root;
}

BedrockGLMChatMessage responseMessage(const nlohmann::json &message)
{
    // The role is set here and not read from the answer, so whatever role the service sends has no
    // effect.
    BedrockGLMChatMessage result{.role = BedrockGLMChatMessage::Role::assistant};
    result.content = optionalString(message, "content");
    result.reasoningContent = optionalString(message, "reasoning_content");
    if (const nlohmann::json *calls = optionalArray(message, "tool_calls")) {
        QList<BedrockGLMToolCall> toolCalls;
        toolCalls.reserve(qsizetype(calls->size()));
        for (const nlohmann::json &call : *calls) {
            if (!call.is_object())
                mismatch("tool_calls", "a dictionary");
            // Strict on purpose of a complete call: a missing function, id, name or arguments
            // fails the whole answer, since no later piece could supply it.
            const nlohmann::json &function = requiredObject(call, "function");
            toolCalls.append({requiredString(call, "id"), requiredString(function, "name"),
                              requiredString(function, "arguments")});
        }
        result.toolCalls = std::move(toolCalls);
    }
    return result;
}

// Absent members stay unset rather than failing, because the pieces of one call are merged by
// index in readStream().
StreamChunk::DeltaToolCall deltaToolCall(const nlohmann::json &call)
{
    if (!call.is_object())
        mismatch("tool_calls", "a dictionary");
    StreamChunk::DeltaToolCall result;
    result.index = optionalInteger(call, "index");
    result.id = optionalString(call, "id");
    // The value is discarded; the call is made for its check, so a "type" that is neither a string
    // nor null fails the chunk.
    optionalString(call, "type");
    if (const nlohmann::json *function = optionalObject(call, "function")) {
        result.name = optionalString(*function, "name");
        result.arguments = optionalString(*function, "arguments");
    }
    return result;
}

} // namespace

QByteArray ChatCompletionRequest::encode() const
{
    Json body = Json::object();
    body["model"] = utf8(model);
    Json wireMessages = Json::array();
    // The system prompt goes ahead of the conversation as a message of its own, and an empty one
    // is left out. System turns already in `messages` keep their place after it.
    if (systemPrompt && !systemPrompt->isEmpty())
        wireMessages.push_back({{"role", "system"}, {"content", utf8(*systemPrompt)}});
    for (const BedrockGLMChatMessage &message : messages)
        wireMessages.push_back(openAIMessage(message));
    body["messages"] = std::move(wireMessages);
    // Without tools the member is omitted altogether instead of being sent as an empty array.
    if (!tools.isEmpty()) {
        Json wireTools = Json::array();
        for (const BedrockGLMToolDefinition &tool : tools)
            wireTools.push_back(openAIToolDef(tool));
        body["tools"] = std::move(wireTools);
    }
    body["stream"] = stream;
    body["temperature"] = temperature;
    body["thinking"] = {{"type", utf8(rawValue(thinking))}};
    body["max_tokens"] = maxTokens;
    // Texts come from QString, so they are valid UTF-8; replace guards against lone surrogates.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

ChatCompletionResponse ChatCompletionResponse::decode(QByteArrayView json)
{
    const nlohmann::json root = parseObject(json);
    ChatCompletionResponse response;
    // Only the first choice is kept, yet each one is decoded, so a malformed second choice fails
    // the answer. An empty array leaves firstMessage unset, which chatCompletion() turns into
    // missingMessage.
    for (const nlohmann::json &choice : requiredArray(root, "choices")) {
        if (!choice.is_object())
            mismatch("choices", "a dictionary");
        BedrockGLMChatMessage message = responseMessage(requiredObject(choice, "message"));
        if (!response.firstMessage)
            response.firstMessage = std::move(message);
    }
    return response;
}

StreamChunk StreamChunk::decode(QByteArrayView json)
{
    const nlohmann::json root = parseObject(json);
    StreamChunk chunk;
    // An empty "choices" array is valid and leaves hasChoice false, which tells readStream() to
    // skip the event.
    for (const nlohmann::json &choice : requiredArray(root, "choices")) {
        if (!choice.is_object())
            mismatch("choices", "a dictionary");
        const nlohmann::json &delta = requiredObject(choice, "delta");
        StreamChunk read;
        read.hasChoice = true;
        read.content = optionalString(delta, "content");
        read.reasoningContent = optionalString(delta, "reasoning_content");
        if (const nlohmann::json *calls = optionalArray(delta, "tool_calls")) {
            for (const nlohmann::json &call : *calls)
                read.toolCalls.append(deltaToolCall(call));
        }
        // Each choice is read into its own chunk and only the first is taken over, so fragments of
        // different choices do not mix.
        if (!chunk.hasChoice)
            chunk = std::move(read);
    }
    return chunk;
}

} // namespace vorn::BedrockGLMWire
