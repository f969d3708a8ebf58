/*
 * Builds the chat client's errors in steps: a factory creates the error with its kind, stores the
 * details that kind has, and calls describe() to fix the text that what() returns.
 */
#include "Services/Bedrock/BedrockGLMError.h"

namespace vorn {

BedrockGLMError::BedrockGLMError(Kind kind) : kind_(kind) {}

void BedrockGLMError::describe()
{
    // A snapshot: a field set after this call would not show in what(), so the factories call it
    // last, just before returning.
    what_ = errorDescription().toStdString();
}

BedrockGLMError BedrockGLMError::httpError(int statusCode, QString body)
{
    BedrockGLMError error(Kind::httpError);
    error.statusCode_ = statusCode;
    error.body_ = std::move(body);
    error.describe();
    return error;
}

BedrockGLMError BedrockGLMError::invalidToolArguments(QString name, QString arguments)
{
    BedrockGLMError error(Kind::invalidToolArguments);
    error.name_ = std::move(name);
    error.arguments_ = std::move(arguments);
    error.describe();
    return error;
}

BedrockGLMError BedrockGLMError::invalidResponse()
{
    BedrockGLMError error(Kind::invalidResponse);
    error.describe();
    return error;
}

BedrockGLMError BedrockGLMError::missingMessage()
{
    BedrockGLMError error(Kind::missingMessage);
    error.describe();
    return error;
}

QString BedrockGLMError::errorDescription() const
{
    switch (kind_) {
    case Kind::httpError:
        // The body is joined on after arg(), so percent signs in it are not taken as placeholders.
        // Status 500 with body "busy" ends in "HTTP 500: busy".
        return QStringLiteral("Bedrock GLM request failed with HTTP %1: ").arg(statusCode_) + body_;
    case Kind::invalidToolArguments:
        return QStringLiteral("Bedrock GLM returned invalid arguments for ") + name_ + QStringLiteral(": ") + arguments_;
    case Kind::invalidResponse:
        return QStringLiteral("Bedrock GLM returned an invalid response.");
    case Kind::missingMessage:
        return QStringLiteral("Bedrock GLM returned no assistant message.");
    }
    return {};
}

} // namespace vorn
