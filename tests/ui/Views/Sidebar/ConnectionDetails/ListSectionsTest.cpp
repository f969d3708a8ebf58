/*
 * Runs the sidebar's table and routine sections against a live PostgreSQL server, using clicks,
 * typed keys and menu actions, and then asks the server over a separate connection what really
 * exists. The fixture creates two schemas and connects an instance; showCollections and
 * showFunctions put a section in a window, fill it from the instance and refill it when
 * collectionsChanged arrives. A rename or delete therefore travels from the section to the server
 * and comes back as new rows, and the tests pump the event loop until the outcome shows. Further
 * tests cover animations with and without reduced motion and save pictures on request. The last
 * one checks the alerts on MongoDB without the fixture.
 */
#include "Views/Sidebar/ConnectionDetails/CollectionsSection.h"
#include "Views/Sidebar/ConnectionDetails/FunctionsSection.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Models/DatabaseTab.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "ui/Shared/MotionProbe.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// Makes a PostgreSQL identifier by doubling the quotes inside and adding a pair outside, so a"b
// becomes "a""b". The name is taken by value because replace edits it in place.
QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The open alert or dialog of that title, once it shows.
QMessageBox *dialogNamed(const QString &name)
{
    // findChildren looks below a widget and not at the widget itself, so a box is found through
    // the window it belongs to. Hidden boxes are skipped, since one that was just closed may still
    // exist under the same name.
    QMessageBox *found = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            for (auto *box : widget->findChildren<QMessageBox *>(name))
                if (box->isVisible())
                    found = box;
        return found != nullptr;
    })) << "no dialog " << name.toStdString();
    // Null after a time-out, with the failure already recorded, so callers check the pointer
    // before they use it.
    return found;
}

