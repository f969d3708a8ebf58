/*
 * Drives the block list as a user would, against a PostgreSQL database: the stored query loads,
 * new text is typed and run from the item's button, and the result must reach the toolbar, the
 * chart and the store. The fixture supplies the notebook, its controller and the recorder; the
 * class adds the list and a fixed locale.
 */
#include "Views/Notebook/Blocks/NotebookBlocksController.h"

#include "CodeEditor/CodeView.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Blocks/QueryBlockHost.h"
#include "Views/Notebook/Query/QueryBlockController.h"
#include "Views/Notebook/Query/QueryToolbarView.h"

#include "ui/Views/Notebook/Query/QueryBlockPostgreSQLFixture.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace vorn;

namespace {

class NotebookBlocksPostgreSQLTest : public test::QueryBlockPostgreSQLFixture {
protected:
    void SetUp() override
    {
        // The expected summary groups thousands with a comma, so the locale must not depend on the
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QueryBlockPostgreSQLFixture::SetUp();
    }
    void TearDown() override
    {
        // The list was built on the fixture's controller, so it has to go before the fixture takes
        // that down.
        list.reset();
        QLocale::setDefault(QLocale::c());
        QueryBlockPostgreSQLFixture::TearDown();
    }
    std::unique_ptr<NotebookBlocksController> list;
};

// The query block in the list loads when it comes into view, runs from its item's run button
// with the text just typed, reads the summary of its rows, and its chart fetches again.
TEST_F(NotebookBlocksPostgreSQLTest, TheItemsRunButtonRunsTheTypedTextAndTheChartFollows)
{
    list = std::make_unique<NotebookBlocksController>(*controller, nullptr);
    list->resize(1000, 900);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    ASSERT_TRUE(test::pumpUntil([&] { return list->itemCount() == 2; }));
    auto *host = qobject_cast<QueryBlockHost *>(list->existingBlockController(queryBlock->id()));
    ASSERT_TRUE(host);
    QueryBlockController *query = host->queryController();
    ASSERT_TRUE(test::pumpUntil([&] { return viewModel->queryResult().has_value(); })) << "the first load ran the stored text";
    settle();
    EXPECT_EQ(query->parentWidget(), list->item(0)->blockContainer());

    CodeView *code = query->editor()->codeView();
    code->setFocus();
    code->selectAll();
    // Pasted in one piece: typed brackets would meet the editor's own closing ones.
    code->insertPlainText(QStringLiteral("select generate_series(1,1000) n"));
    // The typed text is not saved yet when the button is clicked, so a run that read the stored
    // text would give another row count.
    ASSERT_TRUE(query->hasPendingSave());
    // Emptied here so that a chart fetch found later belongs to this run and not to the first
    // load.
    recorder->log.clear();
    BlockActionButton *run = list->item(0)->actionBar()->runButton();
    QTest::mouseClick(run, Qt::LeftButton, {}, run->rect().center());
    // The row count is exact, while the time may be any number of milliseconds.
    static const QRegularExpression summary(QStringLiteral("^1,000 rows returned in \\d+ms$"));
    ASSERT_TRUE(test::pumpUntil([&] { return summary.match(query->toolbar()->executionSummary()).hasMatch(); }))
        << query->toolbar()->executionSummary().toStdString();
    ASSERT_TRUE(test::pumpUntil([&] { return !run->isLoading(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return recorder->log.contains(QStringLiteral("chart: fetchChartData")); })) << recorder->log.join(", ").toStdString();
    EXPECT_EQ(storedBlock()->queryBlockConfig()->queryText, QStringLiteral("select generate_series(1,1000) n"));
}

} // namespace
