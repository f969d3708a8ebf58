/*
 * Drives the query editor and the create editor through key presses, button clicks and save calls,
 * then checks what reaches their callbacks, the notification center and the database. The query
 * editor is tested alone, with a binding into a local string, and then inside a bar hosted over
 * the chinook Track table. The create editor writes to a MongoDB collection, and a separate
 * pymongo script reads back what was stored. In the tests that hold a virtual clock, closing and
 * the pause after a save finish only when the clock is advanced, so checks on both sides of an
 * advance pin the order of events.
 */
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Views/Documents/FloatingActionBar/CreateEditor.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"

#include "CodeEditor/CodeView.h"
#include "Database/DatabaseError.h"
#include "Shared/FocusRing.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"

#include <QScopeGuard>

using namespace vorn;
using namespace vorn::test;

namespace {

TEST(QueryEditorTest, ColoursByEngineAndRunsTheTextAsTyped)
{
    struct Case {
        DatabaseType type;
        QString language;
    };
    for (const Case &c : {Case{DatabaseType::mongodb, LanguageDefinition::mongodb().name},
                          Case{DatabaseType::convex, LanguageDefinition::javascript().name},
                          Case{DatabaseType::postgres, LanguageDefinition::sql().name},
                          Case{DatabaseType::supabase, LanguageDefinition::sql().name},
                          Case{DatabaseType::mysql, LanguageDefinition::sql().name},
                          Case{DatabaseType::sqlite, LanguageDefinition::sql().name}})
        EXPECT_EQ(QueryEditor::editorLanguage(c.type).name, c.language) << rawValue(c.type).toStdString();

    // The editor keeps the address of clockPointer and callbacks that capture these locals. It is
    // a child of window, which is declared after them and so destroyed first, taking the editor
    // down while everything it refers to still exists.
    VirtualBarClock clock;
    BarClock *clockPointer = &clock;
    QString filter = QStringLiteral("  SELECT 1\n");
    QList<std::optional<QString>> loads;
    bool closed = false;
    QWidget window;
    window.resize(900, 400);
    // The text lives in the local filter, not in the editor: the binding reads it on demand and
    // writes edits back, which is why the test can check filter itself after Clear.
    auto *editor = new QueryEditor({.filter = Binding<QString>([&] { return filter; }, [&](const QString &t) { filter = t; }),
                                    .onLoadDocuments = [&](std::optional<QString> text) { loads << text; },
                                    .onClosed = [&] { closed = true; },
                                    .clock = &clockPointer},
                                   &window);
    editor->setGeometry(0, 0, 800, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Before any count arrives the label reads as zero. Only 1 takes the singular, so 0 and 1
    // cover both forms.
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("0 rows"));
    editor->setTotalCount(1);
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("1 row"));
    editor->setTotalCount(0);
    editor->runButton()->click();
    // The two leading spaces and the newline at the end must survive: Run passes the text on
    // untrimmed, since whitespace belongs to what was typed.
    EXPECT_EQ(loads, QList<std::optional<QString>>{QStringLiteral("  SELECT 1\n")});

