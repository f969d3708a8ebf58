/*
 * Checks a driver's table descriptions, index descriptions and structure changes against a live
 * PostgreSQL server. The fixture holds two ways into one database: the driver under test, and a
 * plain admin connection that makes objects and reads the catalog, so most results are judged by
 * the server rather than by the driver itself. What the admin connection changes is unknown to the
 * driver, which is why some tests must clear its cached descriptions or reconnect before they
 * describe a table again. The setup callback seeds shared tables that the tests only read, while
 * tests that change structure make tables of their own.
 */
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "support/ErrorOf.h"
#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;

// The setup, the admin connection and the driver all use this name, so each sees the objects the
// others make.
const QString database = QStringLiteral("vorn_table_schema");

// GoogleTest builds a new fixture object for each test, so connections start anew while objects
// left in the database stay. That is why tests begin by dropping what an earlier, broken-off run
// may have left.
class PostgreSQLTableSchemaTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stands before the first connection, since everything after it needs a server.
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        pg::ensureDatabase(database, [](PGconn *connection) {
            // The seeds are chosen to be awkward. A second type named mood would double a column
            // if types were matched by name alone, a label with a comma would break a list split
            // at commas, and the foreign key names its columns in the reverse of table order. The
            // apostrophes and capitals of the last table fail if names are put into SQL unescaped
            // or folded to lower case.
            pg::exec(connection, QStringLiteral(R"SQL(
                CREATE TYPE mood AS ENUM ('happy', 'sad, really', 'ok');
                CREATE SCHEMA other;
                CREATE TYPE other.mood AS ENUM ('x');
                CREATE TABLE parent (a int, b int, PRIMARY KEY (a, b));
                CREATE TABLE child (
                    id serial PRIMARY KEY, pa int, pb int, feeling mood, tags text[], amount numeric(10, 2),
                    name varchar(40) NOT NULL DEFAULT 'x',
                    FOREIGN KEY (pb, pa) REFERENCES parent (b, a) ON DELETE CASCADE);
                CREATE INDEX child_partial ON child (pa) WHERE pa > 0;
                CREATE INDEX child_incl ON child (pb) INCLUDE (pa, amount);
                CREATE INDEX child_expr ON child (lower(name));
                CREATE INDEX child_keys ON child (coalesce(pa, pb), "name", (amount * 2));
                CREATE INDEX child_hash ON child USING hash (name);
                CREATE INDEX child_bloomless ON child USING gin (tags);
                COMMENT ON INDEX child_hash IS 'by name';
                CREATE SCHEMA "o'brien";
                CREATE TABLE "o'brien"."O'Brien" (x int);
            )SQL"));
        });
        // Both connections name the seeded database, so they can be opened only after the setup
        // above has returned.
        admin_ = pg::connect(database);
        driver_.emplace();
        test::wait(driver_->connect(pg::uri(database)));
    }

    // Runs SQL on the admin connection, past the driver and its cache. It serves both for
    // statement lists whose result is ignored and for queries that yield one text.
    QString value(const QString &sql) { return pg::exec(admin_.get(), sql); }

    pg::Connection admin_;
    // Optional so that the driver is built in SetUp, after the server check, and not together with
    // the fixture.
    std::optional<PostgreSQLDriver> driver_;
};

