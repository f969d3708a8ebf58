#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Home/HomeView.h"
#include "Views/Home/HomeMarks.h"
#include "Views/Home/RecentsSection.h"
#include "Views/Home/RelativeTimeText.h"
#include "Views/Home/WorkspaceEmptyState.h"
#include "Views/Home/WorkspaceList.h"
#include "Views/Home/WorkspaceRow.h"

#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/HTTPAnalyticsClient.h"
#include "Platform/HTTPSession.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/BookmarkManager.h"
#include "Services/ConnectionService.h"
#include "Services/DatabaseService.h"
#include "Shared/FocusRing.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Services/SidebarItemRegistry.h"
#include "Utilities/KeychainHelper.h"

#include "support/LoopbackTLS.h"
#include "support/PythonPeer.h"
#include "support/RecordingWorkspaceAnalytics.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"
#include "support/UnwritableFiles.h"


#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using RecordingAnalytics = test::RecordingWorkspaceAnalytics;

QDateTime at(int secondsFromEpoch)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + secondsFromEpoch);
}

std::shared_ptr<Connection> connectionNamed(const QString &name, DatabaseType type = DatabaseType::postgres,
                                            const QString &url = QStringLiteral("postgresql://u:secret@db.example:5432/app"))
{
    auto connection = std::make_shared<Connection>(type, url, name, ConnectionColor::blue, ConnectionEnvironment::development, std::nullopt);
    return connection;
}

// The secret as the desktop's own tool finds it.
QString secretToolLookup(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("Vorn"),
                                               QStringLiteral("account"), key});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList sqliteRows(const QString &path, const QString &sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {path, sql});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A real store in a temporary folder, the sort settings cleared, a home screen over both.
class HomeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("homeWorkspaceSortField"));
        QSettings().remove(QStringLiteral("homeWorkspaceSortDirection"));
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        context = std::make_unique<ModelContext>(*container);
        analytics = std::make_shared<RecordingAnalytics>();
        service = std::make_unique<ConnectionService>(ConnectionService::Dependencies{.sidebarItemRegistry = &registry});
    }
    std::unique_ptr<HomeView> makeHome()
    {
        auto home = std::make_unique<HomeView>(HomeViewDependencies{
            .modelContainer = container.get(),
            .modelContext = context.get(),
            .connectionService = service.get(),
            .sidebarItemRegistry = &registry,
            .analytics = analytics,
            .newTab = [this](TabType type, std::shared_ptr<ConnectionInstance>) { openedTabs.push_back(type); },
            .switchToTab = [this](const TabType &type) { openedTabs.push_back(type); },
            .closeNotebookWindow = [this](const QUuid &id) { closedNotebookWindows << id; },
        });
        home->resize(1100, 800);
        home->show();
        return home;
    }
    void store(const std::shared_ptr<PersistentModel> &model)
    {
        context->insert(model);
        context->save();
    }

    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<RecordingAnalytics> analytics;
    NotificationCenter center;
    SidebarItemRegistry registry{center};
    std::unique_ptr<ConnectionService> service;
    std::vector<TabType> openedTabs;
    QList<QUuid> closedNotebookWindows;
};

} // namespace

