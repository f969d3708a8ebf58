#pragma once

// The PostgreSQL server scripts/test starts, reached with plain synchronous libpq for set-up:
// these helpers prepare what the driver's tests and benchmarks read, they do not test the driver.

#include "support/SampleData.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn::test::postgres {

inline QString env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

// postgresql://user:password@host:port/database
inline QString uri(const QString &database = env("VORN_TEST_PG_DATABASE"), const QString &user = env("VORN_TEST_PG_USER"),
                   const QString &password = env("VORN_TEST_PG_PASSWORD"))
{
    return QStringLiteral("postgresql://%1:%2@%3:%4/%5")
        .arg(user, password, env("VORN_TEST_PG_HOST"), env("VORN_TEST_PG_PORT"), database);
}

struct ConnectionDeleter {
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

inline Connection connect(const QString &database = QStringLiteral("postgres"))
{
    Connection connection(PQconnectdb(uri(database).toUtf8().constData()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("set-up connection failed: ") + PQerrorMessage(connection.get()));
    PQsetNoticeProcessor(connection.get(), [](void *, const char *) {}, nullptr);
    return connection;
}

// As connect, over the transport the driver takes on loopback: plain TCP, no TLS or GSS
// negotiated, so that a benchmark's libpq side pays for no more than the driver does.
inline Connection connectWithoutTLS(const QString &database)
{
    Connection connection(
        PQconnectdb((uri(database) + QStringLiteral("?sslmode=disable&gssencmode=disable")).toUtf8().constData()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("set-up connection failed: ") + PQerrorMessage(connection.get()));
    PQsetNoticeProcessor(connection.get(), [](void *, const char *) {}, nullptr);
    return connection;
}

// Runs SQL (any number of statements) and returns the first cell of the last result.
inline QString exec(PGconn *connection, const QString &sql)
{
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error("set-up SQL failed: " + message);
    }
    QString value;
    if (PQntuples(result) > 0 && PQnfields(result) > 0)
        value = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
    return value;
}

// Creates `database` once per server (ctest runs tests as parallel processes): under an
// advisory lock, and only when it does not exist yet; `fill` runs inside it.
template <typename Fill>
void ensureDatabase(const QString &database, Fill fill, const QString &createOptions = QString())
{
    auto admin = connect();
    exec(admin.get(), QStringLiteral("SELECT pg_advisory_lock(7301)"));
    try {
        const QString exists = exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'")
                                                     .arg(QString(database).replace(QLatin1Char('\''), QLatin1String("''"))));
        if (exists == QLatin1String("0")) {
            const QString quoted = QLatin1Char('"') + database + QLatin1Char('"');
            exec(admin.get(), QStringLiteral("CREATE DATABASE %1").arg(quoted));
            try {
                auto inside = connect(database);
                fill(inside.get());
            } catch (...) {
                exec(admin.get(), QStringLiteral("DROP DATABASE %1").arg(quoted));
                throw;
            }
            if (!createOptions.isEmpty())
                exec(admin.get(), QStringLiteral("ALTER DATABASE %1 %2").arg(quoted, createOptions));
        }
    } catch (...) {
        exec(admin.get(), QStringLiteral("SELECT pg_advisory_unlock(7301)"));
        throw;
    }
    exec(admin.get(), QStringLiteral("SELECT pg_advisory_unlock(7301)"));
}

// The chinook sample database as its own database ("vorn_chinook" unless named), loaded once
// per server from the repository's sample data. Tests that list or count what it holds use one
// of their own, which no other test changes.
inline QString chinookDatabase(const QString &name = QStringLiteral("vorn_chinook"))
{
    const QString path = test::chinookFile(QStringLiteral("Chinook_PostgreSql.sql"));
    ensureDatabase(name, [&](PGconn *connection) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("chinook data missing at " + path.toStdString());
        QString script = QString::fromUtf8(file.readAll());
        // Everything after the script's own database switch.
        const qsizetype start = script.indexOf(QLatin1String("\\c chinook;"));
        if (start < 0)
            throw std::runtime_error("unexpected chinook script layout");
        exec(connection, script.mid(start + int(sizeof("\\c chinook;")) - 1));
    });
    return name;
}

// The statements `role` ran so far per the server's log, one entry each, in log order.
inline QStringList loggedStatements(const QString &role)
{
    QStringList found;
    QFile log(env("VORN_TEST_PG_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return found;
    const QString marker = QLatin1Char(',') + role + QLatin1Char('@');
    QString record;
    const auto finish = [&] {
        // Simple queries log "statement: ...", extended ones "execute <name>: ...".
        static const QRegularExpression text(QStringLiteral("(?:statement|execute [^:]*): (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        if (record.contains(marker))
            if (const auto match = text.match(record); match.hasMatch())
                found << match.captured(1).trimmed();
        record.clear();
    };
    // A record is a prefixed line and the lines of its statement that follow it.
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine());
        if (line.startsWith(QLatin1String("20")) && line.contains(QLatin1Char('@')))
            finish();
        record += line;
    }
    finish();
    return found;
}

} // namespace vorn::test::postgres
