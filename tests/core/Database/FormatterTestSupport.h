#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace vorn::test {

// Calls `format(name, round)` for `rounds` rounds on two threads at once, named "alpha" and
// "beta", and expects `expected(name, round)` from every call: overlapping calls on one
// formatter would swap their inputs.
template <typename Format, typename Expected>
void expectCorrectFromTwoThreads(int rounds, Format format, Expected expected)
{
    auto run = [&](const QString &name, std::vector<QString> *results) {
        for (int round = 0; round < rounds; ++round)
            results->push_back(format(name, round));
    };
    std::vector<std::pair<QString, std::vector<QString>>> threads{{QStringLiteral("alpha"), {}},
                                                                  {QStringLiteral("beta"), {}}};
    std::thread first(run, threads[0].first, &threads[0].second);
    std::thread second(run, threads[1].first, &threads[1].second);
    first.join();
    second.join();
    for (const auto &[name, results] : threads) {
        ASSERT_EQ(results.size(), size_t(rounds));
        for (int round = 0; round < rounds; ++round)
            EXPECT_EQ(results[size_t(round)], expected(name, round)) << name.toStdString();
    }
}

} // namespace vorn::test