// Compares the whole button text. It returns straight after the click because the click can close
// the box, and the loop must not go on over its buttons.
void press(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == title) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Compares the whole text and gives null when no item has that title.
QAction *menuItem(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Two schemas of this process: `items` in both, `orders` and `users` in A, and A's routines.
class ListSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // The process id keeps parallel runs on one server apart: process 4711 works in
        // sect_a_4711 and sect_b_4711.
        const QString suffix = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        schemaA = QStringLiteral("sect_a") + suffix;
        schemaB = QStringLiteral("sect_b") + suffix;
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Clears what an earlier run with the same process id may have left; otherwise CREATE
        // SCHEMA would fail.
        dropSchemas();
        // The names are chosen to collide: items is in both schemas, f has two overloads, and one
        // function's name would drop a table if it were pasted into a statement unquoted. This
        // gives schema A three tables and four routines, the counts the tests below rely on.
        pg::exec(admin.get(),
                 QStringLiteral("CREATE SCHEMA %1; CREATE SCHEMA %2;"
                                "CREATE TABLE %1.items(id int); CREATE TABLE %2.items(id int);"
                                "CREATE TABLE %1.orders(id int); CREATE TABLE %1.users(id int);"
                                "CREATE FUNCTION %1.f(integer) RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                                "CREATE FUNCTION %1.f(text) RETURNS integer LANGUAGE sql AS 'SELECT 2';"
                                "CREATE PROCEDURE %1.tidy() LANGUAGE sql AS 'SELECT 1';"
                                "CREATE FUNCTION %1.\"x(); DROP TABLE users; --\"() RETURNS integer LANGUAGE sql AS 'SELECT 4';")
                     .arg(quoted(schemaA), quoted(schemaB)));
        // Connects with schema A, so the first listing holds A's tables and routines; a test that
        // needs B has to load it.
        instance = connectedInstance(DatabaseType::postgres, pg::uri(), nullptr, schemaA);
    }
    void TearDown() override
    {
        // The window and its section go first, then the instance disconnects, and the schemas are
        // dropped last, when nothing is using them. The null checks cover a set-up that stopped
        // before these were made.
        window.reset();
        if (instance)
            wait(instance->disconnect());
        if (admin)
            dropSchemas();
    }
    // CASCADE takes the tables and routines along, as PostgreSQL refuses to drop a schema that
    // still holds something. IF EXISTS lets this run before the schemas are created.
    void dropSchemas()
    {
        pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; DROP SCHEMA IF EXISTS %2 CASCADE")
                                  .arg(quoted(schemaA), quoted(schemaB)));
    }
    // Splits the instance's one list in two. With true it keeps functions and procedures; with
    // false it keeps the rest, so a table passes because "is a routine" is false and equals the
    // argument.
    QList<CollectionHandle> listed(bool routines)
    {
        QList<CollectionHandle> result;
        for (const auto &c : instance->collections().value(instance->connectedDatabase()->name()))
            if ((c->type() == u"function" || c->type() == u"procedure") == routines)
                result.append(c);
        return result;
    }
    // Returns the first entry with that name and ignores the schema, so the answer for items
    // depends on which schema was loaded last. Routine names include their arguments, which keeps
    // f(integer) and f(text) apart.
    CollectionHandle named(const QString &name)
    {
        for (const auto &c : instance->collections().value(instance->connectedDatabase()->name()))
            if (c->name() == name)
                return c;
        ADD_FAILURE() << name.toStdString() << " not listed";
        return nullptr;
    }
    // Asks the server's catalogue over the admin connection, so the answer does not depend on what
    // the instance has cached. The relkind 'r' limits it to ordinary tables and leaves out views.
    // A schema without tables gives NULL from string_agg, which the delete test reads as an empty
    // string.
    QString relations(const QString &schema)
    {
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(relname, ' ' ORDER BY relname) FROM pg_class c "
                                                    "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                    "WHERE n.nspname = '%1' AND relkind = 'r'")
                                         .arg(schema));
    }
    // Puts the name and the argument types together in the form the section lists, such as
    // f(integer) or tidy(), so overloads stay distinct in the comparison.
    QString routines()
    {
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(proname || '(' || pg_get_function_identity_arguments(p.oid) || ')', ' ' "
                                                    "ORDER BY 1) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                                    "WHERE n.nspname = '%1'")
                                         .arg(schemaA));
    }
    // Fills the section once and again on each collectionsChanged, so a rename or delete shows up
    // in the rows as soon as the instance has reloaded.
    CollectionsSection *showCollections()
    {
        auto *section = new CollectionsSection(instance);
        section->setCollections(listed(false));
        // The section is the context object of the connection, so Qt drops the connection when the
        // section is destroyed and the lambda cannot run with a dead pointer.
        QObject::connect(instance.get(), &ConnectionInstance::collectionsChanged, section,
                         [this, section] { section->setCollections(listed(false)); });
        window = std::make_unique<TestWindow>(section, QSize(300, 400));
        return section;
    }
    // Same wiring as showCollections with the other half of the list. It replaces the window, so a
    // section shown earlier must not be used after this call.
    FunctionsSection *showFunctions()
    {
        auto *section = new FunctionsSection(instance);
        section->setFunctions(listed(true));
        QObject::connect(instance.get(), &ConnectionInstance::collectionsChanged, section,
                         [this, section] { section->setFunctions(listed(true)); });
        window = std::make_unique<TestWindow>(section, QSize(300, 400));
        return section;
    }
    // Enters rename mode through the context menu, as a person does, and types over the selected
    // old name. No Return is sent, so the caller can look at the button before committing.
    void beginRename(CollectionsSection *section, const QString &name, const QString &typed)
    {
        std::unique_ptr<QMenu> menu(section->contextMenuContent(named(name)));
        menuItem(menu.get(), QStringLiteral("Rename"))->trigger();
        ASSERT_TRUE(section->renameField());
        section->renameField()->setFocus();
        section->renameField()->selectAll();
        QTest::keyClicks(section->renameField(), typed);
    }

    // Members are destroyed in reverse order, window first and admin last, which is the order
    // TearDown follows too.
    QString schemaA, schemaB;
    pg::Connection admin;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<TestWindow> window;
};

