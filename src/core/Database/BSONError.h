#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

// Errors of our BSON helpers; what() is the message.
struct BSONError {
    class InvalidArgumentError : public std::runtime_error {
    public:
        explicit InvalidArgumentError(const std::string &message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
    };
};

} // namespace vorn
