#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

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

// The process's peak resident memory (VmHWM) since the last resetPeakMemory(), in MB.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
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

} // namespace vorn::bench

// The benchmarks' main(): a Qt application first, since drivers and actors need its event loop.
#define VORN_BENCHMARK_MAIN()                                                                      \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication app(argc, argv);                                                          \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
