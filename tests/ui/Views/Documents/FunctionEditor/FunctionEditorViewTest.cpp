/*
 * Runs the function editor against a real PostgreSQL server: a function is created over one
 * connection, opened in the view through a ConnectionInstance, edited, saved, and read back over
 * the first connection. The fixture has to connect the instance, read the definition and create
 * the editor tab before it builds the view, because the view takes its text from that tab. The
 * tests then follow the text through its states: loaded, modified, saving, saved or failed. The
 * last test leaves the fixture out and shows a view with no tab behind it.
 */
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"

#include "CodeEditor/CodeView.h"
#include "Shared/StyledButton.h"

#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include <QLabel>
#include <QTest>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

// A plpgsql function in a schema of this test's own, edited and saved over the real driver and
// read back with pg_get_functiondef.
class FunctionEditorViewTest : public ::testing::Test {
protected:
    // The definition is read through the application's own service, not over the admin connection,
    // so the comparisons start from the exact text the editor was given.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        database = pg::chinookDatabase();
        admin = pg::connect(database);
        pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_fn CASCADE; CREATE SCHEMA ed_fn;"
                                          " CREATE FUNCTION ed_fn.ed_double(x int) RETURNS int LANGUAGE plpgsql"
                                          " AS $$ BEGIN RETURN x * 2; END $$;"));
        // The regprocedure cast finds the function by name and argument types, and the cast
        // through oid to text turns it into plain digits, which both the tab and stored() take.
        oid = pg::exec(admin.get(), test::keyed("SELECT 'ed_fn.ed_double(int)'::regprocedure::oid::text"));
        instance = test::makeInstance(DatabaseType::postgres, pg::uri(database), center);
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        definition = test::wait(instance->databaseService()->getFunctionDefinition(oid));
        // The tab comes before the view. A view over an instance without such a tab shows its
        // placeholder and ignores edits, as the last test checks.
        instance->createFunctionEditorTab(test::keyed("ed_double"), definition, oid, test::keyed("ed_fn"));
        view = std::make_unique<FunctionEditorView>(instance);
        view->resize(800, 500);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // GoogleTest calls this even when SetUp stopped early, so the instance and the admin
    // connection are checked before use. The view goes first because it was built over the
    // instance. One test alone makes ed_fn_shown, and IF EXISTS lets the same script serve the
    // others.
    void TearDown() override
    {
        view.reset();
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_fn CASCADE; DROP SCHEMA IF EXISTS ed_fn_shown CASCADE;"));
    }
    // Looks the function up by oid, which CREATE OR REPLACE keeps, so the same number finds the
    // definition before and after a save.
    QString stored() { return pg::exec(admin.get(), QStringLiteral("SELECT pg_get_functiondef(%1)").arg(oid)); }

    QString database;
    pg::Connection admin;
    QString oid;
    QString definition;
    // Declared before the instance, which is given a reference to it, so that it is destroyed
    // later.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<FunctionEditorView> view;
};

TEST_F(FunctionEditorViewTest, ASavedDefinitionIsReadBackAndEditsDuringTheSaveStayUnsaved)
{
    EXPECT_EQ(view->functionBody(), definition);
    EXPECT_EQ(view->titleLabel()->text(), test::keyed("ed_double"));
    EXPECT_EQ(instance->selectedTab()->initialQuery(), std::nullopt);
    // One added space is already an edit, but it is not reported until the view has loaded. The
    // check after the wait turns true without any further typing.
    view->setFunctionBody(definition + QStringLiteral(" "));
    EXPECT_FALSE(view->isModified()) << "not within the first 100 ms";
    ASSERT_TRUE(test::pumpUntil([&] { return view->hasLoaded(); }));
    EXPECT_TRUE(view->isModified());
    // Modified means different from the original text, not touched: putting the same text back
    // disables and hides the button again.
    view->setFunctionBody(definition);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isVisible());

    // QString::replace changes the string in place, so it works on a copy and leaves the fixture's
    // definition as the baseline.
    const QString changed = QString(definition).replace(QStringLiteral("x * 2"), QStringLiteral("x * 3"));
    view->setFunctionBody(changed);
    EXPECT_TRUE(view->saveButton()->isEnabled());
    // The confirmation first; Cancel does nothing.
    view->saveButton()->click();
    ASSERT_NE(view->saveConfirmation(), nullptr);
    // The title is the alert's own text: a window without a title bar shows no title.
    EXPECT_EQ(view->saveConfirmation()->text(), QStringLiteral("Save Function"));
    EXPECT_EQ(view->saveConfirmation()->informativeText(),
              QStringLiteral("This will execute the function definition to update it in the database."));
    // Rejecting the confirmation leaves the changed text in the editor, which the save below
    // relies on.
    view->saveConfirmation()->reject();
    EXPECT_FALSE(view->isSaving());

    // Calling the save directly passes over the confirmation. A QCoro task starts running at once,
    // so isSaving is already true here although nothing has waited for it yet.
    QCoro::Task<bool> saving = view->saveFunction();
    EXPECT_TRUE(view->isSaving());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // This edit arrives between the start of the save and its end, so the editor's text and the
    // text being saved now differ.
    view->setFunctionBody(changed + QStringLiteral("\n-- typed meanwhile"));
    test::wait(std::move(saving));
    EXPECT_FALSE(view->isSaving());
    EXPECT_TRUE(stored().contains(QLatin1String("x * 3"))) << stored().toStdString();
    // The new baseline is the text that was sent, not what the editor holds when the save ends.
    // The extra comment line is therefore still an unsaved change.
    EXPECT_EQ(view->originalDefinition(), changed);
    EXPECT_TRUE(view->isModified()) << "what was typed while saving is not marked saved";
    EXPECT_EQ(test::wait(instance->databaseService()->executeRawQuery(test::keyed("SELECT ed_fn.ed_double(5)"))).first().rawRows.size(), 1);

    // White space only: nothing runs.
    view->setFunctionBody(QStringLiteral("  \n "));
    test::wait(view->saveFunction());
    EXPECT_EQ(view->saveErrorAlert(), nullptr);
}

