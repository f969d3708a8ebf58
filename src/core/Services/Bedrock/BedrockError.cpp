/*
 * Creates credential errors through factories that fix the kind, and renders the text once at
 * construction for what() to hand out.
 */
#include "Services/Bedrock/BedrockError.h"

namespace vorn {

BedrockError::BedrockError(Kind kind, int statusCode, QString message)
    : kind_(kind), statusCode_(statusCode), message_(std::move(message))
{
    // Runs after the initialisers because the description reads all three members.
    what_ = errorDescription().toStdString();
}

BedrockError BedrockError::httpError(int statusCode, QString body)
{
    return BedrockError(Kind::httpError, statusCode, std::move(body));
}

BedrockError BedrockError::cognitoError(QString message)
{
    return BedrockError(Kind::cognitoError, 0, std::move(message));
}

BedrockError BedrockError::invalidResponse()
{
    return BedrockError(Kind::invalidResponse, 0, QString());
}

QString BedrockError::errorDescription() const
{
    switch (kind_) {
    case Kind::httpError:
        // The message is appended after arg() has run, so a "%1" inside a server's body stays as
        // it is.
        return QStringLiteral("Bedrock HTTP %1: ").arg(statusCode_) + message_;
    case Kind::cognitoError:
        return QStringLiteral("Cognito error: ") + message_;
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from Bedrock");
    }
    return {};
}

} // namespace vorn
