#include "Drivers/MySQL/MySQLDriver.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/ErrorOf.h"
#include "support/ServerReachableFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
namespace my = vorn::test::mysql;
using test::errorOf;

namespace {

class MySQLReadOnlyQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        database = QStringLiteral("vorn_ro_") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).left(40);
        my::recreate(database, QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB;"
                                              "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"
                                              "CREATE PROCEDURE wipe() BEGIN DELETE FROM t; END;"));
        test::wait(driver.connect(my::uri(database)));
    }
    void TearDown() override
    {
        if (!database.isEmpty() && !IsSkipped()) {
            test::wait(driver.disconnect());
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        }
    }
    QString read(const QString &sql) { return my::run(sql, database); }

    QString database;
    MySQLDriver driver;
};

} // namespace

TEST_F(MySQLReadOnlyQueryTest, WritesFailAndTheDataStaysAsItWas)
{
    const test::ServerReachableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList texts = {
        QStringLiteral("  delete from t"),
        QStringLiteral("/* x */ DELETE FROM t"),
        QStringLiteral("DELETE FROM t RETURNING *"),
        QStringLiteral("INSERT INTO t VALUES (9, 'x') RETURNING id"),
        QStringLiteral("WITH d AS (SELECT 1) DELETE FROM t"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("COMMIT; DELETE FROM t"),
        QStringLiteral("SET SESSION TRANSACTION READ WRITE; DELETE FROM t"),
        QStringLiteral("SET autocommit = 0"),
        QStringLiteral("SET @@session.sql_mode = ''"),
        QStringLiteral("START TRANSACTION; DELETE FROM t"),
        QStringLiteral("CREATE TABLE u (x INT)"),
        QStringLiteral("CREATE TEMPORARY TABLE u (x INT)"),
        QStringLiteral("ALTER TABLE t ADD COLUMN w INT"),
        QStringLiteral("TRUNCATE t"),
        QStringLiteral("DROP TABLE t"),
        QStringLiteral("RENAME TABLE t TO u"),
        QStringLiteral("UPDATE t SET v = 'z'"),
        QStringLiteral("REPLACE INTO t VALUES (1, 'r')"),
        QStringLiteral("OPTIMIZE TABLE t"),
        QStringLiteral("ANALYZE TABLE t"),
        QStringLiteral("REPAIR TABLE t"),
        QStringLiteral("LOCK TABLES t WRITE"),
        QStringLiteral("CALL wipe()"),
        QStringLiteral("SELECT * FROM t INTO OUTFILE '%1'").arg(folder.file(QStringLiteral("out"))),
        QStringLiteral("SELECT v INTO @x FROM t LIMIT 1"),
        QStringLiteral("VACUUM INTO '%1'").arg(folder.file(QStringLiteral("vacuum"))),
        // Only refused by name: each returns rows, and a read-only transaction does not stop it.
        QStringLiteral("CACHE INDEX t IN DEFAULT"),
        QStringLiteral("LOAD INDEX INTO CACHE t"),
        QStringLiteral("/*!50000 DELETE FROM t */"),
    };
    for (const QString &text : texts) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << text.toStdString();
    }
    EXPECT_EQ(read(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE()")),
              QStringLiteral("2"));
}

TEST_F(MySQLReadOnlyQueryTest, ReadsRunAndTheSessionWritesAgainAfterwards)
{
    const QList<QueryResult> results = test::wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM t; SHOW TABLES; EXPLAIN SELECT * FROM t; ANALYZE SELECT * FROM t"),
        std::nullopt));
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(my::cell(results[0], 0, QStringLiteral("n")), QStringLiteral("3"));
    EXPECT_EQ(results[1].rows.size(), 1);

    // A named lock taken by the text does not stay with the session.
    test::wait(driver.executeReadOnlyQuery(QStringLiteral("SELECT GET_LOCK('vorn_ro', 0)"), std::nullopt));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1; DELETE FROM t"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_ro')")), QStringLiteral("1"));
    test::wait(driver.executeRawQuery(QStringLiteral("INSERT INTO t VALUES (4, 'd')"), std::nullopt));
    const auto mode = test::wait(driver.executeRawQuery(QStringLiteral("SELECT @@session.tx_read_only AS ro, @@autocommit AS ac"), std::nullopt));
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ro")), QStringLiteral("0"));
    EXPECT_EQ(my::cell(mode[0], 0, QStringLiteral("ac")), QStringLiteral("1"));
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("4"));
}

TEST_F(MySQLReadOnlyQueryTest, APageQueryLeavesNoNamedLockWithTheSession)
{
    const auto page = [&](const QString &lock) {
        return driver.findDocuments({.collection = QStringLiteral("t"),
                                     .filter = {{QStringLiteral("rawQuery"),
                                                 DatabaseValue::ofString(QStringLiteral("SELECT id, GET_LOCK('%1', 0) AS l FROM t").arg(lock))}},
                                     .limit = 300});
    };
    EXPECT_EQ(test::wait(page(QStringLiteral("vorn_page"))).rows.size(), 3);
    EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_page')")), QStringLiteral("1"));
    // Inside the user's own transaction too, which stays open and unchanged.
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    EXPECT_EQ(test::wait(page(QStringLiteral("vorn_page_in"))).rows.size(), 3);
    EXPECT_EQ(read(QStringLiteral("SELECT IS_FREE_LOCK('vorn_page_in')")), QStringLiteral("1"));
    test::wait(driver.executeRawQuery(QStringLiteral("COMMIT"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("p"));
}

TEST_F(MySQLReadOnlyQueryTest, AnOpenTransactionIsNeitherCommittedNorJoined)
{
    test::wait(driver.executeRawQuery(QStringLiteral("START TRANSACTION; UPDATE t SET v = 'p' WHERE id = 1"), std::nullopt));
    errorOf(driver.executeReadOnlyQuery(QStringLiteral("SELECT 1"), std::nullopt));
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(read(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}
