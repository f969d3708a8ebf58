#include "Views/Sidebar/ConnectionDetailsPopover.h"

#include "Models/Connection.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using Row = ConnectionDetailsPopover::Row;
using Values = ConnectionDetailsPopover::Values;

std::shared_ptr<Connection> saved(DatabaseType type, const QString &url, std::optional<QString> defaultDatabase = std::nullopt)
{
    return std::make_shared<Connection>(type, url, QStringLiteral("Prod"), ConnectionColor::blue, ConnectionEnvironment::production,
                                        std::move(defaultDatabase));
}

TEST(ConnectionDetailsPopoverTest, RowsPerEngineNeverShowThePassword)
{
    struct Case {
        const char *what;
        Values values;
        QList<Row> server;
        QString driver;
        QString database;
    };
    const QString secret = QStringLiteral("s3cr3t-pw");
    const Case cases[] = {
        {"postgres with a port", {.connection = saved(DatabaseType::postgres, "postgresql://app:" + secret + "@db.example:6543/app"),
                                  .databaseType = DatabaseType::postgres, .version = QStringLiteral("15.4")},
         {{"Host", "db.example"}, {"Port", "6543"}}, "PostgreSQL 15.4", "Default"},
        {"postgres without a port", {.connection = saved(DatabaseType::postgres, "postgresql://app@db.example/app"),
                                     .databaseType = DatabaseType::postgres, .connectedDatabase = QStringLiteral("sales")},
         {{"Host", "db.example"}, {"Port", "5432"}}, "PostgreSQL", "sales"},
        {"mysql", {.connection = saved(DatabaseType::mysql, "mysql://root@maria.example/shop", QStringLiteral("shop")),
                   .databaseType = DatabaseType::mysql},
         {{"Host", "maria.example"}, {"Port", "3306"}}, "MySQL", "shop"},
        {"mongodb", {.connection = saved(DatabaseType::mongodb, "mongodb://mongo.example/"), .databaseType = DatabaseType::mongodb},
         {{"Host", "mongo.example"}, {"Port", "27017"}}, "MongoDB", "Default"},
        {"sqlite", {.connection = saved(DatabaseType::sqlite, "/data/chinook.sqlite"), .databaseType = DatabaseType::sqlite,
                    .version = QStringLiteral("3.40.1")},
         {{"Host", "/data/chinook.sqlite"}}, "SQLite 3.40.1", "Default"},
        {"convex", {.connection = saved(DatabaseType::convex, "https://happy-otter-123.convex.cloud"), .databaseType = DatabaseType::convex,
                    .deploymentUrl = QStringLiteral("https://happy-otter-123.convex.cloud")},
         {{"Host", "happy-otter-123.convex.cloud"}}, "Convex", "Default"},
        {"unparsable", {.connection = saved(DatabaseType::postgres, "postgres://a b:c@[broken"), .databaseType = DatabaseType::postgres},
         {{"Host", ConnectionDetailsPopover::connectionURL({.connection = saved(DatabaseType::postgres, "postgres://a b:c@[broken")})},
          {"Port", "Unknown"}},
         "PostgreSQL", "Default"},
        {"no connection", {.databaseType = DatabaseType::postgres}, {{"Host", ""}, {"Port", "Unknown"}}, "PostgreSQL", "Default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConnectionDetailsPopover::serverRows(c.values), c.server);
        const auto rows = ConnectionDetailsPopover::connectionRows(c.values);
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0], (Row{"Driver", c.driver}));
        EXPECT_EQ(rows[1], (Row{"Environment", c.database}));
        ConnectionDetailsPopover popover(c.values, {});
        EXPECT_EQ(popover.reconnectButton() != nullptr, c.values.databaseType != DatabaseType::convex);
        for (const QString &text : popover.texts())
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

TEST(ConnectionDetailsPopoverTest, ButtonsRunTheirCallbacks)
{
    int disconnects = 0, reconnects = 0, edits = 0;
    Values values{.connection = saved(DatabaseType::postgres, "postgresql://u@h/d"), .databaseType = DatabaseType::postgres};
    ConnectionDetailsPopover popover(values, {.onDisconnect = [&]() -> QCoro::Task<> {
                                                  ++disconnects;
                                                  co_return;
                                              },
                                              .onReconnect = [&]() -> QCoro::Task<> {
                                                  ++reconnects;
                                                  co_return;
                                              },
                                              .onEdit = [&] { ++edits; }});
    popover.disconnectButton()->click();
    popover.reconnectButton()->click();
    popover.editButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(reconnects, 1);
    EXPECT_EQ(edits, 1);
    // The tag is the last row, after the database in use.
    const auto rows = ConnectionDetailsPopover::connectionRows({.connection = values.connection, .environment = ConnectionEnvironment::staging});
    EXPECT_EQ(rows.last(), (Row{"Environment", "Staging"}));
}

} // namespace
