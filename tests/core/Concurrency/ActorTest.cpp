#include "Concurrency/Concurrency.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace vorn;

TEST(Actor, CallRunsOnTheActorThreadAndResumesOnTheCaller)
{
    Actor actor(QStringLiteral("test-actor"));
    QThread *mainThread = QThread::currentThread();
    auto task = [&]() -> QCoro::Task<std::pair<QThread *, QThread *>> {
        QThread *ranOn = co_await actor.run([] { return QThread::currentThread(); });
        co_return std::pair{ranOn, QThread::currentThread()};
    };
    auto [ranOn, resumedOn] = test::wait(task());
    EXPECT_EQ(ranOn, actor.thread());
    EXPECT_NE(ranOn, mainThread);
    EXPECT_EQ(resumedOn, mainThread);
}

TEST(Actor, CoroutineBodyStaysOnTheActorThreadAcrossItsAwaits)
{
    Actor actor(QStringLiteral("test-actor"));
    auto threads = test::wait(actor.run([]() -> QCoro::Task<std::vector<QThread *>> {
        std::vector<QThread *> seen{QThread::currentThread()};
        co_await sleepFor(5ms);
        seen.push_back(QThread::currentThread());
        co_return seen;
    }));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], actor.thread());
    EXPECT_EQ(threads[1], actor.thread());
}

TEST(Actor, ExceptionCrossesBackToTheCaller)
{
    Actor actor(QStringLiteral("test-actor"));
    auto task = [&]() -> QCoro::Task<std::string> {
        try {
            co_await actor.run([]() -> QCoro::Task<int> {
                co_await sleepFor(1ms);
                throw std::runtime_error("driver failed");
            });
        } catch (const std::runtime_error &error) {
            // The catch runs on the caller's thread.
            co_return std::string(error.what()) + (QThread::currentThread() == qApp->thread() ? " on main" : "");
        }
        co_return "no exception";
    };
    EXPECT_EQ(test::wait(task()), "driver failed on main");
    EXPECT_THROW(test::wait(actor.run([] { throw std::logic_error("plain"); })), std::logic_error);
}

TEST(Actor, CallsInterleaveAtAwaitsButNeverRunAtOnce)
{
    Actor actor(QStringLiteral("test-actor"));
    // Actor state: touched only on the actor's thread, so plain ints, no atomics.
    struct State {
        int running = 0;
        int maxRunning = 0;
        std::vector<std::string> events;
    };
    auto state = std::make_shared<State>();
    auto call = [&actor, state](std::string name, std::chrono::milliseconds pause) {
        return actor.run([state, name, pause]() -> QCoro::Task<> {
            state->events.push_back(name + " start");
            ++state->running;
            state->maxRunning = std::max(state->maxRunning, state->running);
            --state->running; // a synchronous stretch ends before the await
            co_await sleepFor(pause);
            ++state->running;
            state->maxRunning = std::max(state->maxRunning, state->running);
            state->events.push_back(name + " end");
            --state->running;
        });
    };
    auto both = [&]() -> QCoro::Task<> {
        auto slow = call("slow", 60ms);
        auto fast = call("fast", 1ms);
        co_await std::move(slow);
        co_await std::move(fast);
    };
    test::wait(both());
    // The fast call started while the slow one was suspended, and finished first.
    std::vector<std::string> expected{"slow start", "fast start", "fast end", "slow end"};
    EXPECT_EQ(state->events, expected);
    EXPECT_EQ(state->maxRunning, 1);
}

TEST(Actor, CallsFromSeveralThreadsAreSerialised)
{
    Actor actor(QStringLiteral("counter"));
    Actor callers(QStringLiteral("callers"));
    auto count = std::make_shared<long>(0); // actor state
    constexpr int perCaller = 200;
    auto increments = [&actor, count]() -> QCoro::Task<> {
        for (int i = 0; i < perCaller; ++i)
            co_await actor.run([count] { ++*count; });
    };
    auto all = [&]() -> QCoro::Task<> {
        // One caller on the main thread and one on another actor, at the same time.
        auto fromOtherThread = callers.run(increments);
        co_await increments();
        co_await std::move(fromOtherThread);
    };
    test::wait(all());
    EXPECT_EQ(test::wait(actor.run([count] { return *count; })), 2 * perCaller);
}

namespace {
long voluntarySwitchesOfThisThread()
{
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return -1;
}

std::chrono::nanoseconds cpuTimeOf(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}
} // namespace

