/*
 * Runs the service over HTTP against the double. A test queues replies, starts a plain or streamed
 * call, and then compares the result, the delivered fragments and the requests that the double
 * logged. The credentials come from the same scenario, so a test can count how often they were
 * fetched or have them refused. Replies are used up in the order they were queued, so the order of
 * calls in a test matters. GoogleTest builds a new fixture for each test, which gives each its own
 * scenario, credential manager and fragment list.
 */
#include "Services/Bedrock/BedrockGLMService.h"

#include "Concurrency/MainActor.h"
#include "Database/DecodingError.h"
#include "Platform/HTTPSession.h"
#include "Services/Bedrock/CognitoCredentialManager.h"

#include "core/Services/Bedrock/AWSDouble.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace vorn;
using Json = test::Json;
using Role = BedrockGLMChatMessage::Role;

namespace {

class BedrockGLMServiceTest : public ::testing::Test {
protected:
    // The URL callbacks capture their URL by value, so they do not depend on the fixture after
    // this method. The manager is shared with the client, which lets a test ask for the same
    // credentials that the client signs with.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; },
            .stsEndpoint = [url = aws.stsURL()] { return url; }});
        client = std::make_unique<BedrockGLMService>(
            BedrockGLMService::Options{.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});
    }

    // Starts a call that is not streamed, with a system prompt, thinking enabled and optional
    // tools. The caller has to wait for the returned task.
    QCoro::Task<BedrockGLMChatResult> plain(QList<BedrockGLMToolDefinition> tools = {})
    {
        return client->chatCompletion({{.role = Role::user, .content = QStringLiteral("top customers")}},
                                      QStringLiteral("You write SQL."), std::move(tools), 4096,
                                      QStringLiteral("zai.glm-4.7"), 0.2, BedrockThinkingMode::enabled);
    }

    // A streamed call that records each fragment and checks that it arrives on the main thread.
    QCoro::Task<BedrockGLMChatResult> streamed(CancellationToken cancellation = {})
    {
        return client->chatCompletionStream(
            {{.role = Role::user, .content = QStringLiteral("q")}}, std::nullopt, {}, 32000, QStringLiteral("zai.glm-5"),
            0.3, BedrockThinkingMode::disabled,
            [this](const QString &text) {
                // Both callbacks append to one list with a prefix for the kind, so a test can
                // check the order of text against reasoning as well as the contents. They capture
                // the fixture, which must outlive the call.
                EXPECT_TRUE(MainActor::isCurrent());
                fragments.append(QStringLiteral("text:") + text);
            },
            [this](const QString &text) {
                EXPECT_TRUE(MainActor::isCurrent());
                fragments.append(QStringLiteral("thinking:") + text);
            },
            cancellation);
    }

    // Covers the chat requests logged so far, so it belongs after the calls it is to check.
    void expectEverySignatureValid() const
    {
        for (const Json &request : aws.requests("chat"))
            EXPECT_EQ(request["signature"], "valid");
    }

    test::AWSDouble aws;
    std::shared_ptr<CognitoCredentialManager> credentials;
    std::unique_ptr<BedrockGLMService> client;
    // Grows across all streamed calls of a test; a test that compares it after several calls must
    // clear it or expect nothing from the earlier ones.
    QStringList fragments;
};

