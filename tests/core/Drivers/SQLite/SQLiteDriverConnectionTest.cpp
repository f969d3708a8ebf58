/*
 * Checks how the SQLite driver finds, opens and leaves database files: connection string forms,
 * the file header test, the folder search, and then connect, ping, disconnect and reconnect.
 * Connecting goes through bookmark strings, while ping also takes plain paths. Several tests
 * compare checksums, or look for files that should not exist, to show that a failed or read-only
 * access changed nothing on disk. Locks and open WAL files are produced by a second process
 * running the sqlite3 command line tool, which must therefore be installed.
 */
#include "Drivers/SQLite/SQLiteConnectionString.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Drivers/SQLite/SQLiteFileScanner.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "SQLiteTestFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::errorOf;
using test::wait;

const char *oneTable = "CREATE TABLE t(a); INSERT INTO t VALUES (1);";
// Ending shared by the messages for a file that can no longer be reached through its bookmark.
const QString selectAgain = QStringLiteral("\n\n→ Go to Edit Connection → Click \"Change\" → Select the file again");

// The driver starts unconnected, and each test that needs a database makes its own file.
class SQLiteDriverConnectionTest : public ::testing::Test {
protected:
    SQLiteTestFiles files_;
    SQLiteDriver driver_;
};

TEST_F(SQLiteDriverConnectionTest, PlainConnectionStringForms)
{
    EXPECT_EQ(SQLiteConnectionString::plainPath(QStringLiteral("sqlite://")), u":memory:");
    EXPECT_EQ(SQLiteConnectionString::plainPath(QStringLiteral("sqlite:///tmp/a.db")), u"/tmp/a.db");
    EXPECT_EQ(SQLiteConnectionString::plainPath(QStringLiteral("file:///tmp/a.db")), u"///tmp/a.db");
    EXPECT_EQ(SQLiteConnectionString::plainPath(QStringLiteral("/tmp/a.db")), u"/tmp/a.db");
    EXPECT_EQ(SQLiteConnectionString::plainPath(QStringLiteral("bookmark:/tmp/a.db")), u"bookmark:/tmp/a.db");
}

TEST_F(SQLiteDriverConnectionTest, HeaderTestReadsSixteenBytes)
{
    const QString real = files_.makeDatabase(QStringLiteral("real.db"), oneTable);
    QFile in(real);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // A SQLite file begins with a fixed 16-byte text whose last byte is zero. The bytes are taken
    // from a real database, so the test does not have to spell them out.
    const QByteArray header = in.read(16);
    EXPECT_TRUE(SQLiteFileScanner::isSQLiteFile(real));
    EXPECT_TRUE(SQLiteFileScanner::isSQLiteFile(files_.writeFile(QStringLiteral("h16"), header)));
    // One byte too few is refused, as is a full 16 bytes without the closing zero.
    EXPECT_FALSE(SQLiteFileScanner::isSQLiteFile(files_.writeFile(QStringLiteral("h15"), header.left(15))));
    QByteArray noZero = header;
    noZero[15] = ' ';
    EXPECT_FALSE(SQLiteFileScanner::isSQLiteFile(files_.writeFile(QStringLiteral("nz"), noZero)));
    // A file that does not exist gives false, not an error.
    EXPECT_FALSE(SQLiteFileScanner::isSQLiteFile(files_.path(QStringLiteral("missing"))));
}

TEST_F(SQLiteDriverConnectionTest, FolderScanPrefersKnownExtensionsThenBareNames)
{
    struct Case {
        const char *name;
        QStringList databases;    // SQLite files in the folder
        QStringList others;       // files that are not SQLite
        QStringList folders;      // subfolders (x.db/inner.db holds a database)
        std::optional<QString> expected;
    };
    // In "all", Data.SQLITE wins over main because a known extension comes first, whatever its
    // case. cache.db is passed over because its content is not SQLite, and x.db because it is a
    // folder, which is not searched either, as "nested" shows. Hidden files count. In
    // "other-extension" a real database is not found, because .bin is neither a known extension
    // nor a bare name.
    const QList<Case> cases = {
        {"all", {"Data.SQLITE", "main"}, {"notes.txt", "cache.db"}, {"x.db"}, QStringLiteral("Data.SQLITE")},
        {"bare", {"main"}, {"notes.txt", "cache.db"}, {"x.db"}, QStringLiteral("main")},
        {"hidden", {".hidden.sqlite3"}, {}, {}, QStringLiteral(".hidden.sqlite3")},
        {"nested", {}, {"notes.txt"}, {"x.db"}, std::nullopt},
        {"other-extension", {"data.bin"}, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString folder = files_.makeFolder(QString::fromLatin1(c.name));
        const QString prefix = QString::fromLatin1(c.name) + u'/';
        for (const QString &db : c.databases)
            files_.makeDatabase(prefix + db, oneTable);
        for (const QString &other : c.others)
            files_.writeFile(prefix + other, QByteArray("not a database at all"));
        for (const QString &sub : c.folders) {
            files_.makeFolder(prefix + sub);
            files_.makeDatabase(prefix + sub + QStringLiteral("/inner.db"), oneTable);
        }
        const auto found = SQLiteFileScanner::findFirstSQLiteFile(folder);
        // Compares presence first, so the name check below runs only when both sides have a value.
        EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found && c.expected)
            EXPECT_EQ(QFileInfo(*found).fileName(), *c.expected) << c.name;
    }
}

