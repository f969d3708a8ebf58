/*
 * Tests a canvas controller end to end, with a fake generator in place of a schema reader. The
 * shared path is: open a controller, let a generation finish, act through the toolbar, canvas or
 * delegate calls, then compare the drawn document with what QSettings holds. Saved layouts are
 * JSON objects keyed by table name and stored under the controller's layoutStorageKey, which
 * changes with connection and schema. Generation is asynchronous, so a test has to settle the
 * controller, or wait for generationFinished, before it reads the result. The last fixture tests
 * cover choices that arrive during a generation and hit testing around the floating pills.
 */
#include "Views/Canvas/CanvasViewController.h"
#include "Views/Canvas/CanvasZoomOverlayView.h"
#include "Views/Canvas/ThemedPillView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "CanvasTestSupport.h"
#include "support/PerTestSettings.h"

#include "Models/Connection.h"
#include "Models/DatabaseTab.h"
#include "Shared/Palette.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include "Shared/StyledButton.h"

#include "Concurrency/Sleep.h"

#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::tableCard;

// The reader's document: three cards in a row at the reader's default zoom.
CanvasDocument readerDocument()
{
    // The names T1 to T3 are also the keys under which the tests store saved positions.
    return CanvasDocument{{tableCard("T1", {0, 0}, {"id"}), tableCard("T2", {400, 0}, {"id"}), tableCard("T3", {800, 0}, {"id"})}, {}, {}};
}

// Positions come out in node order, so comparing two lists also checks that the cards kept their
// order.
QList<QPointF> positions(const CanvasDocument &document)
{
    QList<QPointF> result;
    for (const CanvasNode &node : document.nodes)
        result.append(node.position);
    return result;
}

// The view comes back as a unique_ptr, so a test has to keep it in a local for as long as it uses
// widgets of the controller. The controller itself is handed out through the reference parameter.
class CanvasViewControllerTest : public ::testing::Test {
protected:
    // A controller over a SQLite connection that draws `document` for every schema.
    std::unique_ptr<QWidget> open(std::shared_ptr<ConnectionInstance> instance, CanvasViewController *&controller,
                                  CanvasDocument document = readerDocument())
    {
        controller = new CanvasViewController(std::move(instance));
        // The generator has to be set before the view loads and appears, so that the first
        // generation already uses it. It captures the document by value because it is called again
        // on later schema choices and resets, long after open has returned.
        controller->setGenerator([document](ConnectionInstance &, std::optional<QString>) -> QCoro::Task<CanvasDocument> {
            co_return document;
        });
        controller->loadView();
        std::unique_ptr<QWidget> view(controller->view());
        // The size is fixed because the hit tests at the end of the fixture use points within a
        // 900 by 600 root.
        view->resize(900, 600);
        controller->viewDidAppear();
        settle(controller);
        return view;
    }
    // Pumps events until the generation ends, then once more for events queued by its end. A
    // timeout is reported with EXPECT, so the test still runs on and its later checks can fail as
    // a consequence.
    void settle(CanvasViewController *controller)
    {
        EXPECT_TRUE(test::pumpUntil([&] { return !controller->isGenerating(); }));
        QCoreApplication::processEvents();
    }

    // As a fixture member this is built before each test body and destroyed after the body's local
    // views, so it spans every QSettings() call a test makes.
    test::PerTestSettings settings;
};

