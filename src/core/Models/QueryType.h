#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The kind of statement a history entry records. Stored and coded by its raw value.
enum class QueryType { select, insert, update, delete_, ddl, raw };

// Declaration order.
inline constexpr std::array<QueryType, 6> allQueryTypes{
    QueryType::select, QueryType::insert, QueryType::update, QueryType::delete_, QueryType::ddl, QueryType::raw};
inline constexpr const auto &allCasesOf(QueryType) { return allQueryTypes; }

QString rawValue(QueryType value);
// Exact, case-sensitive match of a whole raw value.
std::optional<QueryType> queryTypeFromRawValue(QStringView text);
QString displayName(QueryType type);
// The system symbol name of the type's icon.
QString icon(QueryType type);

} // namespace vorn
