#include "Services/Agent/NotebookAgentEngine.h"

#include "AgentTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
namespace my = vorn::test::mysql;

// list_tables on the chinook sample in the MariaDB server scripts/test starts: a MySQL database
// holds its tables without schemas, so the answer names the tables alone.
TEST(AgentDatabaseToolsMySQLTest, ListTablesNamesTheTablesOfTheDatabase)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_HOST");
    my::ensureChinook();
    NotebookAgentEngine engine;
    const AgentConnections connections{savedConnection(DatabaseType::mysql, my::uri(QStringLiteral("Chinook")), "Chinook", QStringLiteral("Chinook"))};
    const QString head = QStringLiteral("Tables in Chinook:\n");
    const QStringList tables{"- Album (table)", "- Artist (table)", "- Customer (table)", "- Employee (table)",
                             "- Genre (table)", "- Invoice (table)", "- InvoiceLine (table)", "- MediaType (table)",
                             "- Playlist (table)", "- PlaylistTrack (table)", "- Track (table)"};
    // With and without the arguments a model may send.
    for (const char *arguments : {"{}", "{\"database_name\": \"Chinook\"}", "{\"schema_name\": \"Chinook\"}"}) {
        const QString answer = wait(engine.executeToolCall({"c", "list_tables", toolArguments(arguments)}, connections, {}));
        ASSERT_TRUE(answer.startsWith(head)) << arguments << ": " << answer.toStdString();
        QStringList lines = answer.mid(head.size()).split(u'\n');
        lines.sort();
        EXPECT_EQ(lines, tables) << arguments << ": " << answer.toStdString();
    }
}