TEST(WorkspaceItemTest, AccessorsForEachKind)
{
    auto postgres = connectionNamed("Orders");
    postgres->setLastOpenedAt(at(50));
    postgres->setCreatedAt(at(1));
    postgres->setUpdatedAt(at(2));
    auto convex = connectionNamed("Live", DatabaseType::convex, "");
    convex->setHostname(QStringLiteral("happy-otter-123"));
    auto bareConvex = connectionNamed("Bare", DatabaseType::convex, "");
    auto notebook = std::make_shared<Notebook>("Revenue", "", NotebookStatus::approved);
    auto spaces = std::make_shared<Notebook>("Spaces", "   ", NotebookStatus::exploratory);

    struct Case {
        WorkspaceItem item;
        QString idPrefix;
        QString name;
        std::optional<QString> subtitle;
        QString kind;
        QString tokens;
    };
    const std::vector<Case> cases{
        {WorkspaceItem::connection(postgres), "c-", "Orders", "postgresql://u:****@db.example:5432/app", "PostgreSQL",
         "Orders postgresql://u:****@db.example:5432/app PostgreSQL connection"},
        {WorkspaceItem::connection(convex), "c-", "Live", "ID: happy-otter-123", "Convex", "Live ID: happy-otter-123 Convex connection"},
        {WorkspaceItem::connection(bareConvex), "c-", "Bare", std::nullopt, "Convex", "Bare  Convex connection"},
        {WorkspaceItem::notebook(notebook), "n-", "Revenue", std::nullopt, "Notebook", "Revenue  Notebook notebook"},
        {WorkspaceItem::notebook(spaces), "n-", "Spaces", "   ", "Notebook", "Spaces     Notebook notebook"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(c.item.id().startsWith(c.idPrefix));
        EXPECT_EQ(c.item.name(), c.name);
        EXPECT_EQ(c.item.subtitle(), c.subtitle);
        EXPECT_EQ(c.item.kindLabel(), c.kind);
        EXPECT_EQ(c.item.searchTokens(), c.tokens);
    }
    EXPECT_EQ(WorkspaceItem::connection(postgres).id(), "c-" + postgres->keychainId());
    EXPECT_EQ(WorkspaceItem::notebook(notebook).id(), "n-" + notebook->id().toString(QUuid::WithoutBraces).toUpper());
    // A connection's access dates follow lastOpenedAt; a notebook's all follow updatedAt.
    EXPECT_EQ(WorkspaceItem::connection(postgres).lastAccessedAt(), at(50));
    EXPECT_EQ(WorkspaceItem::connection(postgres).updatedAt(), at(2));
    notebook->setUpdatedAt(at(70));
    EXPECT_EQ(WorkspaceItem::notebook(notebook).lastViewedAt(), at(70));
    // No copy is kept: a rename shows at the next read.
    const auto item = WorkspaceItem::connection(postgres);
    postgres->setName(QStringLiteral("Renamed"));
    EXPECT_EQ(item.name(), "Renamed");
}

TEST(RelativeTimeTextTest, MomentAgoUnderAMinuteAndNamedPhrasesAfter)
{
    const QDateTime now = at(100'000);
    EXPECT_EQ(relativeTimeText(now.addSecs(-59), now), "a moment ago");
    EXPECT_EQ(relativeTimeText(now.addSecs(3600), now), "a moment ago");
    EXPECT_EQ(relativeTimeText(now.addSecs(-60), now), "1 minute ago");
    EXPECT_EQ(relativeTimeText(now.addSecs(-3 * 3600), now), "3 hours ago");
    EXPECT_EQ(relativeTimeText(now.addSecs(-86400), now), "yesterday");
    EXPECT_EQ(recentCardTimeText(now.addSecs(-59), now), "Just now");
    EXPECT_EQ(recentCardTimeText(now.addSecs(60), now), "Just now");
    EXPECT_EQ(recentCardTimeText(now.addSecs(-60), now), "1 minute ago");
}

TEST(HomeMarksTest, TagsAndTiles)
{
    for (ConnectionEnvironment environment : allConnectionEnvironments) {
        EnvironmentTag tag(environment);
        EXPECT_EQ(tag.label(), rawValue(environment));
        EXPECT_NEAR(tag.strokeColor().alphaF(), environment == ConnectionEnvironment::production ? 0.95 : 0.82, 0.005)
            << rawValue(environment).toStdString();
    }
    const std::vector<std::pair<NotebookStatus, QString>> statuses{{NotebookStatus::exploratory, "Exploratory"},
                                                                   {NotebookStatus::inProgress, "In Progress"},
                                                                   {NotebookStatus::approved, "Approved"},
                                                                   {NotebookStatus::endorsed, "Endorsed"}};
    for (const auto &[status, label] : statuses) {
        NotebookStatusTag tag(status);
        EXPECT_EQ(tag.label(), label);
        EXPECT_EQ(tag.textColor().rgb(), tag.strokeColor().rgb());
        EXPECT_NEAR(tag.strokeColor().alphaF(), 0.75, 0.01);
    }
    EXPECT_EQ(homeIcon(DatabaseType::mysql), "mysql.white");
    EXPECT_EQ(homeIcon(DatabaseType::postgres), "postgres");
    EXPECT_EQ(DatabaseTypeIcon(DatabaseType::sqlite).size(), QSize(28, 28));
    EXPECT_EQ(NotebookIcon().size(), QSize(28, 28));
}

TEST_F(HomeViewTest, SortPredicateTableAndPersistence)
{
    auto item2 = connectionNamed("Item 2");
    auto item10 = connectionNamed("Item 10");
    auto notebookA = std::make_shared<Notebook>("alpha", "", NotebookStatus::exploratory);
    auto connectionA = connectionNamed("Alpha");
    for (const auto &c : {item2, item10, connectionA}) {
        c->setCreatedAt(at(10));
        c->setLastOpenedAt(at(10));
        c->setUpdatedAt(at(10));
    }
    item10->setCreatedAt(at(30));
    notebookA->setCreatedAt(at(10));
    notebookA->setUpdatedAt(at(10));
    const auto a2 = WorkspaceItem::connection(item2);
    const auto a10 = WorkspaceItem::connection(item10);
    const auto alphaC = WorkspaceItem::connection(connectionA);
    const auto alphaN = WorkspaceItem::notebook(notebookA);
    using F = WorkspaceSortField;
    using D = WorkspaceSortDirection;
    struct Case {
        const WorkspaceItem *left;
        const WorkspaceItem *right;
        F field;
        D direction;
        bool before;
    };
    const std::vector<Case> cases{
        {&a2, &a10, F::name, D::ascending, true},
        {&a2, &a10, F::name, D::descending, false},
        {&a10, &a2, F::dateCreated, D::descending, true},
        {&a10, &a2, F::dateCreated, D::ascending, false},
        // Equal dates: name A to Z in either direction; then the id ("c-" before "n-").
        {&alphaC, &a2, F::lastViewed, D::descending, true},
        {&alphaC, &a2, F::dateUpdated, D::ascending, true},
        {&alphaC, &alphaN, F::dateCreated, D::descending, true},
        {&alphaN, &alphaC, F::dateCreated, D::ascending, false},
        {&alphaC, &alphaN, F::name, D::descending, true},
        {&alphaC, &alphaC, F::name, D::ascending, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.left->name() + " / " + c.right->name() + " " + rawValue(c.field)).toStdString());
        EXPECT_EQ(WorkspaceList::shouldPlaceBefore(*c.left, *c.right, c.field, c.direction), c.before);
    }

    // Absent or unknown stored values read as dateCreated, descending; the unknown one is kept
    // until the user chooses, and choosing dateCreated then toggles.
    EXPECT_EQ(WorkspaceList::selectedSortField(), F::dateCreated);
    QSettings().setValue("homeWorkspaceSortField", "size");
    QSettings().setValue("homeWorkspaceSortDirection", "sideways");
    EXPECT_EQ(WorkspaceList::selectedSortField(), F::dateCreated);
    EXPECT_EQ(WorkspaceList::sortDirection(), D::descending);
    EXPECT_EQ(QSettings().value("homeWorkspaceSortField").toString(), "size");

    for (const auto &c : {item2, item10})
        store(c);
    auto home = makeHome();
    WorkspaceList *list = home->workspaceList();
    list->handleSortSelection(F::dateCreated);
    EXPECT_EQ(WorkspaceList::sortDirection(), D::ascending);
    list->handleSortSelection(F::name);
    EXPECT_EQ(QSettings().value("homeWorkspaceSortField").toString(), "name");
    EXPECT_EQ(WorkspaceList::sortDirection(), D::descending);
    list->handleSortSelection(F::name);
    EXPECT_EQ(WorkspaceList::sortDirection(), D::ascending);
    auto names = [](const QList<QWidget *> &rows) {
        QStringList out;
        for (QWidget *row : rows)
            out << static_cast<WorkspaceRow *>(row)->titleText();
        return out;
    };
    EXPECT_EQ(names(list->rows()), (QStringList{"Item 2", "Item 10"}));
    // A second screen (a restart) reads the same order from the settings.
    home.reset();
    auto again = makeHome();
    EXPECT_EQ(names(again->workspaceList()->rows()), (QStringList{"Item 2", "Item 10"}));
}

TEST_F(HomeViewTest, FilterFoldsAccentsAndCaseAndMatchesTheKindKeyword)
{
    auto cafe = connectionNamed("Café Sales");
    store(cafe);
    store(std::make_shared<Notebook>("Quarterly", "", NotebookStatus::exploratory));
    store(std::make_shared<Notebook>("Weekly", "numbers", NotebookStatus::inProgress));
    auto home = makeHome();
    WorkspaceList *list = home->workspaceList();
    struct Case {
        QString query;
        qsizetype count;
    };
    for (const Case &c : std::vector<Case>{{"cafe", 1}, {"CAFÉ", 1}, {"NoteBook", 2}, {"   ", 3}, {"connection", 1}, {"sales postgresql", 1}}) {
        list->setSearchText(c.query);
        EXPECT_EQ(qsizetype(list->displayedItems().size()), c.count) << c.query.toStdString();
        EXPECT_EQ(list->contentState(), "list");
    }
    list->setSearchText("  zebra  ");
    EXPECT_EQ(list->contentState(), "noResults");
    EXPECT_TRUE(list->noResultsText().contains("No workspace items match \"zebra\"."));
}

// "No Results" wraps within 400 points, centred, and is as tall as its wrapped lines: the
// whole sentence shows, for a short search and a long one.
TEST_F(HomeViewTest, NoResultsShowsTheWholeSentenceWithin400)
{
    store(connectionNamed("Orders"));
    auto home = makeHome();
    WorkspaceList *list = home->workspaceList();
    auto *label = list->findChild<QLabel *>(QStringLiteral("noResults"));
    ASSERT_NE(label, nullptr);
    for (const QString &query : {QStringLiteral("no such thing here"),
                                QStringLiteral("a far longer search that names nothing this workspace has ever held")}) {
        SCOPED_TRACE(query.toStdString());
        list->setSearchText(query);
        QTest::qWait(20);
        ASSERT_TRUE(label->isVisible());
        EXPECT_TRUE(list->noResultsText().contains(QStringLiteral("No workspace items match \"%1\".").arg(query)));
        EXPECT_LE(label->width(), 400);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_NEAR(label->geometry().center().x(), list->rect().center().x(), 1);
    }
}

// A name far wider than the window wraps within its column, a single long word too: the list
// asks for no more than the window's width and every column stays in view; a short name keeps
// its one line.
TEST_F(HomeViewTest, LongNamesWrapWithinTheirColumnAndTheListFitsTheWindow)
{
    const QString words = QStringList(12, QStringLiteral("warehouse")).join(QLatin1Char(' '));
    const QString word = QString(100, QLatin1Char('w'));
    store(connectionNamed(words));
    store(std::make_shared<Notebook>(word, "", NotebookStatus::exploratory));
    store(connectionNamed("Orders"));
    auto home = makeHome();
    home->resize(700, 800);
    QTest::qWait(20);
    auto *scroll = home->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(scroll, nullptr);
    QWidget *viewport = scroll->viewport();
    WorkspaceList *list = home->workspaceList();
    EXPECT_LE(list->minimumSizeHint().width(), viewport->width());
    EXPECT_LE(scroll->widget()->width(), viewport->width());
    const auto rightEdge = [viewport](QWidget *widget) { return widget->mapTo(viewport, QPoint(widget->width(), 0)).x(); };
    EXPECT_LE(rightEdge(list->searchToggleButton()), viewport->width());

    const int lineHeight = list->fontMetrics().height();
    const struct {
        QString name;
        bool wraps;
    } cases[] = {{words, true}, {word, true}, {QStringLiteral("Orders"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        WorkspaceRow *row = nullptr;
        for (QWidget *candidate : list->rows()) {
            if (static_cast<WorkspaceRow *>(candidate)->titleText() == c.name)
                row = static_cast<WorkspaceRow *>(candidate);
        }
        ASSERT_NE(row, nullptr);
        EXPECT_LE(rightEdge(row), viewport->width());
        auto *title = row->findChild<QLabel *>(QStringLiteral("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_LE(title->geometry().right(), row->width());
        EXPECT_GE(title->height(), title->heightForWidth(title->width()));
        if (c.wraps)
            EXPECT_GE(title->height(), 2 * lineHeight);
        else
            EXPECT_LT(title->height(), 2 * lineHeight);
    }
}

TEST_F(HomeViewTest, SearchFieldOpensOnCtrlFAndEscapeClearsThenCollapses)
{
    store(connectionNamed("Orders"));
    auto home = makeHome();
    home->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
    WorkspaceList *list = home->workspaceList();
    EXPECT_FALSE(list->isSearchVisible());
    QTest::keyClick(home.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(list->isSearchVisible());
    ASSERT_TRUE(test::pumpUntil([&] { return list->searchField()->hasFocus(); }));
    QTest::keyClicks(list->searchField(), "ord");
    EXPECT_EQ(list->searchText(), "ord");
    QTest::keyClick(list->searchField(), Qt::Key_Escape);
    EXPECT_EQ(list->searchText(), "");
    EXPECT_TRUE(list->isSearchVisible());
    QTest::keyClick(list->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(list->isSearchVisible());
}

TEST_F(HomeViewTest, EachAppearanceSendsTheHomeScreenEventThroughTheAnalyticsClient)
{
    // The analytics host's double on loopback over TLS.
    QTemporaryDir peerFolder;
    const QSslConfiguration ssl = test::makeLoopbackCertificates(QDir(peerFolder.path()));
    QProcess peer;
    const int port = test::startPythonPeer(peer, QStringLiteral("analytics_server.py"),
                                           {peerFolder.filePath("server.crt"), peerFolder.filePath("server.key")});
    ASSERT_GT(port, 0);
    const auto stopPeer = qScopeGuard([&] {
        peer.kill();
        peer.waitForFinished();
    });
    const QString host = QStringLiteral("https://127.0.0.1:%1").arg(port);
    HTTPAnalyticsClient client({.flushInterval = std::chrono::milliseconds(50), .sslConfiguration = ssl,
                                .settingsGroup = QStringLiteral("homeScreenAnalytics")});
    client.setup({.projectKey = QStringLiteral("project-home"), .host = host});
    const auto screens = [&] {
        HTTPRequest request;
        request.request.setUrl(QUrl(host + QStringLiteral("/batches")));
        request.request.setSslConfiguration(ssl);
        request.method = "GET";
        QJsonArray events;
        for (const QJsonValue &batch : QJsonDocument::fromJson(test::wait(HTTPSession::shared().data(std::move(request))).body).array())
            for (const QJsonValue &event : batch[QStringLiteral("body")][QStringLiteral("events")].toArray())
                events.append(event);
        return events;
    };

    auto home = std::make_unique<HomeView>(HomeViewDependencies{
        .modelContainer = container.get(), .modelContext = context.get(), .connectionService = service.get(),
        .sidebarItemRegistry = &registry, .analytics = analytics, .analyticsClient = &client});
    home->show();
    QJsonArray events;
    ASSERT_TRUE(test::pumpUntil([&] { return (events = screens()).size() == 1; }));
    EXPECT_EQ(events.at(0)[QStringLiteral("event")].toString(), "$screen");
    EXPECT_EQ(events.at(0)[QStringLiteral("properties")][QStringLiteral("$screen_name")].toString(), "HomeView");
    // Shown again after being hidden, it is a second appearance.
    home->hide();
    home->show();
    ASSERT_TRUE(test::pumpUntil([&] { return (events = screens()).size() == 2; }));
    EXPECT_EQ(events.at(1)[QStringLiteral("properties")][QStringLiteral("$screen_name")].toString(), "HomeView");
}

TEST_F(HomeViewTest, EmptyStoreWelcomesAndShowsTheEmptyState)
{
    auto home = makeHome();
    EXPECT_EQ(home->titleText(), "Welcome to Vorn");
    EXPECT_EQ(home->subtitleText(), "Start by connecting your first database.");
    EXPECT_FALSE(home->recentsSection()->isVisible());
    EXPECT_EQ(home->workspaceList()->contentState(), "empty");
    auto *empty = home->findChild<WorkspaceEmptyState *>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(WorkspaceEmptyState::supportedTypes.front(), DatabaseType::postgres);
    EXPECT_EQ(WorkspaceEmptyState::supportedTypes.back(), DatabaseType::convex);
    // "New Connection" presents the connection sheet, 480 wide.
    QTest::mouseClick(empty->newConnectionButton(), Qt::LeftButton);
    ASSERT_TRUE(home->createSheet());
    EXPECT_TRUE(home->createSheet()->findChild<CreateConnectionForm *>());
    EXPECT_EQ(home->createSheet()->width(), 480);
    home->createSheet()->close();

    // A notebook saved elsewhere shows up through the store's change signal.
    ModelContext other(*container);
    other.insert(std::make_shared<Notebook>("Elsewhere", "", NotebookStatus::exploratory));
    other.save();
    ASSERT_TRUE(test::pumpUntil([&] { return home->titleText() == QString("My Workspace"); }));
    EXPECT_TRUE(home->recentsSection()->isVisible());
    EXPECT_EQ(home->recentsSection()->cards().size(), 1);
    EXPECT_EQ(home->workspaceList()->contentState(), "list");
}

TEST_F(HomeViewTest, AllItemsMergeNewestFirstConnectionsFirstOnTiesAndRecentsTakeEight)
{
    auto connection = connectionNamed("Tie connection");
    connection->setLastOpenedAt(at(100));
    store(connection);
    auto notebook = std::make_shared<Notebook>("Tie notebook", "", NotebookStatus::exploratory);
    notebook->setUpdatedAt(at(100));
    store(notebook);
    for (int i = 0; i < 8; ++i) {
        auto older = std::make_shared<Notebook>(QStringLiteral("Old %1").arg(i), "", NotebookStatus::exploratory);
        older->setUpdatedAt(at(i));
        store(older);
    }
    auto newest = std::make_shared<Notebook>("Newest", "", NotebookStatus::exploratory);
    newest->setUpdatedAt(at(200));
    store(newest);
    auto home = makeHome();
    const auto items = home->allItems();
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0].name(), "Newest");
    EXPECT_EQ(items[1].name(), "Tie connection");
    EXPECT_EQ(items[2].name(), "Tie notebook");
    EXPECT_EQ(home->recentItems().size(), 8u);
    EXPECT_EQ(home->recentsSection()->cards().size(), 8);
    EXPECT_EQ(home->workspaceList()->rows().size(), 11);
}

TEST_F(HomeViewTest, CreateNotebookReusesTheNewestUntitledEmptyNotebookOnly)
{
    auto home = makeHome();
    home->createAndOpenNotebook();
    home->createAndOpenNotebook();
    ASSERT_EQ(home->notebooks().size(), 1u);
    ASSERT_EQ(openedTabs.size(), 2u);
    EXPECT_EQ(openedTabs[0], openedTabs[1]);
    EXPECT_EQ(registry.items().size(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events.count("notebook_created") == 1; }));

    // A block stops the reuse; so does a description.
    store(std::make_shared<NotebookBlock>(home->notebooks().front()->id(), NotebookBlockKind::text, 0));
    home->createAndOpenNotebook();
    EXPECT_EQ(home->notebooks().size(), 2u);
    home->notebooks().front()->setDescriptionText("notes");
    home->createAndOpenNotebook();
    EXPECT_EQ(home->notebooks().size(), 3u);
    // The newest is untitled and empty again, so the next press reuses it.
    home->createAndOpenNotebook();
    EXPECT_EQ(home->notebooks().size(), 3u);
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events.count("notebook_created") == 3; }));
    // The new notebooks reach the disk with the autosave.
    ASSERT_TRUE(test::pumpUntil([&] { return ModelContext(*container).fetchCount<Notebook>() == 3; }));
}

TEST_F(HomeViewTest, AlreadyConnectedAlertBranchesAndTheFirstConnectionFlag)
{
    auto connection = connectionNamed("Shop");
    connection->setLastOpenedAt(at(0));
    store(connection);
    auto home = makeHome();
    ASSERT_EQ(home->connections().size(), 1u);
    auto shop = home->connections().front();
    // A double click on the row opens it: one saved connection and nothing open is a first.
    auto *row = home->findChild<WorkspaceConnectionRow *>("WorkspaceConnectionRow:Shop");
    ASSERT_TRUE(row);
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_EQ(service->connectionInstances().size(), 1);
    ASSERT_EQ(openedTabs.size(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events == QStringList{"opened postgres first"}; }));
    EXPECT_GT(shop->lastOpenedAt(), at(0));

    const auto answer = [&](const QString &button) {
        const QDateTime before = QDateTime::fromSecsSinceEpoch(1);
        shop->setLastOpenedAt(before);
        home->handleConnectionOpen(shop);
        QMessageBox *alert = home->connectionAlert();
        EXPECT_TRUE(alert);
        if (!alert)
            return;
        EXPECT_EQ(alert->text(), "\"Shop\" is already connected");
        EXPECT_TRUE(alert->informativeText().startsWith("You're already connected to Shop in another tab."));
        EXPECT_EQ(shop->lastOpenedAt(), before);
        QAbstractButton *choice = buttonNamed(alert, button);
        EXPECT_TRUE(choice);
        if (choice)
            choice->click();
    };
    answer("Cancel");
    EXPECT_EQ(shop->lastOpenedAt(), QDateTime::fromSecsSinceEpoch(1));
    EXPECT_EQ(service->connectionInstances().size(), 1);
    answer("Create New Tab");
    EXPECT_EQ(service->connectionInstances().size(), 2);
    EXPECT_EQ(openedTabs.size(), 2u);
    answer("Continue Current Tab");
    EXPECT_EQ(service->connectionInstances().size(), 2);
    EXPECT_EQ(openedTabs.size(), 2u);
    EXPECT_GT(shop->lastOpenedAt(), QDateTime::fromSecsSinceEpoch(1));
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events == (QStringList{"opened postgres first", "opened postgres again", "opened postgres again"}); }));
}

