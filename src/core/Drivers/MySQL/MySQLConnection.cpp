/*
 * Runs SQL on one MySQL or MariaDB session through the client library's non-blocking calls, from
 * Qt coroutines. An operation starts a library call, and as long as the call reports a pending
 * socket event, waitFor() suspends the coroutine and hands the event back to it. Text statements
 * go through send() and are read either whole or row by row; prepared ones go through prepare()
 * and end in closeStatement(). Errors leave as MySQLClientError, and those that end the session
 * also set broken_, after which send() and prepare() refuse new work. One statement must be read
 * to its end before the next is sent, as they share the handle, the notifiers and
 * heldTransaction_.
 */
#include "Drivers/MySQL/MySQLConnection.h"

#include "Drivers/Helpers/SocketWait.h"
#include "Drivers/MySQL/MySQLValues.h"

#include <QSocketNotifier>

#include <errmsg.h>
#include <mysqld_error.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <poll.h>

namespace vorn {

namespace {

// Errors after which the session is gone.
bool endsSession(unsigned code)
{
    // Other errors, such as a syntax error or a duplicate key, leave the session usable and
    // broken_ untouched.
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == ER_CONNECTION_KILLED
        || code == CR_CONNECTION_ERROR || code == 4031 /* idle client disconnected */;
}

} // namespace

// The match is exact, byte for byte and case-sensitive. With duplicate names the first column
// wins, and -1 means there is none.
int MySQLTable::column(QByteArrayView name) const
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

// A missing column, a row past the end and an SQL NULL all give nullopt, so a caller can't tell
// them apart here. The row must not be negative.
std::optional<QString> MySQLTable::text(qsizetype row, QByteArrayView name) const
{
    const int index = column(name);
    if (index < 0 || row >= rows.size() || !rows[row][index])
        return std::nullopt;
    return QString::fromUtf8(*rows[row][index]);
}

// Goes through the text of the cell: "12" gives 12, while "1.5", an empty text or a number beyond
// the signed 64-bit range gives nullopt rather than 0.
std::optional<qint64> MySQLTable::integer(qsizetype row, QByteArrayView name) const
{
    const auto value = text(row, name);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

MySQLConnection::MySQLConnection(MYSQL *mysql) : mysql_(mysql) {}

MySQLConnection::~MySQLConnection()
{
    // The notifiers watch the socket that mysql_close() closes, so they have to go first.
    readable_.reset();
    writable_.reset();
    // COM_QUIT is one small write; the socket closes right after.
    if (mysql_)
        mysql_close(mysql_);
}

// Throws in every case, so code after a call to it may rely on success. If the session ended while
// a transaction was held, the message says that the transaction is lost instead of passing on the
// library's text; the code stays the same.
void MySQLConnection::fail()
{
    const unsigned code = mysql_errno(mysql_);
    if (endsSession(code)) {
        broken_ = true;
        if (heldTransaction_)
            throw MySQLClientError(code, transactionLostMessage);
    }
    throw MySQLClientError(code, QString::fromUtf8(mysql_error(mysql_)));
}

// The counterpart of fail() for a prepared statement, which keeps its own error. It also closes
// the statement, so the caller must not touch it afterwards.
void MySQLConnection::failStatement(MYSQL_STMT *statement)
{
    const unsigned code = mysql_stmt_errno(statement);
    const bool lost = endsSession(code);
    if (lost)
        broken_ = true;
    // The error text belongs to the statement and is copied into the exception before the close
    // frees it.
    MySQLClientError error(code, lost && heldTransaction_ ? transactionLostMessage
                                                        : QString::fromUtf8(mysql_stmt_error(statement)));
    mysql_stmt_close(statement);
    throw error;
}

namespace {

constexpr int shortWaitMilliseconds = 1;
constexpr int quickWaitsBetweenTurns = 8;

} // namespace

// Waits for the events in the library's MYSQL_WAIT_ bits and returns the one that came, in the
// same bits, for the matching _cont call.
QCoro::Task<int> MySQLConnection::waitFor(int status)
{
    const int socket = int(mysql_get_socket(mysql_));
    // The notifiers are kept from wait to wait and made anew when the library has a different
    // socket. A QSocketNotifier starts out enabled, so both are switched off until a wait needs
    // them.
    if (socket != socket_ || !readable_) {
        socket_ = socket;
        readable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        writable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        readable_->setEnabled(false);
        writable_->setEnabled(false);
    }
    // An answer that comes within a moment (a page is one) is waited for here: through the
    // event loop each wait costs a notifier armed and disarmed and a posted resumption. Longer
    // waits, those the library bounds itself, and every few quick ones (a long stream of rows)
    // go through the loop, so the actor's other work is held up by a few milliseconds at most.
    if (!(status & MYSQL_WAIT_TIMEOUT) && quickWaits_ < quickWaitsBetweenTurns) {
        const bool read = status & (MYSQL_WAIT_READ | MYSQL_WAIT_EXCEPT);
        pollfd ready{socket, short((read ? POLLIN : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0)), 0};
        if (::poll(&ready, 1, shortWaitMilliseconds) > 0) {
            ++quickWaits_;
            // A hang-up or error may come without POLLIN or POLLOUT. It is then reported as the
            // event that was waited for, so that the library goes on to the socket and meets the
            // failure itself. When both directions are ready, reading wins.
            co_return (ready.revents & POLLIN) || (read && !(ready.revents & POLLOUT)) ? MYSQL_WAIT_READ
                                                                                       : MYSQL_WAIT_WRITE;
        }
    }
    // The count starts over whenever a wait goes through the loop, be it after eight quick waits
    // in a row or because a poll ran out its millisecond.
    quickWaits_ = 0;
    // Without MYSQL_WAIT_TIMEOUT the wait has no limit.
    std::optional<std::chrono::milliseconds> timeout;
    if (status & MYSQL_WAIT_TIMEOUT)
        timeout = std::chrono::milliseconds(mysql_get_timeout_value_ms(mysql_));
    const int ready = co_await SocketWait((status & (MYSQL_WAIT_READ | MYSQL_WAIT_EXCEPT)) ? readable_.get() : nullptr,
                                          (status & MYSQL_WAIT_WRITE) ? writable_.get() : nullptr, timeout);
    if (ready == SocketWait::readable)
        co_return MYSQL_WAIT_READ;
    if (ready == SocketWait::writable)
        co_return MYSQL_WAIT_WRITE;
    co_return MYSQL_WAIT_TIMEOUT;
}

// Runs a _start/_cont pair to its end. A status of 0 means the call is finished, possibly at once
// without any wait. The result goes to a variable of the caller that the lambdas hold by
// reference, which stays alive because the caller awaits this coroutine.
template <typename Start, typename Continue>
QCoro::Task<> MySQLConnection::drive(Start start, Continue next)
{
    int status = start();
    while (status)
        status = next(co_await waitFor(status));
}

QCoro::Task<std::unique_ptr<MySQLConnection>> MySQLConnection::open(MySQLConnectionInfo info, std::optional<TLS> tls,
                                                                    QString database)
{
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw MySQLClientError(CR_OUT_OF_MEMORY, QStringLiteral("out of memory"));
    // The object owns the handle from here on, so a throw further down closes it. The options
    // below must all be set before the connect starts.
    std::unique_ptr<MySQLConnection> connection(new MySQLConnection(mysql));
    // The _start and _cont calls require this mode.
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    // "localhost" would otherwise mean the local socket; connections here are always TCP.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    const unsigned timeout = 10;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_READ_DEFAULT_FILE, nullptr);
    if (tls) {
        const my_bool on = 1;
        const my_bool verify = tls->verify ? 1 : 0;
        mysql_ssl_set(mysql, nullptr, nullptr, nullptr, nullptr, nullptr);
        mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        // Checks the chain against the system roots and the host name together.
        mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    // The connect may suspend many times while the library holds pointers to these bytes, so they
    // are kept in variables that live as long as the coroutine.
    const QByteArray host = info.host.toUtf8();
    const QByteArray user = info.username.toUtf8();
    const QByteArray password = info.password.value_or(QString()).toUtf8();
    const QByteArray schema = database.toUtf8();
    MYSQL *connected = nullptr;
    // Found rows: an UPDATE reports the rows it matched, so a write that names its row by an
    // unchanged value still counts that row.
    co_await connection->drive(
        [&] {
            // An absent password is passed as null and an empty one as an empty string. With an
            // empty database name the session starts with none selected.
            return mysql_real_connect_start(&connected, mysql, host.constData(), user.constData(),
                                            info.password ? password.constData() : nullptr,
                                            schema.isEmpty() ? nullptr : schema.constData(), unsigned(info.port),
                                            nullptr, CLIENT_FOUND_ROWS);
        },
        [&](int event) { return mysql_real_connect_cont(&connected, mysql, event); });
    if (!connected)
        connection->fail();
    // Without the server's TLS the library goes on in the clear: an attempt with TLS is refused.
    if (tls && !mysql_get_ssl_cipher(mysql))
        throw MySQLClientError(CR_SSL_CONNECTION_ERROR,
                               QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it"));
    co_return connection;
}

QCoro::Task<> MySQLConnection::send(const QByteArray &sql)
{
    if (broken_)
        throw MySQLClientError(CR_SERVER_LOST, QStringLiteral("Lost connection to server during query"));
    // Taken before the statement goes out, because its answer overwrites the status bits. If the
    // session is lost on the way, fail() needs to know what was held before.
    heldTransaction_ = holdsTransaction();
    int error = 0;
    co_await drive([&] { return mysql_real_query_start(&error, mysql_, sql.constData(), sql.size()); },
                   [&](int event) { return mysql_real_query_cont(&error, mysql_, event); });
    if (error)
        fail();
}

// Moves on to the next result of a multi-statement or a procedure call and returns false when
// there is none. The library gives 0 for a further result, -1 for no more and a positive number
// for an error of that statement.
QCoro::Task<bool> MySQLConnection::nextResult()
{
    if (!mysql_more_results(mysql_))
        co_return false;
    int status = 0;
    co_await drive([&] { return mysql_next_result_start(&status, mysql_); },
                   [&](int event) { return mysql_next_result_cont(&status, mysql_, event); });
    if (status > 0)
        fail();
    co_return status == 0;
}

QCoro::Task<MySQLResult> MySQLConnection::storeResult()
{
    MYSQL_RES *stored = nullptr;
    co_await drive([&] { return mysql_store_result_start(&stored, mysql_); },
                   [&](int event) { return mysql_store_result_cont(&stored, mysql_, event); });
    // A null result is normal for a statement that returns no rows, such as an UPDATE. It is an
    // error only if the server announced columns.
    if (!stored && mysql_field_count(mysql_) != 0)
        fail();
    co_return MySQLResult(stored);
}

QCoro::Task<MySQLResult> MySQLConnection::query(QByteArray sql)
{
    co_await send(sql);
    MySQLResult first = co_await storeResult();
    // The further results are read and dropped, since the library refuses a new statement while
    // any are pending. An error in one of them still throws, and the first result is then not
    // returned.
    while (co_await nextResult())
        co_await storeResult();
    co_return first;
}

// Hands rows over as they arrive, without storing the result. onFields comes once for each result,
// before its rows, with null for a statement without columns. The row and its lengths belong to
// the library and hold only until the next fetch, so onRow must copy what it keeps.
QCoro::Task<> MySQLConnection::stream(QByteArray sql, std::function<void(MYSQL_RES *)> onFields,
                                      std::function<void(MYSQL_ROW, const unsigned long *)> onRow)
{
    co_await send(sql);
    do {
        MySQLResult result(mysql_use_result(mysql_));
        if (!result) {
            if (mysql_field_count(mysql_) != 0)
                fail();
            onFields(nullptr);
            // In a do-while loop this jumps to the condition, so the next result is still asked
            // for.
            continue;
        }
        onFields(result.get());
        for (;;) {
            MYSQL_ROW row = nullptr;
            int status = mysql_fetch_row_start(&row, result.get());
            while (status)
                status = mysql_fetch_row_cont(&row, result.get(), co_await waitFor(status));
            if (!row)
                break;
            onRow(row, mysql_fetch_lengths(result.get()));
        }
        // A null row means either the end of the rows or a failure midway; only the error number
        // tells which.
        if (mysql_errno(mysql_))
            fail();
        // The result is let go before the next is read.
    } while (co_await nextResult());
}

// Frees the statement without blocking. The outcome is not reported to the caller.
QCoro::Task<> MySQLConnection::closeStatement(MYSQL_STMT *statement)
{
    my_bool failed = 0;
    co_await drive([&] { return mysql_stmt_close_start(&failed, statement); },
                   [&](int event) { return mysql_stmt_close_cont(&failed, statement, event); });
}

// The caller owns the returned statement and must end it with closeStatement() or failStatement().
QCoro::Task<MYSQL_STMT *> MySQLConnection::prepare(const QByteArray &sql)
{
    if (broken_)
        throw MySQLClientError(CR_SERVER_LOST, QStringLiteral("Lost connection to server during query"));
    heldTransaction_ = holdsTransaction();
    MYSQL_STMT *statement = mysql_stmt_init(mysql_);
    if (!statement)
        fail();
    int error = 0;
    co_await drive([&] { return mysql_stmt_prepare_start(&error, statement, sql.constData(), sql.size()); },
                   [&](int event) { return mysql_stmt_prepare_cont(&error, statement, event); });
    if (error)
        failStatement(statement);
    co_return statement;
}

// Learns the columns by preparing the statement without executing it. For "SELECT id AS x FROM t"
// the entry is x, t, id; a computed column has no original table or name. A statement without a
// result set gives nullopt, not an empty list.
QCoro::Task<std::optional<QList<MySQLResultBuilder::ResultColumn>>> MySQLConnection::resultColumns(QByteArray sql)
{
    MYSQL_STMT *statement = co_await prepare(sql);
    std::optional<QList<MySQLResultBuilder::ResultColumn>> names;
    if (MYSQL_RES *metadata = mysql_stmt_result_metadata(statement)) {
        names.emplace();
        const MYSQL_FIELD *fields = mysql_fetch_fields(metadata);
        for (unsigned i = 0; i < mysql_num_fields(metadata); ++i)
            names->append({QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length)),
                           QByteArray(fields[i].org_table, qsizetype(fields[i].org_table_length)),
                           QByteArray(fields[i].org_name, qsizetype(fields[i].org_name_length))});
        mysql_free_result(metadata);
    }
    co_await closeStatement(statement);
    co_return names;
}

QCoro::Task<MySQLTable> MySQLConnection::execute(QByteArray sql, QList<DatabaseValue> binds)
{
    MYSQL_STMT *statement = co_await prepare(sql);
    int error = 0;

    std::vector<MySQLBindValue> values;
    values.reserve(binds.size());
    for (const DatabaseValue &bind : binds)
        values.push_back(MySQLValues::convertToMySQLBindable(bind));
    // Built once all values are in place, so that none moves after it is attached. Both vectors
    // must last until the execution has finished.
    std::vector<MYSQL_BIND> parameters(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i].attach(parameters[i]);
    if (!parameters.empty() && mysql_stmt_bind_param(statement, parameters.data()))
        failStatement(statement);
    co_await drive([&] { return mysql_stmt_execute_start(&error, statement); },
                   [&](int event) { return mysql_stmt_execute_cont(&error, statement, event); });
    if (error)
        failStatement(statement);

    MySQLTable table;
    table.affectedRows = qint64(mysql_stmt_affected_rows(statement));
    const unsigned columns = mysql_stmt_field_count(statement);
    if (columns > 0) {
        // Brings all rows into memory first, so that the fetch loop below needs no waits.
        co_await drive([&] { return mysql_stmt_store_result_start(&error, statement); },
                       [&](int event) { return mysql_stmt_store_result_cont(&error, statement, event); });
        if (error)
            failStatement(statement);
        MYSQL_RES *metadata = mysql_stmt_result_metadata(statement);
        const MYSQL_FIELD *fields = mysql_fetch_fields(metadata);
        for (unsigned i = 0; i < columns; ++i)
            table.names.append(QByteArray(fields[i].name, fields[i].name_length));
        mysql_free_result(metadata);
        // Every cell is read as text; a longer one is fetched again whole.
        constexpr unsigned long chunk = 256;
        std::vector<MYSQL_BIND> results(columns);
        // The copies in the vector share one block of memory at first. The non-const data() call
        // below detaches them, which gives each column a buffer of its own.
        std::vector<QByteArray> buffers(columns, QByteArray(chunk, Qt::Uninitialized));
        std::vector<unsigned long> lengths(columns);
        std::vector<my_bool> nulls(columns);
        for (unsigned i = 0; i < columns; ++i) {
            std::memset(&results[i], 0, sizeof(MYSQL_BIND));
            results[i].buffer_type = MYSQL_TYPE_STRING;
            results[i].buffer = buffers[i].data();
            results[i].buffer_length = chunk;
            results[i].length = &lengths[i];
            results[i].is_null = &nulls[i];
        }
        if (mysql_stmt_bind_result(statement, results.data()))
            failStatement(statement);
        // The rows are stored: fetching reads memory only.
        int fetched = 0;
        // MYSQL_DATA_TRUNCATED still delivers a row: at least one cell was longer than its buffer.
        // MYSQL_NO_DATA ends the loop.
        while ((fetched = mysql_stmt_fetch(statement)) == 0 || fetched == MYSQL_DATA_TRUNCATED) {
            QList<std::optional<QByteArray>> row;
            row.reserve(columns);
            for (unsigned i = 0; i < columns; ++i) {
                if (nulls[i]) {
                    row.append(std::nullopt);
                } else if (lengths[i] <= chunk) {
                    // The length is that of the full value, even when the buffer got just its
                    // beginning. 256 bytes fit exactly; a cell of 300 bytes takes the branch below
                    // and is fetched from offset 0 into a buffer of 300.
                    row.append(QByteArray(buffers[i].constData(), qsizetype(lengths[i])));
                } else {
                    QByteArray whole(qsizetype(lengths[i]), Qt::Uninitialized);
                    MYSQL_BIND again;
                    std::memset(&again, 0, sizeof again);
                    again.buffer_type = MYSQL_TYPE_STRING;
                    again.buffer = whole.data();
                    again.buffer_length = lengths[i];
                    unsigned long length = 0;
                    again.length = &length;
                    mysql_stmt_fetch_column(statement, &again, i, 0);
                    row.append(whole);
                }
            }
            table.rows.append(std::move(row));
        }
        if (fetched == 1)
            failStatement(statement);
    }
    co_await closeStatement(statement);
    co_return table;
}

// Ends the session without blocking the event loop, unlike the destructor. A second call does
// nothing.
QCoro::Task<> MySQLConnection::close()
{
    if (!mysql_)
        co_return;
    readable_.reset();
    writable_.reset();
    socket_ = -1;
    MYSQL *mysql = mysql_;
    // The handle is taken out before the first wait, so that neither the destructor nor another
    // call closes it again, and the object counts as closed while this one is suspended.
    mysql_ = nullptr;
    broken_ = true;
    int status = mysql_close_start(mysql);
    while (status) {
        // The socket notifiers were dropped: wait on fresh ones for the close's last turns.
        const int socket = int(mysql_get_socket(mysql));
        QSocketNotifier read(socket, QSocketNotifier::Read);
        QSocketNotifier write(socket, QSocketNotifier::Write);
        read.setEnabled(false);
        write.setEnabled(false);
        std::optional<std::chrono::milliseconds> timeout;
        if (status & MYSQL_WAIT_TIMEOUT)
            timeout = std::chrono::milliseconds(mysql_get_timeout_value_ms(mysql));
        const int ready = co_await SocketWait((status & MYSQL_WAIT_READ) ? &read : nullptr,
                                              (status & MYSQL_WAIT_WRITE) ? &write : nullptr, timeout);
        status = mysql_close_cont(mysql, ready == SocketWait::readable   ? MYSQL_WAIT_READ
                                         : ready == SocketWait::writable ? MYSQL_WAIT_WRITE
                                                                         : MYSQL_WAIT_TIMEOUT);
    }
}

// Looks at the socket without waiting and without asking the server. It is meant for an idle
// session: during a statement, an arriving answer would look like the end.
bool MySQLConnection::isOpen() const
{
    if (!mysql_ || broken_)
        return false;
    pollfd descriptor{int(mysql_get_socket(mysql_)), POLLIN | POLLRDHUP, 0};
    if (descriptor.fd < 0)
        return false;
    // A failed poll, for instance one interrupted by a signal, says nothing about the session,
    // which then counts as open.
    if (::poll(&descriptor, 1, 0) < 0)
        return true;
    // An idle session is sent nothing: anything to read is the server's goodbye.
    return (descriptor.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Reads the server's last reported status from memory, with no round trip. Unlike
// holdsTransaction() it counts read-only transactions and ignores the autocommit mode.
bool MySQLConnection::inTransaction() const
{
    unsigned status = 0;
    mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

// Tells whether losing the session could lose work. A transaction started READ ONLY does not count
// while autocommit is on; with autocommit off the answer is true even if nothing has been opened
// yet.
bool MySQLConnection::holdsTransaction() const
{
    if (!mysql_)
        return false;
    // The status the server sent with the last statement's answer.
    unsigned status = 0;
    mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return ((status & SERVER_STATUS_IN_TRANS) && !(status & SERVER_STATUS_IN_TRANS_READONLY))
        || !(status & SERVER_STATUS_AUTOCOMMIT);
}

// True when an idle session was ended from the other side while it held a transaction. The status
// bits are the client's own copy, so they can still be read then.
bool MySQLConnection::endedInTransaction() const
{
    // A statement that met the end has told its caller already.
    return mysql_ && !broken_ && !isOpen() && holdsTransaction();
}

// MariaDB names itself in its version text; a server that doesn't is taken for MySQL. The version
// is one number, so 10.6.12 becomes 100612.
MySQLServerKind MySQLConnection::reportedServer() const
{
    const bool mariaDB = QByteArrayView(mysql_get_server_info(mysql_)).contains("MariaDB");
    return {mariaDB ? MySQLServerKind::Flavour::mariaDB : MySQLServerKind::Flavour::mySQL, mysql_get_server_version(mysql_)};
}

// Gives 0 once close() has taken the handle.
unsigned long MySQLConnection::threadID() const
{
    return mysql_ ? mysql_thread_id(mysql_) : 0;
}

} // namespace vorn
