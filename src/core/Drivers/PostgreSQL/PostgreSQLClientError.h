#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace vorn {

// A failure of our PostgreSQL client layer: of opening or using a connection, or an error
// response of the server with its fields. The driver turns it into a DatabaseError.
class PostgreSQLClientError : public std::exception {
public:
    enum class Kind {
        passwordRequired,
        unsupportedAuthentication,
        saslFailed,
        connectionFailed,
        serverClosedConnection,
        clientClosed,
        serverError,
        // The time bound stopped a running statement and the server was asked to cancel it.
        statementCancelled,
        // Nor did the server answer the cancel request: it is not reached.
        unanswered,
        other,
    };

    struct ServerFields {
        std::optional<QString> sqlState;
        std::optional<QString> message;
        std::optional<QString> detail;
        std::optional<QString> hint;
        std::optional<QString> position;

        bool isEmpty() const { return !sqlState && !message && !detail && !hint && !position; }
    };

    PostgreSQLClientError(Kind kind, QString clientMessage, ServerFields fields = {})
        : kind_(kind), clientMessage_(std::move(clientMessage)), fields_(std::move(fields)),
          what_(clientMessage_.toUtf8())
    {
    }

    Kind kind() const noexcept { return kind_; }
    // The client library's own text (for connection failures), or a short name of the kind.
    const QString &clientMessage() const noexcept { return clientMessage_; }
    const ServerFields &fields() const noexcept { return fields_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString clientMessage_;
    ServerFields fields_;
    QByteArray what_;
};

} // namespace vorn
