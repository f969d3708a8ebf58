/*
 * Feeds filter conditions to generateFilterPayload and compares the clauses that come back, then
 * tests operator names and text-to-JSON conversion by themselves. The first test covers what is
 * dropped, trimmed and numbered. The second converts its values under a changed number locale and
 * puts the old one back at the end.
 */
#include "Drivers/Convex/ConvexFilterPayload.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace vorn;
using nlohmann::json;

namespace {
FilterCondition condition(const char *field, FilterOperator op, const char *value)
{
    return FilterCondition(FilterConjunction::orClause, QString::fromUtf8(field), op, QString::fromUtf8(value));
}
} // namespace

TEST(ConvexFilterPayload, KeptConditionsAreNumberedInOrder)
{
    // Comparing dump() pins the written text as well; nlohmann sorts object keys, hence the
    // alphabetical order. " 42 " is trimmed and becomes the number 42.
    EXPECT_EQ(generateFilterPayload({condition("age", FilterOperator::greaterThan, " 42 ")})->dump(),
              R"({"clauses":[{"enabled":true,"field":"age","id":"filter_0","op":"gt","value":42}]})");

    // The empty field and the blank value drop the first two conditions, and ids count what is
    // left, so "done" gets filter_0 and not filter_2. The null checks need no value: "" and
    // "ignored" both end as "null".
    const auto payload = generateFilterPayload({condition("", FilterOperator::equals, "x"),
                                                condition("name", FilterOperator::equals, "  "),
                                                condition("done", FilterOperator::isNull, ""),
                                                condition("n", FilterOperator::lessThan, "1.5"),
                                                condition(" tag ", FilterOperator::isIn, "1, two,,TRUE, 3.0"),
                                                condition("x", FilterOperator::isNotNull, "ignored")});
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, json::parse(R"({"clauses":[
        {"enabled":true,"field":"done","id":"filter_0","op":"type","value":"null"},
        {"enabled":true,"field":"n","id":"filter_1","op":"lt","value":1.5},
        {"enabled":true,"field":" tag ","id":"filter_2","op":"anyOf","value":[1,"two",true,3.0]},
        {"enabled":true,"field":"x","id":"filter_3","op":"notype","value":"null"}]})"));
    // nlohmann treats 3 and 3.0 as equal, so the comparison above cannot show that 3.0 stayed a
    // float.
    EXPECT_TRUE(payload->at("clauses")[2]["value"][3].is_number_float());

    EXPECT_FALSE(generateFilterPayload({}));
    EXPECT_FALSE(generateFilterPayload({condition("a", FilterOperator::equals, " \n")}));
    // ",," is not blank, so the clause is kept, but its pieces are empty and dropped, which leaves
    // an empty list.
    EXPECT_EQ(generateFilterPayload({condition("a", FilterOperator::isIn, ",,")})->at("clauses")[0]["value"], json::array());
}

TEST(ConvexFilterPayload, OperatorsAndPrimitives)
{
    const std::pair<FilterOperator, const char *> operators[] = {
        {FilterOperator::equals, "eq"},       {FilterOperator::notEquals, "neq"},
        {FilterOperator::startsWith, "eq"},   {FilterOperator::endsWith, "eq"},
        {FilterOperator::greaterThan, "gt"},  {FilterOperator::greaterThanOrEquals, "gte"},
        {FilterOperator::lessThan, "lt"},     {FilterOperator::lessThanOrEquals, "lte"},
        {FilterOperator::like, "eq"},         {FilterOperator::ilike, "eq"},
        {FilterOperator::notLike, "neq"},     {FilterOperator::isIn, "anyOf"},
        {FilterOperator::isNull, "type"},     {FilterOperator::isNotNull, "notype"},
    };
    for (const auto &[op, name] : operators)
        EXPECT_EQ(mapToConvexOperator(op), QString::fromUtf8(name));

    // Numbers read in the C locale whatever the process's is.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // One past INT64_MAX no longer fits an integer and becomes a double, as does 1e3. "2,5" must
    // stay text even where the comma is the decimal sign.
    const std::pair<const char *, json> cases[] = {
        {"TRUE", true}, {"True ", true}, {"false", false}, {"yes", "yes"},
        {"007", 7}, {"+5", 5}, {"-12", -12}, {"+-5", "+-5"}, {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", 9223372036854775808.0}, {"1e3", 1000.0}, {"2.5", 2.5}, {"2,5", "2,5"},
        {"nan", "nan"}, {"inf", "inf"}, {" abc ", "abc"}, {"", ""},
    };
    for (const auto &[text, expected] : cases) {
        const json value = toJSONPrimitive(QString::fromUtf8(text));
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(value.type(), expected.type()) << text;
    }
    // The locale belongs to the whole process, so later tests would inherit the changed one.
    std::setlocale(LC_NUMERIC, previous.c_str());
}
