#pragma once

#include "Core/AppDelegate.h"
#include "Core/Windows/TabGroupPage.h"
#include "Core/Windows/WindowController.h"
#include "Core/Windows/WindowTabGroup.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"

#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {

// The application delegate over a store in a temporary folder, its updater left out and the
// saved window frames cleared, launched with its home window; every window it opened is closed
// at the end. Quitting counts in `quits` instead of ending the test's event loop.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        clearFrames();
        delegate = std::make_unique<AppDelegate>(AppDelegate::Options{
            .storePath = folder.filePath(QStringLiteral("vorn.store")),
            .startUpdater = [] {},
            .quitApplication = [this] { ++quits; }});
        delegate->applicationDidFinishLaunching();
        home = WindowController::getController(WindowTabGroup::keyWindow());
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override
    {
        delegate.reset();
        EXPECT_TRUE(pumpUntil([] { return WindowTabGroup::frontToBackWindows().isEmpty(); }, std::chrono::seconds(2)));
        clearFrames();
        // The process-wide registry outlives the delegate: what a test opened must not be
        // listed in the next test's rails.
        auto &registry = SidebarItemRegistry::shared();
        while (!registry.items().empty()) {
            const SidebarItem item = registry.items().back();
            if (item.kind() == SidebarItem::Kind::connection)
                registry.removeConnection(item.uuid());
            else
                registry.removeNotebook(item.uuid());
        }
    }
    static void clearFrames()
    {
        QSettings settings;
        settings.remove(QStringLiteral("VornMainWindow"));
        settings.remove(QStringLiteral("VornWindowFrame"));
    }

    // A saved connection to a copy of the chinook SQLite file, opened as an instance.
    std::shared_ptr<ConnectionInstance> openChinook(const QString &name = QStringLiteral("Chinook"))
    {
        const QString path = folder.filePath(name + QStringLiteral(".sqlite"));
        QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        return openSaved(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), name,
                         ConnectionColor::emerald);
    }

    // A connection saved in the store, opened as an instance.
    std::shared_ptr<ConnectionInstance> openSaved(DatabaseType type, const QString &uri, const QString &name,
                                                  ConnectionColor color = ConnectionColor::blue)
    {
        auto connection = std::make_shared<Connection>(type, uri, name, color, ConnectionEnvironment::local, std::nullopt);
        ModelContext context(delegate->sharedModelContainer());
        context.insert(connection);
        context.save();
        const QUuid id = delegate->connectionService().createNewConnectionInstance(connection);
        return delegate->connectionService().getInstance(id);
    }

    static WindowTabGroup *groupOf(WindowController *controller)
    {
        return controller && controller->loadedWindow() ? controller->loadedWindow()->group() : nullptr;
    }

    QTemporaryDir folder;
    std::unique_ptr<AppDelegate> delegate;
    WindowController *home = nullptr;
    int quits = 0;
};

} // namespace vorn::test
