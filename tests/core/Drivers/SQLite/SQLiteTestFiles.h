#pragma once

#include "support/ErrorOf.h"
#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Services/BookmarkManager.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace vorn::test {

// Real SQLite files in a throwaway folder, made with the sqlite3 library and the sqlite3 tool.
class SQLiteTestFiles {
public:
    QString path(const QString &name) const { return directory_.filePath(name); }

    // A database file written by the sqlite3 library running `script`.
    QString makeDatabase(const QString &name, const char *script) const
    {
        const QString file = path(name);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        return file;
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QString makeFolder(const QString &name) const
    {
        EXPECT_TRUE(QDir(directory_.path()).mkpath(name));
        return path(name);
    }

    // What the sqlite3 tool prints for `sql` on the file (list mode, "|" between cells).
    static QString cli(const QString &file, const QString &sql)
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {file, sql});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    static QByteArray checksum(const QString &file)
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
    }

    // The connection string the file picker stores for a file or folder.
    static QString bookmark(const QString &path)
    {
        const BookmarkManager &manager = BookmarkManager::shared();
        return manager.encodeBookmark(manager.createBookmarkData(path), path);
    }

    // A copy of the chinook sample, never the shared file itself.
    QString chinookCopy() const
    {
        const QString source =
            chinookFile(QStringLiteral("Chinook_Sqlite.sqlite"));
        if (!QFile::exists(source)) {
            ADD_FAILURE() << "chinook sample missing at " << source.toStdString();
            return QString();
        }
        const QString copy = path(QStringLiteral("Chinook.sqlite"));
        EXPECT_TRUE(QFile::copy(source, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

private:
    QTemporaryDir directory_;
};


} // namespace vorn::test
