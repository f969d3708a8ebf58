#pragma once

// The MariaDB servers scripts/test starts, reached with the `mariadb` client for set-up and
// read-back: these helpers prepare and check what the driver's tests read, they do not test it.

#include "Database/QueryResult.h"
#include "support/SampleData.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QString>
#include <QStringList>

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

// Runs SQL through the `mariadb` client and returns its tab-separated output, one line a row.
inline QString run(const QString &sql, const QString &database = QString(), const QString &port = env("VORN_TEST_MYSQL_PORT"))
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), env("VORN_TEST_MYSQL_PASSWORD"));
    client.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=tcp"),
                          QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=") + port,
                          QStringLiteral("--user=") + env("VORN_TEST_MYSQL_USER"), QStringLiteral("--batch"),
                          QStringLiteral("--skip-column-names"), QStringLiteral("--default-character-set=utf8mb4")};
    if (!database.isEmpty())
        arguments << database;
    client.start(QStringLiteral("mariadb"), arguments);
    client.write(sql.toUtf8());
    client.closeWriteChannel();
    if (!client.waitForFinished(120000) || client.exitCode() != 0)
        throw std::runtime_error("mariadb client failed: " + client.readAllStandardError().toStdString());
    QString output = QString::fromUtf8(client.readAllStandardOutput());
    if (output.endsWith(u'\n'))
        output.chop(1);
    return output;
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
