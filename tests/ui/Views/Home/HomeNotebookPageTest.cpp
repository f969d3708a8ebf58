#include "ui/Core/ShellFixture.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/GutterView.h"
#include "CodeEditor/Theme.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Platform/FetchDescriptor.h"
#include "Shared/Palette.h"
#include "Views/Home/HomeView.h"
#include "Views/NavigationRail/NavigationSidebarViewController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZER_HEAP 1
#endif
#endif
#ifdef VORN_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace vorn {
namespace {

// Bytes the process has allocated and not freed; a sanitizer's allocator keeps its own count.
qint64 heapInUse()
{
#ifdef VORN_SANITIZER_HEAP
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// The process's open descriptors on `path` and its journal and shared-memory files.
int openHandlesOn(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target == file || target == file + QStringLiteral("-wal") || target == file + QStringLiteral("-shm")
            || target == file + QStringLiteral("-journal"))
            ++count;
    }
    return count;
}

// A stored notebook with a few blocks, opened from the home list of the launched program.
class HomeNotebookPageTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        notebook = std::make_shared<Notebook>(QStringLiteral("Churn"), QStringLiteral("Monthly"), NotebookStatus::exploratory);
        ModelContext context(delegate->sharedModelContainer());
        context.insert(notebook);
        for (int i = 0; i < 4; ++i)
            context.insert(std::make_shared<NotebookBlock>(notebook->id(), i % 2 ? NotebookBlockKind::text : NotebookBlockKind::query, i));
        context.save();
        homeView = home->loadedWindow()->findChild<HomeView *>();
        ASSERT_NE(homeView, nullptr);
    }

    // Double-clicks the notebook's row on the home screen and waits for a notebook page.
    NotebookViewController *openFromHome()
    {
        QWidget *row = nullptr;
        if (!test::pumpUntil([&] { return homeView->isVisible() && (row = homeView->findChild<QWidget *>(QStringLiteral("WorkspaceNotebookRow:Churn"))) && row->isVisible(); })) {
            ADD_FAILURE() << "no row of the notebook on a visible home screen";
            return nullptr;
        }
        QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        NotebookViewController *shown = nullptr;
        if (!test::pumpUntil([&] { return (shown = shownNotebook()) != nullptr; }))
            ADD_FAILURE() << "no notebook page came forward";
        return shown;
    }

    // Presses the rail's home button on `page` and waits for the home screen.
    void goHome(NotebookViewController *page)
    {
        auto *rail = page->window()->findChild<NavigationSidebarViewController *>();
        for (auto *candidate : page->window()->findChildren<NavigationSidebarViewController *>()) {
            if (candidate->isVisible())
                rail = candidate;
        }
        ASSERT_NE(rail, nullptr);
        QTest::mousePress(rail->homeButton(), Qt::LeftButton);
        QTest::mouseRelease(rail->homeButton(), Qt::LeftButton);
        ASSERT_TRUE(test::pumpUntil([&] { return homeView->isVisible() && !shownNotebook(); }));
    }

    NotebookViewController *shownNotebook() const
    {
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (auto *page = window->findChild<NotebookViewController *>(); page && page->isVisible())
                return page;
        }
        return nullptr;
    }

    // Every live page of the notebook, shown or hidden.
    std::vector<NotebookViewController *> livePages() const
    {
        std::vector<NotebookViewController *> pages;
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            for (auto *page : window->findChildren<NotebookViewController *>()) {
                if (page->dataController().notebook() && page->dataController().notebook()->id() == notebook->id())
                    pages.push_back(page);
            }
        }
        return pages;
    }

    // The registry's windows that show the notebook.
    int registeredPages() const
    {
        int count = 0;
        for (const auto &[window, controller] : WindowController::windowControllers())
            count += controller->tabType() == TabType::notebook(notebook->id()) ? 1 : 0;
        return count;
    }

    // Lets pending deletions and deferred work run before anything is counted.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(40);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QString storePath() const { return folder.filePath(QStringLiteral("vorn.store")); }

    std::shared_ptr<Notebook> notebook;
    HomeView *homeView = nullptr;
};

