#pragma once

#include "Drivers/PostgreSQL/PostgreSQLClientConfiguration.h"
#include "Drivers/PostgreSQL/PostgreSQLResult.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <libpq-fe.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace vorn {

// One non-blocking libpq connection. Lives on, and is used only from, the thread that opened
// it, whose event loop watches its socket; nothing here blocks that thread. Throws
// PostgreSQLClientError.
class PostgreSQLConnection {
public:
    struct Options {
        // Bounds opening; libpq's own connect_timeout does not apply to non-blocking opens.
        std::chrono::milliseconds connectTimeout{10000};
    };

    static QCoro::Task<std::unique_ptr<PostgreSQLConnection>> open(PostgreSQLClientConfiguration configuration,
                                                                   Options options);
    ~PostgreSQLConnection();
    PostgreSQLConnection(const PostgreSQLConnection &) = delete;
    PostgreSQLConnection &operator=(const PostgreSQLConnection &) = delete;

    // Runs one statement with text parameters (absent: SQL NULL) and text results. When the
    // server has not answered within `responseBound`, asks it to cancel the statement and
    // throws statementCancelled once it has stopped (or returns the result when it finished
    // first). The result is never an error result: server errors are thrown.
    QCoro::Task<PostgreSQLResult> execute(QByteArray sql, QList<std::optional<QByteArray>> parameters = {},
                                          std::optional<std::chrono::milliseconds> responseBound = std::nullopt);

    // As execute without parameters, through the simple query protocol that a terminal sends a
    // typed statement by: one message and one answer, where the extended protocol's parse, bind,
    // describe and execute cost the server about a third more on a short statement. It runs every
    // statement the text holds (the last one's result is returned), so it is only for text whose
    // running is the job: composed statements and read-only text go through execute.
    QCoro::Task<PostgreSQLResult> executeText(QByteArray sql,
                                              std::optional<std::chrono::milliseconds> responseBound = std::nullopt);

    // As execute, for a statement prepared on this connection under `name` the first time it is
    // used, so that the server plans it once per connection rather than once per call.
    QCoro::Task<PostgreSQLResult> executePrepared(QByteArray name, QByteArray sql,
                                                  QList<std::optional<QByteArray>> parameters,
                                                  std::optional<std::chrono::milliseconds> responseBound = std::nullopt);

    // The columns `sql` would give, as the server describes it once parsed as the unnamed
    // statement, without running it: a result without rows. Errors as execute.
    QCoro::Task<PostgreSQLResult> describe(QByteArray sql,
                                           std::optional<std::chrono::milliseconds> responseBound = std::nullopt);

    // Still usable: open, not retired, and not inside a transaction block or a statement.
    bool isIdle() const;
    // Never idle again, so that a pool closes it rather than handing it out.
    void retire() { retired_ = true; }
    // For a connection that sat idle: reads what the server sent meanwhile, without waiting and
    // without sending anything, and tells whether the connection is still open. A server that
    // closed it (a restart, an idle timeout, an administrator) left its fatal error or an end of
    // stream on the socket, which this notices.
    bool survivedIdle();
    bool isOpen() const;
    PGconn *handle() const { return connection_; }

private:
    class Readable;
    explicit PostgreSQLConnection(PGconn *connection);
    // Until the socket has something to read: true then, false when `timeout` passed first.
    // The read notifier stays watched from one wait to the next (turning it on and off costs
    // the event loop a wake-up each time), and the waiter resumes straight from its signal.
    Readable readable(std::optional<std::chrono::milliseconds> timeout);
    void onReadable();
    void onReadTimeout();
    // Until the socket takes more, or 100 ms.
    QCoro::Task<> waitForWritable();
    // True when it had to wait for the socket (and so read what the server sent meanwhile).
    QCoro::Task<bool> flush();
    // Sends one statement.
    QCoro::Task<PostgreSQLResult> send(QByteArray sql, QList<std::optional<QByteArray>> parameters,
                                       std::optional<std::chrono::milliseconds> responseBound);
    // Sends what is queued and reads the statement's results. `queued`: the bytes of the
    // statement and its parameters, which tell whether libpq may have sent part of it already.
    QCoro::Task<PostgreSQLResult> collect(std::optional<std::chrono::milliseconds> responseBound, qsizetype queued);
    // Asks the server to cancel the running statement, which passed `bound`.
    void requestCancel(std::chrono::milliseconds bound);

    PGconn *connection_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::unique_ptr<QTimer> readTimer_;
    // The coroutine waiting in readable(), and how its wait ended.
    std::coroutine_handle<> reader_;
    bool readReady_ = false;
    int quickWaits_ = 0;
    // The thread's count of jobs run at the last quick wait (ExecutorContext::jobsRun).
    quint64 jobsSeen_ = 0;
    bool busy_ = false;
    bool noticed_ = false;
    // The server said it ends the session.
    bool closing_ = false;
    bool retired_ = false;
    // Given up on a server that answered neither the statement nor its cancel.
    bool abandoned_ = false;
    // The bound after which a cancel of this session's statement was requested.
    std::optional<std::chrono::milliseconds> cancelledAfter_;
    // The names executePrepared has prepared on this session.
    QSet<QByteArray> prepared_;
};

} // namespace vorn
