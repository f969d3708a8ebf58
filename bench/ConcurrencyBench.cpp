#include "BenchSupport.h"
#include "Concurrency/Concurrency.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

using namespace vorn;
using vorn::bench::drive;

namespace {


// One hop onto an actor and back: the fixed cost every driver call pays.
void BM_ActorRoundTrip(benchmark::State &state)
{
    Actor actor(QStringLiteral("bench"));
    const int batch = 100;
    for (auto _ : state) {
        drive([](Actor &a, int n) -> QCoro::Task<> {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(co_await a.run([i] { return i; }));
        }(actor, batch));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_ActorRoundTrip);

// A stream of values from an actor to the main thread, as live subscriptions deliver them.
void BM_ChannelThroughput(benchmark::State &state)
{
    Actor producer(QStringLiteral("producer"));
    const int count = 10000;
    for (auto _ : state) {
        AsyncChannel<int> channel;
        auto produce = producer.run([channel] {
            for (int i = 0; i < count; ++i)
                channel.send(i);
            channel.close();
        });
        drive([](AsyncChannel<int> ch) -> QCoro::Task<> {
            while (auto value = co_await ch.next())
                benchmark::DoNotOptimize(*value);
        }(channel));
        drive(std::move(produce));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChannelThroughput);

} // namespace

VORN_BENCHMARK_MAIN()
