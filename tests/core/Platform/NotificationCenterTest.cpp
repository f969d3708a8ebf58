/*
 * Checks how NotificationCenter routes a posted name, sender and user info to observers, and how
 * registrations end. The tests register lambdas that write to local counters or logs, post, and
 * compare what was recorded straight away, so they rely on handlers having run by the time post
 * returns. In addObserver the second argument narrows delivery to one sender and the third ties
 * the registration to an owner; null leaves either out. The last test uses the shared center,
 * while the others build their own and so share no registrations.
 */
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using Notification = NotificationCenter::Notification;

TEST(NotificationCenterTest, NamesHaveTheirExactRawTexts)
{
    namespace N = NotificationNames;
    const std::vector<std::pair<QStringView, const char *>> names{
        {N::didRequestDelete, "didRequestDelete"},
        {N::didRequestCopy, "didRequestCopy"},
        {N::didRequestPaste, "didRequestPaste"},
        {N::markRowAsDeleted, "markRowAsDeleted"},
        {N::foreignKeyNavigationRequested, "ForeignKeyNavigationRequested"},
        {N::tableRefresh, "tableRefresh"},
        {N::addNewRecord, "addNewRecord"},
        {N::tableReloadData, "tableReloadData"},
        {N::toggleLeftSidebar, "ToggleLeftSidebar"},
        {N::toggleRightSidebar, "ToggleRightSidebar"},
        {N::tabDidChange, "tabDidChange"},
        {N::databasesUpdated, "databasesUpdated"},
        {N::connectedDatabaseChanged, "connectedDatabaseChanged"},
        {N::switchDatabaseShortcut, "SwitchDatabaseShortcut"},
        {N::toggleFilterBuilder, "ToggleFilterBuilder"},
        {N::filterBuilderDidClose, "FilterBuilderDidClose"},
        {N::schemaTableRefresh, "schemaTableRefresh"},
        {N::schemaAddColumn, "schemaAddColumn"},
        {N::indexTableRefresh, "indexTableRefresh"},
        {N::indexAddIndex, "indexAddIndex"},
        {N::cellQuickLookRequested, "cellQuickLookRequested"},
        {N::appAppearanceDidChange, "appAppearanceDidChange"},
        {N::sidebarAnimationWillStart, "SidebarAnimationWillStart"},
        {N::sidebarAnimationDidEnd, "SidebarAnimationDidEnd"},
        {N::notebookChartFreeze, "NotebookChartFreeze"},
        {N::notebookChartUnfreeze, "NotebookChartUnfreeze"},
        {N::sidebarVisibilityChanged, "SidebarVisibilityChanged"},
        {N::sidebarItemsDidChange, "SidebarItemsDidChange"},
        {N::notebookBlockHoverChanged, "NotebookBlockHoverChanged"},
        {N::workOSAuthCallback, "WorkOSAuthCallback"},
        {N::convexOAuthCallback, "ConvexOAuthCallback"},
    };
    // Guards the table itself: without it, a deleted row would only shorten the loop below and the
    // test would still pass.
    ASSERT_EQ(names.size(), 31u);
    for (const auto &[name, raw] : names)
        EXPECT_EQ(name.toString().toStdString(), raw);

    // A raw text posted from anywhere reaches the member's observers; another spelling does not.
    NotificationCenter center;
    int received = 0;
    // Null for sender and owner means any poster matches and the registration lasts as long as
    // `center`, which is local here.
    center.addObserver(N::switchDatabaseShortcut, nullptr, nullptr, [&](const Notification &) { ++received; });
    center.post(QStringLiteral("SwitchDatabaseShortcut"));
    center.post(QStringLiteral("switchDatabaseShortcut"));
    EXPECT_EQ(received, 1);
}

