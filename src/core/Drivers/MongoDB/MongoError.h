#pragma once

#include <exception>

namespace vorn {

// The MongoDB driver's own failures, shared with the document area and the record editor.
// what() names the case; description() says what was wrong, for the user.
class MongoError : public std::exception {
public:
    enum class Kind { databaseNotInitialized, collectionNotFound, invalidData, invalidWrapper };

    // `reason`: a static text saying what was wrong, for the user; each case has a default.
    explicit MongoError(Kind kind, const char *reason = nullptr) noexcept : kind_(kind), reason_(reason) {}
    static MongoError databaseNotInitialized() noexcept { return MongoError(Kind::databaseNotInitialized); }
    static MongoError invalidData(const char *reason = nullptr) noexcept { return MongoError(Kind::invalidData, reason); }

    Kind kind() const noexcept { return kind_; }
    const char *what() const noexcept override;
    // What went wrong, in the user's words.
    const char *description() const noexcept;

    bool operator==(const MongoError &other) const noexcept { return kind_ == other.kind_; }

private:
    Kind kind_;
    const char *reason_ = nullptr;
};

} // namespace vorn
