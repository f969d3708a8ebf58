/*
 * Checks that among overlapping loads only the newest one ends the loading state, and that
 * cancel() ends it at once. Each load is a coroutine held open by a Gate, so the test decides
 * which finishes first, pumping the event loop in between.
 */
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"

#include "Concurrency/Sleep.h"

#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// An operation that waits until released, recording whether it saw its cancellation.
struct Gate : QObject {
    bool released = false;
    bool sawCancellation = false;
    bool finished = false;
    void release() { released = true; }
};

// Captures the gate by reference, so the gate must outlive the load. The loop ignores cancellation
// on purpose, which lets a superseded load reach its end late. The finished flag is set last, so
// whoever sees it can rely on sawCancellation.
SidebarCollectionLoadCoordinator::Operation waitingOn(Gate &gate)
{
    return [&gate](CancellationToken token) -> QCoro::Task<> {
        while (!gate.released)
            co_await sleepFor(std::chrono::milliseconds(5));
        gate.sawCancellation = token.isCancelled();
        gate.finished = true;
    };
}

TEST(SidebarCollectionLoadCoordinatorTest, OnlyTheNewestLoadEndsTheLoadingState)
{
    SidebarCollectionLoadCoordinator loader;
    EXPECT_FALSE(loader.isLoading());
    Gate first, second;
    loader.start(waitingOn(first));
    const QUuid firstID = loader.loadTaskID();
    EXPECT_TRUE(loader.isLoading());
    loader.start(waitingOn(second));
    EXPECT_NE(loader.loadTaskID(), firstID);
    EXPECT_TRUE(loader.isLoading());

    // The superseded load still runs to its end, sees its cancellation and changes nothing.
    first.release();
    EXPECT_TRUE(pumpUntil([&] { return first.finished; }));
    EXPECT_TRUE(first.sawCancellation);
    EXPECT_TRUE(loader.isLoading());

    second.release();
    EXPECT_TRUE(pumpUntil([&] { return second.finished; }));
    // The gate reports finished from inside the operation, before the coordinator has dealt with
    // its end.
    QCoreApplication::processEvents();
    EXPECT_FALSE(second.sawCancellation);
    EXPECT_FALSE(loader.isLoading());
}

TEST(SidebarCollectionLoadCoordinatorTest, CancelEndsLoadingAtOnceAndTheCancelledEndChangesNothing)
{
    SidebarCollectionLoadCoordinator loader;
    int changes = 0;
    QObject::connect(&loader, &SidebarCollectionLoadCoordinator::isLoadingChanged, [&] { ++changes; });
    // Idle: only the identifier changes.
    const QUuid idle = loader.loadTaskID();
    loader.cancel();
    EXPECT_NE(loader.loadTaskID(), idle);
    EXPECT_EQ(changes, 0);

    Gate gate;
    loader.start(waitingOn(gate));
    // The condition is never true: this just runs events for 20 ms so the load is under way when
    // cancelled.
    pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    loader.cancel();
    EXPECT_FALSE(loader.isLoading());
    // One change for the start and one for the cancel.
    EXPECT_EQ(changes, 2);

    // A later load is not ended by the cancelled one.
    Gate next;
    loader.start(waitingOn(next));
    gate.release();
    EXPECT_TRUE(pumpUntil([&] { return gate.finished; }));
    EXPECT_TRUE(gate.sawCancellation);
    EXPECT_TRUE(loader.isLoading());
    next.release();
    EXPECT_TRUE(pumpUntil([&] { return next.finished; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(loader.isLoading());
}

} // namespace
