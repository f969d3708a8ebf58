#include "ui/Core/ShellFixture.h"

#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Home/HomeView.h"
#include "Views/Sidebar/ConnectionDetailsPopover.h"
#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include "Models/DatabaseTab.h"
#include "Services/TableDataController.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

using namespace vorn;

namespace {

class ConnectionEditSheetTest : public test::ShellTest {
protected:
    // A saved connection to a copy of the chinook file, opened from the home screen on a Track
    // tab; its record lives in `context`, as the home screen's do in its own.
    WindowController *openOnTrack(ModelContext &context, const QString &name)
    {
        const QString path = folder.filePath(name + QStringLiteral(".sqlite"));
        QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        auto connection = std::make_shared<Connection>(DatabaseType::sqlite,
                                                       bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), name,
                                                       ConnectionColor::emerald, ConnectionEnvironment::local, std::nullopt);
        context.insert(connection);
        context.save();
        homeView()->handleConnectionOpen(connection);
        auto instance = delegate->connectionService().getExistingInstance(*connection);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return nullptr;
        EXPECT_TRUE(test::pumpUntil([&] { return instance->connectionStatus() == ConnectionStatus::connected; }));
        instance->createNewTab(QStringLiteral("Track"));
        auto table = instance->tableDataController(instance->selectedTab());
        EXPECT_TRUE(test::pumpUntil([&] { return table->cachedDocuments().has_value(); }));
        return windowOf(*connection);
    }

    HomeView *homeView() const { return home->loadedWindow()->findChild<HomeView *>(); }

    // The window shown for `connection`'s open instance, if any.
    WindowController *windowOf(const Connection &connection) const
    {
        const auto instance = delegate->connectionService().getExistingInstance(connection);
        if (!instance)
            return nullptr;
        for (const auto &[window, controller] : WindowController::windowControllers()) {
            if (controller->tabType() == TabType::connection(instance->id()))
                return controller.get();
        }
        return nullptr;
    }

    // The names in the store, as the next run reads them.
    QStringList storedNames() const
    {
        ModelContext fresh(delegate->sharedModelContainer());
        QStringList names;
        for (const auto &connection : fresh.fetch<Connection>())
            names << connection->name();
        return names;
    }

    static QMessageBox *shownAlert()
    {
        for (auto *widget : QApplication::allWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Header, "Edit", "Continue", a new name typed and "Save", as a person does it.
    static void renameFromHeader(WindowController *window, const QString &name)
    {
        auto *header = window->loadedWindow()->findChild<ConnectionNameHeaderView *>();
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(header, Qt::LeftButton);
        ASSERT_NE(header->connectionDetailsPopover(), nullptr);
        auto *details = header->connectionDetailsPopover()->findChild<ConnectionDetailsPopover *>();
        ASSERT_NE(details, nullptr);
        details->editButton()->click();
        QMessageBox *confirm = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] { return (confirm = shownAlert()) != nullptr; }));
        ASSERT_EQ(confirm->informativeText(), "Are you sure you want to edit this active connection?");
        for (auto *button : confirm->buttons()) {
            if (button->text() == "Continue")
                button->click();
        }
        CreateConnectionForm *form = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] { return (form = window->loadedWindow()->findChild<CreateConnectionForm *>()) != nullptr; }));
        auto *field = form->findChild<SheetTextField *>("nameField");
        ASSERT_NE(field, nullptr);
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), name);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    }
};

} // namespace

// Saving closes the connection's window and sheet while the connection disconnects; the edit is
// stored all the same and the connection opens again, connected, in a window tab of its own.
TEST_F(ConnectionEditSheetTest, SavingAnEditOfALiveConnectionStoresItAndOpensItAgain)
{
    ModelContext &context = homeView()->modelContext();
    WindowController *window = openOnTrack(context, QStringLiteral("Chinook"));
    ASSERT_NE(window, nullptr);
    const auto connection = window->connectionInstance()->connection();
    const QUuid oldId = window->connectionInstance()->id();
    QPointer<TabGroupPage> oldPage = window->loadedWindow();

    renameFromHeader(window, QStringLiteral("Renamed"));
    EXPECT_TRUE(test::pumpUntil([&] { return !oldPage; }));
    EXPECT_TRUE(test::pumpUntil([&] { return storedNames() == QStringList{"Renamed"}; })) << storedNames().join(',').toStdString();

    WindowController *reopened = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (reopened = windowOf(*connection)) != nullptr; }));
    const auto instance = reopened->connectionInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->id(), oldId);
    EXPECT_EQ(delegate->connectionService().connectionInstances().size(), 1);
    EXPECT_TRUE(test::pumpUntil([&] { return reopened->loadedWindow() && reopened->loadedWindow()->isKeyWindow(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return instance->connectionStatus() == ConnectionStatus::connected; }));
    auto *header = reopened->loadedWindow()->findChild<ConnectionNameHeaderView *>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nameText(), "Renamed");
    EXPECT_EQ(shownAlert(), nullptr);
}