TEST_F(HomeViewTest, DeletingAConnectionRemovesHistorySecretAndRecordAndKeepsItsWindowWorking)
{
    auto doomed = std::make_shared<Connection>(Connection::Fields{.databaseType = DatabaseType::postgres,
                                                                  .name = "Doomed",
                                                                  .hostname = "localhost",
                                                                  .port = "5432",
                                                                  .username = "app",
                                                                  .password = QStringLiteral("s3cret-%1").arg(QUuid::createUuid().toString())});
    store(doomed);
    auto kept = connectionNamed("Kept", DatabaseType::sqlite, "/tmp/kept.sqlite");
    store(kept);
    const QString key = doomed->keychainId();
    ASSERT_TRUE(secretToolLookup(key).startsWith("s3cret-"));
    for (int i = 0; i < 3; ++i)
        store(std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{.connectionKeychainId = key}));
    store(std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{.connectionKeychainId = kept->keychainId()}));

    auto home = makeHome();
    auto open = home->connections();
    auto target = std::find_if(open.begin(), open.end(), [](const auto &c) { return c->name() == "Doomed"; });
    ASSERT_NE(target, open.end());
    // Its window is open while it is deleted.
    const QUuid instanceId = service->createNewConnectionInstance(*target);

    auto *row = home->findChild<WorkspaceConnectionRow *>("WorkspaceConnectionRow:Doomed");
    ASSERT_TRUE(row);
    QMenu *menu = row->showContextMenu(row->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Connect", "-", "Edit", "-", "Copy connection string", "-", "Delete"}));
    menu->actions().at(4)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), (*target)->copyableConnectionUri());
    // It holds the password: clipboard managers are told to keep no history of it.
    ASSERT_TRUE(QApplication::clipboard()->mimeData());
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    menu->close();

    // Cancel deletes nothing.
    QMessageBox *confirm = ConnectionActions::confirmDelete(row, *target, nullptr);
    EXPECT_EQ(confirm->text(), "Delete Connection");
    buttonNamed(confirm, "Cancel")->click();
    QTest::qWait(20);
    EXPECT_EQ(ModelContext(*container).fetchCount<Connection>(), 2);

    HomeServices services{.modelContext = context.get(), .analytics = analytics};
    confirm = ConnectionActions::confirmDelete(row, *target, &services);
    buttonNamed(confirm, "Delete")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events == (QStringList{"deleted postgres", "super 1 sqlite"}); }));
    EXPECT_TRUE(secretToolLookup(key).isEmpty());
    ASSERT_TRUE(test::pumpUntil([&] { return home->connections().size() == size_t(1); }));

    // The open instance keeps its record; touching it saves nothing back.
    auto instance = service->getInstance(instanceId);
    ASSERT_TRUE(instance);
    instance->connection()->setLastOpenedAt(QDateTime::currentDateTime());
    instance->connection()->setName("Resurrected?");
    context->save();

    // A restart: a fresh container on the same file.
    home.reset();
    service.reset();
    context.reset();
    container.reset();
    ModelContainer reopened(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    ModelContext fresh(reopened);
    const auto remaining = fresh.fetch<Connection>();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining.front()->name(), "Kept");
    EXPECT_EQ(fresh.fetchCount<QueryHistoryEntry>({.predicate = Predicate::equal(QStringLiteral("connectionKeychainId"), key)}), 0);
    EXPECT_EQ(fresh.fetchCount<QueryHistoryEntry>(), 1);
}

