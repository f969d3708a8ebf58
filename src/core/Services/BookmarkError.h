#pragma once

#include <QString>

#include <stdexcept>

namespace vorn {

// Why a stored file bookmark cannot be used. what() is the description.
class BookmarkError : public std::runtime_error {
public:
    enum class Kind { accessDenied, invalidBookmark, staleBookmark, encryptionFailed, decryptionFailed };

    explicit BookmarkError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    QString errorDescription() const;
    QString recoverySuggestion() const;

private:
    Kind kind_;
};

} // namespace vorn
