#pragma once

#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {

// A notebook in a real store file in a temporary folder, written through a context of its own;
// controllers read it back from the file.
class NotebookStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = openContainer();
        writer = std::make_unique<ModelContext>(*container);
        notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        writer->insert(notebook);
        writer->save();
    }

    std::unique_ptr<ModelContainer> openContainer() const
    {
        return std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    }

    std::shared_ptr<NotebookBlock> storeBlock(NotebookBlockKind kind, const QString &title, bool notebookInline = false,
                                              double height = 140, const QString &config = {})
    {
        auto block = std::make_shared<NotebookBlock>(notebook->id(), kind, nextSortOrder++);
        block->setTitle(title);
        block->setNotebookInline(notebookInline);
        block->setBlockHeight(height);
        block->setConfigJSON(config);
        writer->insert(block);
        writer->save();
        return block;
    }

    // A controller over `store` (this fixture's container when none).
    std::unique_ptr<NotebookDataController> open(ModelContainer *store = nullptr)
    {
        auto controller = std::make_unique<NotebookDataController>(
            notebook->id(), store ? *store : *container,
            NotebookDataControllerDependencies{.analytics = std::make_shared<SilentAnalyticsService>()});
        controller->load();
        return controller;
    }

    // The blocks as the file holds them now: "title" for a row head, "+title" for an inline block.
    QStringList storedRows()
    {
        auto store = openContainer();
        auto controller = open(store.get());
        return rows(*controller);
    }

    static QStringList rows(const NotebookDataController &controller)
    {
        QStringList result;
        for (const auto &block : controller.blocks())
            result << (block->notebookInline() ? QStringLiteral("+") : QString()) + block->title();
        return result;
    }

    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    std::shared_ptr<Notebook> notebook;
    qint64 nextSortOrder = 0;
};

} // namespace vorn::test
