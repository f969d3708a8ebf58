/*
 * Carries a failed SQLite call's result code and message in one exception. The constructor keeps
 * the code in full, and the readable name is worked out only when description() asks reasonName()
 * for it, which needs no instance and so can also name a bare code.
 */
#include "Drivers/SQLite/SQLiteError.h"

#include <sqlite3.h>

namespace vorn {

// The base class is built before the members, so toStdString() reads message before std::move
// hands it to message_. what() therefore holds SQLite's message alone, without the reason name.
SQLiteError::SQLiteError(int resultCode, QString message, std::optional<int> byteOffset)
    : std::runtime_error(message.toStdString()), resultCode_(resultCode), message_(std::move(message)),
      byteOffset_(byteOffset)
{
}

QString SQLiteError::description() const
{
    return reasonName(resultCode_) + QStringLiteral(": ") + message_;
}

QString SQLiteError::reasonName(int resultCode)
{
    // The low byte of an extended code is its primary code: 2067 (a unique constraint) & 0xff is
    // 19, SQLITE_CONSTRAINT.
    switch (resultCode & 0xff) {
    case SQLITE_ERROR: return QStringLiteral("SQLITE_ERROR");
    case SQLITE_INTERNAL: return QStringLiteral("SQLITE_INTERNAL");
    case SQLITE_PERM: return QStringLiteral("SQLITE_PERM");
    case SQLITE_ABORT: return QStringLiteral("SQLITE_ABORT");
    case SQLITE_BUSY: return QStringLiteral("SQLITE_BUSY");
    case SQLITE_LOCKED: return QStringLiteral("SQLITE_LOCKED");
    case SQLITE_NOMEM: return QStringLiteral("SQLITE_NOMEM");
    case SQLITE_READONLY: return QStringLiteral("SQLITE_READONLY");
    case SQLITE_INTERRUPT: return QStringLiteral("SQLITE_INTERRUPT");
    case SQLITE_IOERR: return QStringLiteral("SQLITE_IOERR");
    case SQLITE_CORRUPT: return QStringLiteral("SQLITE_CORRUPT");
    case SQLITE_NOTFOUND: return QStringLiteral("SQLITE_NOTFOUND");
    case SQLITE_FULL: return QStringLiteral("SQLITE_FULL");
    case SQLITE_CANTOPEN: return QStringLiteral("SQLITE_CANTOPEN");
    case SQLITE_PROTOCOL: return QStringLiteral("SQLITE_PROTOCOL");
    case SQLITE_SCHEMA: return QStringLiteral("SQLITE_SCHEMA");
    case SQLITE_TOOBIG: return QStringLiteral("SQLITE_TOOBIG");
    case SQLITE_CONSTRAINT: return QStringLiteral("SQLITE_CONSTRAINT");
    case SQLITE_MISMATCH: return QStringLiteral("SQLITE_MISMATCH");
    case SQLITE_MISUSE: return QStringLiteral("SQLITE_MISUSE");
    case SQLITE_NOLFS: return QStringLiteral("SQLITE_NOLFS");
    case SQLITE_AUTH: return QStringLiteral("SQLITE_AUTH");
    case SQLITE_RANGE: return QStringLiteral("SQLITE_RANGE");
    case SQLITE_NOTADB: return QStringLiteral("SQLITE_NOTADB");
    // Codes without a case above share the general name.
    default: return QStringLiteral("SQLITE_ERROR");
    }
}

} // namespace vorn
