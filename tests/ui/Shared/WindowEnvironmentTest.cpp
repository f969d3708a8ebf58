/*
 * Builds small widget trees and checks what a widget finds when it looks up through its ancestors:
 * the nearest environment that was set, and the page or top level that serves as its window.
 */
#include "Shared/WindowEnvironment.h"

#include "Models/AppViewModel.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(WindowEnvironment, DescendantsReadTheNearestEnvironment)
{
    QWidget top;
    auto *host = new QWidget(&top);
    auto *inner = new QWidget(host);
    auto *leaf = new QWidget(inner);
    AppViewModel model;

    // With nothing set on the way up, the lookup yields an environment without a database type.
    EXPECT_FALSE(WindowEnvironment::of(leaf).currentDatabaseType);
    WindowEnvironment::set(host, {.appViewModel = &model, .currentDatabaseType = DatabaseType::mongodb});
    EXPECT_EQ(WindowEnvironment::of(leaf).currentDatabaseType, DatabaseType::mongodb);
    EXPECT_EQ(WindowEnvironment::of(leaf).appViewModel, &model);
    EXPECT_FALSE(WindowEnvironment::of(&top).currentDatabaseType);

    // An empty environment still ends the search, so the leaf no longer sees the values of the
    // host above.
    WindowEnvironment::set(inner, {});
    EXPECT_FALSE(WindowEnvironment::of(leaf).currentDatabaseType) << "a home host sets none";
    WindowEnvironment::set(host, {.currentDatabaseType = DatabaseType::sqlite});
    EXPECT_EQ(WindowEnvironment::of(host).currentDatabaseType, DatabaseType::sqlite) << "replaced, not stacked";
}

TEST(WindowEnvironment, WindowOfIsTheMarkedPageOrTheTopLevel)
{
    QWidget group;
    auto *pageA = new QWidget(&group);
    auto *pageB = new QWidget(&group);
    // Two levels below the page, so the search has to climb past an unmarked widget.
    auto *inA = new QWidget(new QWidget(pageA));
    auto *inB = new QWidget(pageB);
    EXPECT_EQ(windowOf(inA), &group);
    WindowEnvironment::markAsWindow(pageA);
    WindowEnvironment::markAsWindow(pageB);
    EXPECT_EQ(windowOf(inA), pageA);
    EXPECT_EQ(windowOf(inB), pageB);
    EXPECT_EQ(windowOf(pageA), pageA);
    EXPECT_EQ(windowOf(&group), &group);
    EXPECT_EQ(windowOf(nullptr), nullptr);
}

} // namespace
} // namespace vorn
