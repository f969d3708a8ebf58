#include "Views/Notebook/Blocks/NotebookBlocksController.h"

#include "Models/Connection.h"
#include "Models/NotebookCellType.h"
#include "Services/BookmarkManager.h"
#include "support/SampleData.h"
#include "Views/Notebook/Blocks/QueryBlockHost.h"
#include "Views/Notebook/Query/QueryBlockController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "CodeEditor/CodeView.h"
#include "Shared/Palette.h"
#include "Views/Dashboard/DashboardDragHandle.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Blocks/BlockInsertionIndicatorView.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Blocks/NotebookHostedItems.h"
#include "Views/Notebook/NotebookViewController.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Text/NotebookTextItem.h"
#include "Views/Notebook/Text/TextBlockController.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include "support/TestSupport.h"
#include "ui/Shared/MotionProbe.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"
#include "Views/Notebook/Chart/ChartBlockController.h"
#include "Views/Notebook/Chart/HoverableMenuItem.h"
#include <QTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <map>

using namespace vorn;
using K = NotebookBlockKind;

namespace {

// Our own layer stands in for the block controllers of other kinds: it logs what the list asks.
struct ControllerLog {
    // Load requests counted by block title, so blocks that share a title share a counter. A title
    // without an entry was not asked to load.
    std::map<QString, int> loads;
    // Run and cleanup requests in the order they came, written as "title: run" or "title:
    // cleanup".
    QStringList calls;
};

class RecordingController final : public NotebookBlockController {
public:
    // The log is shared with the fixture, so entries made while a controller is being removed can
    // still be read after the controller is gone.
    RecordingController(const std::shared_ptr<NotebookBlock> &block, NotebookDataController &data, std::shared_ptr<ControllerLog> log)
        : NotebookBlockController(block, data), log_(std::move(log))
    {
    }
    // The view may already have been destroyed along with a parent widget. The QPointer is null
    // then, and deleting null does nothing, so the view is not deleted twice.
    ~RecordingController() override { delete view_; }
    QWidget *view() override
    {
        // Created on the first request and handed out again after that. If the widget has been
        // destroyed meanwhile, the QPointer reads null and a new one is made.
        if (!view_)
            view_ = new QWidget;
        return view_;
    }
    // Counts rather than sets a flag, so that a second request for the same block shows up as 2.
    void loadDataIfNeeded() override { ++log_->loads[block_->title()]; }
    // Has no co_await, so nothing in it waits for the event loop. The title is read when the run
    // starts, which is why a block renamed to "Revenue" logs "Revenue: run".
    QCoro::Task<> run() override
    {
        log_->calls << block_->title() + ": run";
        co_return;
    }
    void cleanupSession() override { log_->calls << block_->title() + ": cleanup"; }

private:
    std::shared_ptr<ControllerLog> log_;
    QPointer<QWidget> view_;
};

} // namespace

class NotebookBlocksControllerTest : public test::NotebookStoreFixture {
protected:
    // The list over the stored notebook, shown in a window of its own.
    void show(int width = 1000, int height = 700)
    {
        // Blocks have to be stored before this point to be part of the opened notebook. Later ones
        // come through the data controller or the list.
        data = open();
        // The factory holds its own share of the log. Text blocks get their real controller
        // because tests check the text view's focus, and the other kinds get the recorder, so no
        // query runs.
        list = std::make_unique<NotebookBlocksController>(*data, nullptr, nullptr,
                                                          [log = log](const std::shared_ptr<NotebookBlock> &block, NotebookDataController &dc)
                                                              -> NotebookBlockController * {
                                                              if (block->blockType() == K::text)
                                                                  return makeStandardBlockController(block, dc);
                                                              return new RecordingController(block, dc, log);
                                                          });
        list->resize(width, height);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        // The items are waited for rather than expected right after show(). The extra
        // processEvents() then handles what is still queued before a test reads geometry.
        ASSERT_TRUE(test::pumpUntil([&] { return list->itemCount() == int(data->blocks().size()); }));
        QCoreApplication::processEvents();
    }
    // Reads the widgets, not the model, so comparing it with storedRows() covers both ends. An
    // untitled chart gives "Untitled Chart" here but "" in the stored rows.
    QStringList itemTitles() const
    {
        QStringList titles;
        // What each title shows: its text, or its placeholder while it has none.
        for (int i = 0; i < list->itemCount(); ++i) {
            const QLineEdit *title = list->item(i)->titleLabel();
            titles << (title->text().isEmpty() ? title->placeholderText() : title->text());
        }
        return titles;
    }
    // True when item i shows the very same block object as blocks()[i], for the whole list. The
    // counts are compared first so that the index stays in range while items are still catching
    // up, which makes this usable as a pumpUntil() condition.
    bool itemsFollowBlocks() const
    {
        if (list->itemCount() != int(data->blocks().size()))
            return false;
        for (int i = 0; i < list->itemCount(); ++i)
            if (list->item(i)->currentBlock() != data->blocks()[size_t(i)])
                return false;
        return true;
    }
    // Clicks the middle of the widget, so the widget must already have its final size.
    static void click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    std::shared_ptr<ControllerLog> log = std::make_shared<ControllerLog>();
    // Declared before the list and therefore destroyed after it: members go in reverse order, and
    // the list is built on a reference to this object.
    std::unique_ptr<NotebookDataController> data;
    std::unique_ptr<NotebookBlocksController> list;
};

// Pins the raw values, icons and block kinds in declaration order. The "-" marks a type without a
// block kind, which here is Python and Parameter.
TEST(NotebookCellTypeTest, CasesIconsAndKinds)
{
    QStringList seen;
    for (NotebookCellType type : allNotebookCellTypes)
        seen << rawValue(type) + "/" + icon(type) + "/" + (blockKind(type) ? displayName(*blockKind(type)) : "-");
    EXPECT_EQ(seen, (QStringList{"Query/terminal/Query", "Python/chevron.left.forwardslash.chevron.right/-", "Text/doc.text/Text",
                                 "Chart/chart.bar/Chart", "Single Value/numbers.rectangle/Single Value", "Parameter/slider.horizontal.3/-"}));
    EXPECT_EQ(notebookCellTypeFromRawValue(u"Single Value"), NotebookCellType::singleValue);
    // The lookup is case-sensitive: "Query" is a raw value, "query" is not.
    EXPECT_FALSE(notebookCellTypeFromRawValue(u"query"));
    EXPECT_FALSE(isEnabled(NotebookCellType::python));
}

