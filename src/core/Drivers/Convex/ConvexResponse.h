#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// The management API's reply envelope: {"status": "success", "value": ...}, a bare object or
// any other JSON value. Throws ConvexError for an empty, unparsable or unsuccessful body.
struct ConvexResponse {
    explicit ConvexResponse(QByteArray data);

    std::optional<QString> status;
    std::optional<nlohmann::json> value;
    std::optional<QString> error;
    QByteArray rawData;
};

} // namespace vorn