// Ten trips home and back from the home list keep the one page: its count, the store's handles
// and the heap come back to where the first open left them, and Ctrl+W then closes the notebook.
TEST_F(HomeNotebookPageTest, GoingHomeAndReopeningKeepsOnePageAndGivesBackWhatItTook)
{
    settle();
    const int handlesBefore = openHandlesOn(storePath());
    ASSERT_GT(handlesBefore, 0);

    NotebookViewController *first = openFromHome();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(goHome(first));
    // A first trip warms what is made once (fonts, icons, the home rows' second build).
    NotebookViewController *warm = openFromHome();
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm, first);
    ASSERT_NO_FATAL_FAILURE(goHome(warm));
    settle();
    const int handles = openHandlesOn(storePath());
    const qint64 heap = heapInUse();
    EXPECT_GT(handles, handlesBefore);

    for (int trip = 0; trip < 10; ++trip) {
        SCOPED_TRACE(trip);
        NotebookViewController *shown = openFromHome();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, first);
        ASSERT_NO_FATAL_FAILURE(goHome(shown));
    }
    settle();
    EXPECT_EQ(registeredPages(), 1);
    EXPECT_EQ(livePages().size(), 1u);
    EXPECT_EQ(openHandlesOn(storePath()), handles);
    // A page of this notebook weighs megabytes; ten more would be far past this.
    EXPECT_LT(heapInUse() - heap, qint64(2) * 1024 * 1024) << "heap grew by " << (heapInUse() - heap) << " bytes";
    EXPECT_EQ(SidebarItemRegistry::shared().items().size(), 1u);

    // Ctrl+W on the page closes the notebook: no page of it comes back, the rail forgets it and
    // its store handles are given back.
    NotebookViewController *shown = openFromHome();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, first);
    QTest::keyClick(shown->window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return livePages().empty(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return homeView->isVisible(); }));
    EXPECT_EQ(shownNotebook(), nullptr);
    EXPECT_EQ(registeredPages(), 0);
    EXPECT_TRUE(SidebarItemRegistry::shared().items().empty());
    settle();
    EXPECT_EQ(openHandlesOn(storePath()), handlesBefore);
}

// A second open of a notebook brings its page forward, so what the page writes is all that is
// written: no hidden copy with the notebook as it was stores over it.
TEST_F(HomeNotebookPageTest, TwoOpensOfOneNotebookGiveOnePageWhoseEditsAreTheOnlyWriter)
{
    NotebookViewController *first = openFromHome();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(goHome(first));
    NotebookViewController *again = openFromHome();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(registeredPages(), 1);

    auto *title = again->findChild<QLineEdit *>(QStringLiteral("NotebookTitleField"));
    ASSERT_NE(title, nullptr);
    QApplication::setActiveWindow(again->window());
    title->setFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return title->hasFocus(); }));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Churn by region"));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_EQ(again->dataController().title(), QStringLiteral("Churn by region"));

    // Every live page of the notebook changes its description; each writes its whole record.
    const auto pages = livePages();
    EXPECT_EQ(pages.size(), 1u);
    for (auto *page : pages)
        page->dataController().setDescriptionText(QStringLiteral("By region, monthly"));

    ModelContext reader(delegate->sharedModelContainer());
    const auto stored = reader.fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("id"), notebook->id())});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->title(), QStringLiteral("Churn by region"));
    EXPECT_EQ(stored.front()->descriptionText(), QStringLiteral("By region, monthly"));
}

// A query block read back from the store lays its editor out as a block made on the page: the
// gutter is four of the fixed font's digits wide and the text starts right of it, in either
// appearance and again once the notebook is closed and opened afresh.
TEST_F(HomeNotebookPageTest, AStoredQueryBlocksGutterIsANewBlocksGutter)
{
    const auto chinook = openChinook();
    ASSERT_NE(chinook, nullptr);
    {
        ModelContext context(delegate->sharedModelContainer());
        auto blocks = context.fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebook->id())});
        const auto query = std::find_if(blocks.begin(), blocks.end(), [](const auto &b) { return b->sortOrder() == 0; });
        ASSERT_NE(query, blocks.end());
        const auto &connection = chinook->connection();
        (*query)->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                        .databaseType = QStringLiteral("sqlite"), .databaseName = {}, .schemaName = std::nullopt,
                                        .queryText = QStringLiteral("SELECT Name, Composer\nFROM Track\nLIMIT 5"),
                                        .outputName = QStringLiteral("tracks"), .rowLimit = 500});
        context.save();
    }
    const QFontMetricsF fixed(Theme::defaultLight().font());
    double digit = 0;
    for (const QChar c : QStringLiteral("0123456789"))
        digit = std::max(digit, fixed.horizontalAdvance(c));
    const int standard = int(std::ceil(4 * digit));

    // Every editor of the page, the stored ones and the one added last, once laid out.
    const auto expectGutters = [&](NotebookViewController *page, qsizetype editors) {
        QList<CodeView *> views;
        ASSERT_TRUE(test::pumpUntil([&] {
            views = page->findChildren<CodeView *>();
            return views.size() == editors && std::all_of(views.begin(), views.end(), [](CodeView *v) { return v->isVisible(); });
        })) << views.size() << " editors shown";
        QTest::qWait(100);
        for (CodeView *view : views) {
            SCOPED_TRACE(view->text().toStdString());
            EXPECT_EQ(view->gutterView()->width(), standard);
            EXPECT_EQ(view->viewport()->geometry().left(), view->contentsRect().left() + standard);
            EXPECT_EQ(view->font().family(), Theme::defaultLight().font().family());
        }
    };

    NotebookViewController *page = openFromHome();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return page->findChildren<CodeView *>().size() == 2; }));
    page->dataController().addQueryBlock();
    ASSERT_NO_FATAL_FAILURE(expectGutters(page, 3));
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        ASSERT_NO_FATAL_FAILURE(expectGutters(page, 3));
    }
    Palette::shared().setApplicationAppearance(std::nullopt);

    QTest::keyClick(page->window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return livePages().empty(); }));
    NotebookViewController *reopened = openFromHome();
    ASSERT_NE(reopened, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectGutters(reopened, 3));
}

} // namespace
} // namespace vorn
