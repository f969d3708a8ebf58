#include "Drivers/PostgreSQL/PostgreSQLConnection.h"

#include "Concurrency/Executor.h"
#include "Drivers/PostgreSQL/PostgreSQLClientError.h"
#include "Drivers/Helpers/SocketWait.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace vorn {

namespace {

using Kind = PostgreSQLClientError::Kind;

// The connection is busy for the length of one call, however the call ends.
struct BusyForCall {
    explicit BusyForCall(bool &busy) : busy(busy) { busy = true; }
    ~BusyForCall() { busy = false; }
    bool &busy;
};

// libpq's parameter array: each value's bytes, or null for SQL NULL.
std::vector<const char *> parameterValues(const QList<std::optional<QByteArray>> &parameters)
{
    std::vector<const char *> values;
    values.reserve(parameters.size());
    for (const auto &parameter : parameters)
        values.push_back(parameter ? parameter->constData() : nullptr);
    return values;
}

qsizetype queuedBytes(const QByteArray &statement, const QList<std::optional<QByteArray>> &parameters)
{
    qsizetype bytes = statement.size();
    for (const auto &parameter : parameters)
        bytes += 4 + (parameter ? parameter->size() : 0);
    return bytes;
}

std::optional<QString> field(const PGresult *result, int code)
{
    const char *value = PQresultErrorField(result, code);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

QString libpqMessage(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// Connection-phase failures exist only as text. The server's part reads
// "FATAL:  28P01: password authentication failed ..." at verbose error verbosity.
PostgreSQLClientError connectionError(PGconn *connection, bool hadPassword)
{
    const QString message = libpqMessage(connection);
    static const QRegularExpression serverLine(QStringLiteral("(?:FATAL|ERROR|PANIC):  ([0-9A-Z]{5}): ([^\\n]*)"));
    if (const auto match = serverLine.match(message); match.hasMatch()) {
        PostgreSQLClientError::ServerFields fields;
        fields.sqlState = match.captured(1);
        fields.message = match.captured(2);
        static const QRegularExpression detailLine(QStringLiteral("\\nDETAIL:  ([^\\n]*)"));
        static const QRegularExpression hintLine(QStringLiteral("\\nHINT:  ([^\\n]*)"));
        if (const auto detail = detailLine.match(message); detail.hasMatch())
            fields.detail = detail.captured(1);
        if (const auto hint = hintLine.match(message); hint.hasMatch())
            fields.hint = hint.captured(1);
        return PostgreSQLClientError(Kind::serverError, message, std::move(fields));
    }
    if (!hadPassword && PQconnectionNeedsPassword(connection))
        return PostgreSQLClientError(Kind::passwordRequired, message);
    if (message.contains(QLatin1String("authentication method")) && message.contains(QLatin1String("not supported")))
        return PostgreSQLClientError(Kind::unsupportedAuthentication, message);
    if (message.contains(QLatin1String("SCRAM")) || message.contains(QLatin1String("SASL")))
        return PostgreSQLClientError(Kind::saslFailed, message);
    if (message.contains(QLatin1String("server closed the connection")))
        return PostgreSQLClientError(Kind::serverClosedConnection, message);
    return PostgreSQLClientError(Kind::connectionFailed, message);
}

// The read notifier whose signal is on this thread's stack: a connection ended by the waiter it
// resumed must not delete the notifier under its own emission.
thread_local QSocketNotifier *firingNotifier = nullptr;

// Statements and parameters below this size stay in libpq's buffer until flushed, so nothing
// of the server's answer can have been read while they were queued.
constexpr qsizetype unsentLimit = 4096;

constexpr int shortWaitMilliseconds = 1;
constexpr int quickWaitsBetweenTurns = 8;

// How long a statement past its bound waits for the server to answer its cancel request.
constexpr std::chrono::milliseconds cancelGrace{5000};


} // namespace

class PostgreSQLConnection::Readable {
public:
    Readable(PostgreSQLConnection &connection, std::optional<std::chrono::milliseconds> timeout)
        : connection_(connection), timeout_(timeout)
    {
    }
    // An answer that comes within a moment is waited for here, as on MySQL: through the event
    // loop a wait costs the notifier's bookkeeping and a wake-up. Every few quick waits (a long
    // stream of rows) go through the loop, so the thread's other work waits a few ms at most; once
    // the loop has taken a turn since (the next statement was posted), the count starts afresh.
    bool await_ready() noexcept
    {
        if (const ExecutorContext *context = ExecutorContext::ofThisThread()) {
            if (context->jobsRun() != connection_.jobsSeen_) {
                connection_.jobsSeen_ = context->jobsRun();
                connection_.quickWaits_ = 0;
            }
        }
        if (connection_.quickWaits_ >= quickWaitsBetweenTurns) {
            connection_.quickWaits_ = 0;
            return false;
        }
        const int wait = timeout_ ? int(std::min<std::chrono::milliseconds::rep>(timeout_->count(), shortWaitMilliseconds))
                                  : shortWaitMilliseconds;
        pollfd socket{PQsocket(connection_.connection_), POLLIN, 0};
        if (wait > 0 && ::poll(&socket, 1, wait) > 0) {
            ++connection_.quickWaits_;
            connection_.readReady_ = true;
            return true;
        }
        connection_.quickWaits_ = 0;
        return false;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        connection_.reader_ = handle;
        connection_.readReady_ = false;
        if (!connection_.readable_->isEnabled())
            connection_.readable_->setEnabled(true);
        if (timeout_)
            connection_.readTimer_->start(*timeout_);
    }
    bool await_resume() const noexcept { return connection_.readReady_; }

private:
    PostgreSQLConnection &connection_;
    std::optional<std::chrono::milliseconds> timeout_;
};

PostgreSQLConnection::PostgreSQLConnection(PGconn *connection) : connection_(connection)
{
    const int socket = PQsocket(connection_);
    readable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    writable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, readable_.get(), [this] { onReadable(); });
    readTimer_ = std::make_unique<QTimer>();
    readTimer_->setSingleShot(true);
    QObject::connect(readTimer_.get(), &QTimer::timeout, readTimer_.get(), [this] { onReadTimeout(); });
    // Notices are shown nowhere (libpq would print them to stderr); one tells that a running
    // statement has answered. Between statements libpq hands on as a notice the fatal error a
    // server sends just before it closes the session.
    PQsetNoticeReceiver(
        connection_,
        [](void *self, const PGresult *notice) {
            auto *connection = static_cast<PostgreSQLConnection *>(self);
            connection->noticed_ = true;
            const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                connection->closing_ = true;
        },
        this);
}

PostgreSQLConnection::~PostgreSQLConnection()
{
    readTimer_.reset();
    QObject::disconnect(readable_.get(), nullptr, nullptr, nullptr);
    readable_->setEnabled(false);
    // Ended by the statement its read notifier resumed: the notifier goes once its signal is done.
    if (readable_.get() == firingNotifier)
        readable_.release()->deleteLater();
    readable_.reset();
    writable_.reset();
    PQfinish(connection_);
}

QCoro::Task<std::unique_ptr<PostgreSQLConnection>> PostgreSQLConnection::open(PostgreSQLClientConfiguration configuration,
                                                                               Options options)
{
    auto parameters = configuration.libpqParameters();
    parameters.emplace_back("application_name", "Vorn");
    parameters.emplace_back("client_encoding", "UTF8");
    // Values are read from their text form; these make that form fixed whatever the server's
    // or the role's settings are. Quoted literals this client writes keep backslashes as they
    // are only with standard_conforming_strings on.
    parameters.emplace_back("options", "-c DateStyle=ISO,MDY -c IntervalStyle=postgres -c lc_monetary=C "
                                       "-c extra_float_digits=1 -c bytea_output=hex -c standard_conforming_strings=on");
    std::vector<const char *> keys;
    std::vector<const char *> values;
    for (const auto &[key, value] : parameters) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn *raw = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!raw)
        throw PostgreSQLClientError(Kind::connectionFailed, QStringLiteral("out of memory"));
    std::unique_ptr<PGconn, void (*)(PGconn *)> connection(raw, PQfinish);
    PQsetErrorVerbosity(raw, PQERRORS_VERBOSE);
    const bool hadPassword = configuration.password.has_value();
    if (PQstatus(raw) == CONNECTION_BAD)
        throw connectionError(raw, hadPassword);

