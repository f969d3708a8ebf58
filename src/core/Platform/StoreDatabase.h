#pragma once

#include "Platform/StoreValue.h"

#include <QHash>
#include <QString>

#include <atomic>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn {

// One SQLite connection to the store file with a cache of prepared statements. Every value is
// bound, never spliced into statement text. Belongs to the thread that uses it. Once closed it
// opens afresh at its next use.
class StoreDatabase {
public:
    // Throws StoreError with SQLite's message. `create` allows making a new file.
    StoreDatabase(const QString &path, bool create);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase &) = delete;
    StoreDatabase &operator=(const StoreDatabase &) = delete;

    // A reset statement from the cache, ready for binding (1-based, as SQLite counts).
    class Statement {
    public:
        explicit Statement(sqlite3_stmt *statement, StoreDatabase &database);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        void bind(int index, const StoreValue &value);
        // True while a row is available; throws StoreError on failure.
        bool step();
        StoreValue column(int index, StoreColumnType type) const;
        qint64 columnInt64(int index) const;
        QString columnText(int index) const;

    private:
        sqlite3_stmt *statement_;
        StoreDatabase &database_;
    };

    Statement prepare(const QString &sql);
    // Runs statements without results (and without bound values).
    void execute(const QString &sql);
    qint64 lastInsertRowId() const;
    QString errorMessage() const;
    // Whether SQLite opened the file for reading only, as it does when the file cannot be written.
    bool isReadOnly() const;
    // Lets go of the file and its statements; none may be in use. Closing the last connection
    // checkpoints the WAL only while its index (-shm) takes writes: SQLite writes into its
    // mapping of that file, and the kernel answers a write to a mapped file that became
    // unwritable (an immutable flag) with SIGBUS, not an error. The WAL then stays beside the
    // file, which is as sound as after a checkpoint; the next opening reads it.
    void close();
    // Whether SQLite may hold the WAL index mapped for writing: it opened while the index took
    // writes (or there was none yet). Any thread.
    bool mayWriteIndex() const { return mayWriteIndex_; }
    // Whether the WAL index exists and refuses writes now.
    bool indexRefusesWrites() const;
    // How often it opened the file.
    qint64 openings() const { return openings_; }

private:
    void open(bool create);
    sqlite3 *handle();

    QString path_;
    sqlite3 *handle_ = nullptr;
    qint64 openings_ = 0;
    std::atomic<bool> mayWriteIndex_ = false;
    QHash<QString, sqlite3_stmt *> statements_;
};

// A double-quoted SQL identifier, for names that come from a model schema.
QString quotedIdentifier(const QString &name);

} // namespace vorn