TEST_F(ListSectionsTest, ReturnWhileARenameRunsStartsNoSecondRequest)
{
    auto *section = showCollections();
    beginRename(section, QStringLiteral("items"), QStringLiteral("goods"));
    // The button follows the typed text: it reads Save for a name that differs and Cancel for one
    // that does not, as the next test shows.
    EXPECT_EQ(section->renameButton()->text(), QStringLiteral("Save"));
    QLineEdit *field = section->renameField();
    QTest::keyClick(field, Qt::Key_Return);
    // isRenaming says that a request is running, while renamingCollection names the row whose
    // field is open. Only the first tells a rename in progress from one still being typed.
    ASSERT_TRUE(section->isRenaming());
    EXPECT_FALSE(section->renameButton()->isEnabled());
    // A second Return while the first request runs would rename a table that is gone by then.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !section->renamingCollection(); }));
    EXPECT_FALSE(section->isRenaming());
    // A second request would have failed, because items no longer exists once the first has gone
    // through, and this flag would show it.
    EXPECT_FALSE(section->showRenameError());
    EXPECT_EQ(relations(schemaA), QStringLiteral("goods orders users"));
    // The other schema's items keeps its name, so the request was tied to schema A.
    EXPECT_EQ(relations(schemaB), QStringLiteral("items"));
    // The renamed row comes with the reload after the request, which can be later than the closing
    // of the field, so it is waited for.
    EXPECT_TRUE(pumpUntil([&] { return section->rowWidget(QStringLiteral("goods")) != nullptr; }));
}