    const auto deadline = std::chrono::steady_clock::now() + options.connectTimeout;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK) {
        if (status == PGRES_POLLING_FAILED)
            throw connectionError(raw, hadPassword);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw PostgreSQLClientError(Kind::connectionFailed, QStringLiteral("timeout expired"));
        // The socket may change between polls (another address, a retry without TLS).
        QSocketNotifier notifier(PQsocket(raw), status == PGRES_POLLING_READING ? QSocketNotifier::Read
                                                                                 : QSocketNotifier::Write);
        notifier.setEnabled(false);
        if (!co_await SocketWait(&notifier, left))
            throw PostgreSQLClientError(Kind::connectionFailed, QStringLiteral("timeout expired"));
        status = PQconnectPoll(raw);
    }
    if (PQsetnonblocking(raw, 1) != 0)
        throw PostgreSQLClientError(Kind::connectionFailed, libpqMessage(raw));
    PQsetErrorVerbosity(raw, PQERRORS_DEFAULT);
    co_return std::unique_ptr<PostgreSQLConnection>(new PostgreSQLConnection(connection.release()));
}

bool PostgreSQLConnection::isOpen() const
{
    return !abandoned_ && PQstatus(connection_) == CONNECTION_OK;
}

bool PostgreSQLConnection::isIdle() const
{
    return isOpen() && !busy_ && !retired_ && PQtransactionStatus(connection_) == PQTRANS_IDLE;
}