TEST_F(SQLiteDriverConnectionTest, ConnectsThroughBookmarksOfFilesAndFolders)
{
    const QString file = files_.makeDatabase(QStringLiteral("shop.sqlite"), oneTable);
    const auto handle = wait(driver_.connect(SQLiteTestFiles::bookmark(file)));
    EXPECT_EQ(handle->name(), u"shop.sqlite");
    EXPECT_FALSE(handle->size().has_value());
    const auto databases = wait(driver_.listDatabases());
    ASSERT_EQ(databases.size(), 1);
    EXPECT_EQ(databases[0]->name(), u"shop.sqlite");
    // The version is that of the SQLite library linked into the program, not something stored in
    // the file.
    EXPECT_EQ(wait(driver_.getBuildInfo()).version, QString::fromLatin1(sqlite3_libversion()));

    const QString folder = files_.makeFolder(QStringLiteral("folder"));
    files_.writeFile(QStringLiteral("folder/notes.txt"), "text");
    files_.makeDatabase(QStringLiteral("folder/inside.db"), oneTable);
    SQLiteDriver folderDriver;
    // A bookmark of a folder opens the database found inside it, and the handle takes that file's
    // name, not the folder's.
    EXPECT_EQ(wait(folderDriver.connect(SQLiteTestFiles::bookmark(folder)))->name(), u"inside.db");
}

TEST_F(SQLiteDriverConnectionTest, EachBadInputFailsWithItsMessageAndLeavesFilesAlone)
{
    const QString text = files_.writeFile(QStringLiteral("notes.db"), QByteArray(4096, 'x'));
    const QString emptyFolder = files_.makeFolder(QStringLiteral("empty"));
    files_.writeFile(QStringLiteral("empty/readme.txt"), "hello");
    const QString moved = files_.makeDatabase(QStringLiteral("moved.db"), oneTable);
    // The bookmark must be made before the rename, so that it refers to a path where the file no
    // longer is.
    const QString movedBookmark = SQLiteTestFiles::bookmark(moved);
    ASSERT_TRUE(QFile::rename(moved, files_.path(QStringLiteral("elsewhere.db"))));
    const QByteArray textBefore = SQLiteTestFiles::checksum(text);

    struct Case {
        const char *name;
        QString connectionString;
        DatabaseError::Code code;
        QString message;
    };
    // The plain path names a real database, elsewhere.db, so that case fails because of the form
    // of the string and not because of the file.
    const QList<Case> cases = {
        {"moved file", movedBookmark, DatabaseError::Code::configurationError,
         QStringLiteral("Cannot access the database file.") + selectAgain},
        {"text file named .db", SQLiteTestFiles::bookmark(text), DatabaseError::Code::connectionFailed,
         QStringLiteral("SQLITE_NOTADB: file is not a database")},
        {"folder without SQLite files", SQLiteTestFiles::bookmark(emptyFolder), DatabaseError::Code::connectionFailed,
         QStringLiteral("No SQLite database files found in the selected folder.\n\n→ Go to Edit Connection → Click "
                        "\"Change\" → Select a folder containing .db, .sqlite, or .sqlite3 files, or select a "
                        "specific database file")},
        {"plain path", files_.path(QStringLiteral("elsewhere.db")), DatabaseError::Code::connectionFailed,
         QStringLiteral("Security-scoped URL is required. Please select the file again using the folder button (📁).")},
        {"bookmark with bad data", QStringLiteral("bookmark:e30=|x"), DatabaseError::Code::configurationError,
         QStringLiteral("File access error: The bookmark data is invalid or corrupted") + selectAgain},
    };
    for (const Case &c : cases) {
        // A new driver for each case keeps one failure from affecting the next.
        SQLiteDriver driver;
        const DatabaseError error = errorOf(driver.connect(c.connectionString));
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.message(), c.message) << c.name;
        // A failed connect leaves nothing open.
        EXPECT_EQ(errorOf(driver.listCollections(std::nullopt)).message(), u"Not connected to SQLite database")
            << c.name;
    }
    // The rejected text file has kept its bytes, and no empty database was created at the path the
    // moved file used to have.
    EXPECT_EQ(SQLiteTestFiles::checksum(text), textBefore);
    EXPECT_FALSE(QFile::exists(moved));
}

