#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// How a filter condition joins the conditions before it. andClause and orClause because
// `and` and `or` are C++ operator keywords.
enum class FilterConjunction { whereClause, andClause, orClause };

inline constexpr std::array<FilterConjunction, 3> allFilterConjunctions{
    FilterConjunction::whereClause, FilterConjunction::andClause, FilterConjunction::orClause};

// "where", "and", "or".
QString rawValue(FilterConjunction conjunction);
std::optional<FilterConjunction> filterConjunctionFromRawValue(QStringView text);

inline size_t qHash(FilterConjunction value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn
