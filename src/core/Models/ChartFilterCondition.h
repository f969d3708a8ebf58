#pragma once

#include "Models/ChartFilterOperator.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// One condition the rows of a chart or single-value block must meet, as the user (or the
// agent) wrote it: the value is the typed text.
struct ChartFilterCondition {
    QUuid id = QUuid::createUuid();
    QString field;
    ChartFilterOperator filterOperator = ChartFilterOperator::equals;
    QString value;

    // The condition as standard SQL over the double-quoted field: the value as a quoted literal
    // (a pattern inside "%...%" for like), or unquoted when it is wholly a date or time
    // expression. Callers join the fragments of complete filters with " AND ".
    QString sqlFragment() const;
    // Whether the value is wholly a date or time expression of a closed grammar (date functions
    // and keywords, unit words, numbers, plain literals, + - , and parentheses), which a
    // condition may write unquoted; anything else is a plain value.
    static bool isDateOrTimeExpression(const QString &value);
    // "field Operator value" for the filter pill; the value only when the operator needs one.
    QString displaySummary() const;
    // A field, and a value unless the operator needs none (one space counts as a value).
    bool isComplete() const;

    // {"id","field","filterOperator","value"}, the id in upper case.
    nlohmann::ordered_json toJson() const;
    // None unless all four members are there with their types, the operator is a raw value and
    // the id is a UUID.
    static std::optional<ChartFilterCondition> fromJson(const nlohmann::ordered_json &json);
    // A list of filters as a JSON array; reading it fails when it is no array or one filter fails.
    static nlohmann::ordered_json listToJson(const QList<ChartFilterCondition> &filters);
    static std::optional<QList<ChartFilterCondition>> listFromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ChartFilterCondition &, const ChartFilterCondition &) = default;
};

} // namespace vorn
