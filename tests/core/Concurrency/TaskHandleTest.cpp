/*
 * Exercises the pieces that start, cancel and share asynchronous work: tokens, detached tasks,
 * shared futures and channels. The tests run on one thread whose event loop turns inside
 * test::wait and test::pumpUntil, and two of them add an actor to cross threads. Handles, futures
 * and channels are copied into coroutines, and the copies act on the same underlying state.
 */
#include "Concurrency/Concurrency.h"
#include "support/TestSupport.h"

#include <QTimer>


#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace vorn;

namespace {
QCoro::Task<> tick() { return sleepFor(1ms); }
} // namespace

// Cancelling through the copy must reach the original, and the second cancel must not run the
// callback again. The last check makes a fresh token to show that the flag belongs to one family
// of copies.
TEST(CancellationToken, CopiesShareOneFlagAndCallbacksRunOnce)
{
    CancellationToken token;
    CancellationToken copy = token;
    int calls = 0;
    token.onCancel([&] { ++calls; });
    EXPECT_FALSE(copy.isCancelled());
    copy.cancel();
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
    token.onCancel([&] { ++calls; }); // already cancelled: runs at once
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancellationToken().isCancelled());
}

TEST(TaskHandle, CancelledTaskStopsAtItsNextCheck)
{
    auto steps = std::make_shared<int>(0);
    TaskHandle handle = detach([steps](CancellationToken token) -> QCoro::Task<> {
        // The check sits between the await and the increment, so a cancel that lands during the
        // sleep ends the task before it counts another step.
        while (true) {
            co_await tick();
            if (token.isCancelled())
                co_return;
            ++*steps;
        }
    });
    ASSERT_TRUE(test::pumpUntil([&] { return *steps >= 3; }));
    handle.cancel();
    // Read before the event loop turns again. The task resumes on this same thread, so no step can
    // slip in between the cancel and this read.
    const int atCancel = *steps;
    // The handle is a parameter rather than a capture, so the coroutine's frame holds its own copy
    // across the await.
    test::wait([](TaskHandle h) -> QCoro::Task<> { co_await h.finished(); }(handle));
    EXPECT_TRUE(handle.isFinished());
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_EQ(*steps, atCancel);
}

// The failure must end the task without reaching this thread: finished() returns normally, and the
// handle reports finished but not cancelled.
TEST(TaskHandle, StartsAtOnceAndSwallowsFailures)
{
    bool started = false;
    TaskHandle handle = detach([&started]() -> QCoro::Task<> {
        started = true;
        co_await tick();
        throw std::runtime_error("nobody is listening");
    });
    EXPECT_TRUE(started); // eager: ran up to its first await
    EXPECT_FALSE(handle.isFinished());
    test::wait([](TaskHandle h) -> QCoro::Task<> { co_await h.finished(); }(handle));
    EXPECT_TRUE(handle.isFinished());
    EXPECT_FALSE(handle.isCancelled());
    TaskHandle empty;
    empty.cancel(); // harmless
    EXPECT_FALSE(empty.isValid());
}

TEST(SharedFuture, RunsItsWorkOnceForManyWaiters)
{
    auto runs = std::make_shared<int>(0);
    Actor actor(QStringLiteral("shared"));
    SharedFuture<int> future = SharedFuture<int>::start([runs]() -> QCoro::Task<int> {
        ++*runs;
        co_await tick();
        co_return 42;
    });
    auto waiter = [](SharedFuture<int> f) -> QCoro::Task<int> { co_return co_await f.value(); };
    // All three waiters are started before the first await, so they overlap on one run of the
    // work. Each yields 42, hence 126.
    auto all = [&]() -> QCoro::Task<int> {
        auto a = waiter(future);
        auto b = waiter(future);
        auto c = actor.run([future]() -> QCoro::Task<int> { co_return co_await future.value(); }); // another thread
        co_return co_await std::move(a) + co_await std::move(b) + co_await std::move(c);
    };
    EXPECT_EQ(test::wait(all()), 126);
    EXPECT_EQ(*runs, 1);
    // Awaiting a finished future answers at once with the same value.
    EXPECT_EQ(test::wait(waiter(future)), 42);
}

// The first wait is there when the failure happens; the second comes after the end and must get
// the same exception again, not hang or return a value.
TEST(SharedFuture, EveryWaiterGetsTheFailure)
{
    SharedFuture<int> future = SharedFuture<int>::start([]() -> QCoro::Task<int> {
        co_await tick();
        throw std::runtime_error("once");
    });
    auto waiter = [](SharedFuture<int> f) -> QCoro::Task<int> { co_return co_await f.value(); };
    EXPECT_THROW(test::wait(waiter(future)), std::runtime_error);
    EXPECT_THROW(test::wait(waiter(future)), std::runtime_error);
    EXPECT_TRUE(future.isFinished());
}

TEST(AsyncChannel, LosesNothingSentFromAnotherThread)
{
    AsyncChannel<int> channel;
    Actor producer(QStringLiteral("producer"));
    constexpr int count = 2000;
    auto produce = producer.run([channel] {
        for (int i = 0; i < count; ++i)
            channel.send(i);
        // Closing after the last send is what lets the consumer's loop end; the values still
        // buffered are delivered first.
        channel.close();
    });
    auto consume = [](AsyncChannel<int> ch) -> QCoro::Task<std::vector<int>> {
        std::vector<int> received;
        // The loop tests whether there is a value, not the value itself, so the 0 sent first does
        // not end it.
        while (auto value = co_await ch.next())
            received.push_back(*value);
        co_return received;
    };
    std::vector<int> received = test::wait(consume(channel));
    // Waiting for the producer as well would bring out an exception thrown on its thread.
    test::wait(std::move(produce));
    ASSERT_EQ(received.size(), size_t(count));
    // Checks order as well as count: value i has to arrive at position i.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[i], i);
    EXPECT_FALSE(channel.send(1)); // closed
}

TEST(AsyncChannel, ErrorArrivesAfterTheBufferedValues)
{
    AsyncChannel<QString> channel;
    channel.send(QStringLiteral("a"));
    channel.send(QStringLiteral("b"));
    // Both values and the error are in place before anyone reads, so the result depends on the
    // channel's order and not on timing.
    channel.close(std::make_exception_ptr(std::runtime_error("stream broke")));
    auto consume = [](AsyncChannel<QString> ch) -> QCoro::Task<QStringList> {
        QStringList received;
        try {
            while (auto value = co_await ch.next())
                received << *value;
        } catch (const std::runtime_error &) {
            received << QStringLiteral("error");
        }
        co_return received;
    };
    EXPECT_EQ(test::wait(consume(channel)), (QStringList{"a", "b", "error"}));
}

TEST(AsyncChannel, WaitingConsumerWakesOnSendAndOnClose)
{
    AsyncChannel<int> channel;
    auto consume = [](AsyncChannel<int> ch) -> QCoro::Task<std::vector<int>> {
        std::vector<int> received;
        while (auto value = co_await ch.next())
            received.push_back(*value);
        co_return received;
    };
    // The task starts eagerly and parks inside next(). The send at 5 ms wakes it with 7, it parks
    // again, and the close at 15 ms wakes it to finish.
    auto task = consume(channel); // suspends: nothing buffered yet
    QTimer::singleShot(5ms, [channel] { channel.send(7); });
    QTimer::singleShot(15ms, [channel] { channel.close(); });
    EXPECT_EQ(test::wait(std::move(task)), std::vector<int>{7});
}
