#pragma once

#include <QString>

#include <optional>

namespace vorn {

struct CreateSchemaOptions {
    // The owning role.
    std::optional<QString> authorization;

    // Every field none.
    static CreateSchemaOptions defaults() { return {}; }

    friend bool operator==(const CreateSchemaOptions &, const CreateSchemaOptions &) = default;
};

} // namespace vorn