// The column ref belongs to two constraints, so a join of columns with constraints gives two rows
// for it. These must fold into one column entry with both constraints in its list.
TEST_F(PostgreSQLTableSchemaTest, AColumnInTwoForeignKeysIsOneEntryCarryingBoth)
{
    // Naming all three tables in one DROP lets the server settle the foreign keys between them, so
    // their order does not matter.
    value(QStringLiteral("DROP TABLE IF EXISTS two_fk, two_fk_a, two_fk_b;"
                         "CREATE TABLE two_fk_a (id int PRIMARY KEY); CREATE TABLE two_fk_b (id int PRIMARY KEY);"
                         "CREATE TABLE two_fk (id int PRIMARY KEY, ref int CONSTRAINT to_a REFERENCES two_fk_a,"
                         " note text, CONSTRAINT to_b FOREIGN KEY (ref) REFERENCES two_fk_b ON DELETE CASCADE)"));
    const auto schema = test::wait(driver_->getSchema(QStringLiteral("two_fk"), std::nullopt));
    ASSERT_TRUE(schema);
    QStringList names;
    for (const auto &column : schema->columns)
        names.append(column.columnName);
    EXPECT_EQ(names, (QStringList{"id", "ref", "note"}));
    // The count is of columns, not of column and constraint pairs, which would give more than
    // three.
    EXPECT_EQ(schema->totalCount, 3);
    // Asserted rather than expected, because the lines below index columns 1 and 2.
    ASSERT_EQ(schema->columns.size(), 3);
    QStringList references;
    // Each key becomes name:table.columns action, such as "to_b:two_fk_b.id cascade". A missing
    // part turns into empty text and shows up as a mismatch. The constraint to_a has no ON DELETE
    // clause and must read as "no action", the SQL default.
    for (const auto &fk : schema->columns[1].foreignKeyConstraints())
        references.append(fk.name + QLatin1Char(':') + fk.referencedTable.value_or(QString()) + QLatin1Char('.') +
                          fk.referencedColumns.value_or(QStringList()).join(QLatin1Char(',')) + QLatin1Char(' ') +
                          fk.onDelete.value_or(QString()));
    EXPECT_EQ(references, (QStringList{"to_a:two_fk_a.id no action", "to_b:two_fk_b.id cascade"}));
    // This field has room for one name only; with two keys it holds the one listed first.
    EXPECT_EQ(schema->columns[1].foreignKey, QStringLiteral("to_a"));
    EXPECT_TRUE(schema->columns[2].constraints.isEmpty());
    value(QStringLiteral("DROP TABLE two_fk, two_fk_a, two_fk_b"));
}

TEST_F(PostgreSQLTableSchemaTest, DescribesColumnsTypesAndPairedForeignKeys)
{
    const auto schema = test::wait(driver_->getSchema(QStringLiteral("child"), std::nullopt));
    ASSERT_TRUE(schema);
    // The call gave no schema, so the name reported here is the one the driver resolved.
    EXPECT_EQ(schema->schemaName, QStringLiteral("public"));
    // One row per column: the enum whose name exists in two schemas is not doubled.
    QStringList names;
    for (const auto &column : schema->columns)
        names.append(column.columnName);
    EXPECT_EQ(names, (QStringList{"id", "pa", "pb", "feeling", "tags", "amount", "name"}));
    EXPECT_EQ(schema->totalCount, 7);

    const auto &id = schema->columns[0];
    // dataType is the name in the server's type catalog, while formatType is a display name: int4
    // against INTEGER.
    EXPECT_EQ(id.dataType, QStringLiteral("int4"));
    EXPECT_EQ(id.formatType, QStringLiteral("INTEGER"));
    EXPECT_EQ(id.typeOid, 23);
    EXPECT_EQ(id.isNullable, QStringLiteral("NO"));
    // A serial column is an integer with a sequence behind it, so its default is the nextval call
    // the server wrote for it.
    EXPECT_EQ(id.columnDefault, QStringLiteral("nextval('child_id_seq'::regclass)"));
    // The primary key is the one constraint of a key column besides its foreign keys.
    ASSERT_EQ(id.constraints.size(), 1);
    EXPECT_EQ(id.constraints[0].type, ConstraintType::primaryKey);
    EXPECT_EQ(id.constraints[0].name, QStringLiteral("child_pkey"));
    EXPECT_EQ(id.constraints[0].columns, QStringList{QStringLiteral("id")});
    EXPECT_TRUE(id.isPrimaryKey());
    EXPECT_FALSE(schema->columns[1].isPrimaryKey());
    EXPECT_EQ(id.comment, QString());

    // Key columns pair by position: pb references b, pa references a.
    const auto reference = [](const DatabaseSchemaInfo &column) {
        // An ASSERT cannot be used here, since it needs a function that returns void.
        EXPECT_EQ(column.constraints.size(), 1);
        const auto &fk = column.constraints.first();
        return column.columnName + QStringLiteral("->") + fk.referencedTable.value_or(QString()) + QLatin1Char('.') +
               fk.referencedColumns.value_or(QStringList()).join(QLatin1Char(',')) + QLatin1Char(' ') +
               fk.onDelete.value_or(QString()) + QLatin1Char('/') + fk.onUpdate.value_or(QString());
    };
    EXPECT_EQ(reference(schema->columns[1]), QStringLiteral("pa->parent.a cascade/no action"));
    EXPECT_EQ(reference(schema->columns[2]), QStringLiteral("pb->parent.b cascade/no action"));
    // The constraint was declared without a name. The server made one from the table and the key
    // columns in the order of the key, hence pb before pa.
    EXPECT_EQ(schema->columns[1].foreignKey, QStringLiteral("child_pb_pa_fkey"));

    const auto &feeling = schema->columns[3];
    EXPECT_EQ(feeling.dataType, QStringLiteral("mood"));
    // The oid of a created type differs between databases, so it is asked from the server. The 23
    // of int4 above is fixed because that type is built in.
    EXPECT_EQ(QString::number(feeling.typeOid), value(QStringLiteral("SELECT 'public.mood'::regtype::oid")));
    EXPECT_EQ(feeling.enumValues, (QStringList{"happy", "sad, really", "ok"}));
    EXPECT_TRUE(feeling.formatType.startsWith(QStringLiteral("UNKNOWN ")));
    // PostgreSQL names the array type of text with a leading underscore.
    EXPECT_EQ(schema->columns[4].dataType, QStringLiteral("_text"));
    EXPECT_EQ(schema->columns[5].numericPrecision, 10);
    EXPECT_EQ(schema->columns[5].numericScale, 2);
    EXPECT_EQ(schema->columns[6].dataLength, 40);

    // The schema and the table differ from each other in case, so both must be matched exactly as
    // given.
    const auto quoted = test::wait(driver_->getSchema(QStringLiteral("O'Brien"), QStringLiteral("o'brien")));
    ASSERT_EQ(quoted->columns.size(), 1);
    // A table that does not exist is not an error: the result is a description with no columns.
    const auto missing = test::wait(driver_->getSchema(QStringLiteral("nothing_here"), std::nullopt));
    EXPECT_EQ(missing->totalCount, 0);
}

