/*
 * SetUp fills a server table, writes the models through one context, and then lets a controller
 * load them and make its view models through the factory below. Tests drive the query view model
 * and judge it from several sides: the value on show, the block in the store file, the table on
 * the server and the recorder's log of chart calls. Connection, blocks and store have to exist in
 * that order, because each later step reads ids or saved rows from the earlier ones.
 */
#pragma once

// A notebook in a real store with one query block and one chart block drawing on it, its
// connection pointing at the PostgreSQL server scripts/test starts. The query block's view
// model is the real one; the chart's records what the notebook asks of it.

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"
#include "ui/Views/Notebook/RecordingBlockViewModels.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vorn::test {

// Wraps the recording factory, which is final and so can't be derived from. Chart and single-value
// requests are passed on to it; query requests get the real view model.
class QueryBlockFactory final : public NotebookBlockViewModelFactory {
public:
    explicit QueryBlockFactory(std::shared_ptr<BlockViewModelRecorder> recorder) : recording_(recorder) {}
    std::shared_ptr<ChartBlockViewModelInterface> makeChartViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) override
    {
        return recording_.makeChartViewModel(std::move(block), controller);
    }
    std::shared_ptr<SingleValueBlockViewModelInterface> makeSingleValueViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) override
    {
        return recording_.makeSingleValueViewModel(std::move(block), controller);
    }
    std::shared_ptr<QueryBlockViewModelInterface> makeQueryViewModel(std::shared_ptr<NotebookBlock> block, NotebookDataController &controller) override
    {
        return std::make_shared<QueryBlockViewModel>(std::move(block), &controller);
    }

private:
    RecordingBlockViewModelFactory recording_;
};

class QueryBlockPostgreSQLFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        ASSERT_TRUE(folder.isValid());
        postgres::ensureDatabase(database, [](PGconn *connection) {
            postgres::exec(connection, QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, v text);"
                                                      "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
        });
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        ModelContext writer(*container);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        writer.insert(notebook);
        // The URI is built for the server's postgres database while the last argument names the
        // test's own one. It has to be assigned before configFor is called, which reads its
        // keychain id.
        connection = std::make_shared<Connection>(DatabaseType::postgres, postgres::uri(QStringLiteral("postgres")),
                                                  QStringLiteral("Local"), ConnectionColor::blue,
                                                  ConnectionEnvironment::development, database);
        writer.insert(connection);
        auto query = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0);
        query->setTitle(QStringLiteral("query"));
        query->saveQueryBlockConfig(configFor(QStringLiteral("SELECT 1 AS one")));
        writer.insert(query);
        auto chart = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, 1);
        chart->setTitle(QStringLiteral("chart"));
        ChartBlockConfig chartConfig;
        // The chart names its source by the query block's id as upper-case text without braces, so
        // an id printed as {3f2a...} is stored as 3F2A....
        chartConfig.sourceQueryBlockId = query->id().toString(QUuid::WithoutBraces).toUpper();
        chart->saveChartConfig(chartConfig);
        writer.insert(chart);
        // The controller below is given just the notebook's id and the container, so whatever it
        // is to load must be saved by now.
        writer.save();
        notebookId = notebook->id();
        controller = std::make_unique<NotebookDataController>(
            notebookId, *container,
            NotebookDataControllerDependencies{.viewModels = std::make_shared<QueryBlockFactory>(recorder),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        controller->load();
        // The blocks come from the controller, not from the writer above, so queryBlock is the
        // very object handed to the view model. Asking for the chart's view model here puts the
        // recording one in place before the first run.
        for (const auto &block : controller->blocks()) {
            if (block->blockType() == NotebookBlockKind::query)
                queryBlock = block;
            else
                controller->chartViewModel(block);
        }
        ASSERT_TRUE(queryBlock);
        // The controller hands out the interface. The cast gives null if the factory made another
        // kind of view model, and the assertion then ends the set-up.
        viewModel = std::dynamic_pointer_cast<QueryBlockViewModel>(controller->queryViewModel(queryBlock));
        ASSERT_TRUE(viewModel);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, when there may be no view
        // model yet.
        if (viewModel)
            wait(viewModel->cleanup());
    }

    QueryBlockConfig configFor(const QString &text) const
    {
        return {.connectionKeychainId = connection->keychainId(), .connectionName = QStringLiteral("Local"),
                .databaseType = QStringLiteral("postgres"), .databaseName = database, .schemaName = std::nullopt,
                .queryText = text, .outputName = QStringLiteral("out"), .rowLimit = 500};
    }
    // Stores a configuration as another writer would, has the view model read it again and
    // waits for the reconnect and run that starts.
    void configure(const QueryBlockConfig &config)
    {
        queryBlock->saveQueryBlockConfig(config);
        controller->updateBlock(*queryBlock);
        // Taken before the reload, so that a new execution time can be told from the one an
        // earlier run left.
        const auto before = viewModel->executionTime();
        viewModel->reloadConfig();
        // A run that fails to connect may leave no execution time, so an error ends the wait as
        // well.
        EXPECT_TRUE(pumpUntil([&] {
            return !viewModel->isExecutingQuery() &&
                   (viewModel->executionTime() != before || viewModel->connectionError() || viewModel->queryError());
        }));
        settle();
    }
    // Until the view model has no run or connection in flight.
    void settle()
    {
        EXPECT_TRUE(pumpUntil([&] { return !viewModel->isExecutingQuery() && !viewModel->isConnecting(); }));
        // The flags may turn idle while follow-up events are still queued; these rounds let them
        // be delivered before a test looks at the outcome.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }
    QString readBack(const QString &sql) const
    {
        // A connection of its own sees what the server has committed, independent of the state of
        // the view model's session.
        auto server = postgres::connect(database);
        return postgres::exec(server.get(), sql);
    }
    // The block as the store file holds it, read by a context of its own.
    std::shared_ptr<NotebookBlock> storedBlock() const
    {
        ModelContext reader(*container);
        for (const auto &block : reader.fetch<NotebookBlock>())
            if (block->id() == queryBlock->id())
                return block;
        return nullptr;
    }
    QString firstCell(const QString &column) const
    {
        // The two markers keep an absent result or empty row list apart from a column without a
        // value, and a failed comparison prints which one it was.
        const auto &result = viewModel->queryResult();
        if (!result || result->rows.isEmpty())
            return QStringLiteral("<none>");
        const auto value = result->rawValue(0, column);
        return value ? value->description() : QStringLiteral("<null>");
    }

    const QString database = QStringLiteral("vorn_query_block");
    // Members are destroyed in reverse order: the view model goes before the controller it points
    // to, and the container before the folder that holds its store file.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Connection> connection;
    QUuid notebookId;
    std::shared_ptr<BlockViewModelRecorder> recorder = std::make_shared<BlockViewModelRecorder>();
    std::unique_ptr<NotebookDataController> controller;
    std::shared_ptr<NotebookBlock> queryBlock;
    std::shared_ptr<QueryBlockViewModel> viewModel;
};

} // namespace vorn::test
