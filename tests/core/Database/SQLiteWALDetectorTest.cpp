/*
 * Checks the detection of SQLite's write-ahead-log mode from a file's header. Databases made by
 * SQLite itself supply the real headers, and one of them is then cut or altered to show what is
 * refused. Plain text, an empty file, a missing path and a directory must also answer false.
 */
#include "Database/SQLiteWALDetector.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace vorn {
namespace {

class SQLiteWALDetectorTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return directory_.filePath(QString::fromLatin1(name)); }

    // A real database file, written by SQLite itself in the given journal mode.
    QString makeDatabase(const char *name, const char *journalMode) const
    {
        const QString file = path(name);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        // The mode is set before the table is created, so the first content is written under it.
        const std::string sql = std::string("PRAGMA journal_mode=") + journalMode +
                                "; CREATE TABLE t(a); INSERT INTO t VALUES (1);";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // In WAL mode, closing the only connection moves the log's content into the main file,
        // which the tests then read.
        sqlite3_close(db);
        return file;
    }

    QString writeFile(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir directory_;
};

TEST_F(SQLiteWALDetectorTest, ReadsTheJournalModeFromTheHeader)
{
    EXPECT_TRUE(SQLiteWALDetector::isInWALMode(makeDatabase("wal.db", "WAL")));
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(makeDatabase("rollback.db", "DELETE")));
}

TEST_F(SQLiteWALDetectorTest, AnythingButAWholeSQLiteHeaderIsNotWAL)
{
    QFile walFile(makeDatabase("wal.db", "WAL"));
    ASSERT_TRUE(walFile.open(QIODevice::ReadOnly));
    const QByteArray header = walFile.read(100);
    // Byte 18 is the header's write version, where 2 means WAL.
    ASSERT_EQ(header.at(18), 2);

    // 99 bytes are refused and 100 are enough, even with no pages after the header.
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(writeFile("short.db", header.left(99))));
    EXPECT_TRUE(SQLiteWALDetector::isInWALMode(writeFile("header-only.db", header)));
    QByteArray otherMagic = header;
    // The magic string ends in a zero byte, so a text comparison that stops there would miss this
    // change.
    otherMagic[15] = ' ';
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(writeFile("magic.db", otherMagic)));
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(writeFile("text.txt", QByteArray(200, 'x'))));
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(writeFile("empty.db", QByteArray())));
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(path("missing.db")));
    EXPECT_FALSE(SQLiteWALDetector::isInWALMode(directory_.path()));
}

} // namespace
} // namespace vorn
