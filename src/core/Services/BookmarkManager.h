#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vorn {

// Packs a file bookmark and the file's path into the one text stored as a SQLite connection's
// `url`, and unpacks and resolves it. The bookmark data records the file's absolute path and its
// identity (device and inode): resolving answers the file only while that path still names the
// same file, so a moved, deleted or replaced file is reported as stale instead of opening
// whatever now sits at the path. Stateless; any thread.
class BookmarkManager {
public:
    struct DecodedBookmark {
        QByteArray bookmarkData;
        QString path;
    };

    static const BookmarkManager &shared();

    BookmarkManager(const BookmarkManager &) = delete;
    BookmarkManager &operator=(const BookmarkManager &) = delete;

    // Bookmark data for an existing file, as the file picker makes it. Throws BookmarkError
    // (accessDenied) when the file cannot be examined.
    QByteArray createBookmarkData(const QString &path) const;

    // "bookmark:" + Base64 of the data + "|" + the encoded path piece.
    QString encodeBookmark(const QByteArray &bookmarkData, const QString &path) const;
    // Nothing when the text is not a readable bookmark string.
    std::optional<DecodedBookmark> decodeBookmark(const QString &text) const;
    // The file's URL. Throws BookmarkError: invalidBookmark for data we cannot read,
    // staleBookmark when the path no longer names the bookmarked file.
    QUrl resolveBookmark(const QByteArray &bookmarkData) const;

    // The path inside a path piece written by encodeBookmark, or nothing when the piece is not
    // in that marked form (a hand-written path, other Base64 text).
    static std::optional<QString> markedPath(const QString &piece);

private:
    BookmarkManager() = default;

    // The path piece is only an encoding (Base64 with a marker), not a secret.
    static QString encodePath(const QString &path);
};

} // namespace vorn
