/*
 * Checks the conversion between chat types and JSON without any network. Requests are encoded and
 * parsed back, so the comparison does not depend on key order or spacing, while whole answers and
 * stream chunks are decoded from literals. Much of it guards the difference between an absent
 * value, an empty one and a malformed one, which the service treats differently. Role names and
 * error texts are checked at the end.
 */
#include "Services/Bedrock/BedrockGLMWire.h"

#include "Database/DecodingError.h"
#include "Services/Bedrock/BedrockGLMError.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using Json = nlohmann::json;
using Role = BedrockGLMChatMessage::Role;

namespace {

// Encodes with a fixed model, temperature and token limit and with streaming off, so a test states
// only what it varies. Output that is not valid JSON makes the parse throw and fails the test.
Json encoded(const QList<BedrockGLMChatMessage> &messages, std::optional<QString> systemPrompt = std::nullopt,
             const QList<BedrockGLMToolDefinition> &tools = {}, BedrockThinkingMode thinking = BedrockThinkingMode::disabled)
{
    const QString model = QStringLiteral("zai.glm-4.7");
    const QByteArray body =
        BedrockGLMWire::ChatCompletionRequest{model, systemPrompt, messages, tools, false, 0.2, thinking, 4096}.encode();
    return Json::parse(body.toStdString());
}

TEST(BedrockGLMWireTest, EncodesTheConversationAsTheInterfaceExpects)
{
    struct Case {
        const char *name;
        QList<BedrockGLMChatMessage> messages;
        std::optional<QString> systemPrompt;
        Json expectedMessages;
    };
    // The arguments are not valid JSON. They must come through as the same string, because the
    // encoder passes them on without parsing them.
    const BedrockGLMToolCall call{QStringLiteral("call_1"), QStringLiteral("get_table_schema"), QStringLiteral("{not json")};
    // Absent optional fields leave out their key, except content, which is written as null. A
    // present but empty list of tool calls stays as []. An empty system prompt is dropped, but a
    // single blank is not empty and is sent untrimmed, ahead of a system message already in the
    // conversation.
    const Case cases[] = {
        {"one user turn", {{.role = Role::user, .content = QStringLiteral("hi")}}, std::nullopt,
         Json::parse(R"([{"role": "user", "content": "hi"}])")},
        {"tool calls without content",
         {{.role = Role::assistant, .toolCalls = QList<BedrockGLMToolCall>{call}}},
         std::nullopt,
         Json::parse(R"([{"role": "assistant", "content": null, "tool_calls": [{"id": "call_1", "type": "function",
                         "function": {"name": "get_table_schema", "arguments": "{not json"}}]}])")},
        {"empty tool calls stay an array", {{.role = Role::assistant, .content = QString(), .toolCalls = QList<BedrockGLMToolCall>{}}},
         std::nullopt, Json::parse(R"([{"role": "assistant", "content": "", "tool_calls": []}])")},
        {"tool result",
         {{.role = Role::tool, .content = QStringLiteral("Table: t"), .toolCallId = QStringLiteral("call_1"),
           .name = QStringLiteral("get_table_schema")}},
         std::nullopt,
         Json::parse(R"([{"role": "tool", "content": "Table: t", "tool_call_id": "call_1", "name": "get_table_schema"}])")},
        {"reasoning kept", {{.role = Role::assistant, .content = QStringLiteral("a"), .reasoningContent = QStringLiteral("r")}},
         std::nullopt, Json::parse(R"([{"role": "assistant", "content": "a", "reasoning_content": "r"}])")},
        {"empty system prompt adds nothing", {{.role = Role::user, .content = QStringLiteral("q")}}, QString(),
         Json::parse(R"([{"role": "user", "content": "q"}])")},
        {"blank system prompt goes first", {{.role = Role::system, .content = QStringLiteral("inner")}},
         QStringLiteral(" "), Json::parse(R"([{"role": "system", "content": " "}, {"role": "system", "content": "inner"}])")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json body = encoded(c.messages, c.systemPrompt);
        EXPECT_EQ(body["messages"], c.expectedMessages);
        // An empty list of tools leaves out the key altogether, unlike an empty list of tool calls
        // inside a message.
        EXPECT_FALSE(body.contains("tools"));
        // The thinking mode is written out even when it is disabled.
        EXPECT_EQ(body["thinking"], Json::parse(R"({"type": "disabled"})"));
        EXPECT_EQ(body["model"], "zai.glm-4.7");
        EXPECT_EQ(body["stream"], false);
        EXPECT_EQ(body["max_tokens"], 4096);
        EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.2);
    }
}

TEST(BedrockGLMWireTest, EncodesToolDefinitionsAndThinking)
{
    // The parameters are a nested schema that has to reach the body unchanged, down to the inner
    // object for "n".
    const BedrockGLMToolDefinition tool{
        QStringLiteral("lookup"), QStringLiteral("Looks up"),
        {{"type", "object"}, {"properties", JSONValue::Object{{"n", JSONValue::Object{{"type", "integer"}, {"maximum", 5}}}}}}};
    const Json body = encoded({{.role = Role::user, .content = QStringLiteral("q")}}, std::nullopt, {tool},
                              BedrockThinkingMode::enabled);
    EXPECT_EQ(body["tools"], Json::parse(R"([{"type": "function", "function": {"name": "lookup", "description": "Looks up",
        "parameters": {"type": "object", "properties": {"n": {"type": "integer", "maximum": 5}}}}}])"));
    EXPECT_EQ(body["thinking"]["type"], "enabled");
}