TEST_F(BedrockGLMServiceTest, PlainCallSendsASignedRequestAndSplitsTheAnswerIntoBlocks)
{
    // The three tool calls differ in their arguments: an object, an empty string and an array. The
    // last two also lack "type", which decoding does not require.
    aws.script("chat", Json::array({test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {
        "content": "SELECT 1;", "reasoning_content": "think", "tool_calls": [
          {"id": "c1", "type": "function", "function": {"name": "get_table_schema", "arguments": "{\"table_name\": \"invoice\", \"n\": 2}"}},
          {"id": "c2", "function": {"name": "empty", "arguments": ""}},
          {"id": "c3", "function": {"name": "list", "arguments": "[1]"}}]}}]})"))}));
    const BedrockGLMToolDefinition tool{QStringLiteral("get_table_schema"), QStringLiteral("d"), {{"type", "object"}}};
    const BedrockGLMChatResult result = test::wait(plain({tool}));

    const BedrockGLMChatMessage &message = result.assistantMessage;
    EXPECT_EQ(message.role, Role::assistant);
    EXPECT_EQ(message.content, QStringLiteral("SELECT 1;"));
    EXPECT_EQ(message.reasoningContent, QStringLiteral("think"));
    ASSERT_TRUE(message.toolCalls);
    ASSERT_EQ(message.toolCalls->size(), 3);
    // The message keeps the argument string as received, whatever the parsed input of the block
    // turns out to be.
    EXPECT_EQ(message.toolCalls->at(1).arguments, QString());
    EXPECT_FALSE(message.toolCallId);
    // One thinking block, one text block and three tool uses, in that order: 1 + 1 + 3 = 5.
    ASSERT_EQ(result.content.size(), 5);
    EXPECT_EQ(result.content[0], (ResponseContentBlock{ResponseContentBlock::Thinking{QStringLiteral("think"), QString()}}));
    EXPECT_EQ(result.content[1], (ResponseContentBlock{ResponseContentBlock::Text{QStringLiteral("SELECT 1;")}}));
    const QVariantMap input = result.content[2].toolUse()->input;
    EXPECT_EQ(input.value("table_name").typeId(), QMetaType::QString);
    // The whole number 2 must arrive as a 64-bit integer and not as a double.
    EXPECT_EQ(input.value("n").typeId(), QMetaType::LongLong);
    EXPECT_TRUE(result.content[3].toolUse()->input.isEmpty());
    EXPECT_EQ(result.content[4].toolUse()->name, QStringLiteral("list"));
    // "[1]" is valid JSON but no object. The tool use is kept with its name and gets an empty
    // input; the call does not fail.
    EXPECT_TRUE(result.content[4].toolUse()->input.isEmpty());

    const Json requests = aws.requests("chat");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "valid");
    EXPECT_EQ(requests[0]["headers"]["Accept"], "application/json");
    const Json body = Json::parse(requests[0]["body"].get<std::string>());
    EXPECT_EQ(body["stream"], false);
    // The system prompt travels as the first entry of the messages and not as a field of its own.
    EXPECT_EQ(body["messages"][0], Json::parse(R"({"role": "system", "content": "You write SQL."})"));
    EXPECT_EQ(body["tools"][0]["function"]["name"], "get_table_schema");
    EXPECT_EQ(body["thinking"]["type"], "enabled");
}

TEST_F(BedrockGLMServiceTest, PlainCallFailures)
{
    // One reply for each of the five calls below, in the same order. Inserting or removing a call
    // shifts every later expectation.
    aws.script("chat", Json::array({{{"status", 500}, {"bodyBase64", "/w=="}},
                                    {{"status", 429}, {"body", "slow down"}},
                                    test::AWSDouble::json(Json::parse(R"({"choices": []})")),
                                    test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": 1}}]})")),
                                    test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": ""}}]})"))}));
    BedrockGLMError error = test::errorOf<BedrockGLMError>(plain());
    EXPECT_EQ(error.kind(), BedrockGLMError::Kind::httpError);
    // This reply's body yields no usable text, so the description falls back to "Unknown error";
    // the next reply's text is quoted as it is.
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Bedrock GLM request failed with HTTP 500: Unknown error"));
    EXPECT_EQ(test::errorOf<BedrockGLMError>(plain()).errorDescription(),
              QStringLiteral("Bedrock GLM request failed with HTTP 429: slow down"));
    // An answer with no choices is well formed and gives missingMessage, while content of the
    // wrong type in the next reply is a DecodingError.
    EXPECT_EQ(test::errorOf<BedrockGLMError>(plain()).kind(), BedrockGLMError::Kind::missingMessage);
    test::errorOf<DecodingError>(plain());
    // Empty content stays in the message but makes no block.
    const BedrockGLMChatResult empty = test::wait(plain());
    // The content must be present and empty: an optional without a value does not equal any
    // string, not even an empty one.
    EXPECT_EQ(empty.assistantMessage.content, QString());
    EXPECT_TRUE(empty.content.isEmpty());
    // Credentials were fetched once for all five calls.
    EXPECT_EQ(aws.requests("sts").size(), 1u);
    expectEverySignatureValid();
}