TEST_F(CanvasViewControllerTest, SavedPositionsAreLaidOverTheReadersLayout)
{
    // When nothing usable is stored, the cards stay at these points. Once at least one card has a
    // full saved position, cards without any record are placed in a diagonal row from (120, 120)
    // in steps of 40. In "some", T2 goes to (7, 8), T1 to (120, 120) and T3 to (160, 160). A card
    // whose record lacks a coordinate keeps the reader's point and takes no step: in "only x
    // beside a match", T1 stays at (0, 0) and T3 gets (120, 120). A value of the wrong type, such
    // as 5 for T1, voids the whole record, including T2's good entry.
    const QList<QPointF> reader{{0, 0}, {400, 0}, {800, 0}};
    const struct {
        const char *what;
        QVariant stored;
        QList<QPointF> expected;
    } cases[] = {
        {"all", QByteArray(R"({"T1":{"x":1,"y":2},"T2":{"x":3.5,"y":-4},"T3":{"x":5,"y":6,"z":9}})"), {{1, 2}, {3.5, -4}, {5, 6}}},
        {"none", QByteArray(R"({"Other":{"x":1,"y":2}})"), reader},
        {"some", QByteArray(R"({"T2":{"x":7,"y":8},"Other":{"x":1,"y":2}})"), {{120, 120}, {7, 8}, {160, 160}}},
        {"only x", QByteArray(R"({"T2":{"x":7}})"), reader},
        {"only x beside a match", QByteArray(R"({"T1":{"x":7},"T2":{"x":7,"y":8}})"), {{0, 0}, {7, 8}, {120, 120}}},
        {"an array", QByteArray("[1,2]"), reader},
        {"a number for a card", QByteArray(R"({"T1":5,"T2":{"x":7,"y":8}})"), reader},
        {"text for a number", QByteArray(R"({"T1":{"x":"7","y":8}})"), reader},
        {"not JSON", QByteArray("{\"T1\":"), reader},
        {"text, not bytes", QString(R"({"T1":{"x":1,"y":2}})"), reader},
    };
    CanvasViewController *controller = nullptr;
    // Opened on an empty document, because this test calls restoreSavedPositions itself on
    // documents it builds.
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller, {});
    for (const auto &c : cases) {
        QSettings().setValue(controller->layoutStorageKey(), c.stored);
        // A fresh document for each case, since restoring changes positions in place and one case
        // would otherwise start from the last one's result.
        CanvasDocument document = readerDocument();
        controller->restoreSavedPositions(document);
        EXPECT_EQ(positions(document), c.expected) << c.what;
        // A record that does not decode stays stored until the next save replaces it.
        EXPECT_EQ(QSettings().value(controller->layoutStorageKey()), c.stored) << c.what;
    }

    // Two cards of one name (an all-tables diagram over two schemas) go to the same point.
    CanvasDocument twins{{tableCard("T1", {0, 0}, {"id"}), tableCard("T1", {400, 0}, {"id"})}, {}, {}};
    // Records are keyed by table name alone, so one entry serves both cards.
    QSettings().setValue(controller->layoutStorageKey(), QByteArray(R"({"T1":{"x":9,"y":9}})"));
    controller->restoreSavedPositions(twins);
    EXPECT_EQ(positions(twins), (QList<QPointF>{{9, 9}, {9, 9}}));
}

TEST_F(CanvasViewControllerTest, ADragSavesEveryCardAndEachConnectionKeepsItsOwnLayout)
{
    CanvasViewController *first = nullptr;
    CanvasViewController *second = nullptr;
    const auto firstView = open(test::offlineInstance(DatabaseType::sqlite), first);
    const auto secondView = open(test::offlineInstance(DatabaseType::sqlite), second);
    for (CanvasViewController *controller : {first, second}) {
        // Both connections draw a schema of the same name, so only the connection part of the key
        // can keep their layouts apart.
        controller->toolbarDidSelectSchema(QStringLiteral("public"));
        settle(controller);
    }
    EXPECT_TRUE(first->layoutStorageKey().endsWith(QStringLiteral("_public")));
    EXPECT_NE(first->layoutStorageKey(), second->layoutStorageKey());

    CanvasDocument moved = first->canvasView()->document();
    // Only T2 is moved, by replacing the document and then making the delegate call that ends a
    // drag, so no mouse events are needed.
    moved.nodes[1].position = QPointF(33, 44);
    first->canvasView()->setDocument(moved);
    first->canvasDidFinishDraggingNode();
    QCoreApplication::processEvents();
    const QJsonObject saved = QJsonDocument::fromJson(QSettings().value(first->layoutStorageKey()).toByteArray()).object();
    // All three cards are saved although one moved. A record with T2 alone would send T1 and T3 to
    // the diagonal row on the next restore. QJsonObject returns its keys sorted.
    EXPECT_EQ(saved.keys(), (QStringList{"T1", "T2", "T3"}));
    EXPECT_EQ(saved.value("T2").toObject().value("x").toDouble(), 33);

    // The other connection's "public" is drawn as its reader laid it out.
    second->toolbarDidTapResetLayout();
    settle(second);
    EXPECT_EQ(positions(second->canvasView()->document()), positions(readerDocument()));
    // Reopening the first restores the drag; Reset Layout forgets it and only it.
    first->toolbarDidSelectSchema(QStringLiteral("public"));
    // Choosing the schema again runs the generator, which returns T2 at (400, 0), so (33, 44) can
    // only come from the saved record.
    settle(first);
    EXPECT_EQ(first->canvasView()->document().nodes[1].position, QPointF(33, 44));
    // A record under a foreign key, there to show that the reset removes one key and not
    // everything with the same prefix.
    QSettings().setValue(QStringLiteral("erdLayout_other_public"), QByteArray("{}"));
    first->toolbarDidTapResetLayout();
    settle(first);
    // Checked after the redraw, so the reset must not write the reader's layout back as a new
    // record either.
    EXPECT_FALSE(QSettings().contains(first->layoutStorageKey()));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("erdLayout_other_public")));
    EXPECT_EQ(positions(first->canvasView()->document()), positions(readerDocument()));
}

