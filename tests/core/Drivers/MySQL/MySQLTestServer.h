#pragma once

// The MariaDB servers scripts/test starts, reached on sessions of their own through the plain
// blocking client for set-up and read-back: these helpers prepare and check what the driver's
// tests read, they do not test it.

#include "Database/QueryResult.h"
#include "support/SampleData.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <mysql.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vorn::test::mysql {

inline QString env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
}

// mysql://vorn:password@host:port/database?query
inline QString uri(const QString &database, const QString &query = QString(), const QString &host = env("VORN_TEST_MYSQL_HOST"),
                   const QString &port = env("VORN_TEST_MYSQL_PORT"))
{
    QString text = QStringLiteral("mysql://%1:%2@%3:%4/%5")
                       .arg(env("VORN_TEST_MYSQL_USER"), env("VORN_TEST_MYSQL_PASSWORD"), host, port, database);
    if (!query.isEmpty())
        text += u'?' + query;
    return text;
}

// A session of its own through the blocking client, over TCP in the driver's character set
// (utf8mb4); throws with the library's message when the server refuses it.
inline MYSQL *openSession(const QString &database, unsigned long flags = 0, const QString &port = env("VORN_TEST_MYSQL_PORT"))
{
    MYSQL *mysql = mysql_init(nullptr);
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray schema = database.toUtf8();
    if (!mysql_real_connect(mysql, "127.0.0.1", env("VORN_TEST_MYSQL_USER").toUtf8().constData(),
                            env("VORN_TEST_MYSQL_PASSWORD").toUtf8().constData(),
                            database.isEmpty() ? nullptr : schema.constData(), port.toUInt(), nullptr, flags)) {
        const std::string message = std::string("set-up connection failed: ") + mysql_error(mysql);
        mysql_close(mysql);
        throw std::runtime_error(message);
    }
    return mysql;
}

// Runs SQL (any number of statements) on a session of its own, through the blocking client
// library (no child process: the suite also runs under ThreadSanitizer, which cannot fork), and
// returns the rows of every result as the `mariadb` client prints them in batch mode: cells
// tab-separated, NULL as NULL, one line a row.
inline QString run(const QString &sql, const QString &database = QString(), const QString &port = env("VORN_TEST_MYSQL_PORT"))
{
    MYSQL *mysql = openSession(database, CLIENT_MULTI_STATEMENTS, port);
    const auto failed = [mysql](const char *what) {
        const std::string message = std::string(what) + ": " + mysql_error(mysql);
        mysql_close(mysql);
        return std::runtime_error(message);
    };
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql, text.constData(), text.size()) != 0)
        throw failed("set-up SQL failed");
    QStringList lines;
    int next = 0;
    do {
        if (MYSQL_RES *result = mysql_store_result(mysql)) {
            const unsigned fields = mysql_num_fields(result);
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const unsigned long *lengths = mysql_fetch_lengths(result);
                QStringList cells;
                for (unsigned c = 0; c < fields; ++c)
                    cells << (row[c] ? QString::fromUtf8(row[c], qsizetype(lengths[c])) : QStringLiteral("NULL"));
                lines << cells.join(u'\t');
            }
            mysql_free_result(result);
        } else if (mysql_field_count(mysql) != 0) {
            throw failed("set-up SQL failed");
        }
        next = mysql_next_result(mysql);
    } while (next == 0);
    if (next > 0)
        throw failed("set-up SQL failed");
    mysql_close(mysql);
    return lines.join(u'\n');
}

// A fresh database of the test's own (tests run as parallel processes).
inline void recreate(const QString &database, const QString &sql = QString())
{
    run(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`;").arg(database));
    if (!sql.isEmpty())
        run(sql, database);
}

// Loads chinook into `Chinook` once per server, under a lock shared by the test processes.
inline void ensureChinook()
{
    QLockFile lock(QDir::temp().filePath(QStringLiteral("vorn-chinook-%1.lock").arg(env("VORN_TEST_MYSQL_PORT"))));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("chinook lock failed");
    if (run(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = 'vorn_chinook_loaded'")) == u"1")
        return;
    QFile file(chinookFile(QStringLiteral("Chinook_MySql.sql")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("chinook file missing");
    run(QString::fromUtf8(file.readAll()));
    run(QStringLiteral("CREATE DATABASE vorn_chinook_loaded"));
}

// A cell's text (its bytes as Latin-1 for data); "<none>" without a value (SQL NULL among them).
inline QString cell(const QueryResult &result, qsizetype row, const QString &column)
{
    const std::optional<QueryRowInfo> info = result.value(row, column);
    if (!info || !info->value)
        return QStringLiteral("<none>");
    if (info->value->isNull())
        return QStringLiteral("<null>");
    if (info->value->kind() == DatabaseValue::Kind::Data)
        return QString::fromLatin1(info->value->asData());
    return info->value->description();
}

} // namespace vorn::test::mysql