// The description reads the catalog directly; its numbers, names, nullability and defaults are
// those information_schema.columns shows, over types where the two could part.
TEST_F(PostgreSQLTableSchemaTest, ColumnsReadAsInformationSchemaShowsThem)
{
    // The process id keeps test runs that share a server from dropping each other's schema.
    const QString schema = QStringLiteral("described_") + QString::number(QCoreApplication::applicationPid());
    // The search path puts the unqualified names into the new schema and is reset at the end, as
    // the admin connection goes on being used. Dropping the column gone leaves a hole in the
    // numbering: id is 1 and price stays 3, so positions must not be counted afresh. The domains
    // over numeric and over an array test whether lengths and precisions are taken from the right
    // type.
    value(QStringLiteral(R"SQL(
        DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; SET search_path = %1;
        CREATE DOMAIN positive AS numeric(8, 3) NOT NULL CHECK (VALUE > 0);
        CREATE DOMAIN labels AS varchar(12)[];
        CREATE TYPE pair AS (a int, b text);
        CREATE TABLE kinds (id bigserial PRIMARY KEY, gone int, price positive, tags labels, ints int[],
            at timestamp(3) with time zone DEFAULT now(), span interval hour to second(2), b bit(5), vb varbit(9),
            c char(4), v varchar, n numeric, nn numeric(12, 0), f float4, d double precision, p pair,
            twice numeric GENERATED ALWAYS AS (price * 2) STORED, t time(0), money money, "Mixed Case" text NOT NULL,
            dt date, iv interval, ts timestamp, tz timetz(2), s smallint, i int, vc varchar(7), bits bit varying,
            neg numeric(5, -2));
        ALTER TABLE kinds DROP COLUMN gone;
        CREATE VIEW kinds_view AS SELECT id, price, at FROM kinds;
        CREATE TABLE parted (k int, v text) PARTITION BY RANGE (k);
        RESET search_path;
    )SQL").arg(schema));
    // A table, a view and a partitioned table are different kinds of relation in the catalog, and
    // all of them must be described.
    for (const QString table : {"kinds", "kinds_view", "parted"}) {
        // concat_ws skips nulls, so every nullable field is coalesced to keep nine fields in each
        // line. For the column k of parted the line is "1|k|int4|32|0|0|0|YES|", ending in a bar
        // because there is no default.
        const QString expected = value(QStringLiteral(
            "SELECT string_agg(concat_ws('|', ordinal_position, column_name, udt_name, coalesce(numeric_precision, 0),"
            " coalesce(datetime_precision, 0), coalesce(numeric_scale, 0), coalesce(character_maximum_length, 0),"
            " is_nullable, coalesce(column_default, '')), E'\\n' ORDER BY ordinal_position)"
            " FROM information_schema.columns WHERE table_schema = '%1' AND table_name = '%2'").arg(schema, table));
        const auto description = test::wait(driver_->getSchema(table, schema));
        ASSERT_TRUE(description);
        QStringList lines;
        // Numbers fall back to -1 here but to 0 in the query above, so a number the driver leaves
        // unset fails the comparison; it must report 0 itself.
        for (const DatabaseSchemaInfo &column : description->columns)
            lines << QStringList{QString::number(column.ordinalPosition.value_or(-1)), column.columnName, column.dataType,
                                 QString::number(column.numericPrecision.value_or(-1)), QString::number(column.datetimePrecision.value_or(-1)),
                                 QString::number(column.numericScale.value_or(-1)), QString::number(column.dataLength.value_or(-1)),
                                 column.isNullable, column.columnDefault.value_or(QString())}
                         .join(u'|');
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.toStdString()) << table.toStdString();
    }
    value(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
}

// The description's statement is prepared once per session; a session that lost it (read-only
// texts discard theirs, a text may deallocate) prepares it again.
TEST_F(PostgreSQLTableSchemaTest, DescriptionsOutliveDiscardedSessions)
{
    for (const QString text : {"DISCARD ALL", "DEALLOCATE ALL", "SELECT 1"}) {
        // Without clearing the cache, the description could come from memory and the prepared
        // statement would not be used at all. The same holds for the second clearing, after the
        // session was disturbed.
        test::wait(driver_->clearSchemaCache(QStringLiteral("child"), std::nullopt));
        ASSERT_EQ(test::wait(driver_->getSchema(QStringLiteral("child"), std::nullopt))->columns.size(), 7);
        // SELECT 1 discards nothing by itself; it goes through the read-only call because that
        // path does the discarding.
        if (text == u"SELECT 1")
            test::wait(driver_->executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        else
            test::wait(driver_->executeRawQuery(text, std::nullopt));
        test::wait(driver_->clearSchemaCache(QStringLiteral("child"), std::nullopt));
        EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("child"), std::nullopt))->columns.size(), 7) << text.toStdString();
        // Several tables are described in one call, also after the loss. Results stand in the
        // order of the names asked for, and the unknown one keeps its place as an empty
        // description.
        const auto whole = test::wait(driver_->getSchemas({QStringLiteral("child"), QStringLiteral("none")}, std::nullopt));
        ASSERT_EQ(whole.size(), 2);
        EXPECT_EQ(whole[0]->columns.size(), 7);
        EXPECT_TRUE(whole[1]->columns.isEmpty());
    }
}