// Records of the builds whose key named no database: a SQLite connection's are its one
// database's; one whose schema name spells out a database and a schema is still that schema's.
TEST_F(CanvasViewControllerTest, LayoutsSavedWithoutTheirDatabaseAreReadOnlyWhereTheyBelong)
{
    const QByteArray record(R"({"T1":{"x":1,"y":2},"T2":{"x":3,"y":4},"T3":{"x":5,"y":6}})");
    const QList<QPointF> restored{{1, 2}, {3, 4}, {5, 6}};
    const auto sqlite = test::offlineInstance(DatabaseType::sqlite);
    // This older key has only the connection's id and the schema part, with no database between
    // them.
    QSettings().setValue(QStringLiteral("erdLayout_") + sqlite->connection()->keychainId() + QStringLiteral("_all"), record);
    CanvasViewController *controller = nullptr;
    const auto sqliteView = open(sqlite, controller);
    EXPECT_EQ(positions(controller->canvasView()->document()), restored);

    // No database is connected here, so the older key of schema "_public" once read as the
    // key of no database's "public".
    const auto postgres = test::offlineInstance(DatabaseType::postgres);
    // The two readings collide as text: id, "_", an empty database name, "_" and "public" give the
    // same string as id, "_" and a schema called "_public". The record must not be applied to
    // "public", so the cards stay where the reader put them.
    QSettings().setValue(QStringLiteral("erdLayout_") + postgres->connection()->keychainId() + QStringLiteral("__public"), record);
    const auto postgresView = open(postgres, controller);
    controller->toolbarDidSelectSchema(QStringLiteral("public"));
    settle(controller);
    EXPECT_EQ(positions(controller->canvasView()->document()), positions(readerDocument()));
}

TEST_F(CanvasViewControllerTest, TheZoomLabelTruncatesTheZoomAndResetsTo100)
{
    CanvasViewController *controller = nullptr;
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller);
    CanvasZoomOverlayView *overlay = controller->zoomOverlay();
    EXPECT_EQ(overlay->zoomPercentButton()->text(), "50%");
    QStringList titles;
    for (int i = 0; i < 3; ++i) {
        overlay->zoomInButton()->click();
        titles.append(overlay->zoomPercentButton()->text());
    }
    // Each click adds 0.2. In doubles 0.7 + 0.2 is 0.8999999999999999, and another step gives
    // 1.0999999999999999, so truncating shows 89% and 109% where rounding would show 90% and 110%.
    EXPECT_EQ(titles, (QStringList{"70%", "89%", "109%"}));
    overlay->zoomPercentButton()->click();
    EXPECT_EQ(overlay->zoomPercentButton()->text(), "100%");
    overlay->zoomOutButton()->click();
    // The step down starts from exactly 1 after the reset, so no error from the earlier additions
    // is left in it.
    EXPECT_EQ(overlay->zoomPercentButton()->text(), "80%");
}

