/*
 * Checks that reformatting a model's SQL for storage doesn't change what it reads. Each test sends
 * a list of queries through formatStoredQuery for one dialect, runs both the original and the
 * stored text on a real server and compares the results as text. Errors are turned into text too,
 * so a stored form the server rejects shows up as a mismatch with the server's message in it.
 */
#include "Services/Agent/NotebookAgentEngine.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// Every row of a query as one text, in a fixed order, or the server's error.
QString rowsOf(PGconn *connection, const QString &query)
{
    try {
        return pg::exec(connection, QStringLiteral("select coalesce(string_agg(q::text, E'\\n' order by q::text), '<none>') from (")
                                        + query + QStringLiteral("\n) q"));
    } catch (const std::exception &error) {
        return QStringLiteral("error: ") + QString::fromUtf8(error.what());
    }
}

} // namespace

// A query block keeps the model's SQL in the formatted form the agent stores; that form must
// read exactly the rows the model's own text reads, for the constructs models write on chinook.
TEST(AgentStoredQueryTest, TheStoredFormOfAModelsPostgreSQLQueryReadsTheSameRows)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
    auto server = pg::connect(pg::chinookDatabase());
    // The list aims at text a formatter can easily damage: comment marks and doubled quotes inside
    // strings, quoted names, casts with "::", escape and dollar-quoted strings, the "->>" operator
    // and a trailing comment. Because rowsOf sorts the rows, a lost ORDER BY shows only where a
    // LIMIT makes it decide which rows are read, as in the first query.
    const QString queries[] = {
        QStringLiteral("select billing_country, sum(total) as total from invoice group by billing_country order by 2 desc limit 5"),
        QStringLiteral("select date_trunc('month', invoice_date)::date as month, round(sum(total)::numeric, 2) from invoice group by 1"),
        QStringLiteral("select name, 'a -- not a comment' as note, 'it''s' as quote from genre where name ilike '%rock%'"),
        QStringLiteral("select \"name\" as \"Genre Name\", genre_id from genre where genre_id between 1 and 3"),
        QStringLiteral("select billing_city || ', ' || billing_country as place, count(*) filter (where total > 5) as big from invoice "
                       "group by 1 having count(*) > 6"),
        QStringLiteral("select customer_id, total, rank() over (partition by customer_id order by total desc) as r from invoice "
                       "where customer_id < 3"),
        QStringLiteral("with t as (select genre_id, count(*) n from track group by genre_id) select g.name, t.n from t join genre g "
                       "using (genre_id) where t.n >= 100"),
        QStringLiteral("select milliseconds / 60000.0 as minutes, unit_price * 2 as doubled, -unit_price as negative, 7 % 3 as rest "
                       "from track where track_id <= 3"),
        QStringLiteral("select track_id from track where composer is not null and composer is distinct from 'AC/DC' and track_id < 20 "
                       "and genre_id in (1, 2) -- trailing comment\n"),
        QStringLiteral("select e'tab\\there' as escaped, $$dollar 'quoted'$$ as dollars, array[1,2,3] as numbers, '{\"a\": 1}'::jsonb ->> 'a' as a"),
        QStringLiteral("select case when total >= 10 then 'high' when total >= 5 then 'mid' else 'low' end as band, count(*) from invoice "
                       "group by 1"),
    };
    for (const QString &query : queries) {
        // The formatter gets the text untrimmed, with the line break after the trailing comment
        // still in place.
        const QString stored = NotebookAgentEngine::formatStoredQuery(query, QStringLiteral("postgres"));
        const QString expected = rowsOf(server.get(), query.trimmed());
        // If the original failed, the stored form could fail with the same message and pass as
        // equal, so a broken test query has to stop the test here.
        ASSERT_FALSE(expected.startsWith(QStringLiteral("error"))) << expected.toStdString();
        EXPECT_EQ(rowsOf(server.get(), stored), expected) << stored.toStdString();
    }
}

TEST(AgentStoredQueryTest, TheStoredFormOfAModelsMySQLQueryReadsTheSameRows)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_HOST");
    my::ensureChinook();
    // Unlike rowsOf, this runs the query as it stands and doesn't sort the rows.
    const auto rows = [](const QString &query) {
        try {
            return my::run(query, QStringLiteral("Chinook"));
        } catch (const std::exception &error) {
            return QStringLiteral("error: ") + QString::fromUtf8(error.what());
        }
    };
    // Since the order of rows counts here, every query that can give more than one row has its own
    // ORDER BY. The dialect's own traps are a backslash-escaped quote, strings in double quotes,
    // "#" both inside a string and as the start of a comment, the word operators DIV and MOD, and
    // "limit 3, 5", which skips three rows and reads up to five.
    const QString queries[] = {
        QStringLiteral("SELECT BillingCountry, SUM(Total) AS total FROM Invoice GROUP BY BillingCountry ORDER BY total DESC LIMIT 5"),
        QStringLiteral("select `Name` as `Genre Name`, GenreId from Genre where GenreId between 1 and 3 order by 2"),
        QStringLiteral("select DATE_FORMAT(InvoiceDate, '%Y-%m') as month, round(sum(Total), 2) from Invoice group by 1 order by 1 limit 4"),
        QStringLiteral("select 'it\\'s' as a, \"double\" as b, 'x -- y' as c, 'a#b' as d # trailing comment\n"),
        QStringLiteral("select GROUP_CONCAT(Name ORDER BY Name SEPARATOR ', ') from Genre where GenreId < 4"),
        QStringLiteral("select IFNULL(Composer, 'unknown') as composer, Milliseconds DIV 60000 as minutes, 7 MOD 3 from Track "
                       "where TrackId <= 3 order by TrackId"),
        QStringLiteral("select BillingCity, count(*) from Invoice group by BillingCity having count(*) > 6 order by 1 limit 3, 5"),
    };
    for (const QString &query : queries) {
        const QString stored = NotebookAgentEngine::formatStoredQuery(query, QStringLiteral("mysql"));
        // Only the expected side is trimmed by hand; the stored text runs exactly as the formatter
        // returned it.
        const QString expected = rows(query.trimmed());
        // As in the PostgreSQL test, an original that fails would make the comparison meaningless.
        ASSERT_FALSE(expected.startsWith(QStringLiteral("error"))) << expected.toStdString();
        EXPECT_EQ(rows(stored), expected) << stored.toStdString();
    }
}
