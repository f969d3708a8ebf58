/*
 * Builds the JSON replies a test queues on the double: toolCall makes a delta, round wraps deltas
 * into one event stream, and plainAnswer makes a whole unstreamed reply.
 */
#pragma once

// Scripted model replies for the chat-completions double.

#include "core/Services/Bedrock/AWSDouble.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace vorn::test::agent {

using Json = nlohmann::json;

// One streamed round: each delta becomes one event.
inline Json round(std::initializer_list<Json> deltas, int finalDelayMs = 0)
{
    Json chunks = Json::array();
    // The blank line ends each event. Chunk i holds delta i, so a test can delay one by its index.
    for (const Json &delta : deltas)
        chunks.push_back({{"data", "data: " + Json{{"choices", Json::array({Json{{"delta", delta}}})}}.dump() + "\n\n"}});
    chunks.push_back({{"data", "data: [DONE]\n\n"}, {"delayMs", finalDelayMs}});
    return {{"status", 200}, {"contentType", "text/event-stream"}, {"chunks", chunks}};
}

inline Json toolCall(int index, const std::string &id, const std::string &name, const Json &arguments)
{
    // Arguments travel as JSON text inside a string, hence the dump; index tells apart calls made
    // in the same round.
    return {{"tool_calls", Json::array({Json{{"index", index}, {"id", id}, {"type", "function"},
                                             {"function", {{"name", name}, {"arguments", arguments.dump()}}}}})}};
}

inline Json plainAnswer(const std::string &content)
{
    return AWSDouble::json({{"choices", Json::array({Json{{"message", {{"role", "assistant"}, {"content", content}}}}})}});
}

} // namespace vorn::test::agent