TEST(BedrockGLMWireTest, DecodesPlainAnswers)
{
    using Response = BedrockGLMWire::ChatCompletionResponse;
    // Gives the message of the first choice, or no value if there are no choices.
    const auto first = [](const char *json) { return Response::decode(json).firstMessage; };

    // The first choice wins even though its content is empty and the second has text.
    auto message = first(R"({"choices": [{"message": {"content": ""}}, {"message": {"content": "second"}}]})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->role, Role::assistant);
    EXPECT_EQ(message->content, QString());
    EXPECT_TRUE(message->content.has_value());
    EXPECT_FALSE(message->toolCalls);

    // A null content becomes an absent value, while an empty array becomes a list that is present
    // and has no entries.
    message = first(R"({"choices": [{"message": {"content": null, "tool_calls": []}}]})");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->content);
    ASSERT_TRUE(message->toolCalls);
    EXPECT_TRUE(message->toolCalls->isEmpty());

    // Keys that the decoder has no use for, such as the outer "id", do no harm.
    message = first(R"({"id": "x", "choices": [{"message": {"reasoning_content": "why", "tool_calls": [
        {"id": "c1", "type": "function", "function": {"name": "f", "arguments": "{\"a\":1}"}}]}}]})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->reasoningContent, QStringLiteral("why"));
    EXPECT_EQ(*message->toolCalls, (QList<BedrockGLMToolCall>{{"c1", "f", "{\"a\":1}"}}));

    // No choices is a valid answer without a message, not a decoding error; the service reports it
    // as missingMessage.
    EXPECT_FALSE(first(R"({"choices": []})"));

    // A whole answer must be complete: choices, each choice's message, and each tool call's id and
    // arguments are required. The second choice is checked too, although only the first is used,
    // so its numeric content fails the decoding.
    for (const char *bad : {R"({})", R"({"choices": [{}]})", R"({"choices": [{"message": {"content": 5}}]})",
                            R"({"choices": [{"message": {"tool_calls": [{"function": {"name": "f", "arguments": ""}}]}}]})",
                            R"({"choices": [{"message": {"tool_calls": [{"id": "c", "function": {"name": "f"}}]}}]})",
                            R"({"choices": [{"message": {}}, {"message": {"content": 1}}]})", "not json", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Response::decode(bad), DecodingError);
    }
}

TEST(BedrockGLMWireTest, DecodesStreamChunks)
{
    using Chunk = BedrockGLMWire::StreamChunk;
    // A chunk carries only a part of the answer, so its tool calls may lack any field: the first
    // has no name and the second is an empty object. A null reasoning_content counts as absent.
    const Chunk chunk = Chunk::decode(R"({"choices": [{"delta": {"content": "a", "reasoning_content": null,
        "tool_calls": [{"index": 1, "id": "c", "type": "function", "function": {"arguments": "{"}}, {}]}}]})");
    EXPECT_TRUE(chunk.hasChoice);
    EXPECT_EQ(chunk.content, QStringLiteral("a"));
    EXPECT_FALSE(chunk.reasoningContent);
    ASSERT_EQ(chunk.toolCalls.size(), 2);
    EXPECT_EQ(chunk.toolCalls[0].index, 1);
    EXPECT_EQ(chunk.toolCalls[0].arguments, QStringLiteral("{"));
    EXPECT_FALSE(chunk.toolCalls[0].name);
    EXPECT_FALSE(chunk.toolCalls[1].index);

    // A chunk without choices decodes and only says so through hasChoice.
    EXPECT_FALSE(Chunk::decode(R"({"choices": []})").hasChoice);
    // A string as index, a choice without delta, an array as content and missing choices are all
    // rejected. The service skips such chunks in a stream and does not fail the call.
    for (const char *bad : {R"({"choices": [{"delta": {"tool_calls": [{"index": "0"}]}}]})", R"({"choices": [{}]})",
                            R"({"choices": [{"delta": {"content": ["a"]}}]})", R"({"x": 1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Chunk::decode(bad), DecodingError);
    }
}

TEST(BedrockGLMWireTest, RolesAndErrorTexts)
{
    // Each role must survive the way to its raw value and back, so a role added to the list
    // without a matching reverse case fails here.
    for (Role role : allBedrockGLMRoles)
        EXPECT_EQ(bedrockGLMRoleFromRawValue(rawValue(role)), role);
    // The lookup is case sensitive, and an unknown name gives no value.
    EXPECT_FALSE(bedrockGLMRoleFromRawValue(u"User"));
    EXPECT_FALSE(bedrockGLMRoleFromRawValue(u"function"));

    EXPECT_EQ(BedrockGLMError::httpError(403, QStringLiteral("denied")).errorDescription(),
              QStringLiteral("Bedrock GLM request failed with HTTP 403: denied"));
    // An empty body leaves the text ending in a colon and a blank: the error type adds no fallback
    // wording of its own.
    EXPECT_EQ(BedrockGLMError::httpError(500, QString()).errorDescription(),
              QStringLiteral("Bedrock GLM request failed with HTTP 500: "));
    EXPECT_EQ(BedrockGLMError::invalidToolArguments(QStringLiteral("create_block"), QStringLiteral("[1]")).errorDescription(),
              QStringLiteral("Bedrock GLM returned invalid arguments for create_block: [1]"));
    // what() returns a C string, so the characters are compared; a plain equality check would
    // compare the pointers.
    EXPECT_STREQ(BedrockGLMError::invalidResponse().what(), "Bedrock GLM returned an invalid response.");
    EXPECT_STREQ(BedrockGLMError::missingMessage().what(), "Bedrock GLM returned no assistant message.");
}

} // namespace