bool PostgreSQLConnection::survivedIdle()
{
    // The closing error and the end of stream may arrive apart: read until nothing waits.
    for (int reads = 0; isOpen() && !closing_ && reads < 16; ++reads) {
        pollfd socket{PQsocket(connection_), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0)
            break;
        if (PQconsumeInput(connection_) == 0)
            return false;
        while (PGnotify *notification = PQnotifies(connection_))
            PQfreemem(notification);
    }
    return isOpen() && !closing_;
}

PostgreSQLConnection::Readable PostgreSQLConnection::readable(std::optional<std::chrono::milliseconds> timeout)
{
    return Readable(*this, timeout);
}

void PostgreSQLConnection::onReadable()
{
    if (!reader_) {
        // The server spoke between statements (a notice, or the end of the session): the next
        // statement, or the pool's check, reads it. Watching on would wake the loop for ever.
        readable_->setEnabled(false);
        return;
    }
    readTimer_->stop();
    readReady_ = true;
    const std::coroutine_handle<> reader = std::exchange(reader_, {});
    // Resumed at once rather than through the event queue, which would cost a wake-up of this
    // thread per wait; the connection may end meanwhile, so nothing here touches it afterwards.
    QSocketNotifier *const outer = std::exchange(firingNotifier, readable_.get());
    reader.resume();
    firingNotifier = outer;
}

void PostgreSQLConnection::onReadTimeout()
{
    if (!reader_)
        return;
    readReady_ = false;
    // Through the event queue: the resumed statement may end the connection, and its timer with it.
    Executor::current().resume(std::exchange(reader_, {}));
}

QCoro::Task<> PostgreSQLConnection::waitForWritable()
{
    co_await SocketWait(writable_.get(), std::chrono::milliseconds(100));
}

QCoro::Task<bool> PostgreSQLConnection::flush()
{
    for (bool waited = false;; waited = true) {
        const int pending = PQflush(connection_);
        if (pending == 0)
            co_return waited;
        if (pending < 0)
            throw PostgreSQLClientError(Kind::serverClosedConnection, libpqMessage(connection_));
        // The server may be waiting for us to read before it reads more.
        if (PQconsumeInput(connection_) == 0)
            throw PostgreSQLClientError(Kind::serverClosedConnection, libpqMessage(connection_));
        co_await waitForWritable();
    }
}