    // While the host loads, Run and Ctrl+Return do nothing; Clear still works.
    editor->setIsLoading(true);
    // The shortcut and a direct run() are both refused while loading, so the guard can't sit in
    // the button's enabled state alone. The count stays at the 1 load made before.
    QTest::keyClick(editor->editor()->controller()->codeView(), Qt::Key_Return, Qt::ControlModifier);
    editor->run();
    EXPECT_EQ(loads.size(), 1);
    editor->clearButton()->click();
    EXPECT_TRUE(filter.isEmpty());
    // Clear sends an engaged optional holding an empty string, which is a different request from
    // nullopt. This is load number 2.
    EXPECT_EQ(loads.back(), std::optional(QString()));
    editor->setIsLoading(false);
    // The same key on the same widget now gives load number 3, which shows that loading, not a
    // lost focus, held back the earlier press.
    QTest::keyClick(editor->editor()->controller()->codeView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(loads.size(), 3);
    EXPECT_EQ(loads.back(), std::optional(QString()));

    // Escape closes after 0.11 s; once closing, nothing more listens.
    QTest::keyClick(editor->editor()->controller()->codeView(), Qt::Key_Escape);
    // Escape only starts the close. isClosing turns true at once, while onClosed waits until the
    // clock has moved by closeMilliseconds, so a host must not treat the key press as the end of
    // the editor.
    EXPECT_TRUE(editor->isClosing());
    EXPECT_FALSE(closed);
    clock.advance(EditorPanel::closeMilliseconds);
    EXPECT_TRUE(closed);
}

TEST(QueryEditorOnTrackTest, ThePillOpensTheEditorOnceAndRunLoadsTheFilter)
{
    IsolatedSettings settings;
    auto analytics = std::make_shared<CapturingAnalytics>();
    ChinookTab tab(analytics);
    tab.open(QStringLiteral("Track"));
    HostedBar hosted(tab.instance, tab.tab, tab.controller, tab.center);
    ASSERT_TRUE(hosted.bar->queryEditorPill());
    QTest::mouseClick(hosted.bar->queryEditorPill(), Qt::LeftButton);
    ASSERT_TRUE(hosted.bar->queryEditor());
    // The editor takes the pill's place, so the two are not there together.
    EXPECT_FALSE(hosted.bar->queryEditorPill());
    // Opening again while the editor is already open must not record a second event, hence exactly
    // one event after a click and a call.
    hosted.bar->openQueryEditor();
    ASSERT_EQ(analytics->events.size(), 1);
    EXPECT_EQ(analytics->events[0].first, QStringLiteral("query_editor_opened"));
    EXPECT_EQ(analytics->events[0].second.value(QStringLiteral("source")), QStringLiteral("floating_action_bar"));
    EXPECT_EQ(analytics->events[0].second.value(QStringLiteral("database_type")), QStringLiteral("sqlite"));

    hosted.bar->setFilter(QStringLiteral("SELECT * FROM Track WHERE AlbumId = 1"));
    // Called by hand so that the code view holds the bar's new filter by the next line, where the
    // two are compared.
    hosted.bar->queryEditor()->editor()->updateViewController();
    EXPECT_EQ(hosted.bar->queryEditor()->editor()->controller()->codeView()->toPlainText(), hosted.bar->filter());
    hosted.bar->queryEditor()->runButton()->click();
    // Run starts a load that finishes later. The result and the label may be read only once the
    // bar has settled.
    ASSERT_TRUE(hosted.settled());
    EXPECT_EQ(tab.controller->viewState().result().rows.size(), 10);
    EXPECT_EQ(hosted.bar->queryEditor()->countLabel()->text(), QStringLiteral("10 rows"));

    // A filter the server rejects leaves the editor open with its text.
    hosted.bar->setFilter(QStringLiteral("SELECT * FROM NoSuchTable"));
    hosted.bar->queryEditor()->runButton()->click();
    ASSERT_TRUE(hosted.settled());
    EXPECT_EQ(tab.controller->viewState().kind(), TableListViewState::Kind::error);
    ASSERT_TRUE(hosted.bar->queryEditor());
    EXPECT_EQ(hosted.bar->filter(), QStringLiteral("SELECT * FROM NoSuchTable"));
    // Run has to be enabled again after the error, or the rejected text could not be corrected and
    // tried again.
    EXPECT_TRUE(hosted.bar->queryEditor()->runButton()->isEnabled());
}

// The editor the pill opens over chinook's Track grid hides the rows under it, light and dark
// (the shots go to VORN_BAR_SCREENSHOTS when it is set); a painter warning fails the test.
TEST(QueryEditorOnTrackTest, TheOpenEditorCoversTheGridInBothAppearances)
{
    IsolatedSettings settings;
    ChinookTab tab;
    tab.open(QStringLiteral("Track"));
    const QString folder = qEnvironmentVariable("VORN_BAR_SCREENSHOTS");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the grid and the bar are built, so each pass creates its widgets under the
        // appearance it checks.
        Palette::shared().setApplicationAppearance(dark);
        ShownGrid grid(tab.options(), QSize(1100, 600));
        tab.host(*grid.coordinator);
        HostedBar hosted(tab.instance, tab.tab, tab.controller, tab.center);
        // Moves the bar into the grid's window, so one grab holds both the editor and the rows
        // beneath it. setParent hides a widget, which is why show() follows.
        hosted.bar->setParent(&grid.window);
        hosted.content->resize(grid.window.size());
        hosted.bar->show();
        QApplication::setActiveWindow(&grid.window);
        QTest::qWait(600);
        ASSERT_TRUE(hosted.bar->queryEditorPill());
        QTest::mouseClick(hosted.bar->queryEditorPill(), Qt::LeftButton);
        ASSERT_TRUE(hosted.bar->queryEditor());
        // A wait in real time, since the shot must show the opened editor and not a step of its
        // opening.
        QTest::qWait(600);
        const QImage shot = grid.window.grab().toImage();
        if (!folder.isEmpty())
            shot.save(folder + (dark ? QStringLiteral("/query-editor-dark.png") : QStringLiteral("/query-editor-light.png")));
        // An empty stretch of the editor, over grid rows with text and lines: one colour.
        QWidget *text = hosted.bar->queryEditor()->editor()->controller()->codeView()->viewport();
        // The shot is in the window's coordinates, so the viewport's origin is mapped to the
        // window before any pixel is read.
        const QRect area(text->mapTo(&grid.window, QPoint(0, 0)), text->size());
        // The samples below come from a band that starts 60 pixels above the bottom edge. A
        // viewport of 100 or less would let that band run into the text at the top.
        ASSERT_GT(area.height(), 100);
        const QColor first = shot.pixelColor(area.left() + 20, area.bottom() - 20);
        int differing = 0;
        // Samples each third line and each seventh column of a band 50 pixels high, which makes 17
        // lines. Grid text showing through would make some samples differ from the first.
        for (int y = area.bottom() - 60; y < area.bottom() - 10; y += 3)
            for (int x = area.left() + 20; x < area.right() - 20; x += 7)
                differing += shot.pixelColor(x, y) != first;
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(first.alpha(), 255);
        // The bar goes with its host, whose clock it runs on.
        hosted.bar->setParent(&hosted.window);
    }
    // The palette is shared by the whole process. Without this the dark setting of the last pass
    // would carry over into the tests that run next.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

// A collection of the MongoDB double, its tab selected, and a create editor over it.
class CreateEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
        database = uniqueDatabase("create_");
        // The first insert creates the collection. Later checks tell this document from inserted
        // ones by its seed field, and the count of 1 after failed saves is this document alone.
        pymongo(database, QStringLiteral("db.notes.insert_one({'seed': 1})\nprint('ok')"));
        instance = connectedInstance(DatabaseType::mongodb, mongoURI(database), center);
        // A fatal failure here skips the test body, so the tests may use instance and editor
        // without checking them.
        ASSERT_TRUE(instance->isReady());
        // The editor is given no collection name. It takes the collection from the selected tab,
        // which this call creates and selects.
        instance->createNewTab(QStringLiteral("notes"));
        window.resize(1000, 500);
        editor = new CreateEditor({.instance = instance, .onClosed = [this] { closed = true; }, .notificationCenter = &center,
                                   .clock = &clockPointer},
                                  &window);
        editor->setGeometry(0, 0, 900, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, and then there may be no instance to
        // disconnect.
        if (instance)
            test::wait(instance->disconnect());
    }
    // Gives the key names of each matching document in stored order, without values, for example
    // [["_id", "typed"]]. The filter is pasted into the script as Python source, so it needs
    // Python quoting.
    QString stored(const char *filter) const
    {
        return pymongo(database, QStringLiteral("dump([list(d.keys()) for d in db.notes.find(%1)])").arg(QString::fromUtf8(filter)));
    }

