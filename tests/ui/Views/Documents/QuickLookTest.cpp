/*
 * Exercises the Quick Look editor alone, then in its popover over a grid. Text goes in through
 * typed keys, Save turns on when it differs from what was shown, and a save passes through the
 * coordinator into a TableModificationTracker as a pending edit. The popover controller and the
 * last used size are shared by the whole process and the size is also kept in QSettings, so each
 * test that touches them holds a QuickLookSettings, which clears them before and after. Clearing
 * just the remembered size stands for a restart of the application.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/QuickLook/QuickLookPopoverController.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include "Shared/Palette.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>

using namespace vorn;
using namespace vorn::test;

namespace {

// Every test starts without a remembered or stored popover size.
struct QuickLookSettings : IsolatedSettings {
    // The base class has already pointed QSettings at an empty temporary folder, so neither the
    // memory nor the store holds a size now.
    QuickLookSettings() { QuickLookViewController::lastUsedContentSize().reset(); }
    // This body runs before the base class is destroyed, so the popover closes while the temporary
    // settings folder still exists.
    ~QuickLookSettings()
    {
        QuickLookPopoverController::shared().closePopover();
        QuickLookViewController::lastUsedContentSize().reset();
    }
};

// Collects what an editor reports. The callbacks hold a pointer to this object, so it must stay in
// place and outlive the editor, which is why the tests declare it first.
struct Recorder {
    QList<QString> saved;
    int dismissed = 0;
    QuickLookViewController::Options options()
    {
        return {.onSave = [this](QString text) { saved << text; }, .onDismiss = [this] { ++dismissed; }};
    }
};

// A timeout is recorded as a failure but does not stop the test, and the result can then be null,
// so callers assert on it before using it.
QuickLookPopover *shownPopover()
{
    EXPECT_TRUE(pumpUntil([] { return QuickLookPopoverController::shared().popover() && QuickLookPopoverController::shared().popover()->isVisible(); }));
    return QuickLookPopoverController::shared().popover();
}

void type(QWidget *target, const QString &text) { QTest::keyClicks(target, text); }

TEST(QuickLookEditorTest, SaveFollowsRealTextChangesOnly)
{
    QuickLookSettings settings;
    Recorder plain;
    QuickLookViewController editor(QStringLiteral("hello"), plain.options());
    editor.show();
    EXPECT_FALSE(editor.buttonState().isSaveEnabled());
    type(editor.textView(), QStringLiteral("!"));
    EXPECT_TRUE(editor.buttonState().isSaveEnabled());
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    // Undo takes back the typing, not the colouring.
    editor.textView()->undo();
    EXPECT_EQ(editor.textView()->toPlainText(), "hello");
    EXPECT_FALSE(editor.buttonState().isSaveEnabled());
    type(editor.textView(), QStringLiteral("!"));
    QTest::keyClick(editor.textView(), Qt::Key_Backspace);
    // Typing and deleting the same character gives "hello" again, so Save goes by comparing texts
    // and not by whether an edit took place.
    EXPECT_FALSE(editor.buttonState().isSaveEnabled());
    // Ctrl+Return saves only while Save is on; Escape dismisses without saving.
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(plain.saved.isEmpty());
    QTest::keyClick(editor.textView(), Qt::Key_Escape);
    // One and not two: the refused Ctrl+Return did not dismiss the editor either.
    EXPECT_EQ(plain.dismissed, 1);
    // Dismissing only called the recorder, so the same editor can still be typed into. The caret
    // stands at the end, which gives "hello world".
    type(editor.textView(), QStringLiteral(" world"));
    QTest::keyClick(editor.textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(plain.saved, QList<QString>{"hello world"});
    // Saving dismisses as well, which adds the second count to the one from Escape.
    EXPECT_EQ(plain.dismissed, 2);

    // Laid-out JSON opens with Save off: showing it is no change.
    Recorder json;
    // The integer has more digits than a double can hold and 1.10 ends in a zero that a parsed
    // number would lose, so both show whether the text of the numbers survives.
    QuickLookViewController document(QStringLiteral("{\"b\":12345678901234567890,\"a\":[1.10]}"), json.options());
    document.show();
    EXPECT_EQ(document.displayedInitialContent(), "{\n  \"a\" : [\n    1.10\n  ],\n  \"b\" : 12345678901234567890\n}");
    EXPECT_FALSE(document.buttonState().isSaveEnabled());
    // Coloured as JSON: the first key is a key string in the theme's light or dark colour.
    const QTextBlock second = document.textView()->document()->findBlockByNumber(1);
    // Highlighting lives in the block layout's formats and not in the document's text, so it has
    // to be read from there.
    const auto formats = second.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    // The second line is indented by two spaces, so the quote that opens the key "a" is at
    // position 2.
    EXPECT_EQ(formats.first().start, 2);
    EXPECT_EQ(formats.first().format.foreground().color(), QuickLookJSON::keyStringColour(Palette::shared().isDarkMode()));
    // The layout already differs from the text passed in, yet this must save nothing: the
    // comparison is with the text as displayed.
    QTest::keyClick(document.textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(json.saved.isEmpty());
    // An edit saves what was typed, minified, tokens and order as shown.
    document.textView()->setPlainText(QString(document.displayedInitialContent()).replace("1.10", "2.50"));
    ASSERT_TRUE(document.buttonState().isSaveEnabled());
    QTest::mouseClick(document.saveButton(), Qt::LeftButton);
    EXPECT_EQ(json.saved, QList<QString>{"{\"a\":[2.50],\"b\":12345678901234567890}"});

    // Invalid JSON is saved as typed.
    Recorder broken;
    QuickLookViewController invalid(QStringLiteral("{\"a\": NaN}"), broken.options());
    invalid.show();
    type(invalid.textView(), QStringLiteral(" "));
    invalid.saveAction();
    EXPECT_EQ(broken.saved, QList<QString>{"{\"a\": NaN} "});
}

// The rows fix the limits: at least 220 by 140, at most 1000 by 720, and no higher than 70 percent
// of the screen. Where limits conflict the minimum wins: a screen 100 high would allow 70, but the
// result is 140.
TEST(QuickLookEditorTest, ClampTable)
{
    struct Case {
        QSizeF requested;
        QRectF screen;
        std::optional<double> room;
        QSizeF expected;
    };
    // The height of 875 sets the limit of 612.5 in the first row, being 0.7 times 875. The offset
    // of 25 has no part in it.
    const QRectF laptop(0, 25, 1440, 875);
    const QList<Case> cases{
        {{1400, 900}, laptop, std::nullopt, {1000, 612.5}},
        {{100, 50}, laptop, std::nullopt, {220, 140}},
        {{600, 500}, laptop, 300.0, {600, 300}},
        // The room beside the anchor never takes the height below the minimum.
        {{600, 500}, laptop, 90.0, {600, 140}},
        {{2000, 2000}, QRectF(0, 0, 4000, 3000), std::nullopt, {1000, 720}},
        {{300, 300}, QRectF(0, 0, 200, 100), std::nullopt, {220, 140}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickLookViewController::clampedContentSize(c.requested, c.screen, c.room), c.expected)
            << c.requested.width() << "x" << c.requested.height();
}

// A stored size counts only as a whole. If either side is missing, is not a number or lies below
// the minimum, both are dropped, so a good height of 300 still opens at 450 by 150.
TEST(QuickLookEditorTest, StoredSizeBelowTheMinimumOpensAtTheDefault)
{
    QuickLookSettings settings;
    struct Case {
        QVariant width, height;
        QSizeF expected;
    };
    // 219 and 139 are each one below the minimum of 220 by 140, while the other side of the same
    // row is acceptable.
    const QList<Case> cases{{219.0, 150.0, {450, 150}},
                            {450.0, 139.0, {450, 150}},
                            {QVariant(), 300.0, {450, 150}},
                            {QStringLiteral("wide"), 300.0, {450, 150}},
                            {500.0, 200.0, {500, 200}}};
    for (const Case &c : cases) {
        QSettings store;
        // The store keeps its values from row to row, so the width is removed first. Otherwise the
        // row without a width would find the one from the row before.
        store.remove(QuickLookViewController::widthKey);
        if (c.width.isValid())
            store.setValue(QuickLookViewController::widthKey, c.width);
        store.setValue(QuickLookViewController::heightKey, c.height);
        Recorder recorder;
        QuickLookViewController editor(QStringLiteral("x"), recorder.options());
        EXPECT_EQ(editor.currentContentSize(), c.expected) << c.width.toString().toStdString();
    }
}

TEST(QuickLookEditorTest, GripDragResizesFromTheDragsStartAndTheSizeIsStored)
{
    QuickLookSettings settings;
    Recorder recorder;
    QList<QSizeF> resizes;
    auto options = recorder.options();
    options.onResize = [&](QSizeF size) { resizes << size; };
    auto editor = std::make_unique<QuickLookViewController>(QStringLiteral("text"), options);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    // With nothing remembered or stored the editor opens at the default, and the sizes expected
    // below are counted from it.
    ASSERT_EQ(editor->currentContentSize(), QSizeF(450, 150));
    QuickLookResizeHandleView *grip = editor->resizeHandle();
    const QPoint start = grip->rect().center();
    const QPoint global = grip->mapToGlobal(start);
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    EXPECT_TRUE(grip->isDragging());
    EXPECT_EQ(grip->displayedOpacity() > 0 || grip->isGripVisible(), true);
    // Both steps are offsets from the press, not from each other. The last one alone decides: 450
    // - 30 = 420 and 150 + 40 = 190. Adding the steps up would give 410 by 210.
    for (const QPoint step : {QPoint(-10, 20), QPoint(-30, 40)}) {
        // Built by hand so that the move carries a held left button together with an exact global
        // position.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + step), QPointF(global + step), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
    }
    QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(-30, 40));
    EXPECT_FALSE(grip->isDragging());
    ASSERT_FALSE(resizes.isEmpty());
    EXPECT_EQ(resizes.last(), QSizeF(420, 190));
    EXPECT_EQ(editor->size(), QSize(420, 190));
    // A drag below the minimum stops there.
    grip->beginDrag(QPointF(global));
    // Far more than the 420 by 190 there is to take away, so both sides end at their minimum.
    grip->dragTo(QPointF(global) + QPointF(-1000, -1000));
    grip->endDrag();
    EXPECT_EQ(editor->currentContentSize(), QSizeF(220, 140));
    // A new drag starts from the size actually reached, not from how far the pointer overshot: 220
    // + 30 = 250 and 140 + 10 = 150.
    grip->beginDrag(QPointF(global));
    grip->dragTo(QPointF(global) + QPointF(30, 10));
    grip->endDrag();
    EXPECT_EQ(editor->currentContentSize(), QSizeF(250, 150));

    // A press in the grip's corner of the text starts a resize and leaves the caret alone.
    QTextCursor cursor = editor->textView()->textCursor();
    // The caret is put between two letters of "text", so a press that the text view handled itself
    // would show as a moved caret.
    cursor.setPosition(1);
    editor->textView()->setTextCursor(cursor);
    QWidget *viewport = editor->textView()->viewport();
    const QPoint corner = editor->textView()->gripExclusionRect().center();
    // A text view receives its mouse events through its viewport, so the press goes there and not
    // to the grip.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(corner), QPointF(viewport->mapToGlobal(corner)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &press);
    EXPECT_TRUE(grip->isDragging());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(corner), QPointF(viewport->mapToGlobal(corner)), Qt::LeftButton,
                        Qt::NoButton, {});
    // The release is at the point of the press, so the size stays 250 by 150 for the check after
    // the restart.
    QApplication::sendEvent(viewport, &release);
    EXPECT_FALSE(grip->isDragging());
    EXPECT_EQ(editor->textView()->textCursor().position(), 1);

    // A restart: the stored size opens the next popover.
    editor.reset();
    // With the remembered size gone, the next editor can get 250 by 150 only from QSettings.
    QuickLookViewController::lastUsedContentSize().reset();
    QuickLookViewController next(QStringLiteral("again"), recorder.options());
    EXPECT_EQ(next.currentContentSize(), QSizeF(250, 150));
}

// Quick Look over a grid of the chinook Track table, with its data controller's tracker.
class QuickLookGridTest : public ::testing::Test {
protected:
    // The table tab must be open before the options are built, since they read its controller.
    // Hosting comes last because it connects that controller to a grid that already exists.
    void SetUp() override
    {
        chinook.open(QStringLiteral("Track"));
        grid = std::make_unique<ShownGrid>(chinook.options());
        chinook.host(*grid->coordinator);
        name = grid->coordinator->columnIndex(QStringLiteral("Name"));
        ASSERT_GE(name, 0);
    }
    TableModificationTracker &tracker() { return chinook.controller->modificationTracker(); }

    // First, so that the isolated settings are in place before the connection and the grid are
    // made, and are the last to go.
    QuickLookSettings settings;
    ChinookTab chinook;
    // Declared after the tab, so it is destroyed before it: the grid holds a plain pointer to the
    // tracker inside the tab's controller.
    std::unique_ptr<ShownGrid> grid;
    int name = -1;
};

TEST_F(QuickLookGridTest, CtrlReturnOpensOnePopoverUnderTheCellAndSavesAnEdit)
{
    grid->click(0, name);
    grid->key(Qt::Key_Return, Qt::ControlModifier);
    // The QPointer turns null if the popover is deleted, so the wait below can accept either a
    // deleted or a hidden popover without reading freed memory.
    QPointer<QuickLookPopover> first = shownPopover();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->content()->textView()->toPlainText(), grid->coordinator->cellState(0, name).text);
    const QRect cell = grid->table()->visualRect(grid->coordinator->index(0, name));
    // Both sides are in global coordinates. The popover's top edge must not be above the bottom of
    // the cell.
    EXPECT_GE(first->geometry().top(), grid->table()->viewport()->mapToGlobal(cell.bottomLeft()).y());

    // A second Quick Look closes the first before it opens.
    grid->click(1, name);
    grid->key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(pumpUntil([&] { return !first || !first->isVisible(); }));
    EXPECT_TRUE(!first || !first->isVisible());
    QuickLookPopover *second = shownPopover();
    ASSERT_TRUE(second);
    // If the first popover is already deleted its pointer is null, so a new one placed at the same
    // address would not be mistaken for it.
    ASSERT_NE(second, first.data());
    QuickLookGripAwareTextView *text = second->content()->textView();
    // Taken before typing, because it is later compared with the original value that the tracker
    // keeps.
    const QString original = text->toPlainText();
    QTest::keyClicks(text, QStringLiteral(" (live)"));
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    const auto change = tracker().getCellModification(1, QStringLiteral("Name"));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->newValue, original + " (live)");
    EXPECT_EQ(change->originalValue, original);
    // Checked without waiting: the save has already closed the popover when the key press returns.
    EXPECT_FALSE(QuickLookPopoverController::shared().popover());
    EXPECT_TRUE(grid->coordinator->cellState(1, name).isModified);
}

TEST_F(QuickLookGridTest, TheGripResizesThePopoverAndTheSizeSurvivesARestart)
{
    grid->click(0, name);
    grid->key(Qt::Key_Return, Qt::ControlModifier);
    QuickLookPopover *popover = shownPopover();
    ASSERT_TRUE(popover);
    // The expected sizes are relative to this one, so the test does not depend on the size at
    // which the popover opens.
    const QSize before = popover->size();
    QuickLookResizeHandleView *grip = popover->content()->resizeHandle();
    const QPointF start = grip->mapToGlobal(QPointF(grip->rect().center()));
    grip->beginDrag(start);
    grip->dragTo(start + QPointF(40, 30));
    grip->endDrag();
    EXPECT_EQ(popover->size(), before + QSize(40, 30));
    // The popover stays under its cell while it grows.
    EXPECT_GE(popover->geometry().top(), grid->table()->viewport()->mapToGlobal(
                                             grid->table()->visualRect(grid->coordinator->index(0, name)).bottomLeft()).y());
    QuickLookPopoverController::shared().closePopover();
    // The next popover has to find its size in the settings, and it opens over another row to show
    // that the size does not belong to one cell.
    QuickLookViewController::lastUsedContentSize().reset();
    grid->click(1, name);
    grid->key(Qt::Key_Return, Qt::ControlModifier);
    popover = shownPopover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->size(), before + QSize(40, 30));
}

// The last three arguments of handleQuickLookSave are the text that was shown, the original value
// and the text being saved. The first two differ once a cell has a pending edit, and the cases
// below depend on that difference.
TEST_F(QuickLookGridTest, SaveDecisionTable)
{
    auto &coordinator = *grid->coordinator;
    const QString original = coordinator.cellState(2, name).text;
    // Equal to what was shown: nothing.
    coordinator.handleQuickLookSave(2, "Name", "NVARCHAR(200)", original, original, original);
    EXPECT_FALSE(tracker().getCellModification(2, "Name"));
    // Anything else: a pending edit with the column's type.
    coordinator.handleQuickLookSave(2, "Name", "NVARCHAR(200)", original, original, "Other");
    auto change = tracker().getCellModification(2, "Name");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->newValue, "Other");
    EXPECT_EQ(change->dataType, "NVARCHAR(200)");
    // A pending edit opens with its text; saving the original drops it.
    const auto state = coordinator.quickLookState(coordinator.queryResult()->value(2, "Name")->value, 2, "Name");
    // The editor shows the pending text, while the original stays the value from the query result.
    EXPECT_EQ(state.currentValue, "Other");
    EXPECT_EQ(state.originalValue, original);
    // The saved text differs from the shown "Other" but equals the original, so the pending edit
    // is removed and not replaced by one that changes nothing.
    coordinator.handleQuickLookSave(2, "Name", "NVARCHAR(200)", state.currentValue, state.originalValue, original);
    EXPECT_FALSE(tracker().getCellModification(2, "Name"));
}

TEST(QuickLookValuesTest, RawValuesAndReadOnlyCells)
{
    QuickLookSettings settings;
    // A missing value and a database null both appear as the word NULL.
    EXPECT_EQ(TableCoordinator::rawValueForQuickLook(std::nullopt), "NULL");
    EXPECT_EQ(TableCoordinator::rawValueForQuickLook(DatabaseValue::null()), "NULL");
    EXPECT_EQ(TableCoordinator::rawValueForQuickLook(DatabaseValue::ofDecimalString("1.10")), "1.10");
    EXPECT_EQ(TableCoordinator::rawValueForQuickLook(DatabaseValue::ofObject({{"a", DatabaseValue::ofInt(1)}})), "{\"a\":1}");
    // NaN inside an object has no JSON form: its text form instead.
    EXPECT_EQ(TableCoordinator::rawValueForQuickLook(DatabaseValue::ofArray({DatabaseValue::ofDouble(std::nan(""))})), "[nan]");

    // A column the grid keeps read-only opens with Save off, and a save there records nothing.
    TableModificationTracker tracker;
    const QString document = QStringLiteral("{\"k\":12345678901234567890}");
    // The grid below gets no schema, so what it knows of the columns comes from this page. Column
    // 0 serves as the read-only case and column 2 as the editable JSON.
    auto result = page({{"_id", "id"}, {"_creationTime", "float"}, {"doc", "json"}},
                       {{DatabaseValue::ofString("x1"), DatabaseValue::ofDouble(1), DatabaseValue::ofString(document)}});
    ShownGrid grid({.queryResult = result, .tableName = "docs", .modificationTracker = &tracker});
    grid.coordinator->showQuickLook(0, 0);
    QuickLookPopover *popover = shownPopover();
    ASSERT_TRUE(popover);
    QTest::keyClicks(popover->content()->textView(), QStringLiteral("zz"));
    EXPECT_FALSE(popover->content()->buttonState().isSaveEnabled());
    // Calls the coordinator directly, past the disabled button, to show that it refuses the column
    // by itself.
    grid.coordinator->handleQuickLookSave(0, "_id", "id", "x1", "x1", "x2");
    EXPECT_FALSE(tracker.getCellModification(0, "_id"));

    // Untouched JSON saves nothing; an edit keeps the big integer.
    QuickLookPopoverController::shared().closePopover();
    grid.coordinator->showQuickLook(0, 2);
    popover = shownPopover();
    ASSERT_TRUE(popover);
    QuickLookViewController *editor = popover->content();
    // Save is off, so the popover is not dismissed and the editor pointer stays usable for the
    // edit that follows.
    QTest::keyClick(editor->textView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(tracker.getCellModification(0, "doc"));
    editor->textView()->setPlainText(QString(editor->displayedInitialContent()).replace("\"k\"", "\"key\""));
    // Saving closes the popover, so the editor is not used after this call.
    editor->saveAction();
    const auto change = tracker.getCellModification(0, "doc");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->newValue, "{\"key\":12345678901234567890}");
    // The original is the document as it came from the result, not the laid-out form that the
    // editor displayed.
    EXPECT_EQ(change->originalValue, document);
}

} // namespace
