/*
 * Validates a reply body and sorts it into the struct's fields in one pass, throwing as soon as
 * the body proves unusable.
 */
#include "Drivers/Convex/ConvexResponse.h"

#include "Drivers/Convex/ConvexError.h"
#include "Utilities/JSONMembers.h"
#include "Utilities/StrictUTF8.h"

namespace vorn {

ConvexResponse::ConvexResponse(QByteArray data) : rawData(std::move(data))
{
    if (rawData.isEmpty())
        throw ConvexError::invalidResponse(QStringLiteral("Empty response received"));
    nlohmann::json parsed;
    try {
        // The throwing parse is used so that the parser's own account of the failure reaches the
        // message, beside the body if it is valid UTF-8.
        parsed = nlohmann::json::parse(rawData.constData(), rawData.constData() + rawData.size());
    } catch (const nlohmann::json::parse_error &failure) {
        throw ConvexError::invalidResponse(QStringLiteral("Failed to parse JSON: ") + QString::fromUtf8(failure.what()) +
                                           QStringLiteral(". Response: ") +
                                           strictUTF8(rawData).value_or(QStringLiteral("Unable to decode response as UTF-8")));
    }
    if (parsed.is_object()) {
        status = jsonString(parsed, "status");
        error = jsonString(parsed, "error");
        // Only a status can make the reply fail: an object with "error" but no status is kept as a
        // value.
        if (status && *status != QLatin1String("success"))
            throw ConvexError::apiError(error.value_or(QStringLiteral("Unknown error occurred")));
        // After success, a missing "value" leaves value unset, while "value": null stores a JSON
        // null.
        if (status) {
            if (const auto found = parsed.find("value"); found != parsed.end())
                value = std::move(*found);
        } else {
            value = std::move(parsed);
        }
        return;
    }
    value = std::move(parsed);
}

} // namespace vorn
