/*
 * Turns a Convex failure into texts for the user and into the driver-neutral DatabaseError. The
 * kind picks the wording in each switch, while the message, and for API errors an optional status
 * code, fill in the details. The description is built once during construction for what(), and
 * again on request, so both give the same text.
 */
#include "Drivers/Convex/ConvexError.h"

namespace vorn {

// what_ is filled by calling errorDescription(), which reads the other three members. They must
// therefore stay declared before what_, because members are initialised in declaration order, not
// in the order of this list.
ConvexError::ConvexError(Kind kind, QString message, std::optional<int> statusCode)
    : kind_(kind), message_(std::move(message)), statusCode_(statusCode), what_(errorDescription().toUtf8())
{
}

QString ConvexError::errorDescription() const
{
    switch (kind_) {
    case Kind::authenticationFailed:
        return QStringLiteral("Authentication failed: ") + message_;
    case Kind::apiError:
        // With code 404 and message "x" the text is "API error (404): x"; without a code the
        // parentheses are left out.
        if (statusCode_)
            return QStringLiteral("API error (%1): ").arg(*statusCode_) + message_;
        return QStringLiteral("API error: ") + message_;
    case Kind::networkError:
        return QStringLiteral("Network error: ") + message_;
    case Kind::decodingError:
        return QStringLiteral("Failed to decode response: ") + message_;
    case Kind::configurationError:
        return QStringLiteral("Configuration error: ") + message_;
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response: ") + message_;
    case Kind::notImplemented:
        return QStringLiteral("Not implemented: ") + message_;
    }
    return message_;
}

QString ConvexError::recoverySuggestion() const
{
    switch (kind_) {
    case Kind::authenticationFailed:
        return QStringLiteral("Check your access token and ensure it hasn't expired");
    case Kind::apiError:
        // An absent code counts as 0 and so gets the general advice.
        switch (statusCode_.value_or(0)) {
        case 401:
            return QStringLiteral("Your access token may have expired. Try reconnecting.");
        case 403:
            return QStringLiteral("Check that your token has the required permissions");
        case 404:
            return QStringLiteral("The requested resource was not found");
        default:
            return QStringLiteral("Check the Convex service status and try again");
        }
    case Kind::networkError:
        return QStringLiteral("Check your internet connection and try again");
    case Kind::decodingError:
        return QStringLiteral("This may be due to an API change. Please report this issue.");
    case Kind::configurationError:
        return QStringLiteral("Check your connection settings and deployment configuration");
    case Kind::invalidResponse:
        return QStringLiteral("The server returned an unexpected response format");
    case Kind::notImplemented:
        return QStringLiteral("This feature is not yet implemented for Convex");
    }
    return {};
}

DatabaseError ConvexError::asDatabaseError() const
{
    switch (kind_) {
    case Kind::apiError:
        // The status code stays out of the converted message.
        return DatabaseError::connectionFailed(QStringLiteral("API error: ") + message_);
    case Kind::configurationError:
        return DatabaseError::configurationError(message_);
    case Kind::notImplemented:
        return DatabaseError::notImplemented(message_);
    // Authentication, network, decoding and invalid-response failures all become connection
    // failures, and the prefix from errorDescription() is what still tells them apart.
    default:
        return DatabaseError::connectionFailed(errorDescription());
    }
}

} // namespace vorn
