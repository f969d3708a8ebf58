/*
 * Checks the text form of a bookmark, which joins its data with a path, and the data itself, which
 * is tied to a real file. The text is "bookmark:", the data in Base64, a "|" and an encoded path
 * piece. Data made for a file resolves only while that same file is at its path. Text that does
 * not have the form gives an empty result, while data that cannot be resolved throws a
 * BookmarkError.
 */
#include "Services/BookmarkError.h"
#include "Services/BookmarkManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

const BookmarkManager &manager()
{
    return BookmarkManager::shared();
}

// Returns void because ASSERT_TRUE leaves with a plain return. A failed open is recorded, but the
// calling test goes on. The file is closed when the function ends, so the content is on disk for
// the next step.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(BookmarkManagerTest, EncodedBookmarkDecodesToTheSameDataAndPath)
{
    // The length is given because the data begins with a zero byte, at which the constructor would
    // otherwise stop.
    const QByteArray data("\x00\x01 bookmark \xff", 14);
    for (const QString &path : {QStringLiteral("/tmp/plain.db"), QStringLiteral("/tmp/with space/ä ö ü 日本.db"),
                               QStringLiteral("/tmp/pipe|in|name.sqlite"), QString()}) {
        const QString text = manager().encodeBookmark(data, path);
        ASSERT_TRUE(text.startsWith(QStringLiteral("bookmark:"))) << text.toStdString();
        // This holds even for the path that contains "|" itself, so the path piece has to be
        // encoded as well as the data.
        EXPECT_EQ(text.count(u'|'), 1) << "Base64 never holds the separator";
        const auto decoded = manager().decodeBookmark(text);
        ASSERT_TRUE(decoded.has_value()) << path.toStdString();
        EXPECT_EQ(decoded->bookmarkData, data);
        EXPECT_EQ(decoded->path, path);
    }
}

TEST(BookmarkManagerTest, PathPiecesNotInTheMarkedFormComeBackUnchanged)
{
    const QString data = QString::fromLatin1(QByteArray("data").toBase64());
    struct Case {
        const char *name;
        QString piece;
    };
    // Valid Base64 whose decoded text is too short to hold two markers, so no path may be cut out
    // of it.
    const QString shortMarked = QString::fromLatin1(QByteArray("VornBookmarkPath2x7Q4").toBase64());
    for (const Case &c : {Case{"plain Base64 of unmarked text", QString::fromLatin1(QByteArray("/etc/x.db").toBase64())},
                          Case{"a hand-written path", QStringLiteral("/home/me/x.db")},
                          Case{"shorter than two markers", shortMarked}}) {
        // A piece without the marks is the path as written, even if it could be decoded: the first
        // case gives the Base64 text back and not /etc/x.db.
        const auto decoded = manager().decodeBookmark(QStringLiteral("bookmark:") + data + u'|' + c.piece);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded->path, c.piece) << c.name;
        EXPECT_FALSE(BookmarkManager::markedPath(c.piece).has_value()) << c.name;
    }
}

TEST(BookmarkManagerTest, TextsThatAreNoBookmarkStringGiveNothing)
{
    // In order: no separator, data that is not Base64, a line break inside the Base64, another
    // scheme, and empty text. Base64 is therefore read strictly, without skipping foreign
    // characters.
    for (const QString &text : {QStringLiteral("bookmark:ZGF0YQ=="), QStringLiteral("bookmark:not base64!|x"),
                               QStringLiteral("bookmark:ZGF0YQ=\n=|x"), QStringLiteral("sqlite:///tmp/x.db"),
                               QString()})
        EXPECT_FALSE(manager().decodeBookmark(text).has_value()) << text.toStdString();
}

TEST(BookmarkManagerTest, ResolvesTheSameFileAndReportsMovedOrReplacedFilesAsStale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("music.db"));
    writeFile(path, "one");
    // Must come after the file is written, since the data describes the file found at the path at
    // this moment.
    const QByteArray data = manager().createBookmarkData(path);
    EXPECT_EQ(manager().resolveBookmark(data), QUrl::fromLocalFile(path));

    // Moved away: the path names nothing.
    const QString moved = dir.filePath(QStringLiteral("moved.db"));
    ASSERT_TRUE(QFile::rename(path, moved));
    try {
        manager().resolveBookmark(data);
        FAIL() << "a moved file resolved";
    } catch (const BookmarkError &error) {
        EXPECT_EQ(error.kind(), BookmarkError::Kind::staleBookmark);
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The bookmark is stale and needs to be recreated. The file may have been moved or renamed."));
        EXPECT_EQ(error.recoverySuggestion(),
                  QStringLiteral("Please select the file again using the folder button to grant fresh access."));
    }

    // Replaced: another file now sits at the path (created before the old one is removed, so
    // the inode cannot be reused).
    writeFile(path, "impostor");
    ASSERT_TRUE(QFile::remove(moved));
    // A file being at the path is not enough; it has to be the one the bookmark was made for.
    EXPECT_THROW(manager().resolveBookmark(data), BookmarkError);
}

TEST(BookmarkManagerTest, UnreadableDataAndMissingFilesAreErrors)
{
    try {
        manager().resolveBookmark("not json");
        FAIL();
    } catch (const BookmarkError &error) {
        EXPECT_EQ(error.kind(), BookmarkError::Kind::invalidBookmark);
    }
    // Valid JSON with text where the device belongs still ends in a BookmarkError.
    EXPECT_THROW(manager().resolveBookmark(R"({"path":"/x","device":"1","inode":2})"), BookmarkError);
    // No data can be made for a file that is not there.
    EXPECT_THROW(manager().createBookmarkData(QStringLiteral("/nonexistent/dir/x.db")), BookmarkError);
}
