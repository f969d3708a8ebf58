/*
 * Writes one finite number as a small JSON object and reads it back.
 */
#include "Models/CachedSingleValue.h"

#include "Utilities/JSONObjectReader.h"

#include <cmath>

namespace vorn {

std::optional<QString> CachedSingleValue::jsonText() const
{
    if (!std::isfinite(value))
        return std::nullopt;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["value"] = value;
    return JSONObjectReader::compactText(json);
}

std::optional<CachedSingleValue> CachedSingleValue::fromJSONText(QStringView text)
{
    const auto json = JSONObjectReader::parseObject(text);
    if (!json)
        return std::nullopt;
    JSONObjectReader reader(*json);
    // A missing or mistyped number shows only in reader.ok(), so the value built here must not be
    // used before that check.
    CachedSingleValue cached{reader.requiredNumber("value")};
    if (!reader.ok())
        return std::nullopt;
    return cached;
}

} // namespace vorn
