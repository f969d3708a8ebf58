#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

// A JSON form that does not decode into the expected type. what() is the description.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { typeMismatch, keyNotFound, dataCorrupted };

    DecodingError(Kind kind, const std::string &description)
        : std::runtime_error(description), kind_(kind)
    {
    }

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace vorn