TEST_F(FunctionEditorViewTest, AFailingStatementShowsSaveErrorAndKeepsTheText)
{
    ASSERT_TRUE(test::pumpUntil([&] { return view->hasLoaded(); }));
    // plpgsql checks a body's syntax when the function is created, so the misspelt keyword fails
    // during the save and not at a first call.
    const QString broken = QString(definition).replace(QStringLiteral("BEGIN"), QStringLiteral("BEGN"));
    view->setFunctionBody(broken);
    test::wait(view->saveFunction());
    ASSERT_NE(view->saveErrorAlert(), nullptr);
    EXPECT_EQ(view->saveErrorAlert()->text(), QStringLiteral("Save Error"));
    EXPECT_TRUE(view->saveErrorAlert()->informativeText().contains(QLatin1String("syntax error")))
        << view->saveErrorAlert()->informativeText().toStdString();
    view->saveErrorAlert()->reject();
    EXPECT_EQ(view->functionBody(), broken);
    EXPECT_TRUE(view->saveButton()->isEnabled());
    // The failed statement left the server's function as it was, still doubling its argument.
    EXPECT_TRUE(stored().contains(QLatin1String("x * 2")));
}

// After a save the sidebar's list is read again for the schema the sidebar shows: another
// schema's list stays that schema's; the function's own schema, shown, lists what the save made.
TEST_F(FunctionEditorViewTest, ASaveReadsTheListOfTheSchemaTheSidebarShows)
{
    pg::exec(admin.get(), test::keyed("DROP SCHEMA IF EXISTS ed_fn_shown CASCADE; CREATE SCHEMA ed_fn_shown;"
                                      " CREATE TABLE ed_fn_shown.ed_shown_table(id int);"));
    // Gives each listed item as schema, dot, name, for example ed_fn_shown.ed_shown_table. An item
    // without a schema would start with the dot.
    const auto listed = [&] {
        QStringList names;
        for (const auto &item : instance->collections().value(instance->connectedDatabase()->name()))
            names << item->schema().value_or(QString()) + QLatin1Char('.') + item->name();
        return names;
    };
    // Moves the service's current schema and the loaded list together, so that they agree when the
    // next save starts.
    const auto show = [&](const QString &schema) {
        instance->databaseService()->setCurrentSchema(schema);
        test::wait(instance->loadCollectionsForCurrentDatabase(schema));
    };
    ASSERT_TRUE(test::pumpUntil([&] { return view->hasLoaded(); }));
    show(test::keyed("ed_fn_shown"));
    ASSERT_TRUE(listed().contains(test::keyed("ed_fn_shown.ed_shown_table"))) << listed().join(' ').toStdString();

    view->setFunctionBody(QString(definition).replace(QStringLiteral("x * 2"), QStringLiteral("x * 3")));
    ASSERT_TRUE(test::wait(view->saveFunction()));
    EXPECT_EQ(view->saveErrorAlert(), nullptr);
    EXPECT_EQ(instance->databaseService()->currentSchema(), test::keyed("ed_fn_shown"));
    EXPECT_TRUE(listed().contains(test::keyed("ed_fn_shown.ed_shown_table"))) << listed().join(' ').toStdString();
    // The filter matches substrings. The dot at the end keeps the entries of ed_fn_shown, which
    // are meant to be there, from matching.
    EXPECT_TRUE(listed().filter(test::keyed("ed_fn.")).isEmpty()) << listed().join(' ').toStdString();

    show(test::keyed("ed_fn"));
    // Changing the name inside the CREATE statement makes a second function instead of replacing
    // the first. Its name can be in the list only if the list was read again after the save.
    view->setFunctionBody(QString(definition).replace(test::keyed("ed_double"), test::keyed("ed_made_by_save")));
    ASSERT_TRUE(test::wait(view->saveFunction()));
    EXPECT_TRUE(listed().contains(test::keyed("ed_fn.ed_made_by_save(x integer)"))) << listed().join(' ').toStdString();
}

TEST(FunctionEditorUnbound, WithoutAPendingDefinitionNothingIsOffered)
{
    NotificationCenter center;
    // The instance is never connected in this test, so the address is not expected to answer.
    auto instance = test::makeInstance(DatabaseType::postgres, QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), center);
    FunctionEditorView view(instance);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Function"));
    EXPECT_TRUE(view.placeholder()->isVisible());
    view.setFunctionBody(QStringLiteral("SELECT 1"));
    // Waits past the 100 ms in which the first test expects no modified state, so a late change
    // would be seen here.
    QTest::qWait(150);
    EXPECT_FALSE(view.isModified());
    EXPECT_FALSE(view.saveButton()->isEnabled());
}

} // namespace
