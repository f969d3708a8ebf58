#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QEventLoop>
#include <QString>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vorn::test {

// Runs a nested event loop on the calling thread until `done()` holds or `timeout` passes.
template <typename Predicate>
bool runEventLoopUntil(Predicate done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

namespace detail {
template <typename T>
struct WaitState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool finished = false;
};

// A free coroutine (not a lambda) so that everything it uses lives in its own frame.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<WaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result = true;
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
}
} // namespace detail

// Runs the main thread's event loop until `task` finishes, then returns its value or rethrows
// its exception. Throws after `timeout` so a hung coroutine cannot hang the suite.
template <typename T>
T wait(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto state = std::make_shared<detail::WaitState<T>>();
    auto running = detail::drive(std::move(task), state);
    if (!runEventLoopUntil([&] { return state->finished; }, timeout))
        throw std::runtime_error("test task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

// Pumps the main thread's event loop until `done()` holds or `timeout` passes.
template <typename Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return runEventLoopUntil(std::move(done), timeout);
}

// A file's bytes, or none when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// The address of a server that scripts/test started, or empty when the test runs by hand.
inline QString serverAddress(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace vorn::test

// Skips a server test run by hand; under scripts/test (VORN_TEST_REQUIRE_SERVERS=1) a missing
// server is a failure instead.
#define VORN_REQUIRE_SERVER(variable)                                                              \
    do {                                                                                           \
        if (::vorn::test::serverAddress(variable).isEmpty()) {                                     \
            if (std::getenv("VORN_TEST_REQUIRE_SERVERS"))                                          \
                FAIL() << variable << " is not set although scripts/test runs the suite";          \
            GTEST_SKIP() << variable << " is not set; run the suite with scripts/test, which "     \
                                        "starts the servers and sets it";                          \
        }                                                                                          \
    } while (0)