TEST_F(NotebookBlocksControllerTest, TheAddBlockBarAppendsOrInsertsAndTheListFollows)
{
    storeBlock(K::text, "Intro");
    show();
    NotebookActionBarView *bar = list->actionBarView();
    QStringList labels;
    for (auto *button : bar->buttons())
        labels << rawValue(button->type());
    // Python and Parameter are not offered. Other tests pick buttons by these positions: 0 is
    // Query, 1 is Text, 2 is Chart and 3 is Single Value.
    EXPECT_EQ(labels, (QStringList{"Query", "Text", "Chart", "Single Value"}));

    // The pointer is kept to show later that adding a block reuses this item instead of rebuilding
    // the list.
    NotebookBaseItem *intro = list->item(0);
    click(bar->buttons()[0]);
    ASSERT_TRUE(test::pumpUntil([&] { return list->itemCount() == 2; }));
    EXPECT_EQ(data->blocks()[1]->blockType(), K::query);
    EXPECT_TRUE(qobject_cast<NotebookQueryItem *>(list->item(1)));
    EXPECT_EQ(list->item(0), intro) << "a single addition keeps the other items";
    // The layout works in fractional coordinates and widgets in whole pixels, hence the toRect().
    EXPECT_EQ(list->item(1)->geometry(), list->gridLayout().layoutAttributesForItem(1)->toRect());

    // A press dragged out of the button and released outside creates nothing.
    QWidget *chart = bar->buttons()[2];
    QTest::mousePress(chart, Qt::LeftButton, {}, chart->rect().center());
    // The move is built by hand so that it carries the held left button, as a real drag does. The
    // point (-40, -40) lies outside the button whatever its size.
    QMouseEvent out(QEvent::MouseMove, QPointF(-40, -40), chart->mapToGlobal(QPointF(-40, -40)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(chart, &out);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(-40, -40));
    QCoreApplication::processEvents();
    // Still Intro and the query: the release outside did not add a chart.
    EXPECT_EQ(data->blocks().size(), 2u);

    // An inline bar inserts at its index, and an index the notebook no longer reaches appends.
    int inserted = 0;
    NotebookActionBarView atTop(*data, 0, [&] { ++inserted; });
    atTop.handleCellType(NotebookCellType::chart);
    // With the chart inserted at 0 the notebook holds three blocks, so 99 lies past the end and
    // the single value lands at index 3.
    NotebookActionBarView pastEnd(*data, 99, [&] { ++inserted; });
    pastEnd.handleCellType(NotebookCellType::singleValue);
    // Python has no block kind, so no block is added, yet the callback still runs. That is why the
    // count is 3 while only two blocks are new.
    pastEnd.handleCellType(NotebookCellType::python);
    EXPECT_EQ(inserted, 3) << "the owner is told after every use";
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks(); }));
    EXPECT_EQ(itemTitles(), (QStringList{"Untitled Chart", "Intro", "Untitled Query", "Untitled Single Value"}));
    // Untitled blocks are stored with an empty title. The "Untitled ..." text exists only as a
    // placeholder in the field.
    EXPECT_EQ(storedRows(), (QStringList{"", "Intro", "", ""}));
}

// A title the user gave is drawn darker than the pale "Untitled ..." placeholder, in either
// appearance: named and unnamed blocks do not look alike.
TEST_F(NotebookBlocksControllerTest, ATitleReadsDarkerThanThePlaceholderOfAnUntitledBlock)
{
    storeBlock(K::chart, "Revenue by country");
    storeBlock(K::chart, "");
    show();
    // The strongest ink of a field: its greatest distance in grey from its empty corner.
    const auto ink = [](QWidget *field) {
        const QImage image = field->grab().toImage();
        // The corner pixel serves as the background, which holds as long as neither text nor frame
        // is drawn there.
        const int background = qGray(image.pixel(0, 0));
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - background));
        return strongest;
    };
    for (const bool dark : {false, true}) {
        // Both calls and the event turn come before any grab, so that the fields are painted in
        // the new appearance.
        Palette::shared().setApplicationAppearance(dark);
        Palette::applyToApplication();
        QCoreApplication::processEvents();
        const QColor page = Palette::color(NamedColor::windowBackground, dark);
        // What a colour of the palette shows as over the page.
        const auto expected = [&](NamedColor named) {
            const QColor c = Palette::color(named, dark);
            // Blending moves the page towards the ink by the ink's alpha, so the visible
            // difference is alpha times the grey distance. Black at alpha 0.5 on a white page
            // gives 0.5 * 255 = 127.5, rounded to 128.
            return int(std::lround(c.alphaF() * std::abs(qGray(c.rgb()) - qGray(page.rgb()))));
        };
        QLineEdit *titled = list->item(0)->titleLabel();
        QLineEdit *untitled = list->item(1)->titleLabel();
        ASSERT_EQ(untitled->placeholderText(), "Untitled Chart");
        const int title = ink(titled), placeholder = ink(untitled);
        const char *mode = dark ? "dark" : "light";
        // The margin of 16 grey levels leaves room for text smoothing, whose strongest pixel need
        // not reach the full colour. The gap of more than 30 between the two fields is checked
        // separately below.
        EXPECT_NEAR(title, expected(NamedColor::secondaryLabel), 16) << mode;
        EXPECT_NEAR(placeholder, expected(NamedColor::tertiaryLabel), 16) << mode;
        EXPECT_GT(title, placeholder + 30) << mode;
        // The picture is written only when the variable names a folder, so an ordinary run leaves
        // no files behind.
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty())
            list->grab().save(folder + QStringLiteral("/block-titles-") + mode + QStringLiteral(".png"));
    }
    // The palette is shared by the whole process and the loop ends on dark. Without the reset that
    // choice would carry over into later tests.
    Palette::shared().setApplicationAppearance(std::nullopt);
    Palette::applyToApplication();

    // A title longer than a narrow block's field is cut at its tail with "…" until it is edited.
    list->resize(200, 700);
    QCoreApplication::processEvents();
    TruncatingLineEdit *titled = list->item(0)->titleLabel();
    // A precondition: if the title fitted into the field, the checks on the cut text would prove
    // nothing.
    ASSERT_LT(titled->width(), titled->fontMetrics().horizontalAdvance(titled->text()));
    const QString shown = titled->displayedText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The ellipsis counts towards the width, so the cut has to leave room for it.
    EXPECT_LE(titled->fontMetrics().horizontalAdvance(shown), titled->width());
    titled->setFocus();
    QCoreApplication::processEvents();
    // Focus starts editing, and the field then shows the full title again. The text itself was not
    // shortened, only what was displayed.
    EXPECT_EQ(titled->displayedText(), "Revenue by country");
}