TEST_F(ListSectionsTest, RenameRulesKeepTheFieldOpenAndReachNoServerUntilTheNameIsValid)
{
    auto *section = showCollections();
    // Unchanged but for spaces: closes without a request.
    beginRename(section, QStringLiteral("items"), QStringLiteral("  items "));
    // Trimmed, the text is items again, which counts as unchanged.
    EXPECT_EQ(section->renameButton()->text(), QStringLiteral("Cancel"));
    QTest::keyClick(section->renameField(), Qt::Key_Return);
    EXPECT_FALSE(section->renamingCollection());

    // Blank: nothing happens, the field stays.
    beginRename(section, QStringLiteral("items"), QStringLiteral("   "));
    QTest::keyClick(section->renameField(), Qt::Key_Return);
    EXPECT_EQ(section->renamingCollection(), QStringLiteral("items"));
    // No request is running, so the Return was dropped in the section itself.
    EXPECT_FALSE(section->isRenaming());

    // A listed name: a beep, the field stays.
    section->renameField()->selectAll();
    QTest::keyClicks(section->renameField(), QStringLiteral("orders"));
    QTest::keyClick(section->renameField(), Qt::Key_Return);
    EXPECT_EQ(section->renamingCollection(), QStringLiteral("items"));
    // orders is among the rows the section was given, so the clash is found without asking the
    // server.
    EXPECT_FALSE(section->isRenaming());

    // A broken rule: the alert names it and the typed text stays.
    section->renameField()->selectAll();
    // The capital S shows that keywords are matched without regard to case.
    QTest::keyClicks(section->renameField(), QStringLiteral("Select"));
    QTest::keyClick(section->renameField(), Qt::Key_Return);
    QMessageBox *alert = dialogNamed(QStringLiteral("Rename Error"));
    ASSERT_TRUE(alert);
    // The message can be in either of the box's two texts; the informative one is used when it is
    // filled.
    EXPECT_EQ(alert->informativeText().isEmpty() ? alert->text() : alert->informativeText(),
              QStringLiteral("Table name cannot be a SQL reserved keyword"));
    press(alert, QStringLiteral("OK"));
    EXPECT_EQ(section->renameText(), QStringLiteral("Select"));
    EXPECT_EQ(section->renamingCollection(), QStringLiteral("items"));

    // Escape leaves rename mode.
    QTest::keyClick(section->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(section->renamingCollection());
    // None of the five attempts reached the tables.
    EXPECT_EQ(relations(schemaA), QStringLiteral("items orders users"));
}

TEST_F(ListSectionsTest, ARenameTheServerRefusesShowsItsMessageAndKeepsTheEdit)
{
    // `users` exists on the server but is not among the rows given, so only the server can refuse.
    auto *section = showCollections();
    // With items as the only known row, the section's own check for listed names cannot stop
    // users, and the request goes out.
    section->setCollections({named(QStringLiteral("items"))});
    // A collectionsChanged signal would put the full list back, and the section would then catch
    // the clash before the server could.
    QObject::disconnect(instance.get(), &ConnectionInstance::collectionsChanged, section, nullptr);
    beginRename(section, QStringLiteral("items"), QStringLiteral("users"));
    QTest::keyClick(section->renameField(), Qt::Key_Return);
    QMessageBox *alert = dialogNamed(QStringLiteral("Rename Error"));
    ASSERT_TRUE(alert);
    const QString message = alert->informativeText().isEmpty() ? alert->text() : alert->informativeText();
    // Looks for part of the text, since the server's message has more words around the quoted
    // name.
    EXPECT_TRUE(message.contains(QStringLiteral("\"users\" already exists"))) << message.toStdString();
    press(alert, QStringLiteral("OK"));
    EXPECT_FALSE(section->isRenaming());
    // The field stays open with the typed name and the button works again, so the person can
    // correct the name and retry.
    EXPECT_EQ(section->renamingCollection(), QStringLiteral("items"));
    EXPECT_EQ(section->renameText(), QStringLiteral("users"));
    EXPECT_TRUE(section->renameButton()->isEnabled());
    EXPECT_EQ(relations(schemaA), QStringLiteral("items orders users"));
}

TEST_F(ListSectionsTest, DeleteDropsTheChosenCollectionInItsOwnSchema)
{
    // Loading schema B replaces the rows of A, so the lookup by name below finds B's items.
    wait(instance->loadCollectionsForCurrentDatabase(schemaB));
    auto *section = showCollections();
    // The selected tab shows A's `items`: B's row of the same name is not active.
    instance->createNewTab(QStringLiteral("items"), std::nullopt, std::nullopt, schemaA);
    const auto itemsB = named(QStringLiteral("items"));
    // The test means nothing if the lookup gave A's table, so the schema is checked before
    // anything is deleted.
    ASSERT_EQ(itemsB->schema(), schemaB);
    // The open tab has the same name but schema A, so a comparison by name alone would mark this
    // row as active.
    EXPECT_FALSE(section->isActive(itemsB));
    std::unique_ptr<QMenu> menu(section->contextMenuContent(itemsB));
    EXPECT_TRUE(menuItem(menu.get(), QStringLiteral("Open in New Tab"))->isEnabled());
    // Triggering Delete only asks; the table goes after the confirmation below.
    menuItem(menu.get(), QStringLiteral("Delete"))->trigger();

    QMessageBox *confirm = dialogNamed(QStringLiteral("Delete Table"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->informativeText(), QStringLiteral("Are you sure you want to delete this table? This action cannot be undone."));
    press(confirm, QStringLiteral("Delete"));
    // items was B's one table, so an empty answer from the catalogue means that it is gone.
    ASSERT_TRUE(pumpUntil([&] { return relations(schemaB).isEmpty(); }));
    EXPECT_TRUE(pumpUntil([&] { return !section->collectionToDelete(); }));
    // A still has its own items, so the statement named the schema.
    EXPECT_EQ(relations(schemaA), QStringLiteral("items orders users"));
    EXPECT_FALSE(section->showDeleteError());
}

TEST_F(ListSectionsTest, FunctionsOpenAndDropOnlyTheChosenRoutine)
{
    auto *section = showFunctions();
    // Two overloads of f, the procedure tidy and the function with SQL in its name.
    ASSERT_EQ(section->functions().size(), 4);
    // Hovering the header shows the count; a click folds the rows away.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Hover is simulated by sending the event directly, so the result does not depend on where the
    // real pointer is.
    QApplication::sendEvent(section->header(), &enter);
    EXPECT_TRUE(section->countLabel()->isVisible());
    EXPECT_EQ(section->countLabel()->text(), QStringLiteral("4"));
    QTest::mouseClick(section->header(), Qt::LeftButton);
    EXPECT_FALSE(section->isExpanded());
    // A folded section has no row widgets to give, so the lookup returns null until the header is
    // clicked again.
    EXPECT_FALSE(section->rowWidget(QStringLiteral("f(integer)")));
    QTest::mouseClick(section->header(), Qt::LeftButton);
    ASSERT_TRUE(section->rowWidget(QStringLiteral("f(integer)")));
    // Clicking while the row is still growing could miss it, so the height animation has to end
    // first.
    ASSERT_TRUE(pumpUntil([&] { return !test::runningAnimation(section->rowWidget(QStringLiteral("f(integer)")), "maximumHeight"); }))
        << "the row has opened";

    // A click opens the definition in a function editor tab; meanwhile a spinner stands in the
    // row's icon slot, and the other rows keep their icons at 0.7.
    QTest::mouseClick(section->rowWidget(QStringLiteral("f(integer)")), Qt::LeftButton);
    // The new row shows on a posted event, where its spinner takes its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Checked before the event loop is pumped again, while the definition is still on its way;
    // once the tab is open the value has to be empty.
    ASSERT_TRUE(section->loadingOid()) << "the load waits on the server";
    {
        // The row is looked up afresh, because the widget that was clicked may have been replaced
        // when loading began.
        auto *loading = qobject_cast<StyledButton *>(section->rowWidget(QStringLiteral("f(integer)")));
        ASSERT_TRUE(loading);
        auto *spinner = loading->findChild<ProgressSpinner *>();
        ASSERT_TRUE(spinner) << "a progress indicator, not an ellipsis";
        // The icon is made transparent rather than removed, so its slot stays and the spinner can
        // be compared with the slot's centre.
        EXPECT_EQ(loading->symbolOpacity(), 0);
        EXPECT_TRUE(QRectF(spinner->geometry()).contains(loading->symbolRect().center()));
        auto *other = qobject_cast<StyledButton *>(section->rowWidget(QStringLiteral("tidy()")));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->findChild<ProgressSpinner *>());
        EXPECT_EQ(other->symbolOpacity(), 0.7);
    }
    // The tab carries the argument types in its name, so this also shows that the integer overload
    // was opened and not the text one.
    ASSERT_TRUE(pumpUntil([&] { return instance->selectedTab() && instance->selectedTab()->name() == u"f(integer)"; }));
    EXPECT_FALSE(section->loadingOid());

    // The procedure's dialog names its kind.
    std::unique_ptr<QMenu> procedureMenu(section->contextMenuContent(named(QStringLiteral("tidy()"))));
    menuItem(procedureMenu.get(), QStringLiteral("Delete"))->trigger();
    QMessageBox *confirm = dialogNamed(QStringLiteral("Delete Procedure"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->informativeText(), QStringLiteral("Are you sure you want to delete this procedure? This action cannot be undone."));
    press(confirm, QStringLiteral("Cancel"));
    // Cancelling clears the pending routine and sends nothing; the final list still contains
    // tidy().
    EXPECT_TRUE(pumpUntil([&] { return !section->functionToDelete(); }));

    // The routine whose name reads as SQL is dropped alone; `users` stays.
    for (const QString &name : {QStringLiteral("x(); DROP TABLE users; --()"), QStringLiteral("f(text)")}) {
        // The routine is looked up again in each pass, because the drop before it reloaded the
        // list.
        std::unique_ptr<QMenu> menu(section->contextMenuContent(named(name)));
        menuItem(menu.get(), QStringLiteral("Delete"))->trigger();
        QMessageBox *box = dialogNamed(QStringLiteral("Delete Function"));
        ASSERT_TRUE(box);
        press(box, QStringLiteral("Delete"));
        // Waiting for the row to go makes the next pass start from the refreshed list.
        ASSERT_TRUE(pumpUntil([&] { return !section->rowWidget(name); })) << name.toStdString();
        EXPECT_FALSE(section->showDeleteError());
    }
    // f(integer) survives the drop of f(text), which needs a statement that names the argument
    // types, as the bare name f would be ambiguous.
    EXPECT_EQ(routines(), QStringLiteral("f(integer) tidy()"));
    EXPECT_EQ(relations(schemaA), QStringLiteral("items orders users"));
}

TEST_F(ListSectionsTest, TheFunctionsHeaderTurnsItsChevronAndFadesItsCountUnlessMotionIsReduced)
{
    auto *section = showFunctions();
    // Each pass ends expanded with the count hidden, which is the state the next one starts from.
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        ASSERT_TRUE(section->isExpanded());
        EXPECT_EQ(section->chevronAngle(), 90) << "pointing down while expanded";
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(section->header(), &enter);
        // Looked up right after the event, with no event loop in between, so a running fade cannot
        // have finished yet.
        QPropertyAnimation *count = test::runningFade(section->countLabel());
        if (reduced) {
            // With reduced motion the end state has to be there at once, with no animation object
            // at all.
            EXPECT_EQ(count, nullptr);
            EXPECT_EQ(Motion::opacityOf(section->countLabel()), 1);
        } else {
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->duration(), 150);
        }
        section->setExpanded(false);
        QPropertyAnimation *turn = test::runningAnimation(section, "chevronAngle");
        if (reduced) {
            EXPECT_EQ(turn, nullptr);
            EXPECT_EQ(section->chevronAngle(), 0);
        } else {
            ASSERT_NE(turn, nullptr);
            EXPECT_EQ(turn->duration(), 200);
            EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::InOutQuad);
            // The angle goes from 90 to 0, so a value above 0 just after the start shows that it
            // did not jump.
            EXPECT_GT(section->chevronAngle(), 0) << "still turning";
        }
        ASSERT_TRUE(pumpUntil([&] { return section->chevronAngle() == 0; })) << "pointing right when collapsed";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(section->header(), &leave);
        // The count is hidden after its fade and not on the event itself, so this waits.
        ASSERT_TRUE(pumpUntil([&] { return section->countLabel()->isHidden(); }));
        // Opens the section again and lets the chevron come back to 90, which the next pass
        // asserts first.
        section->setExpanded(true);
        ASSERT_TRUE(pumpUntil([&] { return section->chevronAngle() == 90; }));
    }
}

