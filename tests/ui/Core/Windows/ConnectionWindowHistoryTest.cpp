#include "ui/Core/ShellFixture.h"

#include "Core/Windows/WindowController.h"
#include "Services/QueryHistoryService.h"
#include "Shared/Palette.h"
#include "Views/Sidebar/QueryHistory/QueryHistoryListViewController.h"
#include "Views/Sidebar/SidebarViewModeToggle.h"

#include <QTest>

using namespace vorn;

namespace {

using ConnectionWindowHistoryTest = test::ShellTest;

// Statements run on a saved connection show under "Today" once its window's sidebar switches to
// its history. With VORN_HISTORY_SCREENSHOTS set, the window is saved there as
// window-history-light.png and window-history-dark.png (run under Xvfb with QT_QPA_PLATFORM=xcb).
TEST_F(ConnectionWindowHistoryTest, StatementsRunShowUnderTodayInTheWindowsHistoryMode)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *group = controller->loadedWindow()->group();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady(); }));

    const QStringList statements{QStringLiteral("SELECT Name FROM Artist WHERE ArtistId = 1"),
                                 QStringLiteral("SELECT AlbumId, Title FROM Album WHERE ArtistId = 1 ORDER BY Title"),
                                 QStringLiteral("SELECT COUNT(*) FROM Track")};
    for (const QString &statement : statements)
        test::wait(instance->databaseService()->executeRawQuery(statement));
    test::wait(instance->queryHistoryService()->waitForRecords());

    auto *toggle = group->findChild<SidebarViewModeToggle *>();
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle->historySegment(), Qt::LeftButton);
    QueryHistoryListViewController *list = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (list = group->findChild<QueryHistoryListViewController *>()) != nullptr; }));
    // A widget added to a shown layout appears a turn later.
    ASSERT_TRUE(test::pumpUntil([&] { return list->isVisible(); }));
    QStringList shown;
    for (const auto &row : list->rows())
        shown << (row.kind == QueryHistoryListViewController::Row::Kind::header ? row.value : list->entriesById().value(row.value).query);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Today"), statements[2], statements[1], statements[0]}));

    const QString shots = qEnvironmentVariable("VORN_HISTORY_SCREENSHOTS");
    if (shots.isEmpty())
        return;
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        QTest::qWait(500);
        group->grab().save(shots + (dark ? QStringLiteral("/window-history-dark.png") : QStringLiteral("/window-history-light.png")));
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
