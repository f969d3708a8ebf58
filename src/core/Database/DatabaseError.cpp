/*
 * Builds the error value that carries a code, a message and optional detail, and turns codes into
 * stable texts and back. The named factories and the shared databaseNotSelected() all go through
 * the one constructor, which also prepares the bytes that what() hands out. errorDescription()
 * puts a prefix before the message for some codes; details, position, hint and query do not enter
 * that text and have to be read through their accessors.
 */
#include "Database/DatabaseError.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(DatabaseError::Code code)
{
    using Code = DatabaseError::Code;
    // There is no default label, so a compiler can warn when a new code has no text. A value
    // outside the enumeration reaches Q_UNREACHABLE, which is undefined behaviour.
    switch (code) {
    case Code::notImplemented: return QStringLiteral("NOT_IMPLEMENTED");
    case Code::connectionFailed: return QStringLiteral("CONNECTION_FAILED");
    case Code::operationFailed: return QStringLiteral("OPERATION_FAILED");
    case Code::authenticationFailed: return QStringLiteral("AUTHENTICATION_FAILED");
    case Code::configurationError: return QStringLiteral("CONFIGURATION_ERROR");
    case Code::databaseNotFound: return QStringLiteral("DATABASE_NOT_FOUND");
    case Code::databaseNotSelected: return QStringLiteral("DATABASE_NOT_SELECTED");
    case Code::notConnected: return QStringLiteral("NOT_CONNECTED");
    case Code::invalidConnectionString: return QStringLiteral("INVALID_CONNECTION_STRING");
    case Code::noDatabaseSelected: return QStringLiteral("NO_DATABASE_SELECTED");
    }
    Q_UNREACHABLE();
}

std::optional<DatabaseError::Code> DatabaseError::codeFromRawValue(QStringView text)
{
    // The candidates are allCodes, so a new code needs an entry there as well as a text in
    // rawValue.
    return fromRawValue(allCodes, text);
}

DatabaseError::DatabaseError(Code code, QString message, std::optional<QString> details,
                             std::optional<qint64> position, std::optional<QString> hint,
                             std::optional<QString> query, std::exception_ptr underlyingError)
    : code_(code),
      message_(std::move(message)),
      details_(std::move(details)),
      position_(position),
      hint_(std::move(hint)),
      query_(std::move(query)),
      underlyingError_(std::move(underlyingError))
{
    // Runs after the members are set, since errorDescription reads the code and the message.
    // Preparing the bytes here lets what() return a pointer without allocating, as a noexcept
    // method should.
    what_ = errorDescription().toUtf8();
}

// This and the factories below fix the code and pass the rest on. Only operationFailed takes a
// hint and a query, and an underlying error has to be given through the constructor.
DatabaseError DatabaseError::notImplemented(QString message, std::optional<QString> details,
                                            std::optional<qint64> position)
{
    return DatabaseError(Code::notImplemented, std::move(message), std::move(details), position);
}

DatabaseError DatabaseError::connectionFailed(QString message, std::optional<QString> details,
                                              std::optional<qint64> position)
{
    return DatabaseError(Code::connectionFailed, std::move(message), std::move(details), position);
}

DatabaseError DatabaseError::operationFailed(QString message, std::optional<QString> details,
                                             std::optional<qint64> position,
                                             std::optional<QString> hint,
                                             std::optional<QString> query)
{
    return DatabaseError(Code::operationFailed, std::move(message), std::move(details), position,
                         std::move(hint), std::move(query));
}

DatabaseError DatabaseError::authenticationFailed(QString message, std::optional<QString> details,
                                                  std::optional<qint64> position)
{
    return DatabaseError(Code::authenticationFailed, std::move(message), std::move(details),
                         position);
}

DatabaseError DatabaseError::configurationError(QString message, std::optional<QString> details,
                                                std::optional<qint64> position)
{
    return DatabaseError(Code::configurationError, std::move(message), std::move(details),
                         position);
}

DatabaseError DatabaseError::databaseNotFound(QString message, std::optional<QString> details,
                                              std::optional<qint64> position)
{
    return DatabaseError(Code::databaseNotFound, std::move(message), std::move(details), position);
}

DatabaseError DatabaseError::notConnected(QString message, std::optional<QString> details,
                                          std::optional<qint64> position)
{
    return DatabaseError(Code::notConnected, std::move(message), std::move(details), position);
}

DatabaseError DatabaseError::invalidConnectionString(QString message,
                                                     std::optional<QString> details,
                                                     std::optional<qint64> position)
{
    return DatabaseError(Code::invalidConnectionString, std::move(message), std::move(details),
                         position);
}

// A code of its own beside databaseNotSelected: this one carries the caller's message and has the
// raw value NO_DATABASE_SELECTED.
DatabaseError DatabaseError::noDatabaseSelected(QString message, std::optional<QString> details,
                                                std::optional<qint64> position)
{
    return DatabaseError(Code::noDatabaseSelected, std::move(message), std::move(details),
                         position);
}

const DatabaseError &DatabaseError::databaseNotSelected()
{
    // Built once, on first use, with thread-safe initialisation. Callers share it by reference,
    // and throwing it throws a copy.
    static const DatabaseError error(Code::databaseNotSelected,
                                     QStringLiteral("Database not selected"));
    return error;
}

QString DatabaseError::errorDescription() const
{
    // With the message "sales", databaseNotFound gives "Database: sales" and notConnected gives
    // "Not connected: sales".
    switch (code_) {
    case Code::authenticationFailed: return QStringLiteral("Authentication failed: ") + message_;
    case Code::databaseNotFound: return QStringLiteral("Database: ") + message_;
    // The fixed text is used even if the constructor was given another message with this code.
    case Code::databaseNotSelected: return QStringLiteral("Database not selected");
    case Code::notConnected: return QStringLiteral("Not connected: ") + message_;
    case Code::invalidConnectionString:
        return QStringLiteral("Invalid connection string: ") + message_;
    case Code::noDatabaseSelected: return QStringLiteral("No database selected: ") + message_;
    // These codes get no prefix, so their message has to make sense alone.
    case Code::notImplemented:
    case Code::connectionFailed:
    case Code::operationFailed:
    case Code::configurationError: break;
    }
    return message_;
}

const char *DatabaseError::what() const noexcept
{
    // The pointer stays valid only as long as this error object lives.
    return what_.constData();
}

} // namespace vorn
