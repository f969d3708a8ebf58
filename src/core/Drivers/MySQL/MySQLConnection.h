#pragma once

#include "Database/DatabaseValue.h"
#include "Drivers/MySQL/MySQLConnectionSettings.h"
#include "Drivers/MySQL/MySQLResultBuilder.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <mysql.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace vorn {

// The MySQL client's failure: the server's or the library's error number and text.
class MySQLClientError : public std::exception {
public:
    MySQLClientError(unsigned code, QString message) : code_(code), message_(std::move(message)), utf8_(message_.toUtf8()) {}
    unsigned code() const noexcept { return code_; }
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    unsigned code_;
    QString message_;
    QByteArray utf8_;
};

// The rows of a prepared statement, every cell as the server's text (none for NULL).
struct MySQLTable {
    QList<QByteArray> names;
    QList<QList<std::optional<QByteArray>>> rows;
    qint64 affectedRows = 0;

    int column(QByteArrayView name) const;
    std::optional<QString> text(qsizetype row, QByteArrayView name) const;
    std::optional<qint64> integer(qsizetype row, QByteArrayView name) const;
};

// One non-blocking libmariadb connection. Lives on, and is used only from, the thread that opened
// it, whose event loop watches its socket; nothing here blocks that thread but the host name's
// resolution. Throws MySQLClientError.
class MySQLConnection {
public:
    struct TLS {
        bool verify = false;
    };

    // `tls` absent: no TLS. `database` empty: none selected.
    static QCoro::Task<std::unique_ptr<MySQLConnection>> open(MySQLConnectionInfo info, std::optional<TLS> tls,
                                                              QString database);
    ~MySQLConnection();
    MySQLConnection(const MySQLConnection &) = delete;
    MySQLConnection &operator=(const MySQLConnection &) = delete;

    // One statement over the text protocol, all the rows of its first result stored; the
    // results after it (a CALL's) are read and dropped.
    QCoro::Task<MySQLResult> query(QByteArray sql);
    // One statement over the text protocol, each of its results in turn (a CALL returns one for
    // each result set of its procedure, then its own status): `onFields` sees a result's columns
    // (null: no result set), then `onRow` its rows as they arrive (never all held at once).
    QCoro::Task<> stream(QByteArray sql, std::function<void(MYSQL_RES *)> onFields,
                         std::function<void(MYSQL_ROW, const unsigned long *)> onRow);
    // One statement prepared, with one bind per "?", in order.
    QCoro::Task<MySQLTable> execute(QByteArray sql, QList<DatabaseValue> binds);
    // Prepares only: the names of the columns of the statement's result set, none when it
    // returns none. Sends nothing to run.
    QCoro::Task<std::optional<QList<MySQLResultBuilder::ResultColumn>>> resultColumns(QByteArray sql);
    QCoro::Task<> close();

    // Not ended by the server or the network: the idle socket shows no end and no lost-link
    // error was seen.
    bool isOpen() const;
    bool inTransaction() const;
    // The session holds what its loss would undo: a transaction that may have written, or
    // autocommit turned off. A read-only transaction has written nothing (the driver's own reads
    // run in one).
    bool holdsTransaction() const;
    // The server ended the session while it held a transaction, and no statement has met the
    // end yet.
    bool endedInTransaction() const;
    // A lost session's transaction is gone with it: what follows must not run in autocommit.
    static inline const QString transactionLostMessage =
        QStringLiteral("The connection of the open transaction was lost: the server rolled the transaction back");
    // The thread's event loop has had a turn since the last wait: the waits answered on the
    // socket itself count afresh.
    void loopHadTurn() { quickWaits_ = 0; }
    unsigned long threadID() const;
    // The server's flavour and version as it reports them at the handshake (a proxy may report
    // another server's).
    MySQLServerKind reportedServer() const;
    // How the server itself was found to read version comments, once asked (see MySQLDriver).
    std::optional<MySQLServerKind> confirmedServer;
    MYSQL *handle() const { return mysql_; }

private:
    explicit MySQLConnection(MYSQL *mysql);
    // Drives one *_start/*_cont pair until the library has finished.
    template <typename Start, typename Continue>
    QCoro::Task<> drive(Start start, Continue next);
    QCoro::Task<int> waitFor(int status);
    [[noreturn]] void fail();
    [[noreturn]] void failStatement(MYSQL_STMT *statement);
    // Sends one statement over the text protocol; its answer is read next.
    QCoro::Task<> send(const QByteArray &sql);
    // Moves on to the statement's next result once the one before is read: false when none is
    // left. The server answers nothing else before every result is read.
    QCoro::Task<bool> nextResult();
    // All the rows of the result under way; null for one without a result set.
    QCoro::Task<MySQLResult> storeResult();
    QCoro::Task<MYSQL_STMT *> prepare(const QByteArray &sql);
    QCoro::Task<> closeStatement(MYSQL_STMT *statement);

    MYSQL *mysql_;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    // Waits answered on the socket itself since the event loop last had a turn.
    int quickWaits_ = 0;
    bool broken_ = false;
    // holdsTransaction() when the statement under way was sent.
    bool heldTransaction_ = false;
};

} // namespace vorn