TEST_F(HomeViewTest, DeletingANotebookClosesItsWindowAndLeavesNoBlockChatOrMessage)
{
    auto doomed = std::make_shared<Notebook>("Doomed", "", NotebookStatus::exploratory);
    store(doomed);
    auto kept = std::make_shared<Notebook>("Kept", "", NotebookStatus::exploratory);
    store(kept);
    for (const auto &notebook : {doomed, kept}) {
        store(std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0));
        store(std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::text, 1));
        auto chat = std::make_shared<AgentChat>(notebook->id(), "Chat");
        store(chat);
        store(std::make_shared<AgentMessage>(chat->id(), AgentMessageRole::user, "hello"));
        store(std::make_shared<AgentMessage>(chat->id(), AgentMessageRole::assistant, "hi"));
    }
    auto home = makeHome();
    auto *row = home->findChild<WorkspaceNotebookRow *>("WorkspaceNotebookRow:Doomed");
    ASSERT_TRUE(row);
    QMenu *menu = row->showContextMenu(row->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), "Open");
    menu->actions().at(2)->trigger();
    QMessageBox *confirm = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (confirm = home->window()->findChild<QMessageBox *>("Delete Notebook")) != nullptr; }));
    EXPECT_EQ(confirm->informativeText(), "Are you sure you want to delete this notebook? This action cannot be undone.");
    buttonNamed(confirm, "Delete")->click();
    EXPECT_EQ(closedNotebookWindows, QList<QUuid>{doomed->id()});
    ASSERT_TRUE(test::pumpUntil([&] { return home->notebooks().size() == size_t(1); }));

    const QString file = folder.filePath("store.sqlite");
    const QString doomedId = doomed->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(sqliteRows(file, "SELECT count(*) FROM \"Notebook\"").value(0), "1");
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT count(*) FROM \"NotebookBlock\" WHERE notebookId = '%1'").arg(doomedId)).value(0), "0");
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT count(*) FROM \"AgentChat\" WHERE notebookId = '%1'").arg(doomedId)).value(0), "0");
    EXPECT_EQ(sqliteRows(file, "SELECT count(*) FROM \"AgentMessage\"").value(0), "2");
    EXPECT_EQ(sqliteRows(file, "SELECT count(*) FROM \"NotebookBlock\"").value(0), "2");
}