// An edit that cannot be stored after its sheet has gone says so over the window left in front
// and opens nothing.
TEST_F(ConnectionEditSheetTest, AnEditThatCannotBeStoredAfterItsSheetHasGoneSaysSo)
{
    WindowController *window = nullptr;
    {
        // The record's context goes before the save needs it.
        ModelContext gone(delegate->sharedModelContainer());
        window = openOnTrack(gone, QStringLiteral("Chinook"));
    }
    ASSERT_NE(window, nullptr);
    const auto connection = window->connectionInstance()->connection();
    QPointer<TabGroupPage> oldPage = window->loadedWindow();

    renameFromHeader(window, QStringLiteral("Renamed"));
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (alert = shownAlert()) != nullptr; }));
    EXPECT_EQ(alert->text(), "Failed to save connection: no store is open");
    EXPECT_TRUE(test::pumpUntil([&] { return !oldPage; }));
    EXPECT_EQ(windowOf(*connection), nullptr);
    EXPECT_TRUE(delegate->connectionService().connectionInstances().isEmpty());
    EXPECT_EQ(storedNames(), QStringList{"Chinook"});
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_TRUE(test::pumpUntil([] { return shownAlert() == nullptr; }));
}

// Disconnecting or editing a connection closes its window and tables: edits nobody committed are
// asked about first, and kept, dropped or committed as the person answers.
TEST_F(ConnectionEditSheetTest, DisconnectingOrEditingWithUncommittedEditsAsksFirst)
{
    ModelContext &context = homeView()->modelContext();
    WindowController *window = openOnTrack(context, QStringLiteral("Chinook"));
    ASSERT_NE(window, nullptr);
    const auto instance = window->connectionInstance();
    const auto table = instance->tableDataController(instance->selectedTab());
    const QString path = folder.filePath(QStringLiteral("Chinook.sqlite"));
    const QString firstName = test::sqliteValue(path, "SELECT Name FROM Track ORDER BY TrackId LIMIT 1");
    table->modificationTracker().updateCell(0, QStringLiteral("Name"), QStringLiteral("Edited"), firstName,
                                            QStringLiteral("NVARCHAR(200)"));
    auto *header = window->loadedWindow()->findChild<ConnectionNameHeaderView *>();
    ASSERT_NE(header, nullptr);
    const auto openDetails = [&]() -> ConnectionDetailsPopover * {
        QTest::mouseClick(header, Qt::LeftButton);
        return header->connectionDetailsPopover() ? header->connectionDetailsPopover()->findChild<ConnectionDetailsPopover *>()
                                                  : nullptr;
    };
    const auto answer = [&](const char *title, const char *choice) {
        QMessageBox *question = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] { return (question = shownAlert()) != nullptr; }));
        EXPECT_EQ(question->text(), title);
        QPointer<QMessageBox> asked(question);
        for (auto *button : question->buttons()) {
            if (button->text() == choice)
                button->click();
        }
        ASSERT_TRUE(test::pumpUntil([&] { return !asked || !asked->isVisible(); }));
    };

    // Cancel keeps the connection and the edit.
    auto *details = openDetails();
    ASSERT_NE(details, nullptr);
    details->disconnectButton()->click();
    answer("Disconnect with uncommitted changes?", "Cancel");
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    EXPECT_TRUE(table->modificationTracker().hasModifications());

    // Save commits the edit before the sheet opens.
    details = openDetails();
    ASSERT_NE(details, nullptr);
    details->editButton()->click();
    answer("Edit Connection", "Continue");
    answer("Edit with uncommitted changes?", "Save");
    CreateConnectionForm *form = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (form = window->loadedWindow()->findChild<CreateConnectionForm *>()) != nullptr; }));
    EXPECT_EQ(test::sqliteValue(path, "SELECT Name FROM Track ORDER BY TrackId LIMIT 1"), "Edited");
    EXPECT_FALSE(table->modificationTracker().hasModifications());
    QTest::keyClick(form, Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return window->loadedWindow()->findChild<CreateConnectionForm *>() == nullptr; }));

    // Without edits the disconnect asks nothing.
    QPointer<TabGroupPage> page = window->loadedWindow();
    details = openDetails();
    ASSERT_NE(details, nullptr);
    details->disconnectButton()->click();
    EXPECT_TRUE(test::pumpUntil([&] { return !page; }));
    EXPECT_EQ(shownAlert(), nullptr);
}
