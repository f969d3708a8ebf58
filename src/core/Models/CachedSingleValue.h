#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// A single-value block's last number, kept as JSON in the block's cachedResultJSON.
struct CachedSingleValue {
    double value = 0;

    // {"value":n}; none when the value is NaN or infinite (JSON has no form for it).
    std::optional<QString> jsonText() const;
    // None for text that is not this record.
    static std::optional<CachedSingleValue> fromJSONText(QStringView text);

    friend bool operator==(const CachedSingleValue &, const CachedSingleValue &) = default;
};

} // namespace vorn
