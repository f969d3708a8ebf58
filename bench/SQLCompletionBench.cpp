// One completion request per keystroke over a catalog of 2,000 tables of 20 columns, answered
// from the service's caches as every request after the first is: the statement is read, the
// general list built (keywords, functions, tables and the referenced table's columns, their
// names quoted as PostgreSQL needs), scored, ranked and cut to 50. Beside it, in the same run, a
// plain case-insensitive substring filter over the same candidate labels.
#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace vorn;
using Service = SQLAutocompleteLanguageService;

namespace {

struct Catalog {
    QList<Service::TableSummary> tables;
    QList<DatabaseSchemaInfo> columns;
    Catalog()
    {
        for (int t = 0; t < 2000; ++t)
            tables.append({QStringLiteral("table_%1_orders").arg(t), QStringLiteral("public"), QStringLiteral("table")});
        for (int c = 0; c < 20; ++c) {
            DatabaseSchemaInfo column;
            column.columnName = QStringLiteral("column_%1_value").arg(c);
            column.dataType = QStringLiteral("integer");
            columns.append(column);
        }
    }
};

const Catalog &catalog()
{
    static const Catalog instance;
    return instance;
}

// The keystrokes of "SELECT * FROM table_1 WHERE col".
const QStringList &prefixes()
{
    static const QStringList list{QStringLiteral("c"), QStringLiteral("co"), QStringLiteral("col")};
    return list;
}

void BM_CompletionRequestPerKeystroke(benchmark::State &state)
{
    auto service = std::make_shared<Service>(nullptr);
    const Catalog &data = catalog();
    const QString statement = QStringLiteral("SELECT * FROM table_1_orders WHERE ");
    const Service::IdentifierQuoting quoting{DatabaseType::postgres};
    int i = 0;
    for (auto _ : state) {
        const QString prefix = prefixes()[i++ % prefixes().size()];
        const QString text = statement + prefix;
        const TextRange range = Service::completionRange(int(text.size()), text);
        benchmark::DoNotOptimize(Service::openIdentifierQuote(range.location, text, DatabaseType::postgres));
        const QString current = Service::currentStatementPrefix(range.location, text);
        const auto references = service->tableReferences(current, QStringLiteral("public"));
        const auto keyword = Service::lastCompletionKeyword(current);
        std::vector<Service::CompletionCandidate> candidates = Service::makeKeywordCandidates(range);
        candidates.reserve(candidates.size() + Service::sqlFunctions().size() + data.tables.size() + data.columns.size());
        for (auto &c : Service::makeFunctionCandidates(range))
            candidates.push_back(std::move(c));
        for (auto &c : Service::makeTableCandidates(data.tables, range, QStringLiteral("public"), true, quoting))
            candidates.push_back(std::move(c));
        for (auto &c : Service::makeColumnCandidates(data.columns, range, quoting))
            candidates.push_back(std::move(c));
        auto items = service->makeCompletions(std::move(candidates), prefix,
                                              Service::preferredKindForGeneralContext(keyword, !references.isEmpty()));
        benchmark::DoNotOptimize(items);
    }
}

void BM_SubstringFilterPerKeystroke(benchmark::State &state)
{
    const Catalog &data = catalog();
    QStringList labels = Service::sqlKeywords() + Service::sqlFunctions();
    for (const auto &table : data.tables)
        labels.append(table.name);
    for (const auto &column : data.columns)
        labels.append(column.columnName);
    int i = 0;
    for (auto _ : state) {
        const QString prefix = prefixes()[i++ % prefixes().size()];
        QStringList matches;
        for (const QString &label : labels)
            if (label.contains(prefix, Qt::CaseInsensitive))
                matches.append(label);
        benchmark::DoNotOptimize(matches);
    }
}

} // namespace

BENCHMARK(BM_CompletionRequestPerKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubstringFilterPerKeystroke)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
