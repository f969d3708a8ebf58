/*
 * Checks that filter operators and conjunctions turn into fixed texts and back, and that a filter
 * condition has an identity beyond its contents. Operator texts are compared by position, so
 * reordering the operator list fails the test as surely as renaming an entry.
 */
#include "Database/FilterCondition.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vorn {
namespace {

TEST(FilterOperatorTest, RawValuesInMenuOrder)
{
    const QStringList expected{"equals",    "not equals",          "starts with",
                               "ends with", "greater than",        "greater or equals",
                               "less than", "less than or equals", "like",
                               "ilike",     "not like",            "in",
                               "is null",   "is not null"};
    // Stops the test on a length mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(allFilterOperators.size(), size_t(expected.size()));
    for (size_t i = 0; i < allFilterOperators.size(); ++i) {
        EXPECT_EQ(rawValue(allFilterOperators[i]), expected[qsizetype(i)]);
        EXPECT_EQ(filterOperatorFromRawValue(expected[qsizetype(i)]), allFilterOperators[i]);
    }
    // These two texts do not follow from the enumerator names, so deriving a text from its name
    // would be wrong.
    EXPECT_EQ(rawValue(FilterOperator::greaterThanOrEquals), QStringLiteral("greater or equals"));
    EXPECT_EQ(rawValue(FilterOperator::isIn), QStringLiteral("in"));
    // Reading back is exact: a longer wording or a capital letter gives no operator instead of a
    // near match.
    EXPECT_EQ(filterOperatorFromRawValue(u"greater than or equals"), std::nullopt);
    EXPECT_EQ(filterOperatorFromRawValue(u"Equals"), std::nullopt);
    EXPECT_EQ(QSet<FilterOperator>(allFilterOperators.begin(), allFilterOperators.end()).size(),
              14);
}

TEST(FilterConjunctionTest, RawValues)
{
    ASSERT_EQ(allFilterConjunctions.size(), 3u);
    EXPECT_EQ(allFilterConjunctions[0], FilterConjunction::whereClause);
    EXPECT_EQ(rawValue(FilterConjunction::whereClause), QStringLiteral("where"));
    EXPECT_EQ(rawValue(FilterConjunction::andClause), QStringLiteral("and"));
    EXPECT_EQ(rawValue(FilterConjunction::orClause), QStringLiteral("or"));
    for (FilterConjunction conjunction : allFilterConjunctions)
        EXPECT_EQ(filterConjunctionFromRawValue(rawValue(conjunction)), conjunction);
    EXPECT_EQ(filterConjunctionFromRawValue(u"AND"), std::nullopt);
}

TEST(FilterConditionTest, EachCreatedConditionIsItsOwn)
{
    const FilterCondition a(FilterConjunction::andClause, "age", FilterOperator::greaterThan, "3");
    const FilterCondition b(FilterConjunction::andClause, "age", FilterOperator::greaterThan, "3");
    EXPECT_FALSE(a.id.isNull());
    // Equal arguments still give different ids, and equality takes the id into account, so a and b
    // differ. A copy keeps the id and stays equal until its value changes.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    const FilterCondition copy = a;
    EXPECT_EQ(copy, a);
    FilterCondition edited = a;
    edited.value = "4";
    EXPECT_NE(edited, a);
}

} // namespace
} // namespace vorn
