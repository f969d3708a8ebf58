#pragma once

#include <QString>

#include <optional>

namespace vorn {

// What the create-database form chose: encoding for PostgreSQL, charset and collation for
// MySQL. Each driver uses the fields its engine knows.
struct CreateDatabaseOptions {
    std::optional<QString> encoding;
    std::optional<QString> charset;
    std::optional<QString> collation;

    // Every field none; what the form passes for the other engines.
    static CreateDatabaseOptions defaults() { return {}; }

    friend bool operator==(const CreateDatabaseOptions &, const CreateDatabaseOptions &) = default;
};

} // namespace vorn
