/*
 * Takes three tables of one PostgreSQL instance through opening, dragging, closing and reopening,
 * and checks the tab strip and the empty state at each stage. The instance and its store are
 * shared by the light and the dark pass, while the view model, window, strip and empty state are
 * built anew, so a pass first clears the tabs left by the one before. Drags are sent straight to
 * the tab widget, and the close key goes through the test window's probe. The order of the steps
 * matters, since the tables opened make up the recent files read later.
 */
#include "Views/Documents/EmptyState/ClickableRowView.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"
#include "Views/Documents/TabBar/DraggableTabWidget.h"
#include "Views/Documents/TabBar/TabBarView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Shared/Palette.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// Drags with the left button from a fixed point in the tab to `toX`, measured in the tab's own
// coordinates. The moves go in steps of 40 and end exactly on the target: for a `toX` of 200 they
// are at 96, 136, 176 and 200.
void dragTab(DraggableTabWidget *view, int toX)
{
    // `buttons` is the state after the event, which is why the release passes NoButton while the
    // press and the moves pass the left one.
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), view->mapToGlobal(QPointF(local)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    const QPoint start(91, 19);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int x = start.x() + 5; x < toX; x += 40)
        send(QEvent::MouseMove, QPoint(x, 19), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(toX, 19), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(toX, 19), Qt::NoButton);
}

// chinook on the PostgreSQL server: three tables opened in the strip, the first dragged past the
// third, all closed, then the empty state lists them and Open Quickly opens track.
TEST(DocumentAreaPostgreSQLTest, TabsOpenedReorderedAndClosedComeBackAsRecentFiles)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    QTemporaryDir folder;
    // Locals are destroyed in reverse order: the instance goes before the container it was given
    // as a bare pointer, and the container before the folder that holds its file.
    auto container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(pg::chinookDatabase()), container.get(), QStringLiteral("public"));
    ASSERT_TRUE(instance->isReady());

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        // The first pass ends with track open, so without this the second would start with four
        // tabs.
        while (!instance->tabs().isEmpty())
            instance->removeTab(instance->tabs().first());

        // Declared before the window, so it outlives the strip, which was given its address and is
        // deleted with the window.
        AppViewModel appViewModel;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *strip = new TabBarView(instance, &appViewModel);
        column->addWidget(strip);
        auto *body = new QWidget;
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(100, 79, 100, 20);
        column->addWidget(body, 1);
        TestWindow window(page, QSize(1100, 640));

        for (const char *table : {"album", "artist", "customer"})
            instance->createNewTab(QString::fromUtf8(table));
        settle();
        ASSERT_EQ(strip->tabViewCount(), 3);
        const auto album = instance->tabs().at(0), artist = instance->tabs().at(1), customer = instance->tabs().at(2);
        DraggableTabWidget *first = strip->tabView(album->id());
        // Turns the middle of the third tab into the first tab's coordinates and goes 20 pixels
        // beyond. With tabs 200 wide laid out from 0, the third spans 400 to 599, its centre is
        // 499 and the drop lands at 519.
        const int pastThird = strip->tabView(customer->id())->geometry().center().x() - first->geometry().left() + 20;
        dragTab(first, pastThird);
        ASSERT_EQ(instance->tabs().size(), 3);
        EXPECT_EQ(instance->tabs().at(0), artist);
        EXPECT_EQ(instance->tabs().at(1), customer);
        EXPECT_EQ(instance->tabs().at(2), album);
        instance->selectTab(customer);
        settle();
        screenshot(page, QStringLiteral("tab-strip"));

        // Each press has to be taken before it reaches the probe, and has to close a tab for the
        // loop to come to an end.
        while (!instance->tabs().isEmpty())
            EXPECT_TRUE(window.consumes(Qt::Key_W, Qt::ControlModifier));
        settle();
        EXPECT_EQ(strip->tabViewCount(), 0);

        auto *empty = new EmptyStateViewController(instance);
        empty->setMaximumWidth(500);
        bodyLayout->addWidget(empty, 1, Qt::AlignHCenter | Qt::AlignTop);
        empty->setMinimumWidth(500);
        settle();
        QStringList recents;
        for (auto *row : empty->recentRows())
            recents << row->name();
        // The latest opened comes first, which is not the order of the strip (artist, customer,
        // album). The first pass also opened track, so the second compares just the top three.
        EXPECT_EQ(recents.mid(0, 3), (QStringList{"customer", "artist", "album"}));
        screenshot(page, QStringLiteral("empty-state"));

        empty->searchField()->setFocus();
        // Typed in capitals against lower-case table names, so the match must ignore case;
        // playlist_track shows that it also looks inside a name.
        QTest::keyClicks(empty->searchField(), QStringLiteral("TRACK"));
        QStringList matches;
        for (auto *row : empty->matchRows())
            matches << row->name();
        // The table of that very name first, then the listing's order.
        ASSERT_EQ(matches, (QStringList{"track", "playlist_track"}));
        screenshot(page, QStringLiteral("open-quickly"));
        QTest::keyClick(empty->searchField(), Qt::Key_Return);
        ASSERT_EQ(instance->tabs().size(), 1);
        EXPECT_EQ(instance->tabs().first()->name(), u"track");
        EXPECT_EQ(instance->selectedTab(), instance->tabs().first());
        // Called while the view still exists; the window deletes it with the page at the end of
        // the pass.
        empty->tearDown();
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
    while (!instance->tabs().isEmpty())
        instance->removeTab(instance->tabs().first());
    wait(instance->disconnect());
}

} // namespace
