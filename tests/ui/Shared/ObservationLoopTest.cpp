/*
 * Checks that a tracked signal only marks the loop pending, and that the handler runs when the
 * event loop next turns. An AppViewModel supplies the signals, a plain QObject owns the loop, and
 * a counter captured by reference records the runs. The handler runs only inside processEvents, so
 * a count read before and after that call tells a deferred run from an immediate one.
 */
#include "Shared/ObservationLoop.h"

#include "Models/AppViewModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

TEST(ObservationLoop, RunsOnceOnALaterTurnThenTracksAgain)
{
    AppViewModel model;
    QObject owner;
    int runs = 0;
    double seenWidth = 0;
    auto *loop = new ObservationLoop(&owner, [&] {
        ++runs;
        seenWidth = model.rightSidebarWidth();
    });
    loop->track(&model, &AppViewModel::isRightSidebarVisibleChanged)
        .track(&model, &AppViewModel::rightSidebarWidthChanged);

    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "no run at start";

    model.setRightSidebarVisible(true);
    model.setRightSidebarWidth(250);
    EXPECT_EQ(runs, 0) << "never inside the setter";
    EXPECT_TRUE(loop->isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1) << "two changes, one run";
    EXPECT_EQ(seenWidth, 250);

    model.setRightSidebarWidth(260);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2) << "re-armed after the run";
}

TEST(ObservationLoop, ChangesMadeByTheHandlerItselfAreNotTracked)
{
    AppViewModel model;
    QObject owner;
    int runs = 0;
    auto *loop = new ObservationLoop(&owner, [&] {
        ++runs;
        model.setRightSidebarWidth(model.rightSidebarWidth() + 1);
    });
    loop->track(&model, &AppViewModel::rightSidebarWidthChanged);
    model.setRightSidebarWidth(100);
    // The handler itself moves the width from 100 to 101. Three turns give a second run time to
    // show up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(ObservationLoop, AGoneOwnerRunsNothing)
{
    AppViewModel model;
    auto owner = std::make_unique<QObject>();
    int runs = 0;
    (new ObservationLoop(owner.get(), [&] { ++runs; }))->track(&model, &AppViewModel::rightSidebarWidthChanged);
    model.setRightSidebarWidth(10);
    // The owner goes while a run is pending, and the second setter then checks that later signals
    // reach nothing either.
    owner.reset();
    QCoreApplication::processEvents();
    model.setRightSidebarWidth(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace vorn
