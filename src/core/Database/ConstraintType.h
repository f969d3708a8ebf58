#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// Constraint kinds, with the PostgreSQL catalog's kind letters as raw values.
enum class ConstraintType { foreignKey, primaryKey, unique, check, exclusion, trigger };

inline constexpr std::array<ConstraintType, 6> allConstraintTypes{
    ConstraintType::foreignKey, ConstraintType::primaryKey, ConstraintType::unique,
    ConstraintType::check,      ConstraintType::exclusion,  ConstraintType::trigger};

// "f", "p", "u", "c", "x", "t".
QString rawValue(ConstraintType type);
// Exact match of the letter: "F" is none.
std::optional<ConstraintType> constraintTypeFromRawValue(QStringView text);

inline size_t qHash(ConstraintType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn
