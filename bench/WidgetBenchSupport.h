/*
 * Shares a keystroke benchmark loop and a ready main() among the widget benchmarks. The macro sets
 * the platform before constructing QApplication, which reads it at that moment, and a value
 * already in the environment wins. It should be expanded once per program, at global scope.
 */
#pragma once

#include "BenchSupport.h"

#include <QApplication>
#include <QTest>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace vorn::bench {

// A key and a backspace, each with the event-loop turn that follows it (and draws it).
inline void typeAndTakeBack(benchmark::State &state, QWidget &target)
{
    for (auto _ : state) {
        QTest::keyClick(&target, Qt::Key_X);
        QApplication::processEvents();
        // Removes the typed character, so the text does not grow with the number of iterations.
        QTest::keyClick(&target, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    // Inverting the rate turns keys per second into seconds per key: 1,000 iterations are 2,000
    // keys, and if they take 4 seconds the counter shows 0.002.
    state.counters["keys"] = benchmark::Counter(double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace vorn::bench

// The main() of benchmarks that draw widgets: a QApplication, offscreen unless a platform is set.
#define VORN_WIDGET_BENCHMARK_MAIN()                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        vorn::bench::printComparisons();                                                           \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
