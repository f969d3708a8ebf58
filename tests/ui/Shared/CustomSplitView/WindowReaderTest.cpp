/*
 * Reparents one view through two marked windows and out again, expecting the callback to run for a
 * new window and to stay silent for a move inside the same one.
 */
#include "Shared/CustomSplitView/WindowReader.h"

#include "Shared/WindowEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

TEST(WindowReader, CallsBackOncePerChangeOfWindow)
{
    QWidget first;
    QWidget second;
    WindowEnvironment::markAsWindow(&first);
    WindowEnvironment::markAsWindow(&second);
    auto *view = new QWidget;
    std::vector<QWidget *> reports;
    new WindowReader(view, [&](QWidget *window) { reports.push_back(window); });

    view->setParent(&first);
    view->setParent(new QWidget(&first)); // moved within the same window
    view->setParent(&second);
    view->setParent(nullptr);
    EXPECT_EQ(reports, (std::vector<QWidget *>{&first, &second, nullptr}));
    // The last setParent(nullptr) left the view without an owner.
    delete view;
}

} // namespace
} // namespace vorn