TEST_F(BedrockGLMServiceTest, StreamAccumulatesTextReasoningAndToolCalls)
{
    // Lines split across writes, CR and CRLF breaks, comments, other fields, undecodable payloads,
    // "data:" without its blank, and tool calls merged by index in any arrival order. (Text
    // read apart arrives apart.)
    Json reply = {{"status", 200}, {"contentType", "text/event-stream"}, {"chunks", Json::array({
        {{"data", ": keep-alive\r\nevent: message\r\ndata: {\"choices\": [{\"delta\": {\"reasoning_content\": \"Let me\", \"content\": \"SEL\"}}]}\r"}},
        {{"data", "\ndata: {\"choices\": [{\"delta\": {\"content\": \"ECT\"}}]}\r"}, {"delayMs", 30}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"tool_calls\": [{\"index\": 1, \"id\": \"call_b\", \"function\": {\"name\": \"second\", \"arguments\": \"{\\\"x\\\"\"}}]}}]}\n"}},
        {{"data", "data: not json\ndata: {\"choices\": []}\ndata: {\"choices\": [{\"delta\": {\"tool_calls\": [{\"index\": \"0\"}]}}]}\n"}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"tool_calls\": [{\"function\": {\"name\": \"first\"}}]}}]}\n"}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"tool_calls\": [{\"index\": 1, \"function\": {\"arguments\": \": 1}\"}}, {\"index\": 2, \"id\": \"nameless\"}]}}]}\n"}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"content\": \" 1;\"}}]}\n\ndata:[DONE]\n"}, {"delayMs", 30}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"reasoning_content\": \" think\"}}]}\ndata: [DONE]\n"}},
        {{"data", "data: {\"choices\": [{\"delta\": {\"content\": \"never read\"}}]}\n"}}})}};
    // The first chunk ends in CR and the second begins with LF, so that pair must count as one
    // line break. The second chunk ends in a lone CR, which must end its line as well.
    aws.script("chat", Json::array({reply}));
    const BedrockGLMChatResult result = test::wait(streamed());

    // Within one delta the reasoning is delivered before the text. "data:[DONE]" without the blank
    // does not end the stream, since " think" still arrives after it; "data: [DONE]" does, so the
    // last chunk leaves no trace.
    EXPECT_EQ(fragments, (QStringList{"thinking:Let me", "text:SEL", "text:ECT", "text: 1;", "thinking: think"}));
    const BedrockGLMChatMessage &message = result.assistantMessage;
    EXPECT_EQ(message.content, QStringLiteral("SELECT 1;"));
    EXPECT_EQ(message.reasoningContent, QStringLiteral("Let me think"));
    ASSERT_TRUE(message.toolCalls);
    // Calls come out sorted by index. Index 1 is joined from two chunks: {"x" and : 1} give {"x":
    // 1}. The delta without an index lands in slot 0 and, having no id, gets "tool_0". Index 2
    // never receives a name and is dropped, and the string index "0" makes its whole chunk
    // undecodable, so it is skipped.
    EXPECT_EQ(*message.toolCalls, (QList<BedrockGLMToolCall>{{"tool_0", "first", ""}, {"call_b", "second", "{\"x\": 1}"}}));
    // Thinking, text and two tool uses; the last is call_b, whose joined arguments parse to x = 1.
    ASSERT_EQ(result.content.size(), 4);
    EXPECT_EQ(result.content[3].toolUse()->input.value("x").toLongLong(), 1);

    const Json requests = aws.requests("chat");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "valid");
    EXPECT_EQ(requests[0]["headers"]["Accept"], "text/event-stream");
    const Json body = Json::parse(requests[0]["body"].get<std::string>());
    EXPECT_EQ(body["stream"], true);
    // Without a system prompt the user's turn is the only message.
    EXPECT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["max_tokens"], 32000);
}

