#pragma once

#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Models/TableModificationTracker.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkManager.h"
#include "Services/DatabaseService.h"
#include "Services/TableDataController.h"

#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace vorn::test {

// Column layouts saved by one test must not reach another.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings().clear();
        TableCoordinator::persistedColumnWidths().clear();
        TableCoordinator::persistedColumnOrder().clear();
    }

private:
    QTemporaryDir folder;
};

// A page of our own making: columns by name and type, rows of values (none = no value).
inline QueryResult page(const QList<std::pair<QString, QString>> &columns, const QList<QList<std::optional<DatabaseValue>>> &rows)
{
    QueryResult result;
    // A key a column, as a driver keeps them: a repeated column name has cells of its own.
    auto keys = std::make_shared<QueryRowKeys>();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        result.columns << QueryColumnInfo{columns.at(i).first, columns.at(i).second, std::nullopt, i};
        keys->append(columns.at(i).first);
    }
    for (const auto &values : rows) {
        QueryRow row(keys);
        RawQueryRow raw(keys);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            row.setAt(i, QueryRowInfo{.value = values.value(i), .dataType = columns.at(i).second});
            raw.setAt(i, values.value(i));
        }
        result.rows.append(row);
        result.rawRows.append(raw);
    }
    result.totalCount = result.rows.size();
    return result;
}

// A grid shown in a top-level window, its container pinned to the window's edges.
struct ShownGrid {
    explicit ShownGrid(TableCoordinator::Options options, QSize size = QSize(900, 500))
        : coordinator(std::make_unique<TableCoordinator>(std::move(options)))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(coordinator->setupTableView());
        window.resize(size);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        table()->setFocus();
    }
    ~ShownGrid()
    {
        if (TextCellView::currentEditingCell())
            TextCellView::exitCurrentEditMode();
        coordinator.reset();
    }

    CustomTableView *table() const { return coordinator->tableView(); }
    QPoint cellCenter(int row, int column) const { return table()->visualRect(coordinator->index(row, column)).center(); }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, cellCenter(row, column));
    }
    void doubleClick(int row, int column) const
    {
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : table();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Lets deferred steps (selection publishing, reloads, the move to a neighbour cell) run.
    static void settle(int ms = 40) { QTest::qWait(ms); }

    QWidget window;
    std::unique_ptr<TableCoordinator> coordinator;
};

// Records the notifications of one name, from any sender.
struct Posts {
    explicit Posts(QStringView name)
    {
        token = NotificationCenter::shared().addObserver(name, nullptr, nullptr, [this](const auto &n) { received << n; });
    }
    ~Posts() { NotificationCenter::shared().remove(token); }
    QList<NotificationCenter::Notification> received;
    NotificationCenter::Token token;
};

// Opens a table tab as the instance does and waits for its first page and schema.
inline std::shared_ptr<TableDataController> openTableTab(const std::shared_ptr<ConnectionInstance> &instance, NotificationCenter &center,
                                                         const QString &table, std::shared_ptr<DatabaseTab> &tab)
{
    instance->createNewTab(table, std::nullopt, std::nullopt);
    tab = instance->tabs().back();
    auto &controllers = instance->tableDataControllers();
    if (!controllers.count(tab->id()))
        controllers[tab->id()] = std::make_shared<TableDataController>(instance, tab, &center);
    auto controller = controllers[tab->id()];
    controller->scheduleLoadDocumentsIfNeeded();
    EXPECT_TRUE(pumpUntil([&] {
        return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
               && controller->cachedSchema();
    }));
    return controller;
}

// A connection instance over the real driver of `type`, connected to `uri`; its services post
// to `center`.
inline std::shared_ptr<ConnectionInstance> connectedInstance(DatabaseType type, const QString &uri, NotificationCenter &center,
                                                             std::shared_ptr<AnalyticsService> analytics = AnalyticsService::shared())
{
    auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("test"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = std::move(analytics),
                                           .makeDriver = [](DatabaseType engine) { return DatabaseDriverFactory::createDriver(engine); },
                                           .notificationCenter = &center};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    wait(instance->connect());
    EXPECT_TRUE(instance->isReady());
    return instance;
}

// chinook copied to a temporary SQLite file, opened through a connection instance, its database
// service and the real SQLite driver; a table tab's data controller loads its pages.
class ChinookTab {
public:
    explicit ChinookTab(std::shared_ptr<AnalyticsService> analytics = AnalyticsService::shared())
    {
        path = folder.filePath(QStringLiteral("chinook.sqlite"));
        EXPECT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        instance = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), center,
                                     std::move(analytics));
    }
    ~ChinookTab()
    {
        if (instance)
            wait(instance->disconnect());
    }

    void open(const QString &table) { controller = openTableTab(instance, center, table, tab); }

    // The table tab's wiring of a grid.
    TableCoordinator::Options options()
    {
        return {.schema = controller->cachedSchema(),
                .queryResult = controller->currentQueryResult(),
                .tableName = tab->name(),
                .modificationTracker = &controller->modificationTracker(),
                .onDeleteNewRow = [c = controller](qint64 row) { c->deleteNewlyAddedRecord(row); },
                .onUndoRowInsert = [c = controller](qint64 row) { c->undoRowInsert(row); },
                .showPaddingRows = true};
    }

    // The table tab's host: every new view state of the controller reaches the grid.
    void host(TableCoordinator &grid)
    {
        grid.currentTab = tab.get();
        QObject::connect(controller.get(), &TableDataController::viewStateChanged, &grid, [&grid, c = controller] {
            if (c->needsToSelectLastRow())
                grid.needsToSelectLastRow = true;
            grid.updateRows(c->currentQueryResult(), c->cachedSchema());
        });
    }

    void exec(const char *sql) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QTemporaryDir folder;
    QString path;
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
};

} // namespace vorn::test
