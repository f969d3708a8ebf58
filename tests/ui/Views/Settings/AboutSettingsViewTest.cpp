/*
 * Checks the about page in two ways: first with a made-up build and callbacks that only record,
 * then with its defaults beside a running application delegate. The first way shows which control
 * triggers what without opening anything; the second follows a click on the update check through
 * to the alert it raises. Controls are found by object name, so renaming one in the view breaks
 * these tests.
 */
#include "Views/Settings/AboutSettingsView.h"

#include "Core/AppDelegate.h"
#include "Shared/Palette.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorn;

TEST(AboutSettingsView, TheVersionLineStandsInUnknownForAMissingVersion)
{
    EXPECT_EQ(AboutSettingsView::versionLine("2.3.1", "120"), "Version 2.3.1 (120)");
    // Only the missing part is replaced; the build number is still shown.
    EXPECT_EQ(AboutSettingsView::versionLine("", "120"), "Version Unknown (120)");
}

TEST(AboutSettingsView, ShowsTheBuildAndOpensItsLinksAndTheUpdateCheck)
{
    // Both are captured by reference in the view's callbacks, so they are declared before the view
    // and outlive it.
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

    // The update check in the primary colour; the links in orange.
    EXPECT_EQ(view.findChild<QPushButton *>("checkForUpdates")->palette().color(QPalette::ButtonText),
              Palette::shared().color(NamedColor::label));
    // The link's object name is its row title, while its visible text is the address, as checked
    // further down.
    EXPECT_EQ(view.findChild<QPushButton *>("Website")->palette().color(QPalette::ButtonText),
              Palette::color(NamedColor::systemOrange, false));
    QTest::mouseClick(view.findChild<QPushButton *>("checkForUpdates"), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    // The rows are clicked in this order, and the list compared below depends on it. The update
    // check must not add an entry there.
    for (const char *row : {"Website", "GitHub", "Support"})
        QTest::mouseClick(view.findChild<QPushButton *>(row), Qt::LeftButton);
    const QUrl repository = AboutSettingsView::repositoryURL();
    EXPECT_EQ(opened, (QList<QUrl>{AboutSettingsView::websiteURL(), repository,
                                   QUrl("mailto:" + AboutSettingsView::supportEmail())}));
    EXPECT_EQ(view.findChild<QPushButton *>("Website")->text(), AboutSettingsView::websiteURL().host());
    // Drops the leading slash of the path, so "/a/b" is shown as "a/b".
    EXPECT_EQ(view.findChild<QPushButton *>("GitHub")->text(), repository.path().mid(1));
    EXPECT_EQ(view.findChild<QLabel *>("legalNotice")->text(), AboutSettingsView::legalNotice());
}

TEST(AboutSettingsView, ItsUpdateCheckIsOneThePersonAskedForAndShowsAFeedThatCannotBeRead)
{
    QTemporaryDir folder;
    // Stays empty until an alert has been read and is declared outside the inner scope, so it can
    // still be checked after the delegate and the view are gone.
    std::optional<QString> shown;
    {
        // The program's own updater, whose feed host never resolves.
        AppDelegate delegate({.storePath = folder.filePath(QStringLiteral("vorn.store")), .quitApplication = [] {}});
        // The view below is given no callbacks, so its update check has to find its own way to the
        // updater.
        delegate.applicationDidFinishLaunching();
        AboutSettingsView view;
        view.resize(560, 480);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The answer is a modal alert: read, then closed.
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            // The timer polls because the alert appears at an unknown moment; ticks with no modal
            // message box do nothing.
            if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = alert->windowTitle() + QStringLiteral(": ") + alert->text();
                alert->done(QMessageBox::Ok);
            }
        });
        // Started before the click, so it can still close the alert if the click does not return
        // until then.
        reader.start(20);
        QTest::mouseClick(view.findChild<QPushButton *>("checkForUpdates"), Qt::LeftButton);
        EXPECT_TRUE(test::pumpUntil([&] { return shown.has_value(); }));
    }
    // Removed after the scope has ended, so window settings written during teardown go too, and
    // before the assertion, so a failure does not leave them behind.
    QSettings().remove(QStringLiteral("VornMainWindow"));
    QSettings().remove(QStringLiteral("VornWindowFrame"));
    // Stops here if no alert came, since the next line reads the value.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->startsWith(QStringLiteral("Check for Updates: The update feed could not be read"))) << shown->toStdString();
}