TEST_F(CanvasViewControllerTest, SchemaPillAndDoubleClickOpenTheTable)
{
    CanvasViewController *controller = nullptr;
    const auto instance = test::offlineInstance(DatabaseType::sqlite);
    const auto view = open(instance, controller);
    // SQLite lists no schemas: the pill is hidden and all tables are drawn.
    EXPECT_TRUE(controller->toolbarView()->pill()->isHidden());
    EXPECT_EQ(controller->toolbarView()->schemaPopup()->itemText(0), "All Tables");
    EXPECT_EQ(controller->toolbarView()->selectedSchema(), std::nullopt);
    EXPECT_TRUE(controller->layoutStorageKey().endsWith(QStringLiteral("_all")));
    EXPECT_EQ(controller->canvasView()->document().nodes.size(), 3);

    // The wanted schema "c" is not in the list, so the selection falls back to the first entry. In
    // the next call "b" is listed and is taken.
    controller->toolbarView()->setSchemas({"a", "b"}, QStringLiteral("c"));
    EXPECT_FALSE(controller->toolbarView()->pill()->isHidden());
    EXPECT_EQ(controller->toolbarView()->selectedSchema(), "a");
    controller->toolbarView()->setSchemas({"a", "b"}, QStringLiteral("b"));
    // Two entries after a second call show that setSchemas replaces the list instead of adding to
    // it.
    EXPECT_EQ(controller->toolbarView()->schemaPopup()->count(), 2);
    EXPECT_EQ(controller->toolbarView()->selectedSchema(), "b");

    controller->canvasDidDoubleClickNode(controller->canvasView()->document().nodes[1]);
    QCoreApplication::processEvents();
    // An ASSERT, because the next line dereferences the tab.
    ASSERT_TRUE(instance->selectedTab());
    EXPECT_EQ(instance->selectedTab()->name(), "T2");
}

TEST_F(CanvasViewControllerTest, AFailedGenerationKeepsThePreviousDiagram)
{
    CanvasViewController *controller = nullptr;
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller);
    ASSERT_EQ(controller->canvasView()->document().nodes.size(), 3);
    controller->setGenerator([](ConnectionInstance &, std::optional<QString>) -> QCoro::Task<CanvasDocument> {
        throw std::runtime_error("the table could not be read");
        // Never reached, but it makes the lambda a coroutine: the exception is then stored in the
        // task and surfaces where the task is awaited, not at the call.
        co_return CanvasDocument{};
    });
    controller->toolbarDidSelectSchema(QStringLiteral("other"));
    settle(controller);
    EXPECT_EQ(controller->canvasView()->document().nodes.size(), 3);
    // The failure path has to hide the overlay as well, or the kept diagram would stay covered.
    EXPECT_TRUE(controller->loadingOverlay()->isHidden());
    EXPECT_FALSE(controller->isGenerating());
    EXPECT_TRUE(controller->loadingOverlay()->findChild<ProgressSpinner *>()) << "a spinner, not a progress bar";
    EXPECT_FALSE(controller->loadingOverlay()->findChild<QProgressBar *>());
}

TEST(ThemedPillViewTest, TheBorderFollowsTheAppearance)
{
    // One pill lives through both switches, so its border colour has to follow the current
    // appearance rather than the one at construction.
    ThemedPillView pill(8);
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(pill.borderColor(), Palette::color(NamedColor::separator, true));
    Palette::shared().setApplicationAppearance(false);
    EXPECT_EQ(pill.borderColor(), QColor(Qt::white));
    // The palette is shared by the whole process, so the override is cleared for the tests that
    // run after this one.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

// Schema choices that arrive while a diagram is built are not lost: the last one is drawn next.
TEST_F(CanvasViewControllerTest, ASchemaChosenDuringAGenerationIsDrawnAfterIt)
{
    CanvasViewController *controller = nullptr;
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller);
    QStringList asked;
    controller->setGenerator([&asked](ConnectionInstance &, std::optional<QString> schema) -> QCoro::Task<CanvasDocument> {
        // Recorded before the sleep, so the list shows which generations were started and in what
        // order.
        asked.append(schema.value_or("all"));
        co_await sleepFor(std::chrono::milliseconds(20));
        // The schema is still needed after the suspension. Being a by-value parameter, it is kept
        // in the coroutine's frame.
        co_return CanvasDocument{{tableCard(schema.value_or("all") + "_table", {0, 0}, {"id"})}, {}, {}};
    });
    controller->toolbarDidSelectSchema(QStringLiteral("a"));
    controller->toolbarDidSelectSchema(QStringLiteral("b"));
    controller->toolbarDidSelectSchema(QStringLiteral("c"));
    // The spy can be made after the choices because no events are processed until wait, so the
    // sleeping generation cannot finish earlier.
    QSignalSpy finished(controller, &CanvasViewController::generationFinished);
    ASSERT_TRUE(finished.wait(5000));
    // "a" was already running, and "c" took the place of the waiting "b", which is never
    // generated. The checks below also need generationFinished to come after the waiting choice is
    // drawn, not between the two.
    EXPECT_EQ(asked, (QStringList{"a", "c"}));
    EXPECT_EQ(controller->currentSchema(), "c");
    EXPECT_EQ(controller->canvasView()->document().nodes.front().tableData()->tableName, "c_table");
}

