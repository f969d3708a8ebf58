#pragma once

#include <QStringView>

#include <iterator>
#include <optional>
#include <type_traits>

namespace vorn {

// The case of an enumeration whose raw value is exactly `text` (case-sensitive), looked up
// among `cases` with the enumeration's own rawValue(): the one rule every raw-valued type shares.
template <typename Cases>
auto fromRawValue(const Cases &cases, QStringView text) -> std::optional<std::decay_t<decltype(*std::begin(cases))>>
{
    for (auto value : cases) {
        if (text == rawValue(value))
            return value;
    }
    return std::nullopt;
}

} // namespace vorn