TEST(NotificationCenterTest, DeliversWithSenderFilterAndUserInfo)
{
    NotificationCenter center;
    QObject windowA;
    QObject windowB;
    // A sender need not be a QObject. The address of a plain int serves as well, since it is
    // matched by identity.
    const int opaque = 0;
    std::vector<QString> log;
    center.addObserver(u"Toggle", &windowA, nullptr, [&](const Notification &n) {
        log.push_back(QStringLiteral("A:") + n.userInfo.value(QStringLiteral("tabID")).toString());
    });
    center.addObserver(u"Toggle", &opaque, nullptr, [&](const Notification &) { log.push_back(QStringLiteral("opaque")); });
    center.addObserver(u"Toggle", nullptr, nullptr, [&](const Notification &n) {
        EXPECT_EQ(n.name, QStringLiteral("Toggle"));
        log.push_back(n.object == &windowB ? QStringLiteral("any:B") : QStringLiteral("any:other"));
    });

    // The first post comes from windowB, so only the unfiltered observer hears it and logs
    // "any:B". The next reaches the windowA observer and then the unfiltered one, in order of
    // registration. The post under another name adds nothing, which leaves five entries for four
    // posts.
    center.post(u"Toggle", &windowB, {{QStringLiteral("tabID"), QStringLiteral("t2")}});
    center.post(u"Toggle", &windowA, {{QStringLiteral("tabID"), QStringLiteral("t1")}});
    center.post(u"Toggle", &opaque);
    center.post(u"Other", &windowA);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("any:B"), QStringLiteral("A:t1"), QStringLiteral("any:other"),
                                         QStringLiteral("opaque"), QStringLiteral("any:other")}));
}

TEST(NotificationCenterTest, ObserversEndWithTheirOwnerOrOnRemove)
{
    NotificationCenter center;
    int owned = 0;
    int removed = 0;
    auto owner = std::make_unique<QObject>();
    center.addObserver(u"n", nullptr, owner.get(), [&](const Notification &) { ++owned; });
    const auto token = center.addObserver(u"n", nullptr, nullptr, [&](const Notification &) { ++removed; });
    center.post(u"n");
    // Both registrations end between the two posts, one through its owner and one through its
    // token, so each counter must stop at 1.
    owner.reset();
    center.remove(token);
    // Removing a token a second time must do no harm.
    center.remove(token);
    center.post(u"n");
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(removed, 1);

    // An owner that dies on another thread deregisters too.
    int remote = 0;
    QThread thread;
    thread.start();
    auto *farOwner = new QObject;
    // Done before registration, so that addObserver is given an owner that already lives on the
    // other thread. moveToThread has to be called from the thread the object currently belongs to.
    farOwner->moveToThread(&thread);
    center.addObserver(u"n", nullptr, farOwner, [&](const Notification &) { ++remote; });
    // Runs the delete in the worker's event loop and blocks until it is done, so the owner is
    // certainly gone before the next post. This connection type deadlocks if the receiver lives on
    // the calling thread.
    QMetaObject::invokeMethod(farOwner, [farOwner] { delete farOwner; }, Qt::BlockingQueuedConnection);
    // The thread must have finished before its QThread object is destroyed at the end of the
    // scope; destroying a running QThread aborts the program.
    thread.quit();
    thread.wait();
    center.post(u"n");
    EXPECT_EQ(remote, 0);
}

TEST(NotificationCenterTest, HandlersMayChangeRegistrationsDuringDelivery)
{
    NotificationCenter center;
    std::vector<int> calls;
    // Declared ahead of the first handler so that the handler can capture it by reference. It gets
    // its value after that registration but before the post that reads it.
    NotificationCenter::Token second;
    center.addObserver(u"n", nullptr, nullptr, [&](const Notification &) {
        calls.push_back(1);
        center.remove(second);
        center.addObserver(u"n", nullptr, nullptr, [&](const Notification &) { calls.push_back(3); });
    });
    second = center.addObserver(u"n", nullptr, nullptr, [&](const Notification &) { calls.push_back(2); });
    center.post(u"n");
    // One post yields just {1}: the second observer was removed before its turn, and the one added
    // by the handler does not join the delivery already under way.
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST(NotificationCenterTest, DeliversOnThePostersThread)
{
    // The shared center is not destroyed with this test, so the registration is bound to `owner`.
    // Otherwise a handler holding a reference to a dead local would stay registered.
    NotificationCenter &center = NotificationCenter::shared();
    QObject owner;
    // Written by the handler on the poster's thread and read by the test's thread, hence atomic.
    std::atomic<QThread *> deliveredOn = nullptr;
    center.addObserver(u"vorn.test.thread", nullptr, &owner,
                       [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> poster(QThread::create([&] { center.post(u"vorn.test.thread"); }));
    poster->start();
    // Waiting here does not run this thread's event loop. A delivery queued to the owner's thread
    // would therefore not have happened yet, and the pointer would still be null below.
    poster->wait();
    EXPECT_EQ(deliveredOn.load(), poster.get());
}

} // namespace
} // namespace vorn