    // Members are destroyed in reverse order, so window, with the editor it owns, goes before
    // center and clockPointer, whose addresses the editor holds.
    VirtualBarClock clock;
    BarClock *clockPointer = &clock;
    IsolatedSettings settings;
    QString database;
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    QWidget window;
    CreateEditor *editor = nullptr;
    bool closed = false;
};

TEST_F(CreateEditorTest, InsertsTheFieldsInTheTypedOrderThenClosesAndAsksTheTabToReload)
{
    QList<NotificationCenter::Notification> refreshes;
    center.addObserver(NotificationNames::tableRefresh, nullptr, &window, [&](const auto &n) { refreshes << n; });
    EXPECT_EQ(editor->jsonDocument(), QStringLiteral("{\n  \n}"));
    // The keys are deliberately out of alphabetical order. A reader that sorts them would store
    // alpha, mid, zeta and fail the check on the stored order.
    editor->setJSONDocument(QStringLiteral(R"({"zeta": 1, "alpha": {"$date": "2024-01-02T03:04:05Z"}, "mid": {"b": [1, "x"]}})"));
    test::wait(editor->handleSave());
    EXPECT_TRUE(editor->saveSuccess());
    // The button is off and the text read-only while the success state shows, so the same document
    // can't be inserted twice during the pause.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(editor->editor()->isReadOnly());
    EXPECT_EQ(stored("{'zeta': 1}"), QStringLiteral(R"([["_id", "zeta", "alpha", "mid"]])"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(refreshes.isEmpty());
    // The end of the success pause posts the refresh and starts the close, which takes
    // closeMilliseconds more. The tab is thus told to reload before onClosed runs.
    clock.advance(CreateEditor::successMilliseconds);
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].userInfo.value(QStringLiteral("tableName")), QStringLiteral("notes"));
    // The tab's id goes along with the table name, since two tabs can show the same collection.
    EXPECT_EQ(refreshes[0].userInfo.value(QStringLiteral("tabID")).value<QUuid>(), instance->selectedTab()->id());
    clock.advance(EditorPanel::closeMilliseconds);
    EXPECT_TRUE(closed);
}