// Events that came in one read reach the main thread together, one hop for each run of one kind
// rather than one per event, and in their order against the other kind's.
TEST_F(BedrockGLMServiceTest, EventsReceivedTogetherReachTheMainThreadTogether)
{
    // All six events are joined into one string and sent as a single chunk, so that they can
    // arrive in one read.
    std::string together;
    for (const auto &[kind, text] : std::vector<std::pair<std::string, std::string>>{
             {"reasoning_content", "a"}, {"reasoning_content", "b"}, {"content", "C"}, {"content", "D"},
             {"reasoning_content", "e"}, {"content", "F"}})
        together += "data: " + Json{{"choices", Json::array({{{"delta", {{kind, text}}}}})}}.dump() + "\n\n";
    aws.script("chat", Json::array({test::AWSDouble::events({together, "data: [DONE]\n\n"})}));
    const BedrockGLMChatResult result = test::wait(streamed());
    // Six events make four fragments: a and b merge, C and D merge, then e and F stay apart
    // because the kind changes between them.
    EXPECT_EQ(fragments, (QStringList{"thinking:ab", "text:CD", "thinking:e", "text:F"}));
    EXPECT_EQ(result.assistantMessage.content, QStringLiteral("CDF"));
    EXPECT_EQ(result.assistantMessage.reasoningContent, QStringLiteral("abe"));
}

TEST_F(BedrockGLMServiceTest, StreamWithoutEventsOrChoicesGivesAnEmptyResult)
{
    // The first reply holds only a blank line and a comment. The second has events without
    // choices, the last of them without a line break. Neither sends [DONE], so the regular end of
    // the body must also finish the call without an error.
    aws.script("chat", Json::array({test::AWSDouble::events({"\n", ": nothing\n"}),
                                    test::AWSDouble::events({"data: {\"choices\": []}\n", "data: {\"choices\": []}"})}));
    for (int i = 0; i < 2; ++i) {
        const BedrockGLMChatResult result = test::wait(streamed());
        // Nothing received means absent values, not empty strings or an empty list.
        EXPECT_FALSE(result.assistantMessage.content);
        EXPECT_FALSE(result.assistantMessage.reasoningContent);
        EXPECT_FALSE(result.assistantMessage.toolCalls);
        EXPECT_TRUE(result.content.isEmpty());
    }
    EXPECT_TRUE(fragments.isEmpty());
}

TEST_F(BedrockGLMServiceTest, StreamErrorsAndBrokenTransfers)
{
    // With an error status the body is error text and not a stream. Its lines are joined without
    // their breaks, so "a" and "b" give "ab", and even a well formed event in the 500 reply must
    // not reach the callbacks.
    aws.script("chat", Json::array({test::AWSDouble::events({"a\n", "b\n"}, 429),
                                    test::AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"content\": \"x\"}}]}\n"}, 500)}));
    EXPECT_EQ(test::errorOf<BedrockGLMError>(streamed()).errorDescription(), QStringLiteral("Bedrock GLM request failed with HTTP 429: ab"));
    EXPECT_EQ(test::errorOf<BedrockGLMError>(streamed()).statusCode(), 500);
    EXPECT_TRUE(fragments.isEmpty());

    // The connection drops after one event: what was delivered stays delivered, the call fails.
    Json dropped = test::AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"content\": \"par\"}}]}\n", "data: {\"choi"});
    // The transfer breaks off in the middle of the second event, which must not produce a
    // fragment.
    dropped["drop"] = true;
    aws.script("chat", Json::array({dropped}));
    SCOPED_TRACE("dropped");
    test::errorOf<NetworkError>(streamed());
    EXPECT_EQ(fragments, QStringList{"text:par"});
}