// The diagram drawn while a later choice waited keeps its own layout, and when that choice
// fails the canvas's schema is still the drawn one.
TEST_F(CanvasViewControllerTest, AChoiceThatFailsAfterAnotherWasDrawnLeavesTheDrawnOneWithItsLayout)
{
    CanvasViewController *controller = nullptr;
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller);
    ASSERT_TRUE(controller->layoutStorageKey().endsWith(QStringLiteral("_all")));
    // Cuts "all" off the key and leaves the part up to the underscore, to which a schema name can
    // be added.
    const QString prefix = controller->layoutStorageKey().chopped(3);
    QSettings().setValue(prefix + "a", QByteArray(R"({"a_table":{"x":1,"y":2}})"));
    // Both records name the same table at different points. If the diagram of "a" were laid out
    // under the key of the waiting "c", its card would be at (9, 9) instead of (1, 2).
    QSettings().setValue(prefix + "c", QByteArray(R"({"a_table":{"x":9,"y":9}})"));
    controller->setGenerator([](ConnectionInstance &, std::optional<QString> schema) -> QCoro::Task<CanvasDocument> {
        co_await sleepFor(std::chrono::milliseconds(20));
        // Thrown after the sleep, so "c" fails in a later turn of the event loop, when "a" has
        // already been drawn.
        if (schema == "c")
            throw std::runtime_error("c could not be read");
        co_return CanvasDocument{{tableCard("a_table", {0, 0}, {"id"})}, {}, {}};
    });
    controller->toolbarDidSelectSchema(QStringLiteral("a"));
    controller->toolbarDidSelectSchema(QStringLiteral("c"));
    QSignalSpy finished(controller, &CanvasViewController::generationFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(controller->currentSchema(), "a");
    EXPECT_EQ(positions(controller->canvasView()->document()), (QList<QPointF>{{1, 2}}));
}

TEST_F(CanvasViewControllerTest, ClicksBesideThePillsReachTheCanvas)
{
    CanvasViewController *controller = nullptr;
    const auto view = open(test::offlineInstance(DatabaseType::sqlite), controller);
    // With SQLite the pill starts hidden, and a hidden widget has no part in childAt, so a schema
    // is set to show it.
    controller->toolbarView()->setSchemas({"public"}, QStringLiteral("public"));
    QWidget *root = controller->view();
    const QRect toolbarPill = controller->toolbarView()->pill()->geometry();
    const QRect zoomPill = controller->zoomOverlay()->pill()->geometry();
    // childAt returns the deepest visible child at a point. An overlay that took the mouse beyond
    // its pill would be returned here instead of the canvas.
    EXPECT_EQ(root->childAt(QPoint(toolbarPill.right() + 20, 20)), controller->canvasView());
    EXPECT_EQ(root->childAt(QPoint(zoomPill.left() - 20, zoomPill.center().y())), controller->canvasView());
    EXPECT_EQ(root->childAt(QPoint(450, 300)), controller->canvasView());
    for (const QPoint inside : {toolbarPill.topLeft() + QPoint(2, 2), controller->zoomOverlay()->mapTo(root, zoomPill.topLeft() + QPoint(2, 2))}) {
        QWidget *hit = root->childAt(inside);
        ASSERT_TRUE(hit);
        // Near a corner the hit may be the pill or a widget placed directly in it, so the parent
        // is accepted too.
        EXPECT_TRUE(qobject_cast<ThemedPillView *>(hit) || qobject_cast<ThemedPillView *>(hit->parentWidget()));
    }
}

} // namespace
} // namespace vorn
