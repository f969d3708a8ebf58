/*
 * Checks that the row striping setting survives a round trip through QSettings and posts a table
 * reload when its value changes, and pins both resolved values of three colours. The first test is
 * one long sequence over process-wide state (the settings store and the shared notification
 * center) with a running `reloads` count, so each expectation depends on the steps before it and
 * the steps cannot be reordered.
 */
#include "Utilities/TableAppearanceSettings.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/AppearanceColors.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NotificationNames.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace vorn {
namespace {

TEST(TableAppearanceSettingsTest, SettingRoundTripPostsReloads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // setPath only affects QSettings objects created after it, so it has to come before the first
    // QSettings() below.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    // The key must be absent for the first read to show the default.
    QSettings().remove(QStringLiteral("alternatingRowColors"));

    NotificationCenter &center = NotificationCenter::shared();
    QObject owner;
    int reloads = 0;
    center.addObserver(NotificationNames::tableReloadData, nullptr, &owner,
                       [&](const NotificationCenter::Notification &n) {
                           EXPECT_EQ(n.object, nullptr);
                           EXPECT_TRUE(n.userInfo.isEmpty());
                           ++reloads;
                       });

    // Never written: rows are striped.
    EXPECT_TRUE(TableAppearanceSettings::alternatingRowColors());

    TableAppearanceSettings::setAlternatingRowColors(false);
    EXPECT_FALSE(TableAppearanceSettings::alternatingRowColors());
    EXPECT_FALSE(QSettings().value(QStringLiteral("alternatingRowColors")).toBool());
    EXPECT_EQ(reloads, 1);
    // Writing the value already in force posts nothing, so the count stays at 1.
    TableAppearanceSettings::setAlternatingRowColors(false);
    EXPECT_EQ(reloads, 1);

    // Another writer of the defaults (the settings screen); an unrelated key changes nothing.
    QSettings().setValue(QStringLiteral("somethingElse"), 3);
    // Called by hand because initialize() has not run yet at this point.
    TableAppearanceSettings::userDefaultsDidChange();
    EXPECT_EQ(reloads, 1);
    QSettings().setValue(QStringLiteral("alternatingRowColors"), true);
    TableAppearanceSettings::userDefaultsDidChange();
    EXPECT_TRUE(TableAppearanceSettings::alternatingRowColors());
    EXPECT_EQ(reloads, 2);

    // Every appearance change reloads; initialising twice observes once.
    TableAppearanceSettings::initialize();
    TableAppearanceSettings::initialize();
    center.post(NotificationNames::appAppearanceDidChange);
    center.post(NotificationNames::appAppearanceDidChange);
    // Two posts take the count from 2 to 4; a second observer left by the repeated initialize()
    // would have made it 6.
    EXPECT_EQ(reloads, 4);

    // Once observing, a write through the defaults layer reaches the grids at once.
    UserDefaults::shared().setValue(QStringLiteral("alternatingRowColors"), false);
    EXPECT_FALSE(TableAppearanceSettings::alternatingRowColors());
    EXPECT_EQ(reloads, 5);

    QSettings().remove(QStringLiteral("alternatingRowColors"));
    QSettings().remove(QStringLiteral("somethingElse"));
}

TEST(TableAppearanceSettingsTest, ColoursPerAppearance)
{
    using namespace AppearanceColors;
    EXPECT_EQ(cellModificationColor.resolved(false), (SRGBColor{0xFFE599, 1.0}));
    EXPECT_EQ(cellModificationColor.resolved(true), (SRGBColor{0x7C592C, 1.0}));
    EXPECT_EQ(alternatingRowStripeColor.resolved(false), (SRGBColor{0x000000, 0.02}));
    EXPECT_EQ(alternatingRowStripeColor.resolved(true), (SRGBColor{0xFFFFFF, 0.02}));
    EXPECT_EQ(primaryButton.resolved(false), (SRGBColor{0xB95531, 1.0}));
    EXPECT_EQ(primaryButton.resolved(true), (SRGBColor{0xE57E52, 1.0}));
    // No expectation follows: the call only has to accept mixed argument types and return.
    debugLog("dropped", 1, QStringLiteral("x"));
}

} // namespace
} // namespace vorn