// A call that follows soon after the last is taken by a thread still polling, not one woken from
// sleep; once idle, the thread sleeps and spends nothing.
TEST(Actor, KeepsPollingBetweenCallsInQuickSuccessionAndSleepsWhenIdle)
{
    Actor actor(QStringLiteral("polling"));
    constexpr int calls = 60;
    // Sleeping between calls is one switch each. A loaded machine may let some gaps run long or
    // stall a whole round (the caller's answers then come slowly and it waits asleep itself, so
    // its next call comes late; with every core taken, about half the calls do): the best of
    // twenty rounds counts (a round takes milliseconds), against three quarters of the calls.
    constexpr long bound = calls * 3 / 4;
    long fewest = calls;
    for (int round = 0; round < 20 && fewest >= bound; ++round) {
        std::vector<long> switches;
        auto inSuccession = [&]() -> QCoro::Task<> {
            for (int i = 0; i < calls; ++i)
                switches.push_back(co_await actor.run([] { return voluntarySwitchesOfThisThread(); }));
        };
        test::wait(inSuccession());
        ASSERT_GE(switches.front(), 0);
        fewest = std::min(fewest, switches.back() - switches.front());
    }
    EXPECT_LT(fewest, bound);

    const clockid_t clock = test::wait(actor.run([] {
        clockid_t own{};
        pthread_getcpuclockid(pthread_self(), &own);
        return own;
    }));
    std::this_thread::sleep_for(50ms);
    const auto before = cpuTimeOf(clock);
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(cpuTimeOf(clock) - before, 10ms);
}

// The GUI thread waits for a quick answer polling rather than asleep, and stops polling for
// answers that typically take longer than it would poll. Whether a wait polls is read as the call
// starts, before the loop turns again: how soon the answering thread gets a core (on a loaded
// machine none may be free) changes how long answers take, not what a wait after them does.
TEST(Actor, TheGuiThreadAwaitsQuickAnswersPollingAndSlowOnesAsleep)
{
    Actor actor(QStringLiteral("answering"));
    test::wait(actor.run([] {})); // the thread is up
    ExecutorContext &gui = *ExecutorContext::ofThisThread();
    const auto idle = [&] { return test::pumpUntil([&] { return !gui.isPolling(); }); };
    // Answers that came at once, as they do with a core free.
    for (int i = 0; i < 32; ++i)
        gui.awaitEnded(gui.awaitStarted());
    ASSERT_TRUE(idle()) << "with nothing awaited the loop sleeps";
    auto quick = actor.run([] {});
    EXPECT_TRUE(gui.isPolling()) << "a call awaiting a quick answer keeps the loop turning";
    test::wait(std::move(quick));
    ASSERT_TRUE(idle());

    // Slow answers, slow under any load.
    constexpr int slowCalls = 20;
    auto slow = [&]() -> QCoro::Task<> {
        for (int i = 0; i < slowCalls; ++i)
            co_await actor.run([] { std::this_thread::sleep_for(5ms); });
    };
    const auto spent = cpuTimeOf(CLOCK_THREAD_CPUTIME_ID);
    test::wait(slow());
    // Polling through each wait's first millisecond would take 20 ms.
    EXPECT_LT(cpuTimeOf(CLOCK_THREAD_CPUTIME_ID) - spent, 8ms);
    ASSERT_TRUE(idle());
    auto afterSlow = actor.run([] {});
    EXPECT_FALSE(gui.isPolling()) << "a call after slow answers waits asleep";
    test::wait(std::move(afterSlow));
}

// The application's end stops idle actors and goes on; one caught in a blocking call (a client
// library waiting on a server that never answers) ends the process with the status given, soon,
// rather than holding the quit for the call's whole timeout.
TEST(Actor, TheApplicationsEndWaitsForNoBlockingCall)
{
    const struct {
        const char *mode;
        int status;
    } cases[] = {{"--end-with-an-idle-actor", 0}, {"--end-with-a-stuck-actor", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess child;
        child.start(test::quitChildPath(), {QString::fromUtf8(c.mode)});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(test::pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 10s)) << "the child is still running";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.status) << child.readAllStandardError().toStdString();
    }
}

TEST(Actor, MainActorRunsOnTheGuiThread)
{
    Actor actor(QStringLiteral("worker"));
    auto threads = test::wait(actor.run([]() -> QCoro::Task<std::pair<QThread *, QThread *>> {
        QThread *onMain = co_await MainActor::run([] { return QThread::currentThread(); });
        co_return std::pair{onMain, QThread::currentThread()};
    }));
    EXPECT_EQ(threads.first, qApp->thread());
    EXPECT_EQ(threads.second, actor.thread());
    EXPECT_TRUE(MainActor::isCurrent());
}

// Quitting while a connect waits on a server that has not answered: the actor threads end with
// the application object, before exit() takes the client libraries down under them.
TEST(Actor, QuittingDuringAConnectEndsEveryActorThreadWithTheApplication)
{
    QTcpServer slowServer;
    ASSERT_TRUE(slowServer.listen(QHostAddress::LocalHost));
    QProcess child;
    child.start(test::quitChildPath(), {QString::number(slowServer.serverPort())});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(test::pumpUntil([&] { return slowServer.hasPendingConnections(); }, 20s));
    child.write("quit\n");
    ASSERT_TRUE(test::pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 20s))
        << "the child did not end once its application had gone";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "1") << "threads left after the application object";
}