TEST_F(SQLiteDriverConnectionTest, LockedFileFailsAndStaysUnchanged)
{
    const QString file = files_.makeDatabase(QStringLiteral("locked.db"), oneTable);
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {file});
    ASSERT_TRUE(writer.waitForStarted());
    // The SELECT prints only after the statements before it have run, so its output is the signal
    // that the exclusive lock is held. Connecting before that output could succeed by chance.
    writer.write("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);\nSELECT 'locked';\n");
    ASSERT_TRUE(writer.waitForReadyRead(5000));
    // Taken while the lock is held, so both checksums see the file in the same state.
    const QByteArray before = SQLiteTestFiles::checksum(file);

    const DatabaseError error = errorOf(driver_.connect(SQLiteTestFiles::bookmark(file)));
    EXPECT_EQ(error.code(), DatabaseError::Code::connectionFailed);
    // SQLite opens a file without reading it, so this error at connect time means that connect
    // already reads from the database.
    EXPECT_EQ(error.message(), u"SQLITE_BUSY: database is locked");
    EXPECT_EQ(SQLiteTestFiles::checksum(file), before);

    writer.write("ROLLBACK;\n.quit\n");
    writer.closeWriteChannel();
    // The writer must be gone before the count below, or its lock could still block that query.
    // The count is 1 because the insert of 2 was rolled back.
    ASSERT_TRUE(writer.waitForFinished(5000));
    EXPECT_EQ(SQLiteTestFiles::cli(file, QStringLiteral("SELECT count(*) FROM t")), u"1");
}

TEST_F(SQLiteDriverConnectionTest, ReadOnlyFileIsBrowsedButNotWritten)
{
    const QString file = files_.makeDatabase(QStringLiteral("readonly.db"), oneTable);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    // Permissions do not stop root (as in CI): make the file immutable as well, undone at the end.
    struct Immutable {
        // Must stay above set, whose initializer passes this path to chattr. Members are
        // initialized in the order they are declared.
        QString file;
        // True only if chattr ran and returned 0. A missing tool or a file system without the flag
        // leaves it false, and then there is nothing to undo.
        bool set = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) == 0;
        ~Immutable()
        {
            if (set)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
        }
    } immutable{file};
    // For root the file still counts as writable after the permission change. If the flag could
    // not be set either, the write below would succeed and the test would prove nothing.
    if (QFileInfo(file).isWritable() && !immutable.set)
        GTEST_SKIP() << "cannot make a file read-only for this user";
    const QByteArray before = SQLiteTestFiles::checksum(file);
    wait(driver_.connect(SQLiteTestFiles::bookmark(file)));
    // Connecting and reading need no write access. Only the insert below fails, with SQLite's own
    // message behind the driver's prefix.
    EXPECT_EQ(wait(driver_.findDocuments({.collection = QStringLiteral("t"), .limit = 10})).totalCount, 1);
    const DatabaseError error = errorOf(
        driver_.createDocument(QStringLiteral("t"), std::nullopt, {{QStringLiteral("a"), DatabaseValue::ofInt(2)}}));
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(error.message(), u"Failed to create document: SQLITE_READONLY: attempt to write a readonly database");
    // Disconnects first, so the checksum also covers whatever closing the database might do to the
    // file.
    wait(driver_.disconnect());
    EXPECT_EQ(SQLiteTestFiles::checksum(file), before);
}

TEST_F(SQLiteDriverConnectionTest, JournalModeIsLeftAsTheFileHasIt)
{
    // WAL mode is stored in the file itself and outlives the connection that set it, so a driver
    // that set its own mode would change the file for every other program.
    const QString wal = files_.makeDatabase(QStringLiteral("wal.db"), "PRAGMA journal_mode=WAL; CREATE TABLE t(a);");
    const QString rollback =
        files_.makeDatabase(QStringLiteral("rollback.db"), "PRAGMA journal_mode=DELETE; CREATE TABLE t(a);");
    // A second process holds the WAL file open while the driver writes to it.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {wal});
    ASSERT_TRUE(holder.waitForStarted());
    // The command line tool opens its file only when a statement needs it, so the query makes it
    // do so, and its output shows that the file is open.
    holder.write("SELECT count(*) FROM t;\n");
    ASSERT_TRUE(holder.waitForReadyRead(5000));

    for (const QString &file : {wal, rollback}) {
        SQLiteDriver driver;
        wait(driver.connect(SQLiteTestFiles::bookmark(file)));
        wait(driver.createDocument(QStringLiteral("t"), std::nullopt, {{QStringLiteral("a"), DatabaseValue::ofInt(1)}}));
        wait(driver.disconnect());
    }
    holder.write(".quit\n");
    holder.closeWriteChannel();
    // The holder must end before the checks, so that they see the file as it is left after both
    // processes have closed it.
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(SQLiteTestFiles::cli(wal, QStringLiteral("PRAGMA journal_mode")), u"wal");
    EXPECT_EQ(SQLiteTestFiles::cli(rollback, QStringLiteral("PRAGMA journal_mode")), u"delete");
    // The driver's row is there as well, so the write made while another process had the file open
    // was not lost.
    EXPECT_EQ(SQLiteTestFiles::cli(wal, QStringLiteral("SELECT count(*) FROM t")), u"1");
}

