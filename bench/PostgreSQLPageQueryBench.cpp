// The check a read-only page query passes before anything is sent: the server's parser reads the
// text, then the statement kinds, the called functions and the top query's order are taken from
// its tree. Goal: tens of microseconds for a page-sized query.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"
#include "Drivers/PostgreSQL/PostgreSQLParser.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vorn;

// A query as the AI search page writes one: joins, a CTE, a subquery, calls and an order.
const QString pageQuery = QStringLiteral(
    "WITH recent AS (\n"
    "  SELECT i.\"CustomerId\", sum(i.\"Total\") AS total, max(i.\"InvoiceDate\") AS last_bought\n"
    "  FROM \"Invoice\" i\n"
    "  WHERE i.\"InvoiceDate\" >= now() - interval '90 days' AND coalesce(i.\"BillingCountry\", '') <> ''\n"
    "  GROUP BY i.\"CustomerId\"\n"
    ")\n"
    "SELECT c.\"CustomerId\", initcap(c.\"FirstName\") || ' ' || upper(c.\"LastName\") AS name, c.\"Email\",\n"
    "       round(r.total::numeric, 2) AS total, to_char(r.last_bought, 'YYYY-MM-DD') AS last_bought,\n"
    "       (SELECT count(*) FROM \"Invoice\" x WHERE x.\"CustomerId\" = c.\"CustomerId\") AS invoices,\n"
    "       CASE WHEN r.total > 40 THEN 'gold' WHEN r.total > 20 THEN 'silver' ELSE 'bronze' END AS tier\n"
    "FROM \"Customer\" c\n"
    "JOIN recent r ON r.\"CustomerId\" = c.\"CustomerId\"\n"
    "LEFT JOIN LATERAL (SELECT string_agg(DISTINCT g.\"Name\", ', ' ORDER BY g.\"Name\") AS genres\n"
    "                   FROM \"InvoiceLine\" l JOIN \"Track\" t USING (\"TrackId\") JOIN \"Genre\" g USING (\"GenreId\")\n"
    "                   JOIN \"Invoice\" v USING (\"InvoiceId\") WHERE v.\"CustomerId\" = c.\"CustomerId\") gs ON true\n"
    "WHERE lower(c.\"Country\") IN ('usa', 'canada', 'brazil') AND c.\"Email\" ILIKE '%@%' -- people with a mail\n"
    "ORDER BY r.total DESC, c.\"LastName\" NULLS LAST\n");

void BM_PageQueryCheck(benchmark::State &state)
{
    for (auto _ : state) {
        const PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(pageQuery);
        PostgreSQLPageQuery::checkReads(parsed.statements);
        benchmark::DoNotOptimize(PostgreSQLPageQuery::checkFamilies(parsed.statements));
        benchmark::DoNotOptimize(PostgreSQLPageQuery::ordersItself(parsed.statements.first()));
    }
}

} // namespace

BENCHMARK(BM_PageQueryCheck)->Unit(benchmark::kMicrosecond);

VORN_BENCHMARK_MAIN()