TEST_F(PostgreSQLTableSchemaTest, IndexesReportPredicatesIncludesAndMethods)
{
    const auto indexes = test::wait(driver_->getIndexes(QStringLiteral("child"), std::nullopt));
    QStringList lines;
    // Missing optional values print as "-", which tells them from values that are present but
    // empty: an empty include list would print nothing after "include=".
    for (const auto &index : indexes)
        lines.append(index.name + QLatin1Char(' ') + rawValue(index.indexType) + QLatin1Char(' ') + index.columns.join(QLatin1Char('|')) +
                     QStringLiteral(" u=") + QString::number(index.isUnique) + QStringLiteral(" p=") + QString::number(index.isPrimaryKey) +
                     QStringLiteral(" where=") + index.condition.value_or(QStringLiteral("-")) + QStringLiteral(" include=") +
                     index.includeColumns.value_or(QStringList{QStringLiteral("-")}).join(QLatin1Char('|')) +
                     QStringLiteral(" comment=") + index.comment.value_or(QStringLiteral("-")));
    // The order by name is part of what is checked. Expressions appear as the server writes them
    // back, so lower(name) gains a cast to text because name is a varchar.
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), (QStringList{
                         "child_bloomless gin tags u=0 p=0 where=- include=- comment=-",
                         "child_expr btree lower(name::text) u=0 p=0 where=- include=- comment=-",
                         "child_hash hash name u=0 p=0 where=- include=- comment=by name",
                         "child_incl btree pb u=0 p=0 where=- include=pa|amount comment=-",
                         "child_keys btree COALESCE(pa, pb)|name|(amount * 2::numeric) u=0 p=0 where=- include=- comment=-",
                         "child_partial btree pa u=0 p=0 where=(pa > 0) include=- comment=-",
                         "child_pkey btree id u=1 p=1 where=- include=- comment=-",
                     }).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(indexes[0].schemaName, QStringLiteral("public"));
    EXPECT_TRUE(indexes[0].definition->startsWith(QStringLiteral("CREATE INDEX child_bloomless")));
}