TEST_F(HomeViewTest, RecentCardsOfferTheRowsActionsAndOpenOnDoubleClick)
{
    auto connection = connectionNamed("Cardy");
    store(connection);
    store(std::make_shared<Notebook>("Booky", "", NotebookStatus::endorsed));
    auto home = makeHome();
    const auto cards = home->recentsSection()->cards();
    ASSERT_EQ(cards.size(), 2);
    for (RecentCard *card : cards) {
        EXPECT_EQ(card->size(), QSize(RecentCard::width, RecentCard::height + 2 * RecentCard::margin));
        // The connection was saved but never opened.
        EXPECT_EQ(card->timeText(), card->item().isConnection() ? "Never opened" : "Just now");
        QMenu *menu = card->showContextMenu(card->mapToGlobal(QPoint(5, 5)));
        QStringList titles;
        for (QAction *action : menu->actions())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (card->item().isConnection())
            EXPECT_EQ(titles, (QStringList{"Connect", "-", "Edit", "-", "Copy connection string", "-", "Delete"}));
        else
            EXPECT_EQ(titles, (QStringList{"Open", "-", "Delete"}));
        menu->close();
    }
    RecentCard *notebookCard = cards[0]->item().isConnection() ? cards[1] : cards[0];
    QTest::mouseClick(notebookCard, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(openedTabs.empty());
    QTest::mouseDClick(notebookCard, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_EQ(openedTabs.size(), 1u);
    EXPECT_EQ(openedTabs[0].kind(), TabType::Kind::notebook);
}

// A connection saved but never opened says so; once opened, its row and card tell when.
TEST_F(HomeViewTest, AConnectionNeverOpenedSaysSo)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto fresh = connectionNamed("Fresh");
    fresh->setCreatedAt(now.addSecs(-300));
    fresh->setLastOpenedAt(now.addSecs(-300));
    auto used = connectionNamed("Used");
    used->setCreatedAt(now.addSecs(-600));
    used->setLastOpenedAt(now.addSecs(-300));
    store(fresh);
    store(used);
    auto home = makeHome();
    const struct {
        const char *name, *row, *card;
    } cases[] = {{"Fresh", "Never", "Never opened"}, {"Used", "5 minutes ago", "5 minutes ago"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *row = home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:") + c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->lastOpenedText(), c.row);
        auto *card = home->findChild<RecentCard *>(QStringLiteral("RecentCard:") + c.name);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->timeText(), c.card);
    }
}

// By keyboard: Tab goes from the search to the sort menu, the create buttons and the rows, the
// focus always shown; arrows move between the rows and Return opens one.
TEST_F(HomeViewTest, TheKeyboardReachesEveryControlAndOpensARow)
{
    FocusRing::install();
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    auto connection = connectionNamed("Orders");
    connection->setCreatedAt(at(1));
    store(connection);
    auto notebook = std::make_shared<Notebook>("Revenue", "", NotebookStatus::approved);
    notebook->setCreatedAt(at(2));
    store(notebook);
    auto home = makeHome();
    home->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(home.get()));
    WorkspaceList *list = home->workspaceList();
    QList<QWidget *> rows = list->rows();
    ASSERT_EQ(rows.size(), 2);
    // Newest first: the notebook, then the connection.
    ASSERT_NE(qobject_cast<WorkspaceNotebookRow *>(rows[0]), nullptr);

    // The window gave the search the keys; the first Tab shows them there.
    ASSERT_EQ(QApplication::focusWidget(), list->searchToggleButton());
    QTest::keyClick(list->searchToggleButton(), Qt::Key_Tab);
    const QList<QWidget *> order{list->searchToggleButton(), list->sortButton(), list->createNotebookButton(),
                                 list->createConnectionButton(), rows[0], rows[1]};
    for (int i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_EQ(focused, order[i]);
        if (qobject_cast<StyledButton *>(focused)) {
            ASSERT_NE(FocusRing::ringOver(focused), nullptr);
            EXPECT_TRUE(FocusRing::ringOver(focused)->isVisible());
        }
        if (i + 1 < order.size())
            QTest::keyClick(focused, Qt::Key_Tab);
    }
    // A focused row draws its ring; the same row without the focus does not.
    const QImage focusedRow = rows[1]->grab().toImage();
    QTest::keyClick(rows[1], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]);
    EXPECT_NE(rows[1]->grab().toImage(), focusedRow);
    QTest::keyClick(rows[0], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "the first row stays";
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    QTest::keyClick(rows[1], Qt::Key_Up);

    // A refresh of the list makes its rows anew; the focused one keeps the keys.
    home->refresh();
    ASSERT_EQ(list->rows().size(), 2);
    EXPECT_NE(list->rows()[0], rows[0]);
    EXPECT_EQ(QApplication::focusWidget(), list->rows()[0]);
    rows[0] = list->rows()[0];

    // With VORN_HOME_SCREENSHOTS set: the focused row in both appearances.
    if (const QString shots = qEnvironmentVariable("VORN_HOME_SCREENSHOTS"); !shots.isEmpty()) {
        for (bool dark : {false, true}) {
            Palette::shared().setApplicationAppearance(dark);
            home->setPalette(Palette::widgetPalette(dark));
            home->setAutoFillBackground(true);
            QTest::qWait(50);
            home->grab().toImage().save(shots + (dark ? QStringLiteral("/home-focus-dark.png") : QStringLiteral("/home-focus-light.png")));
        }
        Palette::shared().setApplicationAppearance(std::nullopt);
    }

    EXPECT_TRUE(openedTabs.empty());
    QTest::keyClick(rows[0], Qt::Key_Return);
    ASSERT_EQ(openedTabs.size(), 1u);
    EXPECT_EQ(openedTabs[0].kind(), TabType::Kind::notebook);
}

