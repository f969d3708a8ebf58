// The history's redaction of a text holding many private key headers without a footer, as a
// pasted key list cut short would: at two sizes, so that a cost that grows with the square of
// the text shows as a time per KB that grows with it.
#include "BenchSupport.h"
#include "Utilities/QuerySanitizer.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace vorn;

namespace {

// Keys of `unit` up to the size in KB; beside keys without a footer, the same amount of text
// with every key closed: the cost the rule has anyway.
void BM_SanitizePrivateKeys(benchmark::State &state, QString unit)
{
    QString text;
    while (text.size() < state.range(0) * 1024)
        text += unit;
    for (auto _ : state) {
        auto result = QuerySanitizer::sanitize(text);
        benchmark::DoNotOptimize(result.sanitizedQuery.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK_CAPTURE(BM_SanitizePrivateKeys, unterminated, QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n"))
    ->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SanitizePrivateKeys, terminated,
                  QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"))
    ->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN()