TEST_F(NotebookBlocksControllerTest, ItemsFollowMovesAndDeletionsAndNewTextTakesFocus)
{
    storeBlock(K::query, "One", false, 380);
    storeBlock(K::text, "Two");
    storeBlock(K::chart, "Three");
    show();
    NotebookBaseItem *first = list->item(0);
    // The target index counts positions before the block is taken out. With three blocks, 3 means
    // after the last one, so "One" ends up at index 2.
    data->moveBlock(0, 3);
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks(); }));
    EXPECT_EQ(list->item(2), first) << "a move keeps the item";
    EXPECT_EQ(itemTitles(), (QStringList{"Two", "Three", "One"}));

    // Index 2 is "One", the query that was just moved there. Its recorder logs the cleanup under
    // that title.
    data->deleteBlock(*data->blocks()[2]);
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return log->calls.contains("One: cleanup"); })) << "a removed query block's session is cleaned up";

    // Goes between "Two" and "Three", so the new item is expected at index 1.
    data->insertTextBlock(1);
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks(); }));
    auto *added = qobject_cast<NotebookTextItem *>(list->item(1));
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->textView()->hasFocus()) << "a text block added after the first load takes the keyboard";
}

TEST_F(NotebookBlocksControllerTest, BlocksLoadOnceWhenTheyComeWithin300PointsOfTheView)
{
    // A stored height of 380 gives a row of 421, and twelve such rows reach far beyond the window,
    // so some blocks stay out of range throughout the test.
    for (int i = 0; i < 12; ++i)
        storeBlock(K::query, QStringLiteral("Q%1").arg(i), false, 380);
    show(1000, 600);
    // Rows of 421 + 48 from y 32: the view and its 300-point band reach rows 0 to 1.
    EXPECT_EQ(log->loads, (std::map<QString, int>{{"Q0", 1}, {"Q1", 1}}));
    QScrollBar *bar = list->scrollView()->verticalScrollBar();
    // At 2000 the view and its band cover about 1700 to 2900. Q5 starts at 32 + 5 * 469 = 2377 and
    // is inside, while Q11 starts at 5191 and is not. Going back to 0 and down again brings loaded
    // blocks into range a second time, which must not load them again.
    bar->setValue(2000);
    QCoreApplication::processEvents();
    bar->setValue(0);
    QCoreApplication::processEvents();
    bar->setValue(2000);
    QCoreApplication::processEvents();
    for (const auto &[title, count] : log->loads)
        EXPECT_EQ(count, 1) << title.toStdString();
    EXPECT_TRUE(log->loads.count("Q5"));
    // count() looks a title up without adding it, whereas operator[] would create the entry being
    // tested for.
    EXPECT_FALSE(log->loads.count("Q11"));
}

TEST_F(NotebookBlocksControllerTest, TheBlockMenuActsOnTheNotebookAndReleasesTheItem)
{
    storeBlock(K::chart, "Chart", false, 280);
    storeBlock(K::query, "Query", false, 200);
    show();
    // Reads the menu that is open at the time of the call, so a menu must be showing. Disabled
    // entries are marked with " (off)".
    const auto entries = [&] {
        QStringList result;
        for (HoverableMenuItem *entry : list->blockMenu()->items())
            result << entry->title() + (entry->isItemEnabled() ? "" : " (off)");
        return result;
    };
    // Takes a position in the list of entries: 0 is Add Above and 1 is Add Below.
    const auto choose = [&](int entry) {
        QWidget *row = list->blockMenu()->items()[entry];
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    };
    click(list->item(0)->actionBar()->menuButton());
    ASSERT_TRUE(list->blockMenu());
    EXPECT_EQ(entries(), (QStringList{"Add Above", "Add Below", "Move Up (off)", "Move Down", "Duplicate", "Hide from Dashboard", "Delete Block"}));
    // The open menu keeps the bar of its block visible even when the pointer is elsewhere.
    // Choosing an entry has to release it again, as checked below.
    EXPECT_TRUE(list->item(0)->forceActionBarVisible());
    choose(0); // Add Above: a text block above the chart
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks() && list->itemCount() == 3; }));
    EXPECT_FALSE(list->blockMenu());
    // The chart has moved to index 1 because the new text block sits above it.
    EXPECT_FALSE(list->item(1)->forceActionBarVisible());
    EXPECT_EQ(data->blocks()[0]->blockType(), K::text);

    // Opened through the list directly, with the block and the button to place the menu at. The
    // query is now the last of three blocks, so it cannot move down.
    list->showBlockMenu(data->blocks()[2], list->item(2)->actionBar()->menuButton());
    EXPECT_EQ(entries().value(3), "Move Down (off)");
    choose(1); // Add Below: a query below the query
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks() && list->itemCount() == 4; }));
    EXPECT_EQ(data->blocks()[3]->blockType(), K::query);

    // Renaming saves at once; the run button spins until the run ends; text blocks have none.
    QLineEdit *title = list->item(1)->titleLabel();
    title->setFocus();
    // Selects the old title so that the typed one replaces it instead of being added to it.
    title->selectAll();
    QTest::keyClicks(title, "Revenue");
    QTest::keyClick(title, Qt::Key_Return);
    // Read straight after Return without pumping events: the rename must already be stored by
    // then.
    EXPECT_EQ(storedRows().value(1), "Revenue");
    click(list->item(1)->actionBar()->runButton());
    // Waits for both signs, the run in the log and the spinner gone, since the button may stop
    // loading a little after the run itself.
    ASSERT_TRUE(test::pumpUntil([&] { return log->calls.contains("Revenue: run") && !list->item(1)->actionBar()->runButton()->isLoading(); }));
    EXPECT_TRUE(list->item(0)->actionBar()->runButton()->isHidden());

    // With its button at the screen's bottom right the menu opens above it, wholly on the screen.
    const QRect screen = list->screen()->availableGeometry();
    QWidget *button = list->item(0)->actionBar()->menuButton();
    // Moves the list by the distance between the two corners, less 2 pixels each way. With the
    // button's corner at (700, 100) and the screen's at (1919, 1079) the list moves by (1217, 977)
    // and the button's corner lands on (1917, 1077).
    list->move(list->pos() + screen.bottomRight() - button->mapToGlobal(button->rect().bottomRight()) - QPoint(2, 2));
    QCoreApplication::processEvents();
    list->showBlockMenu(data->blocks()[0], button);
    ASSERT_TRUE(list->blockMenu());
    // Where it was put (the offscreen platform draws a frame no popup has on a desktop).
    QWidget *panel = list->blockMenu()->window();
    const QMargins frame = panel->windowHandle() ? panel->windowHandle()->frameMargins() : QMargins();
    // geometry() leaves the window frame out, so the frame's margins are taken off to get the
    // position the popup was given.
    const QRect menu(panel->geometry().topLeft() - QPoint(frame.left(), frame.top()), panel->size());
    EXPECT_TRUE(screen.contains(menu)) << menu.x() << "," << menu.y() << " " << menu.width() << "x" << menu.height();
    // The menu has to end at or above the button's top edge, so it does not cover the button it
    // belongs to.
    EXPECT_LE(menu.bottom(), button->mapToGlobal(QPoint(0, 0)).y());
    list->blockMenu()->window()->close();
}