namespace {

QString pgEnv(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

// End to end: a PostgreSQL connection to the test server, a chinook SQLite copy and a notebook
// open from their rows, connect for real, and a second open of a connection asks first.
TEST_F(HomeViewTest, RowsOpenRealConnectionsAndANotebook)
{
    if (pgEnv("VORN_TEST_PG_HOST").isEmpty())
        GTEST_SKIP() << "scripts/test starts the PostgreSQL server";
    DatabaseService::Dependencies databaseServices{
        .analytics = analytics,
        .makeDriver = [](DatabaseType engine) { return DatabaseDriverFactory::createDriver(engine); },
        .notificationCenter = &center};
    service = std::make_unique<ConnectionService>(ConnectionService::Dependencies{
        .instance = {.modelContainer = container.get(), .databaseService = databaseServices}, .sidebarItemRegistry = &registry});

    auto postgres = std::make_shared<Connection>(Connection::Fields{.databaseType = DatabaseType::postgres,
                                                                    .name = QStringLiteral("Chinook PostgreSQL"),
                                                                    .environment = ConnectionEnvironment::production,
                                                                    .hostname = pgEnv("VORN_TEST_PG_HOST"),
                                                                    .port = pgEnv("VORN_TEST_PG_PORT"),
                                                                    .username = pgEnv("VORN_TEST_PG_USER"),
                                                                    .password = pgEnv("VORN_TEST_PG_PASSWORD"),
                                                                    .database = pgEnv("VORN_TEST_PG_DATABASE")});
    store(postgres);
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    store(std::make_shared<Connection>(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path),
                                       QStringLiteral("Chinook SQLite"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt));
    auto home = makeHome();
    home->createAndOpenNotebook();
    home->notebooks().front()->setDescriptionText("Sales by genre and country");
    ASSERT_EQ(openedTabs.size(), 1u);
    EXPECT_EQ(openedTabs.back().kind(), TabType::Kind::notebook);

    for (const QString &name : {QStringLiteral("Chinook PostgreSQL"), QStringLiteral("Chinook SQLite")}) {
        SCOPED_TRACE(name.toStdString());
        WorkspaceConnectionRow *row = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] { return (row = home->findChild<WorkspaceConnectionRow *>("WorkspaceConnectionRow:" + name)) != nullptr; }));
        QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        ASSERT_EQ(openedTabs.back().kind(), TabType::Kind::connection);
        auto instance = service->getInstance(openedTabs.back().id());
        ASSERT_TRUE(instance);
        test::wait(instance->connect());
        EXPECT_TRUE(instance->isReady());
    }
    const size_t tabs = openedTabs.size();
    WorkspaceConnectionRow *row = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (row = home->findChild<WorkspaceConnectionRow *>("WorkspaceConnectionRow:Chinook SQLite")) != nullptr; }));
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_TRUE(test::pumpUntil([&] { return home->connectionAlert() != nullptr; }));
    EXPECT_EQ(home->connectionAlert()->text(), "\"Chinook SQLite\" is already connected");
    buttonNamed(home->connectionAlert(), "Cancel")->click();
    EXPECT_EQ(openedTabs.size(), tabs);

    const QString shots = qEnvironmentVariable("VORN_HOME_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(50);
        for (bool dark : {false, true}) {
            Palette::shared().setApplicationAppearance(dark);
            home->setPalette(Palette::widgetPalette(dark));
            home->setAutoFillBackground(true);
            home->refresh();
            QTest::qWait(50);
            home->grab().toImage().save(shots + (dark ? QStringLiteral("/home-dark.png") : QStringLiteral("/home-light.png")));
        }
        Palette::shared().setApplicationAppearance(std::nullopt);
        context->save();
        QFile::remove(shots + "/home.store");
        sqliteRows(folder.filePath("store.sqlite"), ".backup '" + shots + "/home.store'");
    }
    for (const auto &instance : service->connectionInstances())
        test::wait(instance->disconnect());
    postgres->setPassword(std::nullopt);
}