TEST_F(SQLiteDriverConnectionTest, DisconnectReconnectAndSwitch)
{
    EXPECT_EQ(errorOf(driver_.listDatabases()).message(), u"No database path configured");
    wait(driver_.reconnect()); // nothing stored: only cleans up
    EXPECT_EQ(errorOf(driver_.getBuildInfo()).message(), u"Not connected to SQLite database");

    const QString file = files_.makeDatabase(QStringLiteral("a.db"), oneTable);
    wait(driver_.connect(SQLiteTestFiles::bookmark(file)));
    wait(driver_.disconnect());
    // The failure must come from the closed connection, not from the table, which exists and holds
    // a row.
    const DatabaseError error = errorOf(driver_.findDocuments({.collection = QStringLiteral("t"), .limit = 1}));
    EXPECT_EQ(error.code(), DatabaseError::Code::connectionFailed);
    EXPECT_EQ(error.message(), u"Not connected to SQLite database");
    // The connection string outlives disconnect, which is why reconnect needs no argument and
    // finds the same file again.
    wait(driver_.reconnect());
    EXPECT_EQ(wait(driver_.findDocuments({.collection = QStringLiteral("t"), .limit = 1})).totalCount, 1);
    // A SQLite file holds one database, so any name is accepted and the same file stays current.
    wait(driver_.switchDatabase(QStringLiteral("anything")));
    EXPECT_EQ(wait(driver_.listDatabases())[0]->name(), u"a.db");
}

TEST_F(SQLiteDriverConnectionTest, PingOpensWithoutCreatingAndLeavesTheDriverAlone)
{
    // Without a path this pings a database in memory, so no file is needed.
    wait(driver_.ping(QStringLiteral("sqlite://")));
    const QString file = files_.makeDatabase(QStringLiteral("p.db"), oneTable);
    wait(driver_.ping(QStringLiteral("sqlite://") + file));
    wait(driver_.ping(SQLiteTestFiles::bookmark(file)));

    const QString missing = files_.path(QStringLiteral("typo.db"));
    const DatabaseError error = errorOf(driver_.ping(missing));
    EXPECT_EQ(error.code(), DatabaseError::Code::connectionFailed);
    EXPECT_TRUE(error.message().startsWith(u"Ping failed: SQLITE_CANTOPEN")) << error.message().toStdString();
    // By default SQLite creates a missing file when it opens one, so a mistyped path must not
    // leave an empty database behind.
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = files_.writeFile(QStringLiteral("t.db"), "plain text");
    // Opening alone would accept this file, since SQLite reads the header only when it first needs
    // the content. The message shows that ping does read it.
    EXPECT_EQ(errorOf(driver_.ping(text)).message(), u"Ping failed: SQLITE_NOTADB: file is not a database");
    // A ping never connects the driver.
    EXPECT_EQ(errorOf(driver_.getBuildInfo()).message(), u"Not connected to SQLite database");
}

TEST_F(SQLiteDriverConnectionTest, TheFactoryMakesAnUnconnectedDriver)
{
    // The factory returns a general driver pointer, so the cast below is what proves the concrete
    // type.
    const auto driver = DatabaseDriverFactory::createDriver(DatabaseType::sqlite);
    ASSERT_NE(dynamic_cast<SQLiteDriver *>(driver.get()), nullptr);
    EXPECT_EQ(errorOf(driver->getBuildInfo()).message(), u"Not connected to SQLite database");
}

TEST_F(SQLiteDriverConnectionTest, InformationSchemaIsNotOffered)
{
    // Both calls are refused on a driver that was never connected, and the answer speaks of
    // missing support, not of the missing connection.
    EXPECT_EQ(errorOf(driver_.getInformationSchema()).code(), DatabaseError::Code::notImplemented);
    EXPECT_EQ(errorOf(driver_.createDatabase(QStringLiteral("x"), {})).message(),
              u"Creating databases is not supported for this database type");
}

} // namespace
} // namespace vorn