TEST_F(NotebookBlocksControllerTest, DraggingAHandleReordersAndTheOrderIsKept)
{
    storeBlock(K::query, "Q", false, 200);
    storeBlock(K::text, "T", false, 80);
    storeBlock(K::singleValue, "A");
    // The flag puts B into the same row as A. storedRows() shows such a block with a leading "+".
    storeBlock(K::singleValue, "B", true);
    show(1000, 1200);
    // The drag calls take screen positions, while the layout's frames are relative to the
    // collection view.
    const auto global = [&](QPointF p) { return list->collectionView()->mapToGlobal(p); };
    // T (row 1) dragged below the card row.
    const QRectF cards = list->gridLayout().cachedRows()[2].frame;
    list->beginDrag(1, global({100, 300}));
    EXPECT_TRUE(list->dragController()->isDragging());
    // The rows are Q, T and the two cards, so a point below the last one means row 3. That index
    // still counts T's own row, although T is about to leave it.
    list->updateDrag(global({100, cards.bottom() + 200}));
    ASSERT_TRUE(list->currentDropIntent());
    EXPECT_EQ(*list->currentDropIntent(), NotebookDropIntent::insertRow(3));
    EXPECT_TRUE(list->gridLayout().insertGapFrame()) << "the gap opens where the block would land";
    list->endDrag(global({100, cards.bottom() + 200}));
    EXPECT_FALSE(list->dragController()->isDragging());
    EXPECT_FALSE(list->gridLayout().insertGapFrame());
    // Checked without pumping events: by the time endDrag() returns, the items already match the
    // new order.
    EXPECT_TRUE(itemsFollowBlocks());
    EXPECT_EQ(storedRows(), (QStringList{"Q", "A", "+B", "T"}));

    // Card B dragged before card A: it heads the row.
    const QRectF a = *list->gridLayout().layoutAttributesForItem(1);
    // After the first drop the order is Q, A, B, T, so B is item 2 and A is item 1.
    list->beginDrag(2, global(a.center()));
    list->updateDrag(global({a.left() + 10, a.center().y()}));
    list->endDrag(global({a.left() + 10, a.center().y()}));
    // The "+" has passed from B to A: the first card starts the row and the second one joins it.
    EXPECT_EQ(storedRows(), (QStringList{"Q", "B", "+A", "T"}));

    // A cancelled drag moves nothing.
    list->beginDrag(0, global({100, 100}));
    list->updateDrag(global({100, 2000}));
    // Ends the drag without applying the drop position reached so far, unlike endDrag().
    list->cleanupDrag();
    EXPECT_EQ(storedRows(), (QStringList{"Q", "B", "+A", "T"}));
    EXPECT_TRUE(itemsFollowBlocks());
}

TEST_F(NotebookBlocksControllerTest, TheCardRowPreviewFollowsThePointerAcrossTheHoveredCardAndTheDropLandsThere)
{
    storeBlock(K::singleValue, "A");
    storeBlock(K::text, "T", false, 80);
    storeBlock(K::singleValue, "B");
    show(1000, 900);
    const auto global = [&](QPointF p) { return list->collectionView()->mapToGlobal(p); };
    // Gives the position of the filled column when the preview has exactly two columns and one of
    // them is filled, and -1 otherwise, so a missing preview cannot pass for column 0.
    const auto targetColumn = [&] {
        const auto &columns = list->dropDivisions();
        std::vector<int> filled;
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[size_t(i)].fill)
                filled.push_back(i);
        return columns.size() == 2 && filled.size() == 1 ? filled.front() : -1;
    };
    // Taken before the drag starts, so the points used below refer to A's resting place even if
    // the preview shifts it.
    const QRectF a = *list->gridLayout().layoutAttributesForItem(0);
    list->beginDrag(2, global(list->gridLayout().layoutAttributesForItem(2)->center()));
    ASSERT_TRUE(list->dragController()->isDragging());
    list->updateDrag(global({a.left() + 10, a.center().y()}));
    ASSERT_EQ(list->currentDropIntent(), NotebookDropIntent::insertInRow(0, 0));
    EXPECT_EQ(targetColumn(), 0) << "left of A's middle: B would go first";
    // Over the same card, past its middle: the preview moves with the pointer.
    const QPointF right(a.right() - 10, a.center().y());
    list->updateDrag(global(right));
    // The intent is the same on both halves of the card. The side shows only in the filled column,
    // so comparing intents alone would miss a preview that stopped following the pointer.
    ASSERT_EQ(list->currentDropIntent(), NotebookDropIntent::insertInRow(0, 0));
    EXPECT_EQ(targetColumn(), 1) << "right of A's middle: B would go after A";
    list->endDrag(global(right));
    // B joins A's row from below T, so T becomes the last block without being moved itself.
    EXPECT_EQ(storedRows(), (QStringList{"A", "+B", "T"})) << "the drop lands where the preview showed";
}

