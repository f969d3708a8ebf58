#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

namespace vorn::test {

// Gives the running test a user-defaults file of its own, emptied at both ends: keys with fixed
// names (once-only flags, consents) would otherwise be shared by the tests ctest runs in parallel
// under one home folder. QSettings() made while it lives reads and writes that file.
class PerTestSettings {
public:
    PerTestSettings() : applicationName_(QCoreApplication::applicationName())
    {
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        QCoreApplication::setApplicationName(QString::fromUtf8(test->test_suite_name()) + QLatin1Char('-')
                                             + QString::fromUtf8(test->name()));
        QSettings().clear();
    }
    ~PerTestSettings()
    {
        QSettings().clear();
        QCoreApplication::setApplicationName(applicationName_);
    }
    PerTestSettings(const PerTestSettings &) = delete;
    PerTestSettings &operator=(const PerTestSettings &) = delete;

private:
    QString applicationName_;
};

} // namespace vorn::test
