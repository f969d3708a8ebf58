#pragma once

#include "Database/DatabaseValue.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn {

// One prepared statement of a connection; finalized when destroyed. Used on the connection's
// thread only. Failures throw SQLiteError.
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3 *database, sqlite3_stmt *statement) noexcept;
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement &&other) noexcept;
    SQLiteStatement &operator=(SQLiteStatement &&other) noexcept;
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;

    // Binds each value to the parameter of its position (1, 2, ...).
    void bindAll(const QList<DatabaseValue> &values);
    // True when a row is ready, false when the statement has finished.
    bool step();
    // Runs the statement to its end, ignoring rows.
    void run();

    int columnCount() const;
    QString columnName(int column) const;
    // The 0-based column of that result name, or -1.
    int columnIndex(QLatin1StringView name) const;

    // The current row's cell with its storage class kept.
    DatabaseValue value(int column) const;
    // The cell as text; none for NULL or a column of -1.
    std::optional<QString> text(int column) const;
    // The cell as an integer; none unless it is stored as INTEGER.
    std::optional<qint64> integer(int column) const;

    sqlite3_stmt *handle() const noexcept { return statement_; }

private:
    sqlite3 *database_;
    sqlite3_stmt *statement_;
};

} // namespace vorn
