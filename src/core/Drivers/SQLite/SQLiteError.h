#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vorn {

// A failure reported by the SQLite library: its extended result code and its own message.
// The driver turns it into a DatabaseError through description().
class SQLiteError : public std::runtime_error {
public:
    SQLiteError(int resultCode, QString message, std::optional<int> byteOffset = std::nullopt);

    int resultCode() const noexcept { return resultCode_; }
    const QString &message() const noexcept { return message_; }
    // Where in the prepared text (UTF-8 bytes) the offending token starts, when SQLite says.
    std::optional<int> byteOffset() const noexcept { return byteOffset_; }
    // The reason's name from the primary result code, ": " and SQLite's message, as
    // "SQLITE_BUSY: database is locked".
    QString description() const;

    static QString reasonName(int resultCode);

private:
    int resultCode_;
    QString message_;
    std::optional<int> byteOffset_;
};

} // namespace vorn
