#include "ui/Core/ShellFixture.h"

#include "core/Services/Bedrock/AWSDouble.h"

#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Shared/FocusRing.h"
#include "Shared/Palette.h"
#include "Views/Agent/NotebookAgentController.h"
#include "Views/Home/HomeView.h"
#include "Views/Notebook/Agent/AgentChatInputView.h"
#include "Views/Notebook/Content/NotebookContentController.h"
#include "Views/Notebook/Content/NotebookInnerSplitController.h"
#include "Views/Notebook/Content/NotebookMainPaneController.h"
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace vorn {
namespace {

class NotebookWindowShellTest : public test::ShellTest {
protected:
    void TearDown() override
    {
        Palette::shared().setApplicationAppearance(before);
        ShellTest::TearDown();
    }

    void relaunch()
    {
        delegate.reset();
        ASSERT_TRUE(test::pumpUntil([] { return WindowTabGroup::frontToBackWindows().isEmpty(); }));
        delegate = std::make_unique<AppDelegate>(AppDelegate::Options{
            .storePath = folder.filePath(QStringLiteral("vorn.store")), .startUpdater = [] {}});
        delegate->applicationDidFinishLaunching();
        home = WindowController::getController(WindowTabGroup::keyWindow());
    }

    static NotebookViewController *notebookWindow()
    {
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (auto *controller = window->findChild<NotebookViewController *>())
                return controller;
        }
        return nullptr;
    }

    // A notebook made from the home screen, its window shown and `text` typed over its title.
    void typeANewNotebooksTitle(const QString &text, NotebookViewController *&window, QLineEdit *&title)
    {
        auto *homeView = home->loadedWindow()->findChild<HomeView *>();
        ASSERT_NE(homeView, nullptr);
        homeView->createAndOpenNotebook();
        ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
        title = window->findChild<QLineEdit *>(QStringLiteral("NotebookTitleField"));
        ASSERT_NE(title, nullptr);
        QApplication::setActiveWindow(window->window());
        title->setFocus();
        ASSERT_TRUE(test::pumpUntil([&] { return title->hasFocus(); }));
        title->selectAll();
        QTest::keyClicks(title, text);
    }

    // The stored title of notebook `id` once the program has started again.
    QString titleAfterARelaunch(const QUuid &id)
    {
        relaunch();
        ModelContext context(delegate->sharedModelContainer());
        for (const auto &notebook : context.fetch<Notebook>({}))
            if (notebook->id() == id)
                return notebook->title();
        ADD_FAILURE() << "the notebook is gone";
        return {};
    }

    void screenshot(NotebookViewController *controller, const QString &name)
    {
        QWidget *group = controller->window();
        QTest::qWait(100);
        const QImage image = group->grab().toImage();
        const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    std::optional<bool> before = Palette::shared().applicationAppearance();
};

TEST_F(NotebookWindowShellTest, ANewNotebookKeepsItsBlocksAcrossARelaunchAndCtrlEOpensThePanel)
{
    auto *homeView = home->loadedWindow()->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);
    homeView->createAndOpenNotebook();
    NotebookViewController *window = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    NotebookDataController &data = window->dataController();
    ASSERT_NE(data.notebook(), nullptr);
    const QUuid id = data.notebook()->id();

    data.addQueryBlock();
    data.addChartBlock();
    data.addTextBlock();
    data.insertSingleValueBlock(1);
    data.toggleBlockDashboardVisibility(*data.blocks()[2]);
    std::vector<std::pair<QUuid, std::pair<NotebookBlockKind, bool>>> expected;
    for (const auto &block : data.blocks())
        expected.push_back({block->id(), {block->blockType(), block->isHiddenInDashboard()}});
    ASSERT_EQ(expected.size(), 4u);

    relaunch();
    WindowController::newTab(TabType::notebook(id));
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    std::vector<std::pair<QUuid, std::pair<NotebookBlockKind, bool>>> reopened;
    for (const auto &block : window->dataController().blocks())
        reopened.push_back({block->id(), {block->blockType(), block->isHiddenInDashboard()}});
    EXPECT_EQ(reopened, expected);
    for (size_t i = 0; i < window->dataController().blocks().size(); ++i)
        EXPECT_EQ(window->dataController().blocks()[i]->sortOrder(), qint64(i));

    // Ctrl+E in the notebook window opens the agent panel 350 wide, beside the main pane.
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
    NotebookInnerSplitController &split = *window->contentController()->innerSplitController();
    ASSERT_TRUE(test::pumpUntil([&] { return split.isAnimating(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return !split.isAnimating(); }));
    EXPECT_EQ(split.inspector()->width(), 350);
    const QRect pane = split.content()->geometry();
    const QRect panel = split.inspector()->geometry();
    EXPECT_LE(pane.right(), panel.left());
    EXPECT_GT(pane.width(), 300);

    Palette::shared().setApplicationAppearance(false);
    screenshot(window, QStringLiteral("notebook-window-light"));
    Palette::shared().setApplicationAppearance(true);
    screenshot(window, QStringLiteral("notebook-window-dark"));

    // With nothing focused the keys reach the top-level that holds the window: Ctrl+E closes
    // the panel again and Ctrl+W closes the notebook window.
    QWidget *top = window->window();
    ASSERT_NE(top, window);
    QTest::keyClick(top, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return !window->dataController().isRightSidebarVisible() && !split.isAnimating(); }));
    QTest::keyClick(top, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return notebookWindow() == nullptr; }));
}

