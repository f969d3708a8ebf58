// The check a read-only page query passes before anything is sent: the server's parser reads the
// text, then the statement kinds, the called functions and the top query's order are taken from
// its tree. Goal: tens of microseconds for a page-sized query; the library's own parse of the
// large one is printed beside it. The guard's lines read the text as every read-only path does
// (PostgreSQLReadOnlyGuard), on a typical query and on a 20 KB one.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"
#include "Drivers/PostgreSQL/PostgreSQLParser.h"
#include "Drivers/PostgreSQL/PostgreSQLReadOnlyGuard.h"

#include <benchmark/benchmark.h>

#include <pg_query.h>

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

// A query as the AI search page most often writes one.
const QString typicalQuery = QStringLiteral(
    "SELECT * FROM \"public\".\"orders\" WHERE status = 'shipped' AND total > 100 AND created_at >= now() - interval '30 days' "
    "ORDER BY created_at DESC");

// About 20 KB: the large query's joins and calls over and over, one UNION ALL branch each.
QString twentyKilobytes()
{
    QString text;
    while (text.size() < 20 * 1024) {
        if (!text.isEmpty())
            text += QStringLiteral("\nUNION ALL\n");
        text += QStringLiteral(
            "SELECT c.\"CustomerId\", initcap(c.\"FirstName\") || ' ' || upper(c.\"LastName\") AS name, c.\"Email\",\n"
            "       round(sum(i.\"Total\")::numeric, 2) AS total, to_char(max(i.\"InvoiceDate\"), 'YYYY-MM-DD') AS last_bought,\n"
            "       CASE WHEN sum(i.\"Total\") > 40 THEN 'gold' WHEN sum(i.\"Total\") > 20 THEN 'silver' ELSE 'bronze' END AS tier\n"
            "FROM \"Customer\" c JOIN \"Invoice\" i ON i.\"CustomerId\" = c.\"CustomerId\"\n"
            "WHERE lower(c.\"Country\") IN ('usa', 'canada', 'brazil') AND c.\"Email\" ILIKE '%@%' -- people with a mail\n"
            "GROUP BY c.\"CustomerId\", c.\"FirstName\", c.\"LastName\", c.\"Email\"");
    }
    return text;
}

const QString largeText = twentyKilobytes();

void check(const QString &text)
{
    const PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(text);
    PostgreSQLPageQuery::checkReads(parsed.statements);
    benchmark::DoNotOptimize(PostgreSQLPageQuery::checkFamilies(parsed.statements));
    benchmark::DoNotOptimize(PostgreSQLPageQuery::ordersItself(parsed.statements.first()));
}

void BM_PageQueryCheck_Typical(benchmark::State &state)
{
    for (auto _ : state)
        check(typicalQuery);
}

void BM_PageQueryCheck_Large(benchmark::State &state)
{
    for (auto _ : state)
        check(pageQuery);
}

void BM_ReadOnlyGuard_Typical(benchmark::State &state)
{
    for (auto _ : state) {
        const PostgreSQLReadOnlyGuard guard(typicalQuery, QueryOrigin::untyped, PostgreSQLReadOnlyGuard::Reads::plainReads);
        benchmark::DoNotOptimize(guard.statements().first().bytes.data());
    }
}

void BM_ReadOnlyGuard_20KB(benchmark::State &state)
{
    for (auto _ : state) {
        const PostgreSQLReadOnlyGuard guard(largeText, QueryOrigin::untyped, PostgreSQLReadOnlyGuard::Reads::plainReads);
        benchmark::DoNotOptimize(guard.statements().first().bytes.data());
    }
}

void BM_LibraryParse_20KB(benchmark::State &state)
{
    const QByteArray utf8 = largeText.toUtf8();
    for (auto _ : state) {
        PgQueryParseResult result = pg_query_parse(utf8.constData());
        pg_query_free_parse_result(result);
    }
}

// The anchor: the library's own parse of the large query, which the check cannot go below.
void BM_LibraryParse_Large(benchmark::State &state)
{
    const QByteArray utf8 = pageQuery.toUtf8();
    for (auto _ : state) {
        PgQueryParseResult result = pg_query_parse(utf8.constData());
        pg_query_free_parse_result(result);
    }
}

} // namespace

BENCHMARK(BM_PageQueryCheck_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageQueryCheck_Large)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryParse_Large)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnlyGuard_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOnlyGuard_20KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryParse_20KB)->Unit(benchmark::kMicrosecond);

VORN_BENCHMARK_MAIN()