// A block dragged by the handle of its hovered item: the faded source and the chrome inside it
// paint without a painter warning, frame after frame.
TEST_F(NotebookBlocksControllerTest, AHoveredBlockFadesForItsDragWithoutPainterWarnings)
{
    storeBlock(K::text, "T", false, 120);
    storeBlock(K::text, "U", false, 120);
    show(1000, 700);
    NotebookBaseItem *source = list->item(1);
    source->setHovered(true); // the pointer rests on the handle it presses
    // The handle must be showing before the drag begins, so that the faded block really has chrome
    // to paint inside it.
    ASSERT_TRUE(test::pumpUntil([&] { return source->dragHandle()->isVisible(); }));
    const auto global = [&](QPointF p) { return list->collectionView()->mapToGlobal(p); };
    list->beginDrag(1, global({100, 200}));
    for (int step = 1; step <= 5; ++step) {
        list->updateDrag(global({100, 200.0 - 30 * step}));
        // repaint() paints immediately, whereas update() could merge several steps into one frame.
        // The pointer passes through 170, 140, 110, 80 and 50 on the way up.
        list->repaint();
        QCoreApplication::processEvents();
    }
    list->endDrag(global({100, 20}));
    EXPECT_EQ(storedRows(), (QStringList{"U", "T"}));
}

// Text, a query on a copy of chinook and a chart of its result, in light and dark.
// A gallery, not a check: the three kinds of block on chinook in both appearances, to be looked at.
TEST_F(NotebookBlocksControllerTest, GalleryOfTextQueryAndChartBlocksOnChinook)
{
    const QString shots = qEnvironmentVariable("VORN_SCREENSHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "a gallery: set VORN_SCREENSHOTS to a folder to save the shots";
    const QString chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
    // QFile::copy() takes the permissions over as well, so a copy of a read-only file would be
    // read-only too.
    QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook),
                                                   QStringLiteral("chinook"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    writer->insert(connection);
    writer->save();
    storeBlock(K::text, "Summary", false, 140,
               "# Tracks by genre\nHow many tracks each **genre** has in the *chinook* store, see [the docs](docs.md).\n- `Track` joined with `Genre`\n> The eight largest");
    const auto query = storeBlock(K::query, "Top genres", false, 300);
    // The connection id ties the query to the connection stored above, and the chart further down
    // finds the query through its block id.
    query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = QStringLiteral("chinook"),
                                 .databaseType = QStringLiteral("sqlite"), .databaseName = {}, .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT g.Name AS genre, COUNT(*) AS tracks FROM Track t JOIN Genre g ON g.GenreId = t.GenreId\n"
                                                             "GROUP BY g.Name ORDER BY tracks DESC LIMIT 8"),
                                 .outputName = QStringLiteral("genres"), .rowLimit = 500});
    const auto chart = storeBlock(K::chart, "Tracks per genre", false, 280);
    ChartBlockConfig chartConfig;
    chartConfig.sourceQueryBlockId = query->id().toString(QUuid::WithoutBraces).toUpper();
    chartConfig.setXAxisColumn(QStringLiteral("genre"));
    chartConfig.setYAxisColumn(QStringLiteral("tracks"));
    chart->saveChartConfig(chartConfig);
    // The configurations have to be stored before the controllers in the loop load the notebook.
    writer->save();
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        // Built here instead of through show(), because the recorders would leave the query and
        // chart blocks empty.
        auto standard = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        standard->load();
        // Without a factory argument the list uses its standard controllers for the blocks.
        auto blocks = std::make_unique<NotebookBlocksController>(*standard, nullptr);
        blocks->resize(900, 1150);
        blocks->setPalette(Palette::widgetPalette(dark));
        blocks->setAutoFillBackground(true);
        blocks->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(blocks.get()));
        ASSERT_TRUE(test::pumpUntil([&] { return blocks->itemCount() == 3; }));
        auto *host = qobject_cast<QueryBlockHost *>(blocks->existingBlockController(standard->blocks()[1]->id()));
        ASSERT_TRUE(host);
        const auto viewModel = host->queryController()->viewModel();
        // Nothing in the test starts the query: loading the block is what runs it. The wait also
        // makes sure there is a result before the picture is taken.
        ASSERT_TRUE(test::pumpUntil([&] { return viewModel->queryResult().has_value(); })) << "the query ran on its first load";
        host->queryController()->toggleResultsCollapse();
        // Collapsing the results changes what the block needs in height, so the layout is worked
        // out again before the picture.
        blocks->invalidateLayoutAndHeight();
        QTest::qWait(400);
        const QString path = shots + (dark ? "/notebook-blocks-dark.png" : "/notebook-blocks-light.png");
        EXPECT_TRUE(blocks->grab().save(path));
        // The list goes first because it was built on the data controller. The short wait then
        // handles pending events while that controller still exists.
        blocks.reset();
        QTest::qWait(50);
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

