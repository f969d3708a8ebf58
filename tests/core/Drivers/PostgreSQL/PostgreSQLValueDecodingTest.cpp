#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vorn {
namespace {

namespace pg = test::postgres;

// Sets TZ for the test's duration.
class TimeZone {
public:
    explicit TimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

struct Expected {
    const char *column;
    const char *literal;
    std::optional<DatabaseValue> value;
    const char *cellType;
    const char *columnType;
};

class PostgreSQLValueDecodingTest : public testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        const QString database = QStringLiteral("vorn_decoding");
        pg::ensureDatabase(database, [](PGconn *connection) {
            pg::exec(connection, QStringLiteral("CREATE TYPE decode_mood AS ENUM ('happy', 'sad')"));
        });
        auto admin = pg::connect(database);
        moodOid_ = pg::exec(admin.get(), QStringLiteral("SELECT 'decode_mood'::regtype::oid"));
        driver_.emplace();
        test::wait(driver_->connect(pg::uri(database)));
    }

    void expectRow(const std::vector<Expected> &cases)
    {
        QString sql = QStringLiteral("SELECT ");
        for (size_t i = 0; i < cases.size(); ++i)
            sql += (i ? QStringLiteral(", ") : QString()) + QString::fromUtf8(cases[i].literal) + QStringLiteral(" AS ") +
                   QString::fromUtf8(cases[i].column);
        const auto results = test::wait(driver_->executeRawQuery(sql, std::nullopt));
        ASSERT_EQ(results.size(), 1);
        const QueryResult &result = results[0];
        ASSERT_EQ(result.columns.size(), qsizetype(cases.size()));
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto &c = cases[i];
            SCOPED_TRACE(c.literal);
            const auto cell = result.value(0, QString::fromUtf8(c.column));
            ASSERT_TRUE(cell.has_value());
            EXPECT_EQ(cell->value, c.value) << (cell->value ? cell->value->description().toStdString() : "absent");
            EXPECT_EQ(cell->dataType, QString::fromUtf8(c.cellType));
            EXPECT_EQ(result.columns[qsizetype(i)].dataType, QString::fromUtf8(c.columnType));
            EXPECT_EQ(result.rawValue(0, QString::fromUtf8(c.column)), c.value);
        }
    }

    std::optional<PostgreSQLDriver> driver_;
    QString moodOid_;
};

DatabaseValue text(const char *value)
{
    return DatabaseValue::ofString(QString::fromUtf8(value));
}

