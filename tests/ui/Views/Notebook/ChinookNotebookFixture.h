/*
 * Sets up a chinook store for a test and opens a notebook's data controller on it. SetUp() writes
 * one connection and one notebook through a context of the fixture's own, and storeBlock() adds
 * blocks to that notebook through the same context. open() builds the controller from the
 * container and loads it, so a block that must be there at load is stored before open() is called.
 */
#pragma once

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/NotebookDataController.h"

#include "support/SampleData.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {

// A notebook window's data controller over a real store, with chinook copied to a SQLite file
// as a saved connection.
class ChinookNotebookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
        ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
        // QFile::copy carries the source's permissions over, so a read-only sample would give a
        // read-only copy. The owner gets write access here.
        QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        connection = std::make_shared<Connection>(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook),
                                                  QStringLiteral("Chinook"), ConnectionColor::blue, ConnectionEnvironment::local,
                                                  std::nullopt);
        writer->insert(connection);
        notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        writer->insert(notebook);
        writer->save();
    }

    std::shared_ptr<NotebookBlock> storeBlock(NotebookBlockKind kind, const QString &config = {}, const QString &cache = {})
    {
        // The counter goes up before it is used: the first block gets sort order 1, the second 2.
        auto block = std::make_shared<NotebookBlock>(notebook->id(), kind, ++sortOrder);
        block->setConfigJSON(config);
        block->setCachedResultJSON(cache);
        writer->insert(block);
        // Saved at once, because the controller is built on the container and not on this context.
        writer->save();
        return block;
    }
    void open()
    {
        controller = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        controller->load();
    }

    // Members are destroyed from the last to the first: the controller goes before the container
    // it was given, and the folder with the store file goes last.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    QString chinook;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Notebook> notebook;
    qint64 sortOrder = 0;
    std::unique_ptr<NotebookDataController> controller;
};

} // namespace vorn::test
