/*
 * Builds the filter object for a table page from the user's filter conditions. Each condition that
 * says something becomes one clause: its operator is mapped to a Convex operator name and its
 * typed text is turned into the narrowest fitting JSON value. Conditions without a field, or
 * without a value where one is needed, are dropped, and if nothing remains there is no payload at
 * all.
 */
#include "Drivers/Convex/ConvexFilterPayload.h"

#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace vorn {

namespace {
// strtod in the C locale whatever the process locale is.
std::optional<double> parseCLocaleDouble(const QByteArray &text)
{
    // Created once on first use and kept for the life of the process. With the process locale
    // instead, a decimal comma setting would make "4.5" stop parsing at the dot.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (text.isEmpty())
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale);
    // The whole text must be consumed, so "12abc" is not read as 12.
    if (end != text.constData() + text.size())
        return std::nullopt;
    return value;
}

// Accepts an optional sign followed by digits only. A number outside the qint64 range gives none,
// which lets toJSONPrimitive go on to try it as a double.
std::optional<qint64> parseDecimalInteger(const QByteArray &text)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    const char *digits = begin;
    if (begin != end && *begin == '+')
        digits = ++begin; // from_chars takes no "+"
    else if (begin != end && *begin == '-')
        digits = begin + 1;
    if (digits == end)
        return std::nullopt;
    // Checking the digits after the sign also refuses "+-5", which from_chars would otherwise read
    // as -5 once the plus is skipped.
    for (const char *c = digits; c != end; ++c)
        if (*c < '0' || *c > '9')
            return std::nullopt;
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

nlohmann::json toJSONPrimitive(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Integers are tried before doubles so that "42" stays an exact integer; "4.5" and "1e3" fail
    // there and become 4.5 and 1000.0.
    const QByteArray bytes = trimmed.toUtf8();
    if (const auto integer = parseDecimalInteger(bytes))
        return *integer;
    // JSON cannot carry "nan" or "inf": such texts stay strings.
    if (const auto number = parseCLocaleDouble(bytes); number && std::isfinite(*number))
        return *number;
    return bytes.toStdString();
}

// Several operators share one Convex name, so the mapping cannot be reversed. The null tests
// become type checks, which need the value "null" that generateFilterPayload gives them.
QString mapToConvexOperator(FilterOperator filterOperator)
{
    switch (filterOperator) {
    case FilterOperator::equals:
    case FilterOperator::startsWith:
    case FilterOperator::endsWith:
    case FilterOperator::like:
    case FilterOperator::ilike:
        return QStringLiteral("eq");
    case FilterOperator::notEquals:
    case FilterOperator::notLike:
        return QStringLiteral("neq");
    case FilterOperator::greaterThan:
        return QStringLiteral("gt");
    case FilterOperator::greaterThanOrEquals:
        return QStringLiteral("gte");
    case FilterOperator::lessThan:
        return QStringLiteral("lt");
    case FilterOperator::lessThanOrEquals:
        return QStringLiteral("lte");
    case FilterOperator::isIn:
        return QStringLiteral("anyOf");
    case FilterOperator::isNull:
        return QStringLiteral("type");
    case FilterOperator::isNotNull:
        return QStringLiteral("notype");
    }
    return QStringLiteral("eq");
}

std::optional<nlohmann::json> generateFilterPayload(const QList<FilterCondition> &conditions)
{
    nlohmann::json clauses = nlohmann::json::array();
    for (const FilterCondition &condition : conditions) {
        // Null tests carry no typed value, so an empty one must not drop them.
        const bool nullTest = condition.filterOperator == FilterOperator::isNull || condition.filterOperator == FilterOperator::isNotNull;
        if (condition.field.isEmpty() || (!nullTest && condition.value.trimmed().isEmpty()))
            continue;
        nlohmann::json value;
        if (nullTest) {
            value = "null";
        } else if (condition.filterOperator == FilterOperator::isIn) {
            // Each piece is typed on its own: "1, true,x" gives [1, true, "x"].
            value = nlohmann::json::array();
            for (const QString &piece : condition.value.split(u',', Qt::SkipEmptyParts))
                value.push_back(toJSONPrimitive(piece));
        } else {
            value = toJSONPrimitive(condition.value);
        }
        // The id counts the clauses kept so far, not the conditions read. If the second of three
        // conditions is skipped, the ids are still filter_0 and filter_1.
        clauses.push_back({{"id", "filter_" + std::to_string(clauses.size())},
                           {"field", condition.field.toStdString()},
                           {"op", mapToConvexOperator(condition.filterOperator).toStdString()},
                           {"value", std::move(value)},
                           {"enabled", true}});
    }
    if (clauses.empty())
        return std::nullopt;
    return nlohmann::json{{"clauses", std::move(clauses)}};
}

} // namespace vorn