// Renaming a notebook in its header retitles its window at once.
TEST_F(NotebookWindowShellTest, TheWindowTitleFollowsARename)
{
    NotebookViewController *window = nullptr;
    QLineEdit *title = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANewNotebooksTitle(QStringLiteral("Sales review"), window, title));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(window->dataController().title(), QStringLiteral("Sales review"));
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Sales review"));
}

// A title typed and not yet confirmed is kept when Ctrl+W closes the window, and after a relaunch.
TEST_F(NotebookWindowShellTest, ATitleTypedBeforeCtrlWIsKept)
{
    NotebookViewController *window = nullptr;
    QLineEdit *title = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANewNotebooksTitle(QStringLiteral("Churn"), window, title));
    const QUuid id = window->dataController().notebook()->id();
    QTest::keyClick(title, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return notebookWindow() == nullptr; }));
    EXPECT_EQ(titleAfterARelaunch(id), QStringLiteral("Churn"));
}

// A title typed and not yet confirmed is kept when Ctrl+Q quits, and after a relaunch.
TEST_F(NotebookWindowShellTest, ATitleTypedBeforeQuittingIsKept)
{
    NotebookViewController *window = nullptr;
    QLineEdit *title = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANewNotebooksTitle(QStringLiteral("Churn"), window, title));
    const QUuid id = window->dataController().notebook()->id();
    EXPECT_EQ(delegate->terminate(), nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return quits == 1; }));
    EXPECT_EQ(titleAfterARelaunch(id), QStringLiteral("Churn"));
}

// A notebook opened from the home list holds the keyboard in no field, so what is typed next does
// not rename it; but for the agent panel's prompt, which takes it whenever the panel is shown.
TEST_F(NotebookWindowShellTest, ANotebookOpenedFromTheHomeListGivesTheKeyboardToNoFieldButTheAgentPrompt)
{
    // As the program runs: scroll areas are no stops of their own.
    FocusRing::install();
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    auto notebook = std::make_shared<Notebook>(QStringLiteral("Churn"), QString(), NotebookStatus::exploratory);
    {
        ModelContext context(delegate->sharedModelContainer());
        context.insert(notebook);
        context.insert(std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::text, 0));
        context.save();
    }
    relaunch();
    auto *homeView = home->loadedWindow()->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);
    QWidget *row = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (row = homeView->findChild<QWidget *>(QStringLiteral("WorkspaceNotebookRow:Churn"))) && row->isVisible(); }));
    // Activating the window hands its first stop (the search button) the keyboard.
    QApplication::setActiveWindow(homeView->window());
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::focusWidget() && homeView->isAncestorOf(QApplication::focusWidget()); }));
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    NotebookViewController *window = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    QTest::qWait(20);
    QWidget *focused = QApplication::focusWidget();
    EXPECT_FALSE(qobject_cast<QLineEdit *>(focused)) << qPrintable(focused->objectName());
    QTest::keyClicks(focused ? focused : window->window(), QStringLiteral("zz"));
    EXPECT_EQ(window->findChild<QLineEdit *>(QStringLiteral("NotebookTitleField"))->text(), QStringLiteral("Churn"));
    EXPECT_EQ(window->dataController().title(), QStringLiteral("Churn"));

    // With the agent panel open, coming back to the notebook puts the caret in its prompt.
    window->dataController().setIsRightSidebarVisible(true);
    NotebookInnerSplitController &split = *window->contentController()->innerSplitController();
    ASSERT_TRUE(test::pumpUntil([&] { return split.inspector()->isVisible() && !split.isAnimating(); }));
    QWidget *prompt = window->findChild<NotebookAgentController *>()->chatInputView()->textView();
    ASSERT_TRUE(test::pumpUntil([&] { return prompt->hasFocus(); }));
    WindowController::showHome();
    ASSERT_TRUE(test::pumpUntil([&] { return !window->isVisible(); }));
    WindowController::switchToTab(TabType::notebook(notebook->id()));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return prompt->hasFocus(); }));
    window->dataController().setIsRightSidebarVisible(false);
    ASSERT_TRUE(test::pumpUntil([&] { return !split.inspector()->isVisible() && !split.isAnimating(); }));

    // So does an empty notebook's prompt.
    window->window()->close();
    ASSERT_TRUE(test::pumpUntil([&] { return notebookWindow() == nullptr; }));
    homeView->createAndOpenNotebook();
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    auto *empty = window->findChild<QWidget *>(QStringLiteral("EmptyStateInput"));
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return empty->hasFocus(); }));
    const QUuid emptyId = window->dataController().notebook()->id();
    WindowController::showHome();
    ASSERT_TRUE(test::pumpUntil([&] { return !window->isVisible(); }));
    WindowController::switchToTab(TabType::notebook(emptyId));
    ASSERT_TRUE(test::pumpUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return empty->hasFocus(); }));
}