// The time on a row and a card is worked out when it is drawn, not when the screen was built:
// coming back to the home screen after a while shows how long ago, not the old "a moment ago".
TEST_F(HomeViewTest, RowAndCardTimesFollowTheClockWhenDrawn)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto used = connectionNamed("Used");
    used->setCreatedAt(now.addSecs(-600));
    used->setLastOpenedAt(now.addMSecs(-59'500));
    store(used);
    auto home = makeHome();
    auto *row = home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:Used"));
    auto *card = home->findChild<RecentCard *>(QStringLiteral("RecentCard:Used"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(row->lastOpenedText(), "a moment ago");
    EXPECT_EQ(card->timeText(), "Just now");
    EXPECT_TRUE(QTest::qWaitFor([&] { return (row->grab(), row->lastOpenedText()) == "1 minute ago"; }, 5000))
        << row->lastOpenedText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return (card->grab(), card->timeText()) == "1 minute ago"; }, 5000))
        << card->timeText().toStdString();
}

TEST_F(HomeViewTest, RowsAndCardsShowWhatAnotherWindowSaved)
{
    auto connection = connectionNamed("Before");
    store(connection);
    auto notebook = std::make_shared<Notebook>("Sales", "", NotebookStatus::exploratory);
    store(notebook);
    auto home = makeHome();
    ASSERT_NE(home->findChild<WorkspaceNotebookRow *>(QStringLiteral("WorkspaceNotebookRow:Sales")), nullptr);

    // A notebook window and a connection's edit sheet keep contexts of their own.
    ModelContext window(*container);
    const auto notebooks = window.fetch<Notebook>();
    const auto connections = window.fetch<Connection>();
    ASSERT_EQ(notebooks.size(), 1u);
    ASSERT_EQ(connections.size(), 1u);
    const QDateTime edited = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    notebooks[0]->setTitle(QStringLiteral("Sales v2"));
    notebooks[0]->setUpdatedAt(edited);
    connections[0]->setName(QStringLiteral("After"));
    window.save();

    WorkspaceRow *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (row = home->findChild<WorkspaceNotebookRow *>(QStringLiteral("WorkspaceNotebookRow:Sales v2"))) != nullptr;
    }, 5000));
    EXPECT_EQ(row->titleText(), "Sales v2");
    EXPECT_EQ(row->lastOpenedText(), relativeTimeText(edited));
    EXPECT_EQ(home->findChild<WorkspaceNotebookRow *>(QStringLiteral("WorkspaceNotebookRow:Sales")), nullptr);
    EXPECT_NE(home->findChild<RecentCard *>(QStringLiteral("RecentCard:Sales v2")), nullptr);
    auto *connectionRow = home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:After"));
    ASSERT_NE(connectionRow, nullptr);
    EXPECT_EQ(connectionRow->titleText(), "After");
    EXPECT_NE(home->findChild<RecentCard *>(QStringLiteral("RecentCard:After")), nullptr);
    EXPECT_EQ(notebook->title(), "Sales v2") << "the home screen's own object follows the store";
}

