#pragma once

#include <exception>

namespace vorn {

// The MongoDB driver's own failures, shared with the document area and the record editor. No
// case carries a message; what() names the case.
class MongoError : public std::exception {
public:
    enum class Kind { databaseNotInitialized, collectionNotFound, invalidData, invalidWrapper };

    explicit MongoError(Kind kind) noexcept : kind_(kind) {}
    static MongoError databaseNotInitialized() noexcept { return MongoError(Kind::databaseNotInitialized); }
    static MongoError invalidData() noexcept { return MongoError(Kind::invalidData); }

    Kind kind() const noexcept { return kind_; }
    const char *what() const noexcept override;

    bool operator==(const MongoError &other) const noexcept { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace vorn
