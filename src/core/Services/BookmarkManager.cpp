/*
 * Turns a file path into a storable bookmark text and back, and checks that the path still names
 * the same file. createBookmarkData() records path and identity as JSON, and encodeBookmark()
 * joins that with a marked copy of the path. On the way back decodeBookmark() only splits and
 * decodes the text; resolveBookmark() is what parses the data and compares the identity with the
 * disk.
 */
#include "Services/BookmarkManager.h"

#include "Platform/StrictBase64.h"
#include "Services/BookmarkError.h"
#include "Utilities/StrictUTF8.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcBookmarks, "doc.vorn.BookmarkManager")

// Tells a path piece we wrote from any other text; fixed for every installation, since changing
// it would make every stored SQLite connection unreadable.
constexpr QStringView pathMarker = u"VornBookmarkPath2x7Q4k";
static_assert(pathMarker.size() == 22);

constexpr QStringView bookmarkPrefix = u"bookmark:";

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

// stat() follows symbolic links, so the identity is that of the file a link points to. A missing
// file and one that cannot be reached both give nothing.
std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

} // namespace

const BookmarkManager &BookmarkManager::shared()
{
    static const BookmarkManager instance;
    return instance;
}

QByteArray BookmarkManager::createBookmarkData(const QString &path) const
{
    // Stored as absolute, so that resolving does not depend on the working directory of a later
    // run.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto identity = identityOf(absolute);
    if (!identity)
        throw BookmarkError(BookmarkError::Kind::accessDenied);
    const nlohmann::json data{
        {"version", 1},
        {"path", absolute.toStdString()},
        {"device", identity->device},
        {"inode", identity->inode},
    };
    return QByteArray::fromStdString(data.dump());
}

QString BookmarkManager::encodeBookmark(const QByteArray &bookmarkData, const QString &path) const
{
    return bookmarkPrefix.toString() + QString::fromLatin1(bookmarkData.toBase64()) + u'|' + encodePath(path);
}

// The Base64 alphabet has no "|", so the first one ends the data. "bookmark:AAAA|p|x" gives the
// data piece "AAAA" and the path piece "p". A path piece without the marker is returned as
// written.
std::optional<BookmarkManager::DecodedBookmark> BookmarkManager::decodeBookmark(const QString &text) const
{
    if (!text.startsWith(bookmarkPrefix))
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(bookmarkPrefix.size());
    const qsizetype separator = rest.indexOf(u'|');
    if (separator < 0)
        return std::nullopt;
    const QStringView dataPiece = rest.left(separator);
    QStringView pathPiece = rest.mid(separator + 1);
    // A non-Base64 character outside Latin-1 becomes '?', which the strict reader rejects.
    // Pieces after a further "|" are ignored.
    if (const qsizetype next = pathPiece.indexOf(u'|'); next >= 0)
        pathPiece = pathPiece.left(next);
    auto data = decodeStrictBase64(dataPiece.toLatin1());
    if (!data)
        return std::nullopt;
    const QString piece = pathPiece.toString();
    return DecodedBookmark{std::move(*data), markedPath(piece).value_or(piece)};
}

QUrl BookmarkManager::resolveBookmark(const QByteArray &bookmarkData) const
{
    // Parsing without exceptions yields a discarded value for bad JSON, which is no object and so
    // ends as invalidBookmark.
    const auto data = nlohmann::json::parse(bookmarkData.constBegin(), bookmarkData.constEnd(), nullptr, false);
    if (!data.is_object() || !data.contains("path") || !data["path"].is_string() || !data.contains("device")
        || !data["device"].is_number_unsigned() || !data.contains("inode") || !data["inode"].is_number_unsigned())
        throw BookmarkError(BookmarkError::Kind::invalidBookmark);
    const QString path = QString::fromStdString(data["path"].get<std::string>());
    const FileIdentity recorded{data["device"].get<quint64>(), data["inode"].get<quint64>()};
    const auto current = identityOf(path);
    // Both numbers are compared because an inode number is unique only within its device.
    if (!current || current->device != recorded.device || current->inode != recorded.inode) {
        qCWarning(lcBookmarks) << "⚠️ Bookmark is stale, may need to re-select file";
        throw BookmarkError(BookmarkError::Kind::staleBookmark);
    }
    return QUrl::fromLocalFile(path);
}

QString BookmarkManager::encodePath(const QString &path)
{
    const QString marked = pathMarker.toString() + path + pathMarker.toString();
    return QString::fromLatin1(marked.toUtf8().toBase64());
}

std::optional<QString> BookmarkManager::markedPath(const QString &piece)
{
    const auto bytes = decodeStrictBase64(piece.toLatin1());
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> decoded = strictUTF8(*bytes);
    if (!decoded)
        return std::nullopt;
    const QString &text = *decoded;
    // The length check keeps one marker from serving as both start and end: 22 characters are
    // refused, while 44 are two markers around an empty path, which is returned as an empty
    // string.
    if (text.size() < 2 * pathMarker.size() || !text.startsWith(pathMarker) || !text.endsWith(pathMarker))
        return std::nullopt;
    return text.mid(pathMarker.size(), text.size() - 2 * pathMarker.size());
}

} // namespace vorn
