#include "Platform/Appearance.h"

#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QElapsedTimer>

namespace vorn {
namespace {

TEST(AppearanceTest, WithoutPortalAnswersTheFallbackQuickly)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    Appearance::Options options;
    if (bus.isConnected() && bus.interface()->isServiceRegistered(options.service))
        GTEST_SKIP() << "a desktop portal runs on this session bus";

    NotificationCenter center;
    for (bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        options.fallback = [fallback] { return fallback; };
        Appearance appearance(bus, options, center);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(appearance.isDarkMode(), fallback);
        EXPECT_EQ(appearance.isDarkMode(), fallback);
        EXPECT_LT(timer.elapsed(), 2000);
    }
    // No fallback given: light.
    EXPECT_FALSE(Appearance(bus, Appearance::Options{}, center).isDarkMode());
}

} // namespace
} // namespace vorn
