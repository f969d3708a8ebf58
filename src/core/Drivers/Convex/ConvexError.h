#pragma once

#include "Database/DatabaseError.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace vorn {

// The Convex driver's own failures: the management API client's and the field-type parser's.
// Each case has its user-facing description and suggestion and maps onto a DatabaseError.
class ConvexError : public std::exception {
public:
    enum class Kind {
        authenticationFailed,
        apiError,
        networkError,
        decodingError,
        configurationError,
        invalidResponse,
        notImplemented,
    };

    static ConvexError authenticationFailed(QString message) { return {Kind::authenticationFailed, std::move(message)}; }
    static ConvexError apiError(QString message, std::optional<int> statusCode = std::nullopt)
    {
        return {Kind::apiError, std::move(message), statusCode};
    }
    // Wraps an underlying failure by its localised description.
    static ConvexError networkError(QString underlyingDescription) { return {Kind::networkError, std::move(underlyingDescription)}; }
    static ConvexError decodingError(QString message) { return {Kind::decodingError, std::move(message)}; }
    static ConvexError configurationError(QString message) { return {Kind::configurationError, std::move(message)}; }
    static ConvexError invalidResponse(QString message) { return {Kind::invalidResponse, std::move(message)}; }
    static ConvexError notImplemented(QString message) { return {Kind::notImplemented, std::move(message)}; }

    Kind kind() const noexcept { return kind_; }
    // The case's payload text (for networkError, the underlying error's description).
    const QString &message() const noexcept { return message_; }
    std::optional<int> statusCode() const noexcept { return statusCode_; }

    QString errorDescription() const;
    QString recoverySuggestion() const;
    DatabaseError asDatabaseError() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    ConvexError(Kind kind, QString message, std::optional<int> statusCode = std::nullopt);

    Kind kind_;
    QString message_;
    std::optional<int> statusCode_;
    QByteArray what_;
};

} // namespace vorn