TEST_F(BedrockGLMServiceTest, AStreamCutAtAChunkBoundaryFails)
{
    // The last event line is whole and the chunked body never ends: a cut, not an answer. Qt
    // can report such a reply as finished without an error, so each way is run a few times.
    for (const char *how : {"reset", "close"}) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(how) + " " + std::to_string(run));
            Json cut = test::AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"content\": \"par\"}}]}\n\n"});
            // "reset" is sent to the double as true and "close" as the string "close".
            cut["drop"] = std::string(how) == "close" ? Json("close") : Json(true);
            aws.script("chat", Json::array({cut}));
            // The eight runs share one fixture, so the fragment of the run before has to go first.
            fragments.clear();
            // The missing [DONE] is not what makes this fail, as a complete body without it is
            // accepted. The unfinished transfer is.
            test::errorOf<NetworkError>(streamed());
            EXPECT_EQ(fragments, QStringList{"text:par"});
        }
    }
}

TEST_F(BedrockGLMServiceTest, CancellingAbortsTheTransfer)
{
    Json slow = test::AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"content\": \"a\"}}]}\n"});
    // The five second delay leaves time to cancel between the two events.
    slow["chunks"].push_back({{"data", "data: {\"choices\": [{\"delta\": {\"content\": \"b\"}}]}\n"}, {"delayMs", 5000}});
    aws.script("chat", Json::array({slow}));
    CancellationToken cancellation;
    // The task is kept and not waited for, so the test can act while the transfer is running.
    auto call = streamed(cancellation);
    // Cancelling only after the first fragment makes sure that a transfer under way is aborted,
    // not a call that has yet to send anything.
    ASSERT_TRUE(test::pumpUntil([&] { return !fragments.isEmpty(); }));
    cancellation.cancel();
    // Cancellation reaches the caller as a NetworkError with Qt's cancel code, and "b" is never
    // delivered.
    EXPECT_EQ(test::errorOf<NetworkError>(std::move(call)).code(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(fragments, QStringList{"text:a"});
}

TEST_F(BedrockGLMServiceTest, RefusedCredentialsAreReplacedOnce)
{
    // Fetching first reveals the key id to revoke. The manager keeps these credentials, so the
    // next call signs with them and is refused.
    const auto first = test::wait(credentials->getCredentials());
    aws.revoke(first.accessKeyId);
    // One reply is enough for two requests: the refused one does not use it up.
    aws.script("chat", Json::array({test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": "ok"}}]})"))}));
    EXPECT_EQ(test::wait(plain()).assistantMessage.content, QStringLiteral("ok"));
    // One fetch for the revoked credentials and one for their replacement.
    EXPECT_EQ(aws.requests("sts").size(), 2u);
    const Json requests = aws.requests("chat");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0]["signature"], "valid");
    EXPECT_EQ(requests[1]["signature"], "valid");

    // Refused again: the second refusal is the caller's error; the stream retries once too.
    aws.revoke(test::wait(credentials->getCredentials()).accessKeyId);
    // The double does not know this key, so the request signed with the replacement is refused as
    // well.
    aws.script("sts", Json::array({{{"status", 200}, {"body", "<AccessKeyId>unknown</AccessKeyId><SecretAccessKey>s</SecretAccessKey>"
                                                               "<SessionToken>t</SessionToken><Expiration>2099-01-01T00:00:00Z</Expiration>"}}}));
    EXPECT_EQ(test::errorOf<BedrockGLMError>(streamed()).statusCode(), 403);
    // Two requests from the plain call and two from the stream make four; a third attempt would
    // show here.
    EXPECT_EQ(aws.requests("chat").size(), 4u);
}

} // namespace
