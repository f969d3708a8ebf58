#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn::bench {

namespace detail {
template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<> fill(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}
} // namespace detail

// Runs `task` to completion on the main thread's event loop; gives its value or rethrows.
template <typename T>
T drive(QCoro::Task<T> task)
{
    detail::Outcome<T> outcome;
    auto running = detail::fill(std::move(task), &outcome);
    while (!outcome.finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// Writes the benchmarks' SQLite table `big`: 1,000,000 rows of five columns, every third note NULL.
inline void writeBigSQLiteTable(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const char *script =
        "CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
        " INSERT INTO big SELECT i, 'name ' || i, i % 97, i * 0.25, CASE WHEN i % 3 = 0 THEN NULL ELSE 'note' END"
        " FROM n;";
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

// ---- Comparisons against an anchor, each ratio beside its goal ----

// One comparison's figures: seconds per run (time) or kilobytes (memory).
struct Comparison {
    std::string name;
    std::string measure; // "time" or "peak RSS"
    double goal = 0;     // the ratio ours / anchor must stay at or below; 0 for none
    std::vector<double> ours, anchor;
};

inline std::vector<Comparison> &comparisons()
{
    static std::vector<Comparison> all;
    return all;
}

inline double minimum(std::vector<double> values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of the ratios of the pairs run one after the other: drift between pairs cancels.
inline double pairedRatio(const Comparison &comparison)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < comparison.ours.size() && i < comparison.anchor.size(); ++i)
        ratios.push_back(comparison.ours[i] / comparison.anchor[i]);
    return median(ratios);
}

inline void report(benchmark::State &state, const Comparison &comparison)
{
    const double scale = comparison.measure == "time" ? 1e3 : 1.0 / 1024;
    state.counters["ours_min"] = minimum(comparison.ours) * scale;
    state.counters["ours_median"] = median(comparison.ours) * scale;
    state.counters["anchor_min"] = minimum(comparison.anchor) * scale;
    state.counters["anchor_median"] = median(comparison.anchor) * scale;
    state.counters["ratio"] = pairedRatio(comparison);
    if (comparison.goal > 0)
        state.counters["goal"] = comparison.goal;
    comparisons().push_back(comparison);
}

// Times `ours` and `anchor` in turn, A, B, A, B, `rounds` times each after one untimed round of
// each, so that a machine that slows down or speeds up meanwhile weighs on both sides alike.
// Wall time: a driver's work runs on its actor's thread while the caller waits.
inline void interleave(benchmark::State &state, std::string name, double goal, int rounds,
                       const std::function<void()> &ours, const std::function<void()> &anchor)
{
    Comparison comparison{std::move(name), "time", goal, {}, {}};
    const auto timed = [](const std::function<void()> &work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    ours();
    anchor();
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            comparison.ours.push_back(timed(ours));
            comparison.anchor.push_back(timed(anchor));
        }
    }
    report(state, comparison);
}

// "VmHWM" or "VmRSS" of this process, in kB.
inline double statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

// The memory sides this program can run alone, by name: each runs its work once.
inline std::map<std::string, std::function<void()>> &memorySides()
{
    static std::map<std::string, std::function<void()>> sides;
    return sides;
}

constexpr const char *memorySideVariable = "VORN_BENCH_MEMORY_SIDE";

// In a child started by compareMemory: runs the side named in the environment once, prints its
// peak resident memory and its growth over the fresh process, and ends the process. True when
// this is such a child.
inline bool runMemorySideIfAsked()
{
    const QByteArray side = qgetenv(memorySideVariable);
    if (side.isEmpty())
        return false;
    const auto found = memorySides().find(side.toStdString());
    if (found == memorySides().end()) {
        std::fprintf(stderr, "no memory side %s\n", side.constData());
        std::exit(2);
    }
    const double before = statusKB("VmRSS:");
    found->second();
    const double peak = statusKB("VmHWM:");
    std::printf("peak_kb=%.0f growth_kb=%.0f\n", peak, peak - before);
    std::fflush(stdout);
    return true;
}

// Runs this program again once per side and round, alternating, each child doing one side's
// work once in a fresh process: a peak is never a high-water mark left by other work. The goal
// holds for the whole process's peak; the growth over the fresh process (what the work itself
// took, without the libraries both sides load) is shown beside it.
inline void compareMemory(benchmark::State &state, std::string name, double goal, int rounds,
                          const std::string &oursSide, const std::string &anchorSide)
{
    Comparison growth{name + " (growth)", "RSS", 0, {}, {}};
    std::vector<double> oursPeak, anchorPeak;
    const auto runSide = [&state](const std::string &side, std::vector<double> &growths, std::vector<double> &peaks) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(memorySideVariable), QString::fromStdString(side));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
            state.SkipWithError(("memory side " + side + " failed").c_str());
            return;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("peak_kb="))
                continue;
            const auto fields = line.split(' ');
            peaks.push_back(fields.at(0).mid(8).toDouble());
            growths.push_back(fields.at(1).mid(10).toDouble());
        }
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            runSide(oursSide, growth.ours, oursPeak);
            runSide(anchorSide, growth.anchor, anchorPeak);
        }
    }
    state.counters["ours_peak_MB"] = median(oursPeak) / 1024;
    state.counters["anchor_peak_MB"] = median(anchorPeak) / 1024;
    state.counters["peak_ratio"] = median(oursPeak) / median(anchorPeak);
    Comparison peaks{name, "peak RSS", goal, oursPeak, anchorPeak};
    report(state, peaks);
    comparisons().push_back(growth);
}

// After the run: every comparison's ratio of medians beside its goal.
inline void printComparisons()
{
    if (comparisons().empty())
        return;
    std::printf("\n%-58s %-9s %12s %12s %7s %6s  %s\n", "comparison (ours / anchor)", "measure", "ours med",
                "anchor med", "ratio", "goal", "");
    std::printf("(ratio: the median of the ratios of the interleaved pairs; min and median of each side in "
                "the counters above)\n");
    for (const Comparison &c : comparisons()) {
        const bool time = c.measure == "time";
        const double scale = time ? 1e3 : 1.0 / 1024;
        const double ratio = pairedRatio(c);
        const std::string goal = c.goal > 0 ? std::to_string(c.goal).substr(0, 4) : "-";
        std::printf("%-58s %-9s %9.3f %s %9.3f %s %7.2f %6s  %s\n", c.name.c_str(), c.measure.c_str(),
                    median(c.ours) * scale, time ? "ms" : "MB", median(c.anchor) * scale, time ? "ms" : "MB", ratio,
                    goal.c_str(), c.goal <= 0 ? "" : ratio <= c.goal ? "met" : "NOT met");
    }
    std::fflush(stdout);
}

} // namespace vorn::bench

// The benchmarks' main(): a Qt application first, since drivers and actors need its event loop.
#define VORN_BENCHMARK_MAIN()                                                                      \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        if (vorn::bench::runMemorySideIfAsked())                                                   \
            return 0;                                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        vorn::bench::printComparisons();                                                           \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