// The rows a list change or the header brings in open from no height and fade in over 0.2 s;
// the rows it takes away close where they stood and then go; rows on both sides do not move.
TEST_F(ListSectionsTest, RowsOpenAndCloseOverTheirTransitionUnlessMotionIsReduced)
{
    // Closing rows are no longer found by rowWidget, so they are collected through the rowClosing
    // property on the section's direct children.
    const auto closingRows = [](QWidget *section) {
        QList<QWidget *> closing;
        for (auto *row : section->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (row->property("rowClosing").toBool())
                closing.append(row);
        return closing;
    };
    // Must be called right after the change: the first loop catches each row in the middle of its
    // opening, and the second waits for the end. They are separate because waiting for one row
    // would let the others finish unseen.
    const auto expectOpening = [](const QList<QWidget *> &rows, bool reduced) {
        for (QWidget *row : rows) {
            ASSERT_TRUE(row);
            QPropertyAnimation *open = test::runningAnimation(row, "maximumHeight");
            if (reduced) {
                EXPECT_EQ(open, nullptr);
                EXPECT_EQ(test::runningFade(row), nullptr);
                continue;
            }
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->duration(), 200);
            EXPECT_EQ(open->easingCurve().type(), QEasingCurve::InOutQuad);
            // The target is the height the row asks for, so it opens to its content and not to a
            // fixed number.
            EXPECT_EQ(open->endValue().toInt(), row->sizeHint().height());
            ASSERT_NE(test::runningFade(row), nullptr);
            EXPECT_EQ(test::runningFade(row)->duration(), 200);
            EXPECT_LT(row->maximumHeight(), row->sizeHint().height()) << "still opening";
        }
        for (QWidget *row : rows) {
            ASSERT_TRUE(pumpUntil([&] { return row->height() == row->sizeHint().height() && !test::runningAnimation(row, "maximumHeight"); }));
            // A limit left at the final height would cut off content that grows later, so it has
            // to be lifted.
            EXPECT_EQ(row->maximumHeight(), QWIDGETSIZE_MAX) << "free to follow its content once open";
            EXPECT_EQ(row->graphicsEffect(), nullptr) << "drawn directly once open";
            EXPECT_TRUE(pumpUntil([&] { return Motion::opacityOf(row) == 1; })) << "shown";
        }
    };
    const auto expectClosing = [&closingRows](QWidget *section, int count, bool reduced) {
        // Rows removed with deleteLater remain children until this event is delivered; without it,
        // reduced motion would seem to leave rows behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QWidget *> closing = closingRows(section);
        if (reduced) {
            EXPECT_TRUE(closing.isEmpty()) << "gone at once";
            return;
        }
        ASSERT_EQ(closing.size(), count);
        // The closing rows are the last ones in the layout. With one kept row and two closing the
        // count is 3, so the first of them must be at 3 - 2 = 1.
        EXPECT_EQ(section->layout()->indexOf(closing.first()), section->layout()->count() - count) << "where they stood, below the kept rows";
        for (QWidget *row : closing) {
            QPropertyAnimation *close = test::runningAnimation(row, "maximumHeight");
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->duration(), 200);
            EXPECT_EQ(close->endValue().toInt(), 0);
            EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a closing row takes no clicks";
        }
        EXPECT_TRUE(pumpUntil([&] { return closingRows(section).isEmpty(); })) << "closed rows go";
    };

    auto *tables = showCollections();
    // Kept for the whole test, so that the filter can be undone with the very same entries.
    const QList<CollectionHandle> all = listed(false);
    ASSERT_EQ(all.size(), 3);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        // A filter keeps the first row only: the other two close below it.
        tables->setCollections({all.first()});
        EXPECT_EQ(test::runningAnimation(tables->rowWidget(all.first()->name()), "maximumHeight"), nullptr)
            << "a row shown before and after does not open";
        EXPECT_FALSE(tables->rowWidget(all.last()->name())) << "a closing row is no longer a row";
        // Two of the three rows close; the header plays no part in this count.
        expectClosing(tables, 2, reduced);
        EXPECT_EQ(tables->layout()->count(), 1) << "the layout holds the kept row alone";
        // Clearing it brings them back.
        tables->setCollections(all);
        // The first row is left out because it never closed and so has nothing to open.
        expectOpening({tables->rowWidget(all[1]->name()), tables->rowWidget(all[2]->name())}, reduced);
    }

    auto *functions = showFunctions();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        test::ReducedMotion motion(reduced);
        functions->setExpanded(false);
        // The four routine rows close and the header stays, so the first closing row is at index 5
        // - 4 = 1.
        expectClosing(functions, 4, reduced);
        EXPECT_EQ(functions->layout()->count(), 1) << "the header alone";
        functions->setExpanded(true);
        QList<QWidget *> opening;
        for (const auto &function : functions->functions())
            opening.append(functions->rowWidget(function->name()));
        expectOpening(opening, reduced);
    }
}

