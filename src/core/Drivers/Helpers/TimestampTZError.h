#pragma once

#include <stdexcept>

namespace vorn {

// A text that names no timestamptz instant. what() is the description.
class TimestampTZError : public std::runtime_error {
public:
    enum class Kind { invalidPostgreSQLFormat };

    static TimestampTZError invalidPostgreSQLFormat()
    {
        return TimestampTZError(Kind::invalidPostgreSQLFormat,
                                "Invalid PostgreSQL timestamptz format");
    }

    Kind kind() const noexcept { return kind_; }

private:
    TimestampTZError(Kind kind, const char *description)
        : std::runtime_error(description), kind_(kind)
    {
    }

    Kind kind_;
};

} // namespace vorn
