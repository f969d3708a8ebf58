#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// An index's access method: PostgreSQL's six, MySQL's fulltext and spatial, and other.
enum class IndexType { btree, hash, gin, gist, spgist, brin, fulltext, spatial, other };

inline constexpr std::array<IndexType, 9> allIndexTypes{
    IndexType::btree, IndexType::hash,     IndexType::gin,     IndexType::gist, IndexType::spgist,
    IndexType::brin,  IndexType::fulltext, IndexType::spatial, IndexType::other};

// The case name.
QString rawValue(IndexType type);
std::optional<IndexType> indexTypeFromRawValue(QStringView text);

inline size_t qHash(IndexType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn
