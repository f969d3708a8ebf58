#include "ui/Core/ShellFixture.h"

#include "support/RecordingWorkspaceAnalytics.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Core/Windows/MenuBarController.h"
#include "Core/Windows/MenuBarWorkspaceItem.h"
#include "Core/Windows/StatusMenu.h"
#include "Database/UnicodeText.h"
#include "Models/Notebook.h"
#include "Platform/ModelContainer.h"
#include "Platform/StoreError.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Services/SidebarItemRegistry.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>

#include <sqlite3.h>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

using RecordingAnalytics = test::RecordingWorkspaceAnalytics;

// Action texts, "-" for a separator.
QStringList labels(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// The titles of the workspace entries, in menu order.
QStringList entryTitles(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions()) {
        if (action->data().canConvert<MenuBarWorkspaceItem>())
            list << action->data().value<MenuBarWorkspaceItem>().title();
    }
    return list;
}

QAction *actionTitled(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->data().canConvert<MenuBarWorkspaceItem>() && action->data().value<MenuBarWorkspaceItem>().title() == title)
            return action;
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

QMenu *recentMenu(const QMenu *menu)
{
    QAction *action = actionTitled(menu, QStringLiteral("Recent Connections"));
    return action ? action->menu() : nullptr;
}

class MenuBarControllerTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QSettings().remove(QStringLiteral("showInMenuBar"));
        controller = std::make_unique<MenuBarController>(
            delegate->sharedModelContainer(),
            MenuBarController::Dependencies{.analytics = analytics, .terminate = [this] { ++terminations; }});
        context = std::make_unique<ModelContext>(delegate->sharedModelContainer());
    }
    void TearDown() override
    {
        controller.reset();
        context.reset();
        QSettings().remove(QStringLiteral("showInMenuBar"));
        ShellTest::TearDown();
    }

    std::shared_ptr<Connection> saveConnection(const QString &name, const QDateTime &lastOpenedAt)
    {
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://u:secret@db.example:5432/app"),
                                                       name, ConnectionColor::blue, ConnectionEnvironment::development, std::nullopt);
        connection->setLastOpenedAt(lastOpenedAt);
        context->insert(connection);
        context->save();
        return connection;
    }

    std::shared_ptr<Notebook> saveNotebook(const QString &title, NotebookStatus status)
    {
        auto notebook = std::make_shared<Notebook>(title, QString(), status);
        context->insert(notebook);
        context->save();
        return notebook;
    }

    WindowController *openWindow(const std::shared_ptr<ConnectionInstance> &instance)
    {
        return WindowController::newTab(TabType::connection(instance->id()), instance);
    }

    QMenu *rebuilt()
    {
        controller->rebuildMenu();
        return controller->statusMenu();
    }

    // Runs SQL on the store file beside the application's own connections to it.
    void runOnStore(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(delegate->sharedModelContainer().path().toUtf8().constData(), &db), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    int terminations = 0;
    std::unique_ptr<MenuBarController> controller;
    std::unique_ptr<ModelContext> context;
};

} // namespace

TEST_F(MenuBarControllerTest, TenSavedWithTheThreeNewestOpenListThoseAsWorkspacesAndFiveAsRecent)
{
    // Nothing saved and only the home window: no workspaces, and a placeholder for recents.
    QMenu *menu = rebuilt();
    EXPECT_EQ(labels(menu), (QStringList{"Recent Connections", "-", "New Notebook", "-", "Open Vorn", "Quit Vorn"}));
    ASSERT_NE(recentMenu(menu), nullptr);
    EXPECT_EQ(labels(recentMenu(menu)), QStringList{"No recent connections"});
    EXPECT_FALSE(recentMenu(menu)->actions().front()->isEnabled());

    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 7; ++i)
        saveConnection(QStringLiteral("Saved %1").arg(i), now.addSecs(-3600 * (i + 1)));
    // Hosts that read the menu before it opens see the store's changes without a rebuild call.
    EXPECT_TRUE(test::pumpUntil([&] { return entryTitles(recentMenu(controller->statusMenu())).size() == 7; }));
    // Saved after the others, so these three are the newest.
    auto a = openChinook(QStringLiteral("Chinook A"));
    auto b = openChinook(QStringLiteral("Chinook B"));
    auto c = openChinook(QStringLiteral("Chinook C"));
    for (const auto &instance : {a, b, c})
        openWindow(instance);
    EXPECT_TRUE(test::pumpUntil([&] { return entryTitles(controller->statusMenu()).size() == 3; }));
    // B brought forward: it leads, the others follow front to back.
    WindowController::switchToTab(TabType::connection(b->id()));

    menu = rebuilt();
    const QStringList all = labels(menu);
    ASSERT_GE(all.size(), 5);
    EXPECT_EQ(all.front(), "Workspaces");
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    EXPECT_EQ(entryTitles(menu), (QStringList{"Chinook B", "Chinook C", "Chinook A"}));
    EXPECT_EQ(all.mid(4), (QStringList{"-", "Recent Connections", "-", "New Notebook", "-", "Open Vorn", "Quit Vorn"}));
    // The eight newest less the three open ones.
    EXPECT_EQ(entryTitles(recentMenu(menu)), (QStringList{"Saved 0", "Saved 1", "Saved 2", "Saved 3", "Saved 4"}));

    // Hosts that draw plain labels get title and subtitle on one line; this process draws two.
    QAction *recent = actionTitled(recentMenu(menu), QStringLiteral("Saved 0"));
    const QString subtitle = MenuBarWorkspaceItem::connectionSubtitle(*recent->data().value<MenuBarWorkspaceItem>().connection());
    EXPECT_FALSE(subtitle.contains(QStringLiteral("secret")));
    // Each line is cut to 200 pixels in its own font.
    const QString cut = truncatedToFit(subtitle, 200, StatusMenu::subtitleFont());
    EXPECT_NE(cut, subtitle);
    EXPECT_EQ(recent->text(), QStringLiteral("Saved 0 \u2014 ") + cut);
}

TEST_F(MenuBarControllerTest, ANotebookInTwoWindowsIsOneEntryAndTheKeyWindowsWorkspaceLeads)
{
    auto notebook = saveNotebook(QStringLiteral("Plans & Ideas"), NotebookStatus::inProgress);
    auto instance = openChinook();
    WindowController::newTab(TabType::notebook(notebook->id()));
    openWindow(instance);
    auto *second = WindowController::newTab(TabType::notebook(notebook->id()));
    // A window on a notebook the store does not have lists nothing.
    WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    ASSERT_EQ(WindowController::windowControllers().size(), 5u);

    second->loadedWindow()->makeKeyAndOrderFront();
    QMenu *menu = rebuilt();
    EXPECT_EQ(entryTitles(menu), (QStringList{"Plans & Ideas", "Chinook"}));
    QAction *entry = actionTitled(menu, QStringLiteral("Plans & Ideas"));
    EXPECT_EQ(entry->data().value<MenuBarWorkspaceItem>().subtitle(), QStringLiteral("Notebook \u00B7 In Progress"));
    // "&" is text, not a mnemonic mark.
    EXPECT_EQ(entry->text(), QStringLiteral("Plans && Ideas \u2014 Notebook \u00B7 In Progress"));

    WindowController::switchToTab(TabType::connection(instance->id()));
    menu = rebuilt();
    EXPECT_EQ(entryTitles(menu), (QStringList{"Chinook", "Plans & Ideas"}));

    // Choosing the notebook brings its first window forward and marks it opened.
    const QDateTime before = notebook->updatedAt();
    actionTitled(menu, QStringLiteral("Plans & Ideas"))->trigger();
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::notebook(notebook->id()));
    EXPECT_EQ(WindowController::windowControllers().size(), 5u);
    const auto &items = SidebarItemRegistry::shared().items();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const SidebarItem &item) { return item.uuid() == notebook->id(); }));
    ASSERT_TRUE(test::pumpUntil([&] {
        ModelContext fresh(delegate->sharedModelContainer());
        const auto stored = fresh.fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), notebook->id())});
        return !stored.empty() && stored.front()->updatedAt() > before;
    }));
}

TEST(MenuBarTruncationTest, LongTextsKeepTheirEndsAroundAnEllipsisAndNeverSplitACharacter)
{
    const QFont font = TextStyles::systemFont(13);
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString accented = QStringLiteral("e\u0301");
    const QString ellipsis = QStringLiteral("\u2026");
    struct Case {
        const char *name;
        QString text;
        qreal maxWidth;
    };
    const std::vector<Case> cases{
        {"fits", QStringLiteral("Chinook"), 200},
        {"exactly fits", QStringLiteral("Chinook"), textWidth(QStringLiteral("Chinook"), font)},
        {"long ascii", QString(80, u'x') + QStringLiteral("END"), 200},
        {"emoji families", family.repeated(40), 200},
        {"flags", flag.repeated(50), 120},
        {"combining accents", accented.repeated(90), 60},
        {"mixed", QStringLiteral("Production \U0001F680 ") + family + QStringLiteral(" orders-") + flag.repeated(30), 150},
        {"one character too wide", QStringLiteral("W"), 1},
        {"nothing fits", QStringLiteral("ab"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = truncatedToFit(c.text, c.maxWidth, font);
        if (textWidth(c.text, font) <= c.maxWidth || UnicodeText::graphemeCount(c.text) < 2) {
            EXPECT_EQ(result, c.text);
            continue;
        }
        // "…" alone is the answer when no two characters fit around it.
        if (result == ellipsis) {
            EXPECT_GT(textWidth(c.text.left(UnicodeText::graphemeBoundaries(c.text)[1]) + ellipsis + c.text.right(1), font), c.maxWidth);
            continue;
        }
        EXPECT_LE(textWidth(result, font), c.maxWidth);
        const qsizetype at = result.indexOf(ellipsis);
        ASSERT_GT(at, 0) << qPrintable(result);
        const QString front = result.left(at);
        const QString back = result.mid(at + 1);
        EXPECT_TRUE(c.text.startsWith(front));
        EXPECT_TRUE(c.text.endsWith(back));
        // Cut between characters: the kept pieces end and start on the original's boundaries.
        const auto boundaries = UnicodeText::graphemeBoundaries(c.text);
        EXPECT_TRUE(boundaries.contains(front.size()));
        EXPECT_TRUE(boundaries.contains(c.text.size() - back.size()));
        // Middle truncation keeps the two ends within one character of each other.
        EXPECT_LE(std::abs(UnicodeText::graphemeCount(front) - UnicodeText::graphemeCount(back)), 1);
        // As long as fits: the step before, one character more on the side cut last, did not.
        const qsizetype keptFront = UnicodeText::graphemeCount(front);
        const qsizetype keptBack = UnicodeText::graphemeCount(back);
        const qsizetype count = boundaries.size() - 1;
        const qsizetype longerFront = keptFront == keptBack ? keptFront : keptFront + 1;
        const qsizetype longerBack = keptFront == keptBack ? keptBack + 1 : keptBack;
        const QString before = c.text.left(boundaries[longerFront]) + ellipsis + c.text.mid(boundaries[count - longerBack]);
        EXPECT_GT(textWidth(before, font), c.maxWidth);
    }
    EXPECT_EQ(truncatedToFit(QString(80, u'x') + QStringLiteral("END"), 200, font).right(3), QStringLiteral("END"));
}

TEST(MenuBarWorkspaceItemTest, SubtitlesFollowTheFirstRuleThatApplies)
{
    const auto saved = [](DatabaseType type, const QString &url, std::optional<ConnectionEnvironment> environment,
                          std::optional<QString> hostname = std::nullopt) {
        auto connection = std::make_shared<Connection>(type, url, QStringLiteral("n"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        connection->setEnvironment(environment);
        connection->setHostname(hostname);
        return connection;
    };
    struct Case {
        const char *name;
        std::shared_ptr<Connection> connection;
        QString subtitle;
    };
    const std::vector<Case> cases{
        {"convex with a host", saved(DatabaseType::convex, QString(), ConnectionEnvironment::production, QStringLiteral("happy-cat-123")),
         QStringLiteral("ID: happy-cat-123")},
        {"convex with an empty host", saved(DatabaseType::convex, QString(), ConnectionEnvironment::staging, QString()),
         QStringLiteral("Staging")},
        {"convex without anything", saved(DatabaseType::convex, QString(), std::nullopt), QStringLiteral("Convex")},
        {"sqlite without address or tag", saved(DatabaseType::sqlite, QString(), std::nullopt), QStringLiteral("SQLite")},
        {"mysql with only a tag", saved(DatabaseType::mysql, QString(), ConnectionEnvironment::testing), QStringLiteral("Testing")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarWorkspaceItem::connectionSubtitle(*c.connection), c.subtitle);
    }
    // An address wins over the tag, with its password masked.
    auto postgres = saved(DatabaseType::postgres, QStringLiteral("postgresql://u:secret@db.example:5432/app"), ConnectionEnvironment::local);
    const QString address = MenuBarWorkspaceItem::connectionSubtitle(*postgres);
    EXPECT_EQ(address, postgres->displayUrl().value_or(QString()));
    EXPECT_TRUE(address.contains(QStringLiteral("db.example")));
    EXPECT_FALSE(address.contains(QStringLiteral("secret")));

    const auto item = MenuBarWorkspaceItem::recentConnection(postgres);
    EXPECT_EQ(item.openIdentity(), QStringLiteral("rc-") + postgres->keychainId());
    EXPECT_EQ(item.connectionRecencyIdentity(), QStringLiteral("c-") + postgres->keychainId());
    EXPECT_FALSE(item.matches(TabType::home()));
    EXPECT_FALSE(item.matches(std::nullopt));
}

namespace {

// With VORN_SCREENSHOT_DIR set, the menu and its submenu as they are drawn, side by side.
void saveMenuShot(QMenu *menu, QMenu *submenu, const QString &name)
{
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    const QPixmap first = menu->grab();
    const QPixmap second = submenu ? submenu->grab() : QPixmap();
    QPixmap shot(first.width() + second.width() + 60, std::max(first.height(), second.height()) + 40);
    shot.fill(Palette::shared().color(NamedColor::underPageBackground));
    QPainter painter(&shot);
    painter.drawPixmap(20, 20, first);
    if (!second.isNull())
        painter.drawPixmap(first.width() + 40, 20, second);
    painter.end();
    shot.save(QDir(folder).filePath(name));
}

void saveWindowShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

} // namespace

TEST_F(MenuBarControllerTest, ChoosingARecentPostgreSQLConnectionOpensItsWindowAndStoresWhenItWasOpened)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString name = QStringLiteral("Chinook PostgreSQL");
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(pg::chinookDatabase()), name,
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    connection->setLastOpenedAt(longAgo);
    context->insert(connection);
    context->save();

    // Popped up directly (no tray host here), the submenu opened and the entry chosen by keys.
    QMenu *menu = controller->statusMenu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(test::pumpUntil([&] { return menu->isVisible(); }));
    QMenu *recents = recentMenu(menu);
    ASSERT_NE(recents, nullptr);
    EXPECT_EQ(entryTitles(recents), QStringList{name});
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), recents->menuAction());
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(test::pumpUntil([&] { return recents->isVisible(); }));
    if (!qEnvironmentVariableIsEmpty("VORN_SCREENSHOT_DIR")) {
        for (const bool dark : {false, true}) {
            Palette::shared().setApplicationAppearance(dark);
            QApplication::setPalette(Palette::widgetPalette(dark));
            QCoreApplication::processEvents();
            saveMenuShot(menu, recents, dark ? QStringLiteral("menu-dark.png") : QStringLiteral("menu-light.png"));
        }
        Palette::shared().setApplicationAppearance(false);
        QApplication::setPalette(Palette::widgetPalette(false));
    }
    ASSERT_EQ(recents->activeAction(), actionTitled(recents, name));
    QTest::keyClick(recents, Qt::Key_Return);

    ConnectionService &service = delegate->connectionService();
    std::shared_ptr<ConnectionInstance> instance;
    ASSERT_TRUE(test::pumpUntil([&] {
        instance = service.getExistingInstance(*connection);
        return instance && WindowController::getCurrentActiveTabType() == TabType::connection(instance->id());
    }));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(WindowTabGroup::keyWindow()->title(), name);
    EXPECT_EQ(service.activeConnectionInstanceId(), instance->id());
    EXPECT_EQ(analytics->events, QStringList{"opened postgres first"});
    // The window connects to the server.
    ASSERT_TRUE(test::pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(test::pumpUntil([&] {
        ModelContext fresh(delegate->sharedModelContainer());
        const auto stored = fresh.fetch<Connection>({.predicate = Predicate::equal(QStringLiteral("name"), name)});
        return stored.size() == 1 && stored.front()->lastOpenedAt() > longAgo.addDays(1);
    }));
    if (!qEnvironmentVariableIsEmpty("VORN_SCREENSHOT_DIR")) {
        QTest::qWait(1500);
        saveWindowShot(WindowTabGroup::keyWindow()->group(), QStringLiteral("window.png"));
    }

    // Open now, it is a workspace and no longer a recent one; choosing it goes back to its window.
    home->loadedWindow()->makeKeyAndOrderFront();
    menu = rebuilt();
    EXPECT_EQ(entryTitles(menu), QStringList{name});
    EXPECT_EQ(labels(recentMenu(menu)), QStringList{"No recent connections"});
    if (!qEnvironmentVariableIsEmpty("VORN_SCREENSHOT_DIR")) {
        menu->popup(QPoint(40, 40));
        QTest::keyClick(menu, Qt::Key_Down);
        saveMenuShot(menu, nullptr, QStringLiteral("menu-workspaces.png"));
        menu->hide();
        menu = rebuilt();
    }
    const auto windows = WindowController::windowControllers().size();
    actionTitled(menu, name)->trigger();
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(instance->id()));
    EXPECT_EQ(WindowController::windowControllers().size(), windows);
    EXPECT_EQ(service.connectionInstances().size(), 1);
    EXPECT_EQ(analytics->events, (QStringList{"opened postgres first", "opened postgres again"}));
}

TEST_F(MenuBarControllerTest, ANewNotebookThatCannotBeSavedIsReportedDroppedAndOpensNothing)
{
    runOnStore("CREATE TRIGGER refuse BEFORE INSERT ON Notebook BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    const auto railItems = SidebarItemRegistry::shared().items().size();
    actionTitled(rebuilt(), QStringLiteral("New Notebook"))->trigger();

    QMessageBox *alert = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            alert = box;
    }
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Failed to create notebook: "))) << qPrintable(alert->text());
    EXPECT_TRUE(alert->text().contains(QStringLiteral("disk says no"))) << qPrintable(alert->text());
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
    EXPECT_EQ(SidebarItemRegistry::shared().items().size(), railItems);
    EXPECT_FALSE(controller->modelContext().hasChanges());
    EXPECT_TRUE(analytics->events.isEmpty());
    alert->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ModelContext(delegate->sharedModelContainer()).fetchCount<Notebook>(), 0);

    runOnStore("DROP TRIGGER refuse;");
    actionTitled(rebuilt(), QStringLiteral("New Notebook"))->trigger();
    const auto stored = ModelContext(delegate->sharedModelContainer()).fetch<Notebook>();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->title(), QStringLiteral("Untitled Notebook"));
    EXPECT_EQ(stored.front()->status(), NotebookStatus::exploratory);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::notebook(stored.front()->id()));
    EXPECT_EQ(analytics->events, QStringList{"notebook_created"});
}

TEST_F(MenuBarControllerTest, TheIconFollowsTheSettingAndTheCommandsDoWhatTheySay)
{
    ASSERT_NE(controller->statusItem(), nullptr);
    EXPECT_EQ(controller->statusItem()->contextMenu(), controller->statusMenu());
    EXPECT_EQ(controller->statusItem()->toolTip(), QStringLiteral("Vorn"));
    EXPECT_FALSE(controller->statusItem()->icon().isNull());
    {
        QSettings settings;
        settings.setValue(QStringLiteral("showInMenuBar"), false);
    }
    EXPECT_TRUE(test::pumpUntil([&] { return controller->statusItem() == nullptr; }));
    {
        // Anything but a Boolean counts as shown.
        QSettings settings;
        settings.setValue(QStringLiteral("showInMenuBar"), QStringLiteral("maybe"));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return controller->statusItem() != nullptr; }));
    EXPECT_EQ(controller->statusItem()->contextMenu(), controller->statusMenu());
    {
        // The settings window's switch acts at once, before any event is handled.
        GeneralSettingsView pane(GeneralSettingsView::Dependencies{.applyAppearance = [](std::optional<bool>) {},
                                                            .updater = []() -> Updater * { return nullptr; }});
        pane.show();
        auto *toggle = pane.findChild<QAbstractButton *>(QStringLiteral("showInMenuBar"));
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(controller->statusItem(), nullptr);
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_NE(controller->statusItem(), nullptr);
    }

    QMenu *menu = rebuilt();
    EXPECT_EQ(actionTitled(menu, QStringLiteral("Quit Vorn"))->shortcut(), Keymap::sequence(KeyCommand::quit));
    EXPECT_TRUE(actionTitled(menu, QStringLiteral("New Notebook"))->shortcut().isEmpty());
    EXPECT_TRUE(actionTitled(menu, QStringLiteral("Open Vorn"))->shortcut().isEmpty());

    WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    actionTitled(menu, QStringLiteral("Open Vorn"))->trigger();
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());
    // An entry that carries no workspace does nothing.
    QAction stray(QStringLiteral("stray"));
    stray.setData(QStringLiteral("n-not-a-workspace"));
    controller->openRecentItem(&stray);
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());

    actionTitled(menu, QStringLiteral("Quit Vorn"))->trigger();
    EXPECT_EQ(terminations, 1);

    // A recent connection whose instance is live without a window gets a window for that
    // instance, not a second instance.
    auto instance = openChinook();
    menu = rebuilt();
    ASSERT_EQ(entryTitles(recentMenu(menu)), QStringList{"Chinook"});
    actionTitled(recentMenu(menu), QStringLiteral("Chinook"))->trigger();
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(instance->id()));
    EXPECT_EQ(delegate->connectionService().connectionInstances().size(), 1);
    EXPECT_EQ(analytics->events, QStringList{"opened sqlite again"});
}