// Shots of both sections, light and dark, with the selected tab's row active, a row in rename
// mode and the header hovered, then half way through rows closing, saved to the folder
// VORN_SECTION_SCREENSHOTS names (run under Xvfb with QT_QPA_PLATFORM=xcb to look at them).
TEST_F(ListSectionsTest, Gallery)
{
    const QString folder = qEnvironmentVariable("VORN_SECTION_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VORN_SECTION_SCREENSHOTS to a folder to save the shots";
    // Adds a view next to the tables. The instance listed the schema before this, so it is loaded
    // again.
    pg::exec(admin.get(), QStringLiteral("CREATE VIEW %1.items_view AS SELECT id FROM %1.items").arg(quoted(schemaA)));
    wait(instance->loadCollectionsForCurrentDatabase(schemaA));
    instance->createNewTab(QStringLiteral("orders"), std::nullopt, std::nullopt, schemaA);
    // Each pass builds its sections and window anew, so the rename and the folding of the light
    // pass do not show in the dark one.
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        content->setPalette(Palette::widgetPalette(dark));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(8, 8, 8, 8);
        auto *tables = new CollectionsSection(instance, content);
        tables->setCollections(listed(false));
        auto *functions = new FunctionsSection(instance, content);
        functions->setFunctions(listed(true));
        column->addWidget(tables);
        column->addWidget(functions);
        column->addStretch(1);
        TestWindow shown(content, QSize(280, 460));
        tables->startRename(named(QStringLiteral("users")));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(functions->header(), &enter);
        // Longer than the 150 and 200 ms transitions tested above, so the first picture shows them
        // finished.
        QTest::qWait(400);
        shown.grab().save(folder + (dark ? QStringLiteral("/sections-dark.png") : QStringLiteral("/sections-light.png")));
        // Half way through rows closing.
        tables->cancelRename();
        tables->setCollections({named(QStringLiteral("items"))});
        functions->setExpanded(false);
        // Half of the 200 ms closing time, which catches the rows partly shut.
        QTest::qWait(100);
        shown.grab().save(folder + (dark ? QStringLiteral("/sections-closing-dark.png") : QStringLiteral("/sections-closing-light.png")));
    }
    // Takes back the forced appearance, which is shared by the whole process.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

// On MongoDB the collection rules apply before anything is sent, and what the driver answers to
// a rename or a delete reaches the user; the double's collections stay as they were.
TEST(ListSectionsMongoDBTest, CollectionRulesAndDriverAnswersReachTheAlerts)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    const QString database = uniqueDatabase("sections");
    pymongo(database, "db.albums.insert_one({'x': 1}); db.tracks.insert_one({'x': 2})");
    // Building the instance does not connect it, so connecting and loading the collections follow
    // as steps of their own.
    auto instance = instanceFor(DatabaseType::mongodb, mongoURI(database));
    wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    wait(instance->loadCollectionsForCurrentDatabase());
    auto *section = new CollectionsSection(instance);
    // Set once with no connection to collectionsChanged, as the list is not meant to change in
    // this test.
    section->setCollections(instance->collections().value(instance->connectedDatabase()->name()));
    auto window = std::make_unique<TestWindow>(section, QSize(300, 300));
    // The wording follows the kind of database; the same dialog is called Delete Table in the
    // PostgreSQL test.
    EXPECT_EQ(section->deleteConfirmationTitle(), QStringLiteral("Delete Collection"));
    CollectionHandle albums;
    for (const auto &c : section->collections())
        if (c->name() == u"albums")
            albums = c;
    ASSERT_TRUE(albums);

    // Types the name, commits it and returns the alert's message, or an empty string if none came.
    // A refused name leaves the field open, so each call starts the rename again and replaces the
    // old text.
    const auto renameTo = [&](const QString &name) {
        section->startRename(albums);
        section->renameField()->selectAll();
        QTest::keyClicks(section->renameField(), name);
        QTest::keyClick(section->renameField(), Qt::Key_Return);
        QMessageBox *alert = dialogNamed(QStringLiteral("Rename Error"));
        const QString message = alert ? alert->informativeText().isEmpty() ? alert->text() : alert->informativeText() : QString();
        if (alert)
            press(alert, QStringLiteral("OK"));
        return message;
    };
    EXPECT_EQ(renameTo(QStringLiteral("system.albums")), QStringLiteral("Collection names cannot start with 'system.'"));
    EXPECT_EQ(renameTo(QStringLiteral("my albums")), QStringLiteral("Collection name contains invalid characters"));
    // This name breaks no rule, so it gets as far as the driver, and the alert carries the
    // driver's answer instead of a rule.
    EXPECT_EQ(renameTo(QStringLiteral("records")), QStringLiteral("MongoDB collection rename not yet implemented"));
    section->cancelRename();

    std::unique_ptr<QMenu> menu(section->contextMenuContent(albums));
    menuItem(menu.get(), QStringLiteral("Delete"))->trigger();
    QMessageBox *confirm = dialogNamed(QStringLiteral("Delete Collection"));
    ASSERT_TRUE(confirm);
    press(confirm, QStringLiteral("Delete"));
    // Confirming is followed by a second dialog, because the driver refuses the delete.
    QMessageBox *failed = dialogNamed(QStringLiteral("Delete Error"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->informativeText().isEmpty() ? failed->text() : failed->informativeText(),
              QStringLiteral("MongoDB driver not yet implemented"));
    press(failed, QStringLiteral("OK"));
    // Asked outside the application, so it shows that neither the renames nor the delete changed
    // the database.
    EXPECT_EQ(pymongo(database, "print(sorted(db.list_collection_names()))"), QStringLiteral("['albums', 'tracks']"));
    // Has to come before the window: destroying the section would delete the menu too, and the
    // unique_ptr would then delete it a second time.
    menu.reset(); // a child of the section
    window.reset();
    wait(instance->disconnect());
}

} // namespace
