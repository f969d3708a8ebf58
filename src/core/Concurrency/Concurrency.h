#pragma once

// The concurrency runtime, in one include.
//
// Rules:
// - Every coroutine is a QCoro::Task<T>; tasks start running when called (eager) and resume on
//   the thread they were suspended on, through that thread's Qt event loop.
// - An Actor owns a thread with its own event loop. `actor.run(f)` hops onto that thread, runs f
//   (a plain function or one returning QCoro::Task<R>) and comes back to the caller's thread with
//   its result or its exception. Actor state is touched only on the actor's thread, so it needs
//   no lock; calls interleave at the awaits inside f but never run at the same time.
// - MainActor::run(f) does the same for the GUI thread.
// - Capture by value across a hop: never keep a reference into the caller's stack.
// - detach(f) starts work nobody awaits and returns a TaskHandle; cancelling it only sets its
//   CancellationToken, which the work checks after each await and then stops quietly.
// - SharedFuture<T> is one running operation that many may await; AsyncChannel<T> is a buffered
//   stream from any thread to one awaiting consumer.
// - A thread that awaits must run a Qt event loop (QThread::exec or the application's loop).

#include "Concurrency/Actor.h"
#include "Concurrency/AsyncChannel.h"
#include "Concurrency/CancellationToken.h"
#include "Concurrency/Executor.h"
#include "Concurrency/MainActor.h"
#include "Concurrency/SharedFuture.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/TaskHandle.h"
