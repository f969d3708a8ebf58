#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <exception>
#include <optional>

namespace vorn {

// The one error every driver throws and the database service passes on to the screens.
// An immutable value: what() is the UTF-8 of errorDescription(), fixed at construction.
class DatabaseError : public std::exception {
public:
    enum class Code {
        notImplemented,
        connectionFailed,
        operationFailed,
        authenticationFailed,
        configurationError,
        databaseNotFound,
        databaseNotSelected,
        notConnected,
        invalidConnectionString,
        noDatabaseSelected,
    };

    static constexpr std::array<Code, 10> allCodes{
        Code::notImplemented,      Code::connectionFailed,   Code::operationFailed,
        Code::authenticationFailed, Code::configurationError, Code::databaseNotFound,
        Code::databaseNotSelected, Code::notConnected,       Code::invalidConnectionString,
        Code::noDatabaseSelected};

    // Exact, case-sensitive match of a raw value ("NOT_IMPLEMENTED", ...).
    static std::optional<Code> codeFromRawValue(QStringView text);

    DatabaseError(Code code, QString message, std::optional<QString> details = std::nullopt,
                  std::optional<qint64> position = std::nullopt,
                  std::optional<QString> hint = std::nullopt,
                  std::optional<QString> query = std::nullopt,
                  std::exception_ptr underlyingError = nullptr);

    static DatabaseError notImplemented(QString message,
                                        std::optional<QString> details = std::nullopt,
                                        std::optional<qint64> position = std::nullopt);
    static DatabaseError connectionFailed(QString message,
                                          std::optional<QString> details = std::nullopt,
                                          std::optional<qint64> position = std::nullopt);
    static DatabaseError operationFailed(QString message,
                                         std::optional<QString> details = std::nullopt,
                                         std::optional<qint64> position = std::nullopt,
                                         std::optional<QString> hint = std::nullopt,
                                         std::optional<QString> query = std::nullopt);
    static DatabaseError authenticationFailed(QString message,
                                              std::optional<QString> details = std::nullopt,
                                              std::optional<qint64> position = std::nullopt);
    static DatabaseError configurationError(QString message,
                                            std::optional<QString> details = std::nullopt,
                                            std::optional<qint64> position = std::nullopt);
    static DatabaseError databaseNotFound(QString message,
                                          std::optional<QString> details = std::nullopt,
                                          std::optional<qint64> position = std::nullopt);
    static DatabaseError notConnected(QString message,
                                      std::optional<QString> details = std::nullopt,
                                      std::optional<qint64> position = std::nullopt);
    static DatabaseError invalidConnectionString(QString message,
                                                 std::optional<QString> details = std::nullopt,
                                                 std::optional<qint64> position = std::nullopt);
    static DatabaseError noDatabaseSelected(QString message,
                                            std::optional<QString> details = std::nullopt,
                                            std::optional<qint64> position = std::nullopt);

    // Code databaseNotSelected, message "Database not selected", nothing else.
    static const DatabaseError &databaseNotSelected();

    Code code() const noexcept { return code_; }
    // The sentence shown to the user.
    const QString &message() const noexcept { return message_; }
    // Further detail from the server or the driver.
    const std::optional<QString> &details() const noexcept { return details_; }
    // The character position in the statement the server reported.
    std::optional<qint64> position() const noexcept { return position_; }
    const std::optional<QString> &hint() const noexcept { return hint_; }
    // The statement that failed.
    const std::optional<QString> &query() const noexcept { return query_; }
    // The client library's error, when there was one; null otherwise.
    std::exception_ptr underlyingError() const noexcept { return underlyingError_; }

    // From the code and the message only, with the code's prefix where it has one.
    QString errorDescription() const;
    const char *what() const noexcept override;

private:
    Code code_;
    QString message_;
    std::optional<QString> details_;
    std::optional<qint64> position_;
    std::optional<QString> hint_;
    std::optional<QString> query_;
    std::exception_ptr underlyingError_;
    QByteArray what_;
};

// "NOT_IMPLEMENTED", "CONNECTION_FAILED", ...
QString rawValue(DatabaseError::Code code);

inline size_t qHash(DatabaseError::Code code, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(code), seed);
}

} // namespace vorn