// The schema mode changes an index by dropping it and creating it again from its description:
// keys read as column names and expressions must make the same index again.
TEST_F(PostgreSQLTableSchemaTest, AnIndexMadeAgainFromItsDescriptionIsTheSameIndex)
{
    // Doubled quotes inside a quoted identifier stand for one, so the first key column is really
    // called Dup "Q". The last index mixes expressions and plain names, so a driver that treats
    // all keys alike gets some of them wrong.
    value(QStringLiteral(R"SQL(
        DROP TABLE IF EXISTS keyed;
        CREATE TABLE keyed (id int PRIMARY KEY, "Dup ""Q""" int, code text, "Mixed Case" int, plain int);
        CREATE INDEX keyed_dup ON keyed ("Dup ""Q""");
        CREATE INDEX keyed_code_lower ON keyed (lower(code));
        CREATE INDEX keyed_mixed ON keyed (coalesce(plain, "Mixed Case"), "Dup ""Q""", (plain * 2), code)
            INCLUDE ("Mixed Case", id) WHERE plain > 0;
    )SQL"));
    const auto indexes = test::wait(driver_->getIndexes(QStringLiteral("keyed"), std::nullopt));
    // Returns a copy, so the description outlives the dropping of its index. An unknown name
    // records a failure and yields an empty description, and the test goes on.
    const auto find = [&](const QString &name) {
        for (const auto &index : indexes)
            if (index.name == name)
                return index;
        ADD_FAILURE() << "no index " << name.toStdString();
        return DatabaseIndexInfo();
    };
    const DatabaseIndexInfo dup = find(QStringLiteral("keyed_dup"));
    const DatabaseIndexInfo lower = find(QStringLiteral("keyed_code_lower"));
    const DatabaseIndexInfo mixed = find(QStringLiteral("keyed_mixed"));
    // Names as the columns grid shows them, expressions as the server writes them.
    EXPECT_EQ(dup.columns, QStringList{QStringLiteral("Dup \"Q\"")});
    EXPECT_TRUE(dup.expressions.isEmpty());
    EXPECT_EQ(lower.columns, QStringList{QStringLiteral("lower(code)")});
    EXPECT_EQ(lower.expressions, QStringList{QStringLiteral("lower(code)")});
    EXPECT_EQ(mixed.columns, (QStringList{"COALESCE(plain, \"Mixed Case\")", "Dup \"Q\"", "(plain * 2)", "code"}));
    // Expressions are listed a second time here, without the plain names. Comparing the two lists
    // tells which keys are columns to be quoted and which are expressions to be written as they
    // are.
    EXPECT_EQ(mixed.expressions, (QStringList{"COALESCE(plain, \"Mixed Case\")", "(plain * 2)"}));
    EXPECT_EQ(mixed.includeColumns, (QStringList{"Mixed Case", "id"}));

    const auto definition = [&](const QString &name) {
        return value(QStringLiteral("SELECT pg_get_indexdef('%1'::regclass)").arg(name));
    };
    struct Case {
        DatabaseIndexInfo index;
        QString newName;
        bool unique;
    };
    const Case cases[] = {
        {dup, QStringLiteral("keyed_dup"), true},
        {lower, QStringLiteral("t1_code_lower"), false},
        {mixed, QStringLiteral("keyed_mixed_2"), true},
    };
    for (const Case &c : cases) {
        // The expected text comes from the server's own definition and has to be read before the
        // index is dropped. For the third case "CREATE INDEX keyed_mixed ON" becomes "CREATE
        // UNIQUE INDEX keyed_mixed_2 ON", and the rest must stay the same to the letter. The table
        // has no rows, so making an index unique cannot fail on duplicates.
        QString expected = definition(c.index.name);
        expected.replace(QStringLiteral("INDEX ") + c.index.name + QLatin1Char(' '), QStringLiteral("INDEX ") + c.newName + QLatin1Char(' '));
        if (c.unique)
            expected.replace(QStringLiteral("CREATE INDEX"), QStringLiteral("CREATE UNIQUE INDEX"));
        DatabaseIndexInfo changed = c.index;
        changed.name = c.newName;
        changed.isUnique = c.unique;
        test::wait(driver_->dropIndex(c.index.name, QStringLiteral("keyed"), std::nullopt));
        test::wait(driver_->createIndex(QStringLiteral("keyed"), std::nullopt, changed));
        EXPECT_EQ(definition(c.newName), expected);
    }
    value(QStringLiteral("DROP TABLE keyed"));
}

// A column type is one type: a comma would add another ALTER action, a semicolon another
// statement. Such a text is refused before anything is sent; every real type goes through.
TEST_F(PostgreSQLTableSchemaTest, AColumnTypeIsOneTypeOrNothingIsSent)
{
    value(QStringLiteral(R"SQL(
        DROP TABLE IF EXISTS t1; DROP DOMAIN IF EXISTS "my type";
        CREATE DOMAIN "my type" AS int;
        CREATE TABLE t1 (id int PRIMARY KEY, amount int, extra_col int);
        INSERT INTO t1 VALUES (1, 2, 3);
    )SQL"));
    // Lists the live columns in table order, at first "id integer, amount integer, extra_col
    // integer". A column that was dropped, added or renamed by a smuggled action changes this
    // text.
    const auto columns = [&] {
        return value(QStringLiteral("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) "
                                    "FROM pg_attribute WHERE attrelid = 't1'::regclass AND attnum > 0 AND NOT attisdropped"));
    };
    struct Case {
        const char *type;
        const char *catalogType; // nullptr: refused
    };
    // A comma is allowed inside parentheses, as in numeric(12,3), but not after they close. A
    // comment is refused too, even where it would leave a single type behind. In the accepted
    // cases the second text is the server's spelling, which drops the schema of mood because
    // public is on the search path, and does not show a collation.
    const Case cases[] = {
        {"varchar(20)", "character varying(20)"},
        {"numeric(12,3)", "numeric(12,3)"},
        {"int[]", "integer[]"},
        {"timestamp with time zone", "timestamp with time zone"},
        {"character varying(5)", "character varying(5)"},
        {"double precision", "double precision"},
        {"\"my type\"", "\"my type\""},
        {"public.mood", "mood"},
        {"varchar(9) COLLATE \"C\"", "character varying(9)"},
        {"int, DROP COLUMN extra_col, ADD COLUMN zz int", nullptr},
        {"int; DROP TABLE t1", nullptr},
        {"int[], DROP COLUMN extra_col", nullptr},
        {"numeric(12,3)), DROP COLUMN extra_col, ADD COLUMN zz (int", nullptr},
        {"int -- , DROP COLUMN extra_col", nullptr},
        {"int /* , DROP COLUMN extra_col */", nullptr},
    };
    const QString start = columns();
    QString expected = start;
    // Counts accepted types only. The first nine cases make c0 to c8, and the refused ones all try
    // c9, which never comes to exist.
    int added = 0;
    for (const Case &c : cases) {
        const QString type = QString::fromUtf8(c.type);
        const QString name = QStringLiteral("c") + QString::number(added);
        // Both type fields carry the text, so it is the type under test whichever of them a call
        // reads.
        DatabaseSchemaInfo column{.columnName = name, .dataType = type, .formatType = type, .isNullable = QStringLiteral("YES")};
        // As the schema mode edits the type of a loaded column: renamed too, to show that the
        // rename is not sent either.
        DatabaseSchemaInfo amount{.columnName = QStringLiteral("amount2"), .dataType = type, .formatType = type,
                                  .isNullable = QStringLiteral("YES")};
        if (!c.catalogType) {
            // Adding and modifying must both refuse with the driver's own error, not with one from
            // the server.
            for (const DatabaseError &error : {errorOf(driver_->addColumn(QStringLiteral("t1"), std::nullopt, column)),
                                               errorOf(driver_->modifyColumn(QStringLiteral("t1"), std::nullopt,
                                                                             QStringLiteral("amount"), amount))}) {
                EXPECT_EQ(error.code(), DatabaseError::Code::configurationError) << c.type;
                EXPECT_EQ(error.message(), QStringLiteral("The type must be a single type")) << c.type;
            }
            EXPECT_EQ(columns(), expected) << c.type;
            continue;
        }
        test::wait(driver_->addColumn(QStringLiteral("t1"), std::nullopt, column));
        // The changed column gets its type under its new name, read back the same.
        column.columnName = name + QStringLiteral("_changed");
        test::wait(driver_->modifyColumn(QStringLiteral("t1"), std::nullopt, name, column));
        // Renaming does not move a column, so each new one stays at the end of the list. After the
        // first case the text ends in ", c0_changed character varying(20)".
        expected += QStringLiteral(", ") + column.columnName + QLatin1Char(' ') + QString::fromUtf8(c.catalogType);
        EXPECT_EQ(columns(), expected) << c.type;
        ++added;
    }
    // The stored value shows that extra_col is still the first column of that name, not one
    // dropped and added again.
    EXPECT_EQ(value(QStringLiteral("SELECT extra_col FROM t1")), QStringLiteral("3"));
    value(QStringLiteral("DROP TABLE t1; DROP DOMAIN \"my type\""));
}

TEST_F(PostgreSQLTableSchemaTest, DescriptionsAreCachedUntilCleared)
{
    pg::exec(admin_.get(), QStringLiteral("DROP TABLE IF EXISTS cached; CREATE TABLE cached (a int)"));
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("cached"), std::nullopt))->totalCount, 1);
    pg::exec(admin_.get(), QStringLiteral("ALTER TABLE cached ADD COLUMN b int"));
    // Still one column, as the table was altered behind the driver's back. Asking with "public"
    // finds the description cached without a schema, so both spellings lead to the same entry.
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("cached"), QStringLiteral("public")))->totalCount, 1);
    test::wait(driver_->clearSchemaCache(QStringLiteral("cached"), std::nullopt));
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("cached"), std::nullopt))->totalCount, 2);
    pg::exec(admin_.get(), QStringLiteral("ALTER TABLE cached ADD COLUMN c int"));
    test::wait(driver_->disconnect());
    // A closed driver reports an error instead of answering from what it had cached.
    EXPECT_TRUE(errorOf(driver_->getSchema(QStringLiteral("cached"), std::nullopt))
                    .message()
                    .startsWith(QStringLiteral("Failed to get schema: ")));
    test::wait(driver_->connect(pg::uri(database)));
    // Nothing was cleared by hand since the last change, so the third column shows that cached
    // descriptions do not survive a disconnect.
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("cached"), std::nullopt))->totalCount, 3);
}