TEST_F(NotebookBlocksControllerTest, IndicatorsOpenAnInsertionGapThatAClickAwayCloses)
{
    storeBlock(K::query, "Q", false, 380);
    storeBlock(K::singleValue, "A");
    storeBlock(K::singleValue, "B", true);
    storeBlock(K::text, "T", false, 100);
    show(1000, 1200);
    // The gap frames include the collection view's own offset, so it is added to the row
    // positions.
    const double y0 = list->collectionView()->y();
    const double w = list->collectionView()->width();
    // Rows at 32-453, 501-670 (cards), 718-859.
    EXPECT_EQ(list->insertionGapFrame(0), QRectF(0, y0, w, 32));
    // Rows 0 and 1 are 48 apart, from 453 to 501. The frame starts 12 above that space and ends 16
    // below it: 12 + 48 + 16 = 76, from 441 to 517.
    EXPECT_EQ(list->insertionGapFrame(1), QRectF(0, y0 + 441, w, 76));
    // This one starts right at the cards' lower edge, 670, and ends at 747, which is 29 into the
    // text row that starts at 718.
    EXPECT_EQ(list->insertionGapFrame(2), QRectF(0, y0 + 670, w, 77));
    // Three rows have three gaps, one above each. Below the last row there is none, as the add
    // block bar appends there.
    EXPECT_FALSE(list->insertionGapFrame(3));
    ASSERT_EQ(list->insertionIndicators().size(), 3u);

    // The hover comes before the press, as it would with a real pointer, and the press goes to the
    // middle of the pill.
    const auto release = [](BlockInsertionIndicatorView *indicator) {
        const QPoint at = indicator->pillRect().center().toPoint();
        indicator->setHovered(true);
        QTest::mousePress(indicator, Qt::LeftButton, {}, at);
        QTest::mouseRelease(indicator, Qt::LeftButton, {}, at);
    };
    release(list->insertionIndicators()[2]);
    ASSERT_TRUE(list->inlineActionBar());
    EXPECT_EQ(list->expandedGapIndex(), 2);
    // Gaps count rows while the insertion index counts blocks: Q is 0, the cards are 1 and 2, so
    // the row of T starts at block 3.
    EXPECT_EQ(list->inlineActionBar()->insertionIndex(), 3) << "the first block of the row below";
    EXPECT_TRUE(list->insertionIndicators()[2]->isHidden());
    ASSERT_TRUE(list->gridLayout().insertBarFrame());
    // The bar is inset by 20 on both sides, 20 + 960 + 20 = 1000, and takes the full height of gap
    // 2. It is given relative to the collection view, so y0 does not appear.
    EXPECT_EQ(*list->gridLayout().insertBarFrame(), QRectF(20, 670, 960, 77));
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_TRUE(list->inlineActionBar()) << "no key closes the gap";

    // A press in the bar's room beside its chrome only closes the gap.
    NotebookBaseItem *text = list->item(3);
    // The point (30, 700) lies within the bar's frame, which spans 20 to 980 across and 670 to 747
    // down, but close to its left edge and away from the buttons.
    const QPoint room = list->collectionView()->mapToGlobal(QPoint(30, 700));
    QWidget *under = QApplication::widgetAt(room);
    ASSERT_TRUE(under);
    // The press goes to whichever widget is on top at that point, as a real one would, instead of
    // to a widget chosen by the test.
    QTest::mousePress(under, Qt::LeftButton, {}, under->mapFromGlobal(room));
    QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFromGlobal(room));
    EXPECT_FALSE(list->inlineActionBar());
    EXPECT_FALSE(list->gridLayout().insertBarFrame());

    // Row 0's indicator inserts at 0; a bar button inserts there and closes the gap.
    release(list->insertionIndicators()[0]);
    ASSERT_TRUE(list->inlineActionBar());
    EXPECT_EQ(list->inlineActionBar()->insertionIndex(), 0);
    // The first row normally starts at 32, so opening the gap moves it down by 28.
    EXPECT_EQ(list->gridLayout().cachedRows()[0].frame.top(), 60) << "the room above the first row pushes it down";
    QWidget *textButton = list->inlineActionBar()->buttons()[1];
    click(textButton);
    ASSERT_TRUE(test::pumpUntil([&] { return itemsFollowBlocks() && list->itemCount() == 5; }));
    EXPECT_EQ(data->blocks()[0]->blockType(), K::text);
    // The bar disappears separately from the new item arriving, so it gets a wait of its own.
    ASSERT_TRUE(test::pumpUntil([&] { return !list->inlineActionBar(); }));
    // The item for T is still the one fetched before the insertion. It only moved from index 3 to
    // 4.
    EXPECT_EQ(list->item(4), text);

    // A press anywhere else closes the gap and goes on to its target.
    release(list->insertionIndicators()[1]);
    ASSERT_TRUE(list->inlineActionBar());
    QLineEdit *title = list->item(0)->titleLabel();
    // One click has two effects to check: it closes the gap, and it still reaches the title, which
    // takes the focus.
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_FALSE(list->inlineActionBar());
    EXPECT_TRUE(title->hasFocus());
}

TEST_F(NotebookBlocksControllerTest, AnEmptyNotebookWindowAddsItsFirstBlocksFromTheBar)
{
    // The whole notebook window with its own data controller. The fixture's notebook has no blocks
    // at this point, so the empty state is shown.
    NotebookViewController window(notebook->id(), *container);
    window.resize(1100, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *prompt = window.findChild<QWidget *>(QStringLiteral("NotebookEmptyState"));
    ASSERT_TRUE(prompt && prompt->isVisible());
    auto *bar = prompt->findChild<NotebookActionBarView *>();
    ASSERT_TRUE(bar);
    click(bar->buttons()[1]);
    // Looked up before the block has arrived: the list already exists but is hidden while the
    // prompt is up, so the wait covers its visibility as well as its item.
    auto *blocks = window.findChild<NotebookBlocksController *>();
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->isVisible() && blocks->itemCount() == 1; }));
    click(blocks->actionBarView()->buttons()[0]);
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->itemCount() == 2; }));
    EXPECT_TRUE(qobject_cast<NotebookQueryItem *>(blocks->item(1)));
    EXPECT_TRUE(qobject_cast<NotebookTextItem *>(blocks->item(0)));
}

