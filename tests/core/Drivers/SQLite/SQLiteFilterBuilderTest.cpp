/*
 * Checks the SELECT text that SQLiteDriver::generateFilterQuery builds from a list of conditions,
 * then runs such queries on a real file. The first test compares exact strings; the second passes
 * the generated text back through findDocuments and counts rows, which shows that SQLite reads the
 * quoting as intended. Both use a table name containing a double quote.
 */
#include "Drivers/SQLite/SQLiteDriver.h"
#include "SQLiteTestFiles.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::SQLiteTestFiles;
using test::wait;
using Op = FilterOperator;
using Cj = FilterConjunction;

// The value is text whatever the column's type, so numbers end up quoted in the SQL too.
FilterCondition where(const char *field, Op op, const char *value, Cj conjunction = Cj::andClause)
{
    return FilterCondition(conjunction, QString::fromUtf8(field), op, QString::fromUtf8(value));
}

TEST(SQLiteFilterBuilderTest, BuildsOneSelectFromTheUsableConditions)
{
    struct Case {
        QList<FilterCondition> conditions;
        const char *expected;
    };
    // Conditions with an empty field, or a blank value where one is needed, are left out; if none
    // remain the result is an empty string, not a SELECT without WHERE. The first condition kept
    // loses its conjunction, and a later whereClause becomes AND. A % in the value is not escaped,
    // so startsWith "50%" gives '50%%'. List items are trimmed and a blank one stays as '', but a
    // list of blanks only becomes IN (), which SQLite accepts and which matches nothing.
    const QList<Case> cases = {
        {{}, ""},
        {{where("", Op::equals, "x"), where("a", Op::equals, "  "), where("a", Op::isIn, "\n")}, ""},
        {{where("a", Op::isNull, "", Cj::orClause)}, R"(SELECT * FROM "we""ird" WHERE "a" IS NULL)"},
        {{where("", Op::equals, "x", Cj::whereClause), where("a", Op::equals, "1", Cj::orClause)},
         R"(SELECT * FROM "we""ird" WHERE "a" = '1')"},
        {{where("a", Op::equals, "1", Cj::whereClause), where("b", Op::notEquals, "O'Brien", Cj::whereClause),
          where("c", Op::isNotNull, "ignored", Cj::orClause)},
         R"(SELECT * FROM "we""ird" WHERE "a" = '1' AND "b" != 'O''Brien' OR "c" IS NOT NULL)"},
        {{where("a", Op::startsWith, "50%"), where("a", Op::endsWith, "x'")},
         R"(SELECT * FROM "we""ird" WHERE "a" LIKE '50%%' AND "a" LIKE '%x''')"},
        {{where("n", Op::greaterThan, "1"), where("n", Op::greaterThanOrEquals, "2"), where("n", Op::lessThan, "3"),
          where("n", Op::lessThanOrEquals, " 4")},
         R"(SELECT * FROM "we""ird" WHERE "n" > '1' AND "n" >= '2' AND "n" < '3' AND "n" <= ' 4')"},
        {{where("o'k", Op::like, "a_"), where("q\"", Op::ilike, "AB"), where("a", Op::notLike, "%z")},
         R"(SELECT * FROM "we""ird" WHERE "o'k" LIKE 'a_' AND LOWER("q""") LIKE LOWER('AB') AND "a" NOT LIKE '%z')"},
        {{where("a", Op::isIn, "a, ,b")}, R"(SELECT * FROM "we""ird" WHERE "a" IN ('a', '', 'b'))"},
        {{where("a", Op::isIn, ",,")}, R"(SELECT * FROM "we""ird" WHERE "a" IN ())"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SQLiteDriver::generateFilterQuery(c.conditions, QStringLiteral("we\"ird")).toStdString(), c.expected);
}

TEST(SQLiteFilterBuilderTest, GeneratedFiltersRunOnARealFile)
{
    SQLiteTestFiles files;
    const QString file = files.makeDatabase(
        QStringLiteral("filters.db"),
        "CREATE TABLE \"we\"\"ird\"(id INTEGER PRIMARY KEY, \"o'k\" TEXT, n INTEGER);"
        "INSERT INTO \"we\"\"ird\" VALUES (1, 'O''Brien', 5), (2, 'smith', 10), (3, NULL, 20);");
    SQLiteDriver driver;
    wait(driver.connect(SQLiteTestFiles::bookmark(file)));
    struct Case {
        QList<FilterCondition> conditions;
        qint64 rows;
    };
    // The quoted value with OR in it must stay a plain string: it matches 0 rows, where a broken
    // quote would let it match all three. Comparing n with '7' works because SQLite applies the
    // column's INTEGER affinity to the text, so 10 and 20 match. The isNull case finds row 3 by
    // its NULL and row 1 by n = 5.
    const QList<Case> cases = {
        {{where("o'k", Op::equals, "O'Brien")}, 1},
        {{where("o'k", Op::equals, "x' OR '1'='1")}, 0},
        {{where("o'k", Op::ilike, "SMITH")}, 1},
        {{where("o'k", Op::startsWith, "O'")}, 1},
        {{where("n", Op::greaterThan, "7")}, 2},
        {{where("n", Op::isIn, "5, 20")}, 2},
        {{where("o'k", Op::isNull, ""), where("n", Op::equals, "5", Cj::orClause)}, 2},
        {{where("n", Op::lessThan, "100", Cj::whereClause), where("o'k", Op::isNotNull, "", Cj::whereClause)}, 2},
    };
    for (const Case &c : cases) {
        const QString sql = SQLiteDriver::generateFilterQuery(c.conditions, QStringLiteral("we\"ird"));
        // The generated SQL travels in the filter under the key rawQuery. The limit is far above
        // the three rows in the table, so it cannot lower the count.
        const QueryResult result = wait(driver.findDocuments(
            {.collection = QStringLiteral("we\"ird"), .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(sql)}},
             .limit = 300}));
        EXPECT_EQ(result.totalCount, c.rows) << sql.toStdString();
    }
}

} // namespace
} // namespace vorn