void PostgreSQLConnection::requestCancel(std::chrono::milliseconds bound)
{
    // The request may reach the server after this statement ended: the session is not handed
    // out again.
    cancelledAfter_ = bound;
    retire();
    // PQcancel blocks while it opens its own connection (for as long as an unreachable server
    // keeps it waiting), so it runs on a thread of its own, off the owner's.
    if (PGcancel *cancel = PQgetCancel(connection_))
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }).detach();
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::execute(QByteArray sql, QList<std::optional<QByteArray>> parameters,
                                                            std::optional<std::chrono::milliseconds> responseBound)
{
    co_return co_await send(std::move(sql), std::move(parameters), responseBound);
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::send(QByteArray sql, QList<std::optional<QByteArray>> parameters,
                                                         std::optional<std::chrono::milliseconds> responseBound)
{
    if (!isOpen())
        throw PostgreSQLClientError(Kind::clientClosed, QStringLiteral("connection closed"));
    const BusyForCall busy(busy_);
    const std::vector<const char *> values = parameterValues(parameters);
    // Parameters or not, the extended protocol: one statement per call.
    if (!PQsendQueryParams(connection_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection, libpqMessage(connection_));
    co_return co_await collect(responseBound, queuedBytes(sql, parameters));
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::executeText(QByteArray sql,
                                                                std::optional<std::chrono::milliseconds> responseBound)
{
    if (!isOpen())
        throw PostgreSQLClientError(Kind::clientClosed, QStringLiteral("connection closed"));
    const BusyForCall busy(busy_);
    if (!PQsendQuery(connection_, sql.constData()))
        throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection, libpqMessage(connection_));
    co_return co_await collect(responseBound, sql.size());
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::executePrepared(QByteArray name, QByteArray sql,
                                                                    QList<std::optional<QByteArray>> parameters,
                                                                    std::optional<std::chrono::milliseconds> responseBound)
{
    if (!isOpen())
        throw PostgreSQLClientError(Kind::clientClosed, QStringLiteral("connection closed"));
    const BusyForCall busy(busy_);
    const std::vector<const char *> values = parameterValues(parameters);
    // A session that was discarded or deallocated since has lost its statements: prepare again, once.
    for (int attempt = 0;; ++attempt) {
        if (!prepared_.contains(name)) {
            if (!PQsendPrepare(connection_, name.constData(), sql.constData(), int(values.size()), nullptr))
                throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection,
                                            libpqMessage(connection_));
            co_await collect(responseBound, sql.size());
            prepared_.insert(name);
        }
        if (!PQsendQueryPrepared(connection_, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0))
            throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection, libpqMessage(connection_));
        try {
            co_return co_await collect(responseBound, queuedBytes(name, parameters));
        } catch (const PostgreSQLClientError &error) {
            const bool lost = error.kind() == Kind::serverError && error.fields().sqlState == QLatin1String("26000");
            if (!lost || attempt > 0)
                throw;
            prepared_.remove(name);
        }
    }
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::describe(QByteArray sql,
                                                             std::optional<std::chrono::milliseconds> responseBound)
{
    if (!isOpen())
        throw PostgreSQLClientError(Kind::clientClosed, QStringLiteral("connection closed"));
    const BusyForCall busy(busy_);
    if (!PQsendPrepare(connection_, "", sql.constData(), 0, nullptr))
        throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection, libpqMessage(connection_));
    co_await collect(responseBound, sql.size());
    if (!PQsendDescribePrepared(connection_, ""))
        throw PostgreSQLClientError(isOpen() ? Kind::other : Kind::serverClosedConnection, libpqMessage(connection_));
    co_return co_await collect(responseBound, 0);
}

QCoro::Task<PostgreSQLResult> PostgreSQLConnection::collect(std::optional<std::chrono::milliseconds> responseBound,
                                                            qsizetype queued)
{
    // A statement sent whole by one flush has no answer read yet: the first look at the socket
    // is the wait for it (the socket stays readable until read, so nothing is missed).
    bool read = co_await flush() || queued >= unsentLimit;

    auto deadline = responseBound ? std::optional(std::chrono::steady_clock::now() + *responseBound) : std::nullopt;
    bool answered = false;
    bool cancelled = false;
    noticed_ = false;
    PostgreSQLResult last;
    PostgreSQLResult error;
    for (;; read = true) {
        if (read) {
            // Any bytes from the server (a notice, the first rows) mean the statement has answered.
            if (!answered) {
                pollfd socket{PQsocket(connection_), POLLIN, 0};
                answered = ::poll(&socket, 1, 0) > 0;
            }
            if (PQconsumeInput(connection_) == 0)
                throw PostgreSQLClientError(Kind::serverClosedConnection, libpqMessage(connection_));
            answered = answered || noticed_;
        }
        bool done = false;
        while (!PQisBusy(connection_)) {
            PostgreSQLResult result(PQgetResult(connection_));
            if (!result) {
                done = true;
                break;
            }
            switch (PQresultStatus(result.get())) {
            case PGRES_FATAL_ERROR:
                if (!error)
                    error = std::move(result);
                break;
            case PGRES_COPY_IN:
                PQputCopyEnd(connection_, "COPY from the client is not supported");
                break;
            case PGRES_COPY_OUT:
            case PGRES_COPY_BOTH: {
                char *buffer = nullptr;
                int length;
                while ((length = PQgetCopyData(connection_, &buffer, 1)) > 0)
                    PQfreemem(buffer);
                break;
            }
            default:
                last = std::move(result);
                break;
            }
        }
        if (done)
            break;
        std::optional<std::chrono::milliseconds> wait;
        if (deadline && !answered) {
            wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (wait->count() < 0)
                wait = std::chrono::milliseconds(0);
        }
        if (co_await readable(wait)) {
            answered = true;
        } else if (!cancelled) {
            cancelled = true;
            requestCancel(*responseBound);
            // A server that does not answer its cancel either is not reached at all (stopped,
            // or the network gone): waiting on would hang the call for as long.
            deadline = std::chrono::steady_clock::now() + std::min<std::chrono::milliseconds>(*responseBound, cancelGrace);
        } else {
            // The session is given up: its socket is shut so that the server, when it comes
            // back, ends it (rolling back its transaction) rather than answering into a reused
            // connection.
            abandoned_ = true;
            retire();
            ::shutdown(PQsocket(connection_), SHUT_RDWR);
            throw PostgreSQLClientError(Kind::unanswered, QStringLiteral("no answer to the cancel request"));
        }
    }

    if (error) {
        PostgreSQLClientError::ServerFields fields{
            field(error.get(), PG_DIAG_SQLSTATE),     field(error.get(), PG_DIAG_MESSAGE_PRIMARY),
            field(error.get(), PG_DIAG_MESSAGE_DETAIL), field(error.get(), PG_DIAG_MESSAGE_HINT),
            field(error.get(), PG_DIAG_STATEMENT_POSITION)};
        const QString text = QString::fromUtf8(PQresultErrorMessage(error.get())).trimmed();
        // A cancel the server got late stops whichever statement of this session runs then.
        if (cancelledAfter_ && fields.sqlState == QLatin1String("57014"))
            throw PostgreSQLClientError(Kind::statementCancelled,
                                        QStringLiteral("no result within %1 seconds")
                                            .arg(double(cancelledAfter_->count()) / 1000.0),
                                        std::move(fields));
        if (fields.isEmpty() && !isOpen())
            throw PostgreSQLClientError(Kind::serverClosedConnection, text);
        throw PostgreSQLClientError(Kind::serverError, text, std::move(fields));
    }
    if (!last)
        throw PostgreSQLClientError(Kind::other, QStringLiteral("no result"));
    co_return std::move(last);
}

} // namespace vorn