// A new, empty notebook opens with the caret in its prompt: what the user types first is the
// question, not keys that land nowhere.
TEST_F(NotebookWindowShellTest, ANewNotebookFromHomeTakesTheFirstKeysIntoItsPrompt)
{
    FocusRing::install();
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    auto *homeView = home->loadedWindow()->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);
    QApplication::setActiveWindow(homeView->window());
    ASSERT_TRUE(test::pumpUntil([&] { return QApplication::focusWidget() && homeView->isAncestorOf(QApplication::focusWidget()); }));
    homeView->createAndOpenNotebook();
    NotebookViewController *window = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    auto *prompt = window->findChild<NotebookEmptyStateController *>();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return prompt->isVisible(); }));
    QTest::qWait(20);
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClicks(focused ? focused : window->window(), QStringLiteral("revenue by month"));
    EXPECT_EQ(prompt->inputMessage(), QStringLiteral("revenue by month"));
}

// Opening the agent panel puts the caret in its prompt; closing it leaves the keyboard in no part
// of the page, so what the user types next does not replace the notebook's title.
TEST_F(NotebookWindowShellTest, TheAgentPanelTakesTheKeyboardWhenItOpensAndGivesItToNoFieldWhenItCloses)
{
    NotebookViewController *window = nullptr;
    QLineEdit *title = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANewNotebooksTitle(QStringLiteral("Sales review"), window, title));
    QTest::keyClick(title, Qt::Key_Return);
    NotebookInnerSplitController &split = *window->contentController()->innerSplitController();
    auto *panel = window->findChild<NotebookAgentController *>();
    ASSERT_NE(panel, nullptr);
    QWidget *prompt = panel->chatInputView()->textView();

    for (int round = 0; round < 2; ++round) {
        window->dataController().setIsRightSidebarVisible(true);
        ASSERT_TRUE(test::pumpUntil([&] { return split.inspector()->isVisible() && !split.isAnimating(); }));
        EXPECT_TRUE(test::pumpUntil([&] { return prompt->hasFocus(); })) << "round " << round;
        // A first block, as the agent adds it while the panel is open: the page now shows its
        // header rather than the empty notebook's prompt. (A text block would take the keyboard.)
        if (round == 0)
            window->dataController().addQueryBlock();

        window->dataController().setIsRightSidebarVisible(false);
        ASSERT_TRUE(test::pumpUntil([&] { return !split.inspector()->isVisible() && !split.isAnimating(); }));
        // Qt hands the keyboard of a hidden widget on as Tab would, to the page's next field
        // (the title, all selected, or the block list).
        QWidget *focused = QApplication::focusWidget();
        EXPECT_FALSE(focused && split.content()->isAncestorOf(focused))
            << "round " << round << ": " << focused->metaObject()->className();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window->window();
        QTest::keyClicks(target, QStringLiteral("zz"));
        EXPECT_EQ(title->text(), QStringLiteral("Sales review")) << "round " << round;
        EXPECT_EQ(window->dataController().title(), QStringLiteral("Sales review"));
    }
}

TEST_F(NotebookWindowShellTest, ShowingTheAgentPanelFetchesTheTemporaryCredentialsAhead)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    test::AWSDouble aws;
    test::BedrockSettings settings(aws);
    WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    NotebookViewController *window = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (window = notebookWindow()) && window->isVisible(); }));
    // Showing the panel, before any agent turn, runs the identity pool and token service steps once.
    window->dataController().setIsRightSidebarVisible(true);
    EXPECT_TRUE(test::pumpUntil([&] { return aws.requests("sts").size() == 1; }));
    EXPECT_EQ(aws.requests("GetId").size(), 1u);
    EXPECT_EQ(aws.requests("chat").size(), 0u);
}

} // namespace
} // namespace vorn
