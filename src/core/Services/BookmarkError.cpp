/*
 * Maps each bookmark failure kind to two fixed texts, one saying what went wrong and one saying
 * what the user can do. The description also becomes what(), so logs and the interface show the
 * same words.
 */
#include "Services/BookmarkError.h"

namespace vorn {

namespace {
// A free function of the kind, because the constructor needs the text for the base class before
// kind_ is initialised.
QString descriptionOf(BookmarkError::Kind kind)
{
    switch (kind) {
    case BookmarkError::Kind::accessDenied:
        return QStringLiteral("Access to the security-scoped resource was denied");
    case BookmarkError::Kind::invalidBookmark:
        return QStringLiteral("The bookmark data is invalid or corrupted");
    case BookmarkError::Kind::staleBookmark:
        return QStringLiteral("The bookmark is stale and needs to be recreated. The file may have been moved or renamed.");
    case BookmarkError::Kind::encryptionFailed:
        return QStringLiteral("Failed to encrypt the file path for secure storage");
    case BookmarkError::Kind::decryptionFailed:
        return QStringLiteral("Failed to decrypt the stored file path");
    }
    // Reached only by a value outside the enumerators. A new kind needs a case both here and in
    // recoverySuggestion(), or its text is empty.
    return {};
}
} // namespace

BookmarkError::BookmarkError(Kind kind) : std::runtime_error(descriptionOf(kind).toStdString()), kind_(kind) {}

QString BookmarkError::errorDescription() const
{
    return descriptionOf(kind_);
}

QString BookmarkError::recoverySuggestion() const
{
    switch (kind_) {
    case Kind::accessDenied:
        return QStringLiteral("Try selecting the file again or check that the file still exists.");
    case Kind::invalidBookmark:
        return QStringLiteral("The stored access permission is corrupted. Please grant access again.");
    case Kind::staleBookmark:
        return QStringLiteral("Please select the file again using the folder button to grant fresh access.");
    case Kind::encryptionFailed:
    case Kind::decryptionFailed:
        return QStringLiteral("This is likely a temporary issue. Please try again.");
    }
    return {};
}

} // namespace vorn
