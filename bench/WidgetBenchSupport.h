#pragma once

#include "BenchSupport.h"

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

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