// A text block added from the empty notebook's prompt, or after the prompt's first block (which
// came while the list was hidden behind it), takes the keyboard: what is typed next goes into it,
// not nowhere or into another block.
TEST_F(NotebookBlocksControllerTest, TextBlocksAddedFromThePromptOrAfterItTakeTheKeyboard)
{
    for (const bool textFirst : {true, false}) {
        SCOPED_TRACE(textFirst ? "text first" : "query first");
        // A new notebook for each pass, since the first pass leaves a block behind and the prompt
        // shows only for an empty one.
        auto empty = std::make_shared<Notebook>(QStringLiteral("Empty"), QString(), NotebookStatus::exploratory);
        writer->insert(empty);
        writer->save();
        NotebookViewController window(empty->id(), *container);
        window.resize(1100, 800);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only within the active window, so being exposed is not
        // enough for the checks below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *prompt = window.findChild<QWidget *>(QStringLiteral("NotebookEmptyState"));
        ASSERT_TRUE(prompt && prompt->isVisible());
        click(prompt->findChild<NotebookActionBarView *>()->buttons()[textFirst ? 1 : 0]);
        auto *blocks = window.findChild<NotebookBlocksController *>();
        ASSERT_TRUE(test::pumpUntil([&] { return blocks->isVisible() && blocks->itemCount() == 1; }));
        if (textFirst) {
            auto *text = qobject_cast<NotebookTextItem *>(blocks->item(0));
            ASSERT_TRUE(text);
            // The focus must have arrived before typing, otherwise the keys would not show that a
            // user could simply start writing.
            ASSERT_TRUE(test::pumpUntil([&] { return text->textView()->hasFocus(); }));
            QTest::keyClicks(text->textView(), QStringLiteral("hello"));
            // The typed text has reached the block itself and not just the editor widget.
            EXPECT_EQ(window.dataController().blocks()[0]->textContent(), QStringLiteral("hello"));
            continue;
        }
        click(blocks->actionBarView()->buttons()[1]);
        ASSERT_TRUE(test::pumpUntil([&] { return blocks->itemCount() == 2; }));
        auto *text = qobject_cast<NotebookTextItem *>(blocks->item(1));
        ASSERT_TRUE(text);
        EXPECT_TRUE(test::pumpUntil([&] { return text->textView()->hasFocus(); }));
    }
}

TEST_F(NotebookBlocksControllerTest, AChartBlockHostsTheChartBlocksOwnController)
{
    storeBlock(K::chart, "Invoices", false, 280);
    storeBlock(K::singleValue, "Total");
    // The standard view models and controllers are needed here because the test looks for the real
    // chart and card widgets inside the items.
    auto standard = std::make_unique<NotebookDataController>(
        notebook->id(), *container,
        NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                           .analytics = std::make_shared<SilentAnalyticsService>()});
    standard->load();
    NotebookBlocksController blocks(*standard, nullptr);
    blocks.resize(1000, 800);
    blocks.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blocks));
    // The item may be there before its content, so the wait asks for the chart controller inside
    // the container too.
    ASSERT_TRUE(test::pumpUntil([&] { return blocks.itemCount() == 2 && blocks.item(0)->blockContainer()->findChild<ChartBlockController *>(); }));
    // A single value without a configuration shows its card's content, still empty.
    const auto *card = blocks.item(1)->blockContainer()->findChild<QWidget *>(QStringLiteral("SingleValueConfigController"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->findChild<QWidget *>(QStringLiteral("SingleValueDisplayView")));
    EXPECT_FALSE(blocks.item(1)->resizeHandle()->isVisible());

    // Its configure button opens the block's editor, whole on the screen also where the button
    // sits at the screen's bottom edge.
    ASSERT_TRUE(blocks.item(1)->onConfigTapped);
    QWidget *button = blocks.item(1)->actionBar()->configButton();
    const QRect screen = blocks.screen()->availableGeometry();
    // Only the height changes. If the button ends at 300 and the screen's last line is 1079, the
    // list moves down by 1079 - 10 - 300 = 769 and the button ends at 1069, leaving no room for
    // the editor underneath.
    blocks.move(blocks.pos() + QPoint(0, screen.bottom() - 10 - button->mapToGlobal(QPoint(0, button->height())).y()));
    blocks.item(1)->onConfigTapped(button);
    QWidget *panel = nullptr;
    // The editor opens in a window of its own, so it is searched for among the top-level widgets
    // and not under the list.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("SingleValueConfigPanel") && top->isVisible())
            panel = top;
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("SingleValueConfigPopover")));
    EXPECT_TRUE(screen.contains(panel->frameGeometry())) << panel->frameGeometry().y() << "+" << panel->height();
    panel->close();
}

TEST_F(NotebookBlocksControllerTest, TheChromeFadesWithThePointerAndAForcedBarStays)
{
    storeBlock(K::query, "Q", false, 200);
    storeBlock(K::singleValue, "Card");
    show();
    NotebookBaseItem *item = list->item(0);
    EXPECT_TRUE(item->actionBar()->isHidden());
    item->setHovered(true);
    EXPECT_TRUE(item->actionBar()->isVisible());
    EXPECT_TRUE(item->dragHandle()->isVisible());
    EXPECT_TRUE(item->resizeHandle()->isVisible());
    // Gives the fade-in time to run before the pointer leaves, so that the next check sees a bar
    // on its way out.
    QTest::qWait(200);
    item->setHovered(false);
    EXPECT_TRUE(item->actionBar()->isVisible()) << "fading out";
    ASSERT_TRUE(test::pumpUntil([&] { return item->actionBar()->isHidden() && item->dragHandle()->isHidden(); }));
    // Running holds the action bar alone. Once it ends with no pointer on the block, the bar fades
    // out like before.
    item->setRunLoading(true);
    EXPECT_TRUE(item->actionBar()->isVisible()) << "a running block keeps its bar";
    EXPECT_TRUE(item->dragHandle()->isHidden()) << "the handles still follow the pointer";
    item->setRunLoading(false);
    ASSERT_TRUE(test::pumpUntil([&] { return item->actionBar()->isHidden(); }));

    // Kinds choose their buttons; a card has no resize handle and a configure button.
    NotebookBaseItem *card = list->item(1);
    card->setHovered(true);
    EXPECT_FALSE(card->actionBar()->configButton()->isHidden());
    EXPECT_FALSE(card->resizeHandle()->isVisible());
    // The width is 8 plus 26 for each button: four on the card make 112, three on the query make
    // 86.
    EXPECT_EQ(card->actionBar()->sizeHint(), QSize(8 + 4 * 26, 26));
    EXPECT_EQ(item->actionBar()->sizeHint(), QSize(8 + 3 * 26, 26));
    EXPECT_EQ(card->actionBar()->dashboardTooltip(), QStringLiteral("Hide from Dashboard"));
    // The tooltip names what the next click does, so it changes together with the block's flag.
    // The point (13, 10) is halfway across a button 26 wide.
    QTest::mouseClick(card->actionBar()->dashboardButton(), Qt::LeftButton, {}, QPoint(13, 10));
    EXPECT_EQ(card->actionBar()->dashboardTooltip(), QStringLiteral("Show in Dashboard"));
    EXPECT_TRUE(data->blocks()[1]->isHiddenInDashboard());
}