TEST_F(PostgreSQLValueDecodingTest, EveryTypeOfTheTable)
{
    const QString unknown = QStringLiteral("UNKNOWN ") + moodOid_;
    const QByteArray unknownLabel = unknown.toUtf8();
    expectRow({
        {"b", "true", DatabaseValue::ofBool(true), "bool", "BOOLEAN"},
        {"s", "7::int2", DatabaseValue::ofInt(7), "int2", "SMALLINT"},
        {"i", "7::int4", DatabaseValue::ofInt64(7), "int4", "INTEGER"},
        {"l", "-9000000000::int8", DatabaseValue::ofInt64(-9000000000LL), "int8", "BIGINT"},
        {"f4", "0.1::float4", DatabaseValue::ofDouble(double(0.1f)), "float4", "REAL"},
        {"f4b", "0.5::float4", DatabaseValue::ofDouble(0.5), "float4", "REAL"},
        {"f8", "0.1::float8", DatabaseValue::ofDouble(0.1), "float8", "DOUBLE PRECISION"},
        {"t", "'héllo'::text", text("héllo"), "TEXT", "TEXT"},
        // Empty and NULL both come with length 0; only NULL has no value.
        {"te", "''::text", text(""), "TEXT", "TEXT"},
        {"tn", "NULL::text", std::nullopt, "nil", "TEXT"},
        {"vc", "'v'::varchar(3)", text("v"), "VARCHAR", "VARCHAR"},
        {"ch", "'x'::\"char\"", text("x"), "CHAR", "CHAR"},
        {"ta", "ARRAY['a','b','c','d']::text[]", text("{a,b,c,d}"), "TEXT[]", "TEXT[]"},
        {"ia", "ARRAY[1,2,3]::int4[]", text("[1, 2, 3]"), "INTEGER[]", "INTEGER[]"},
        {"iae", "'{}'::int4[]", text("[]"), "INTEGER[]", "INTEGER[]"},
        {"r4", "int4range(1,10)", text("[1,10)"), "INT4RANGE", "INT4RANGE"},
        {"r4c", "'(1,10]'::int4range", text("[2,11)"), "INT4RANGE", "INT4RANGE"},
        {"r4u", "'[1,)'::int4range", text("[1,)"), "INT4RANGE", "INT4RANGE"},
        {"r4e", "'empty'::int4range", text("empty"), "INT4RANGE", "INT4RANGE"},
        {"r8", "int8range(1,10)", text("[1,10)"), "INT8RANGE", "INT8RANGE"},
        {"rn", "numrange(1.5,2.5)", text("[1.5,2.5)"), "NUMRANGE", "NUMRANGE"},
        {"ts", "'2024-03-01 14:05:09.75'::timestamp", text("2024-03-01 14:05:09"), "TIMESTAMP", "TIMESTAMP"},
        {"tm", "'07:05:09.5'::time", text("07:05:09.500000"), "TIME", "TIME"},
        {"tm24", "'24:00:00'::time", text("24:00:00"), "TIME", "TIME"},
        {"d", "'2024-01-15'::date", text("2024-01-15"), "date", "DATE"},
        {"u", "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'::uuid", text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), "uuid", "UUID"},
        {"j", "'{\"a\": 1}'::json", text("{\"a\": 1}"), "JSON", "JSON"},
        {"jb", "'{\"a\":1}'::jsonb", text("{\"a\": 1}"), "JSONB", "JSONB"},
        {"by", "'\\x0102ff'::bytea", DatabaseValue::ofData(QByteArray("\x01\x02\xff", 3)), "bytea", "BYTEA"},
        {"bye", "''::bytea", DatabaseValue::ofData(QByteArray()), "bytea", "BYTEA"},
        {"n", "12345678901234567.89::numeric", text("12345678901234567.89"), "numeric", "NUMERIC"},
        {"m1", "1234.56::money", text("1234.56"), "money", "MONEY"},
        {"m2", "1.50::money", text("1.5"), "money", "MONEY"},
        {"m3", "1::money", text("1"), "money", "MONEY"},
        {"m4", "(-0.05)::money", text("-0.05"), "money", "MONEY"},
        {"e", "'happy'::decode_mood", text("happy"), unknownLabel.constData(), unknownLabel.constData()},
        {"nm", "'pg_class'::name", text("pg_class"), "NAME", "NAME"},
        {"bp", "'ab'::char(3)", text("ab "), "CHARACTER", "CHARACTER"},
        {"nl", "NULL::int4", std::nullopt, "nil", "INTEGER"},
    });
}

// What the table's reading cannot show, or would garble, is the server's own text; no cell is
// dropped.
TEST_F(PostgreSQLValueDecodingTest, TypesWithoutAReadingShowTheServersText)
{
    expectRow({
        {"iv", "'1 day 02:03:04'::interval", text("1 day 02:03:04"), "INTERVAL", "INTERVAL"},
        {"ip", "'192.168.0.1/24'::inet", text("192.168.0.1/24"), "INET", "INET"},
        {"tz", "'07:05:09+02'::timetz", text("07:05:09+02"), "TIMETZ", "TIMETZ"},
        {"na", "ARRAY[1.5, 2]::numeric[]", text("{1.5,2}"), "NUMERIC[]", "NUMERIC[]"},
        {"ba", "ARRAY[true,false]", text("{t,f}"), "BOOLEAN[]", "BOOLEAN[]"},
        {"ian", "ARRAY[1,NULL,3]::int4[]", text("{1,NULL,3}"), "INTEGER[]", "INTEGER[]"},
        {"tq", "ARRAY['a b','c,d']::text[]", text("{\"a b\",\"c,d\"}"), "TEXT[]", "TEXT[]"},
        {"re", "'empty'::int4range", text("empty"), "INT4RANGE", "INT4RANGE"},
        {"ro", "int4range(1, NULL)", text("[1,)"), "INT4RANGE", "INT4RANGE"},
        {"ti", "'infinity'::timestamp", text("infinity"), "TIMESTAMP", "TIMESTAMP"},
        {"tbc", "'0044-03-15 12:00:00 BC'::timestamp", text("0044-03-15 12:00:00 BC"), "TIMESTAMP", "TIMESTAMP"},
        {"x", "'<a/>'::xml", text("<a/>"), "XML", "XML"},
        {"o", "42::oid", text("42"), "OID", "OID"},
    });
}