// Extended JSON markers arrive as the BSON kinds they name, exactly, not as what a plain JSON
// reader makes of them.
TEST_F(CreateEditorTest, ExtendedJSONMarkersAreStoredAsTheirBSONKinds)
{
    // The values are chosen to break under a loose reader. 9007199254740993 is 2^53 + 1, which a
    // double rounds to ...992; the long 7 must not shrink to an int; 19.990 must keep its last
    // zero; and the nested date lies 1 ms before the epoch, so it is stored as -1.
    editor->setJSONDocument(QStringLiteral(R"({
  "_id": {"$oid": "65a1b2c3d4e5f60718293a4b"},
  "when": {"$date": "2024-01-02T03:04:05.678Z"},
  "epoch": {"$date": {"$numberLong": "1704164645001"}},
  "ref": {"$oid": "0123456789abcdef01234567"},
  "big": {"$numberLong": "9007199254740993"},
  "small": {"$numberLong": "7"},
  "int": {"$numberInt": "8"},
  "plain": 9,
  "real": {"$numberDouble": "2.0"},
  "price": {"$numberDecimal": "19.990"},
  "nested": {"at": {"$date": "1969-12-31T23:59:59.999Z"}, "list": [{"$numberLong": "1"}, {"$numberDecimal": "0.1"}, 2]}
})"));
    test::wait(editor->handleSave());
    ASSERT_FALSE(editor->errorMessage()) << editor->errorMessage()->toStdString();
    ASSERT_TRUE(editor->saveSuccess());
    // Looks the document up by the typed ObjectId, so a text id or a newly made one would find
    // nothing. The unmarked 9 and 2 are expected back as 32-bit ints.
    EXPECT_EQ(pymongo(database, QStringLiteral("from bson import ObjectId\ndump(db.notes.find_one({'_id': ObjectId('65a1b2c3d4e5f60718293a4b')}))")).toStdString(),
              QStringLiteral(R"({"_id": {"$oid": "65a1b2c3d4e5f60718293a4b"}, )"
                             R"("when": {"$date": {"$numberLong": "1704164645678"}}, )"
                             R"("epoch": {"$date": {"$numberLong": "1704164645001"}}, )"
                             R"("ref": {"$oid": "0123456789abcdef01234567"}, )"
                             R"("big": {"$numberLong": "9007199254740993"}, )"
                             R"("small": {"$numberLong": "7"}, )"
                             R"("int": {"$numberInt": "8"}, )"
                             R"("plain": {"$numberInt": "9"}, )"
                             R"("real": {"$numberDouble": "2.0"}, )"
                             R"("price": {"$numberDecimal": "19.990"}, )"
                             R"("nested": {"at": {"$date": {"$numberLong": "-1"}}, )"
                             R"("list": [{"$numberLong": "1"}, {"$numberDecimal": "0.1"}, {"$numberInt": "2"}]}})").toStdString());
}

TEST_F(CreateEditorTest, TheUntouchedTemplateInsertsAnEmptyDocument)
{
    test::wait(editor->handleSave());
    EXPECT_TRUE(editor->saveSuccess());
    // Counts documents without the seed field, which leaves out the one from SetUp. The 1 is
    // therefore the empty document, holding just its _id.
    EXPECT_EQ(pymongo(database, QStringLiteral("print(len(list(db.notes.find({'seed': {'$exists': False}}))))")), QStringLiteral("1"));
}