TEST_F(NotebookBlocksControllerTest, DragsAndGapsMoveTheBlocksOverAFifthOfASecondUnlessMotionIsReduced)
{
    storeBlock(K::query, "Q", false, 200);
    storeBlock(K::text, "T", false, 80);
    storeBlock(K::text, "U", false, 80);
    show(1000, 1200);
    const auto global = [&](QPointF p) { return list->collectionView()->mapToGlobal(p); };
    const auto frameOf = [&](int i) { return list->gridLayout().layoutAttributesForItem(i)->toRect(); };
    // Both passes run on the same list, so the second starts from the order the first one left.
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        // Has to be called right after the action, before events are pumped. An item that has
        // already arrived would fail the check that it is still on its way.
        const auto expectMove = [&](int i, const char *what) {
            QPropertyAnimation *move = test::runningAnimation(list->item(i), "geometry");
            if (reduced) {
                EXPECT_EQ(move, nullptr) << what << ": reduced motion moves at once";
                EXPECT_EQ(list->item(i)->geometry(), frameOf(i)) << what;
                return;
            }
            ASSERT_NE(move, nullptr) << what;
            EXPECT_EQ(move->duration(), 200) << what;
            // The layout holds the final frames as soon as the change is made. The animation only
            // brings the widget there.
            EXPECT_EQ(move->endValue().toRect(), frameOf(i)) << what;
            EXPECT_NE(list->item(i)->geometry(), frameOf(i)) << what << ": on its way";
        };
        // Waits until the items sit exactly on their layout frames, so the next action starts from
        // rest and its animation cannot be mistaken for an earlier one.
        const auto settled = [&] {
            return test::pumpUntil([&] {
                for (int i = 0; i < list->itemCount(); ++i)
                    if (list->item(i)->geometry() != frameOf(i))
                        return false;
                return true;
            });
        };

        // The source fades to 0.15 over 0.15 s.
        const QString title = list->item(2)->titleLabel()->text();
        list->beginDrag(2, global({100, 10}));
        QWidget *source = list->item(2);
        if (reduced) {
            EXPECT_EQ(test::runningFade(source), nullptr);
        } else {
            ASSERT_NE(test::runningFade(source), nullptr);
            EXPECT_EQ(test::runningFade(source)->duration(), 150);
        }
        // With reduced motion there is no fade and this passes immediately. Either way the opacity
        // below is read in its final state.
        ASSERT_TRUE(test::pumpUntil([&] { return !test::runningFade(source); }));
        EXPECT_DOUBLE_EQ(Motion::opacityOf(source), NotebookBlocksController::dragSourceOpacity);

        // Above the first row: the gap opens there and every row slides down.
        list->updateDrag(global({100, 5}));
        ASSERT_EQ(list->currentDropIntent(), NotebookDropIntent::insertRow(0));
        expectMove(0, "gap opening");
        ASSERT_TRUE(settled());

        // The drop: the items move to their new places; the source is opaque again at once.
        list->endDrag(global({100, 5}));
        // The same widget is checked although its block has changed position, since a move keeps
        // the item.
        EXPECT_EQ(Motion::opacityOf(source), 1);
        EXPECT_EQ(list->item(0)->titleLabel()->text(), title);
        expectMove(1, "after the drop");
        ASSERT_TRUE(settled());
        // The content height may be fractional and is rounded up, so that the last row is not cut
        // off.
        EXPECT_EQ(list->collectionView()->height(), int(std::ceil(list->gridLayout().collectionViewContentSize().height())))
            << "the list follows once the moves end";

        // An insertion gap above the first row opens and closes with the same move.
        BlockInsertionIndicatorView *indicator = list->insertionIndicators()[1];
        // The gap is above the first row, so the whole list shifts down and item 0 is enough to
        // see the animation. On closing, item 2 shows that the rows further down move as well.
        list->expandInsertionGap(0, 0);
        expectMove(0, "insertion gap");
        ASSERT_TRUE(settled());
        list->collapseInsertionGap(true);
        expectMove(2, "closing gap");
        ASSERT_TRUE(settled());

        // The indicator's lines and pill fade in over 0.15 s and out over 0.1 s.
        indicator->setHovered(true);
        if (reduced) {
            EXPECT_EQ(indicator->revealProgress(), 1);
        } else {
            ASSERT_NE(test::runningAnimation(indicator, "revealProgress"), nullptr);
            EXPECT_EQ(test::runningAnimation(indicator, "revealProgress")->duration(), 150);
        }
        // The fade-in has to finish first, so that the animation found after the pointer leaves is
        // the fade-out.
        ASSERT_TRUE(test::pumpUntil([&] { return indicator->revealProgress() == 1; }));
        indicator->setHovered(false);
        if (!reduced)
            EXPECT_EQ(test::runningAnimation(indicator, "revealProgress")->duration(), 100);
        ASSERT_TRUE(test::pumpUntil([&] { return indicator->revealProgress() == 0; }));
    }
}