TEST_F(PostgreSQLTableSchemaTest, StructureChangesReadBackFromTheCatalog)
{
    pg::exec(admin_.get(), QStringLiteral("DROP TABLE IF EXISTS shape_t, shape_renamed; "
                                          "CREATE TABLE shape_t (id int PRIMARY KEY, note varchar(255) DEFAULT 'a', "
                                          "amount numeric(10, 2))"));
    // Gives type, not-null flag and default of one column, with "-" for no default, as in
    // "numeric(12,3) false -". The name is compared as a string, so a double quote in it needs no
    // doubling.
    const auto columnType = [&](const QString &column) {
        return value(QStringLiteral("SELECT format_type(atttypid, atttypmod) || ' ' || attnotnull::text || ' ' || "
                                    "COALESCE(pg_get_expr(d.adbin, d.adrelid), '-') FROM pg_attribute a "
                                    "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                                    "WHERE attrelid = 'shape_t'::regclass AND attname = '%1'")
                         .arg(column));
    };
    // As the schema mode passes it: the described column with a new default.
    auto note = test::wait(driver_->getSchema(QStringLiteral("shape_t"), std::nullopt))->columns[1];
    note.columnDefault = QStringLiteral("'b'");
    note.isNullable = QStringLiteral("NO");
    // The third argument says which column to change and the description says what it should
    // become. A length lost on the way from description to statement would show below as a varchar
    // without its 255.
    test::wait(driver_->modifyColumn(QStringLiteral("shape_t"), std::nullopt, QStringLiteral("note"), note));
    EXPECT_EQ(columnType(QStringLiteral("note")), QStringLiteral("character varying(255) true 'b'::character varying"));

    auto amount = test::wait(driver_->getSchema(QStringLiteral("shape_t"), std::nullopt))->columns[2];
    // A new name and a new type in one call: the column is found as amount and must end up as
    // total.
    amount.columnName = QStringLiteral("total");
    amount.dataType = QStringLiteral("numeric(12,3)");
    test::wait(driver_->modifyColumn(QStringLiteral("shape_t"), QStringLiteral("public"), QStringLiteral("amount"), amount));
    EXPECT_EQ(columnType(QStringLiteral("total")), QStringLiteral("numeric(12,3) false -"));

    // There is no cast from numeric to uuid, so the server refuses, and its own words must reach
    // the caller.
    amount.dataType = QStringLiteral("uuid");
    const auto cast = errorOf(driver_->modifyColumn(QStringLiteral("shape_t"), std::nullopt, QStringLiteral("total"), amount));
    EXPECT_TRUE(cast.message().contains(QStringLiteral("cannot be cast"))) << cast.message().toStdString();

    // When a column is added, formatType supplies the type and dataType is passed over. A quote in
    // the column name has to be doubled in the statement.
    test::wait(driver_->addColumn(QStringLiteral("shape_t"), std::nullopt,
                                  DatabaseSchemaInfo{.columnName = QStringLiteral("wei\"rd"), .dataType = QStringLiteral("ignored"),
                                                     .formatType = QStringLiteral("varchar(8)"), .isNullable = QStringLiteral("YES"),
                                                     .columnDefault = QStringLiteral("'z'")}));
    EXPECT_EQ(columnType(QStringLiteral("wei\"rd")), QStringLiteral("character varying(8) false 'z'::character varying"));
    const auto added = errorOf(driver_->addColumn(QStringLiteral("shape_t"), std::nullopt,
                                                  DatabaseSchemaInfo{.columnName = QStringLiteral("id"), .formatType = QStringLiteral("int")}));
    // The column id exists already, so the server refuses. The error carries the statement that
    // was sent, with quoted names and the schema filled in.
    EXPECT_EQ(added.query(), QStringLiteral("ALTER TABLE \"public\".\"shape_t\" ADD COLUMN \"id\" int"));

    DatabaseIndexInfo index{.name = QStringLiteral("shape_partial"), .columns = {QStringLiteral("total")},
                            .isUnique = true, .condition = QStringLiteral("total > 0"),
                            .includeColumns = QStringList{QStringLiteral("id")}};
    test::wait(driver_->createIndex(QStringLiteral("shape_t"), std::nullopt, index));
    // The server adds the cast of 0 because total is numeric by now.
    EXPECT_EQ(value(QStringLiteral("SELECT pg_get_indexdef('shape_partial'::regclass)")),
              QStringLiteral("CREATE UNIQUE INDEX shape_partial ON public.shape_t USING btree (total) INCLUDE (id) WHERE (total > (0)::numeric)"));
    test::wait(driver_->dropIndex(QStringLiteral("shape_partial"), QStringLiteral("shape_t"), std::nullopt));
    // The index is gone already; dropping it once more must succeed.
    test::wait(driver_->dropIndex(QStringLiteral("shape_partial"), QStringLiteral("shape_t"), std::nullopt));
    index.indexType = IndexType::fulltext;
    // The failed creation must also hand back the statement it concerns.
    EXPECT_TRUE(errorOf(driver_->createIndex(QStringLiteral("shape_t"), std::nullopt, index)).query().has_value());

    test::wait(driver_->dropColumn(QStringLiteral("shape_t"), std::nullopt, QStringLiteral("wei\"rd")));
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("shape_t"), std::nullopt))->totalCount, 3);
    test::wait(driver_->renameCollection(std::nullopt, QStringLiteral("shape_t"), QStringLiteral("shape_renamed")));
    // The lines above cached shape_t with three columns, so the zero shows that a rename made
    // through the driver also drops the old description. The deletion below is checked in the same
    // way.
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("shape_t"), std::nullopt))->totalCount, 0);
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("shape_renamed"), std::nullopt))->totalCount, 3);
    // A new table name is held to stricter rules than a column name: a space is refused, although
    // a quote was accepted in the added column.
    EXPECT_EQ(errorOf(driver_->renameCollection(std::nullopt, QStringLiteral("shape_renamed"), QStringLiteral("shape renamed"))).message(),
              QStringLiteral("Identifier contains invalid characters"));
    test::wait(driver_->deleteCollection(QStringLiteral("shape_renamed"), std::nullopt));
    EXPECT_EQ(test::wait(driver_->getSchema(QStringLiteral("shape_renamed"), std::nullopt))->totalCount, 0);
    EXPECT_EQ(errorOf(driver_->createCollection(QStringLiteral("x"))).message(),
              QStringLiteral("Support for creating tables not yet implemented"));
}

} // namespace
} // namespace vorn