TEST_F(CreateEditorTest, BadInputShowsItsErrorAndKeepsTheText)
{
    struct Case {
        const char *name;
        QString text;
        std::function<void()> before;
        QString error;
    };
    // The cases share one editor and run in order. The case that removes the tab comes last,
    // because it leaves no selected tab for any case after it; its text is valid, so only the
    // missing tab can fail it.
    const Case cases[] = {
        {"text that does not parse", QStringLiteral("{\"a\": "), {}, QStringLiteral("The operation couldn\u2019t be completed. (MongoError error 2.)")},
        {"no document", QStringLiteral("[1, 2]"), {}, QStringLiteral("The operation couldn\u2019t be completed. (MongoError error 2.)")},
        {"no selected tab", QStringLiteral("{\"a\": 1}"), [this] { instance->removeTab(instance->selectedTab()); },
         QStringLiteral("No collection selected")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        editor->setJSONDocument(c.text);
        test::wait(editor->handleSave());
        ASSERT_TRUE(editor->errorMessage());
        EXPECT_EQ(*editor->errorMessage(), c.error);
        EXPECT_TRUE(editor->errorLabel()->isVisible());
        // The text and an enabled Save are what a retry needs, so a failed save has to leave both,
        // with loading ended and no success shown.
        EXPECT_EQ(editor->jsonDocument(), c.text);
        EXPECT_FALSE(editor->isLoading());
        EXPECT_FALSE(editor->saveSuccess());
        EXPECT_TRUE(editor->saveButton()->isEnabled());
    }
    // Only the seed document is there, so none of the three failed saves wrote anything.
    EXPECT_EQ(pymongo(database, QStringLiteral("print(len(list(db.notes.find({}))))")), QStringLiteral("1"));
}

// A keyboard alone inserts: Save is the Tab stop before the text, ringed when reached; Return and
// Space press it there.
TEST_F(CreateEditorTest, TheKeyboardReachesSaveAndPressesIt)
{
    FocusRing::install();
    // The guard also runs when an ASSERT leaves the test early, so the ring is not left installed
    // for other tests.
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CodeView *text = editor->editor()->controller()->codeView();
    StyledButton *save = editor->saveButton();
    // Starts from the text and steps back with Ctrl+Shift+Tab, so each press below is reached by
    // keyboard. An ASSERT in a lambda leaves only the lambda, which is why the calls are wrapped
    // in ASSERT_NO_FATAL_FAILURE.
    const auto reachSave = [&] {
        text->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(text->hasFocus());
        QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), save);
        ASSERT_NE(FocusRing::ringOver(save), nullptr);
        EXPECT_TRUE(FocusRing::ringOver(save)->isVisible());
    };

    // Return on Save with text that does not parse: the error shows, the text stays.
    editor->setJSONDocument(QStringLiteral("{\"a\": "));
    ASSERT_NO_FATAL_FAILURE(reachSave());
    QTest::keyClick(save, Qt::Key_Return);
    // A key press hands back nothing to wait on, unlike handleSave(), so the test runs the event
    // loop until the outcome shows.
    ASSERT_TRUE(pumpUntil([&] { return editor->errorMessage().has_value(); }));
    EXPECT_EQ(editor->jsonDocument(), QStringLiteral("{\"a\": "));
    EXPECT_TRUE(save->isEnabled());

    // Corrected, then Space on Save: stored.
    editor->setJSONDocument(QStringLiteral(R"({"typed": "by keyboard"})"));
    ASSERT_NO_FATAL_FAILURE(reachSave());
    QTest::keyClick(save, Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return editor->saveSuccess(); }));
    EXPECT_EQ(stored("{'typed': 'by keyboard'}"), QStringLiteral(R"([["_id", "typed"]])"));
}

TEST(CreateEditorFieldsTest, KeepsTheTypedOrderAndRefusesValuesItCannotCarry)
{
    const DocumentFields fields =
        CreateEditor::documentFields(QStringLiteral(R"({"b": 1, "a": "x", "b": 2, "n": null, "id": {"$oid": "65a1b2c3d4e5f60718293a4b"}})"));
    QStringList names;
    for (const auto &field : fields)
        names << field.first;
    // The repeated b keeps its last value and its last place: typed b, a, b, n, id comes out as a,
    // b, n, id.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("n"), QStringLiteral("id")}));
    // Compared with a fresh parse of 2, which checks the value and its kind without naming the
    // kind here.
    EXPECT_EQ(fields[1].second, CreateEditor::documentFields(QStringLiteral(R"({"b": 2})")).at(0).second);
    EXPECT_EQ(fields[3].second.kind(), DatabaseValue::Kind::ObjectID);
    // The refusal must name the field. If nothing is thrown, ADD_FAILURE fails the test; an
    // exception of another type is not caught here and fails it too.
    try {
        CreateEditor::documentFields(QStringLiteral(R"({"t": {"$timestamp": {"t": 1, "i": 2}}})"));
        ADD_FAILURE() << "a timestamp went through";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Unsupported value for field 't'"));
    }
}

} // namespace