// A rename the store refuses is kept, as every edit is while the store cannot write: the sheet
// says it is not being saved yet and stays, home shows the new name at once, and the rename is
// written, once, when the store takes writes again.
TEST_F(HomeViewTest, ARenameTheStoreRefusesShowsAtOnceAndIsWrittenOnceTheStoreTakesWrites)
{
    store(connectionNamed("Before", DatabaseType::postgres, QStringLiteral("postgresql://u@db.example:5432/app")));
    auto home = makeHome();
    ASSERT_EQ(home->connections().size(), 1u);
    const QString path = folder.filePath("store.sqlite");
    test::UnwritableFiles unwritable({path, path + QStringLiteral("-wal")});
    if (!unwritable.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";

    int dismissed = 0;
    CreateConnectionForm form(home->connections().front(), {},
                              {.modelContext = context.get(), .analytics = analytics, .dismiss = [&] { ++dismissed; },
                               .notificationCenter = &center});
    form.resize(480, 720);
    form.show();
    form.setName(QStringLiteral("After"));
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return !form.errorMessage().isEmpty(); }));
    // The words of the strip a window shows while the store refuses its changes.
    ASSERT_TRUE(context->saveFailure());
    EXPECT_EQ(form.errorMessage(), QStringLiteral("Changes are not being saved: ") + *context->saveFailure());
    EXPECT_EQ(form.testState().message, form.errorMessage());
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:After")) != nullptr; }, 5000));
    EXPECT_EQ(home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:Before")), nullptr);
    EXPECT_EQ(sqliteRows(path, QStringLiteral("SELECT name FROM Connection")), QStringList{"Before"});

    unwritable.release();
    ASSERT_TRUE(test::pumpUntil([&] { return !context->hasChanges(); }));
    EXPECT_EQ(sqliteRows(path, QStringLiteral("SELECT name FROM Connection")), QStringList{"After"});
    EXPECT_NE(home->findChild<WorkspaceConnectionRow *>(QStringLiteral("WorkspaceConnectionRow:After")), nullptr);
}