TEST_F(PostgreSQLValueDecodingTest, TimestampsInTheUsersZone)
{
    struct Case {
        const char *zone;
        const char *timestamptz;
    };
    // The server's session zone must not matter: the text it sends carries its offset.
    for (const char *serverZone : {"UTC", "Asia/Tokyo"}) {
        for (const Case &c : {Case{"UTC0", "2024-03-01 13:05:09Z"}, Case{"CET-1", "2024-03-01 14:05:09+01"},
                              Case{"PST8", "2024-03-01 05:05:09-08"}, Case{"IST-5:30", "2024-03-01 18:35:09+0530"}}) {
            SCOPED_TRACE(std::string(c.zone) + " / server " + serverZone);
            TimeZone zone(c.zone);
            const auto results = test::wait(driver_->executeRawQuery(
                QStringLiteral("SET TIME ZONE '%1'; SELECT '2024-03-01 13:05:09.25+00'::timestamptz AS tz, "
                               "'2024-01-15'::date AS d, '2024-03-01 14:05:09.75'::timestamp AS ts")
                    .arg(QLatin1String(serverZone)),
                std::nullopt));
            EXPECT_EQ(results[1].rawValue(0, QStringLiteral("tz")), text(c.timestamptz));
            EXPECT_EQ(results[1].rawValue(0, QStringLiteral("d")), text("2024-01-15"));
            EXPECT_EQ(results[1].rawValue(0, QStringLiteral("ts")), text("2024-03-01 14:05:09"));
            EXPECT_EQ(results[1].value(0, QStringLiteral("tz"))->dataType, QStringLiteral("TIMESTAMPTZ"));
        }
    }
}

TEST(PostgreSQLValueDecoder, NullCellsAndFloatSpecials)
{
    const auto null = PostgreSQLValueDecoder::decode(23, nullptr, 0, true);
    EXPECT_FALSE(null.value.has_value());
    EXPECT_EQ(null.dataType, QStringLiteral("nil"));
    EXPECT_FALSE(null.format.has_value());
    EXPECT_TRUE(std::isinf(PostgreSQLValueDecoder::decodeText(701, "-Infinity", 9).asDouble()));
    EXPECT_TRUE(std::isnan(PostgreSQLValueDecoder::decodeText(700, "NaN", 3).asDouble()));
    EXPECT_EQ(PostgreSQLValueDecoder::decode(16, "t", 1, false).format, QStringLiteral("text"));
}

// bytea's hex text, as the server writes it and otherwise: the bytes QByteArray::fromHex reads.
TEST(PostgreSQLValueDecoder, ByteaHexReadsAsFromHexDoes)
{
    for (const char *text : {"\\x0102ff", "\\x", "\\x0A0bFf", "\\x123", "\\x12 34", "\\x1g23", "\\xzz"}) {
        const std::string_view view(text);
        const DatabaseValue value = PostgreSQLValueDecoder::decodeText(17, text, int(view.size()));
        ASSERT_EQ(value.kind(), DatabaseValue::Kind::Data) << text;
        EXPECT_EQ(value.asData(), QByteArray::fromHex(QByteArray(text + 2))) << text;
    }
}

} // namespace
} // namespace vorn
