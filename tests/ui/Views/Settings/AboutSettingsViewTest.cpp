#include "Views/Settings/AboutSettingsView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;

TEST(AboutSettingsView, TheVersionLineStandsInUnknownForAMissingVersion)
{
    EXPECT_EQ(AboutSettingsView::versionLine("2.3.1", "120"), "Version 2.3.1 (120)");
    EXPECT_EQ(AboutSettingsView::versionLine("", "120"), "Version Unknown (120)");
}

TEST(AboutSettingsView, ShowsTheBuildAndOpensItsLinksAndTheUpdateCheck)
{
    QList<QUrl> opened;
    int checks = 0;
    AboutSettingsView view({.version = QString(),
                            .build = QStringLiteral("120"),
                            .icon = QIcon(),
                            .checkForUpdates = [&] { ++checks; },
                            .openUrl = [&](const QUrl &url) { opened << url; }});
    view.resize(560, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *version = view.findChild<QLabel *>("versionLine");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Version Unknown (120)");
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(view.findChild<QLabel *>("appName")->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Without an icon the name and version start the row.
    EXPECT_EQ(view.findChild<QLabel *>("appIcon"), nullptr);

    QTest::mouseClick(view.findChild<QPushButton *>("checkForUpdates"), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    for (const char *row : {"Website", "GitHub", "Support"})
        QTest::mouseClick(view.findChild<QPushButton *>(row), Qt::LeftButton);
    const QUrl repository = AboutSettingsView::repositoryURL();
    EXPECT_EQ(opened, (QList<QUrl>{AboutSettingsView::websiteURL(), repository,
                                   QUrl("mailto:" + AboutSettingsView::supportEmail())}));
    EXPECT_EQ(view.findChild<QPushButton *>("Website")->text(), AboutSettingsView::websiteURL().host());
    EXPECT_EQ(view.findChild<QPushButton *>("GitHub")->text(), repository.path().mid(1));
    EXPECT_EQ(view.findChild<QLabel *>("legalNotice")->text(), AboutSettingsView::legalNotice());
}
