#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// Where a recorded statement came from. Stored and coded by its raw value.
enum class QuerySource { sqlEditor, documentUpdate, documentCreate, documentDelete, schemaOperation, filterQuery };

// Declaration order.
inline constexpr std::array<QuerySource, 6> allQuerySources{
    QuerySource::sqlEditor, QuerySource::documentUpdate, QuerySource::documentCreate, QuerySource::documentDelete, QuerySource::schemaOperation, QuerySource::filterQuery};
inline constexpr const auto &allCasesOf(QuerySource) { return allQuerySources; }

QString rawValue(QuerySource value);
// Exact, case-sensitive match of a whole raw value.
std::optional<QuerySource> querySourceFromRawValue(QStringView text);
QString displayName(QuerySource source);

} // namespace vorn
