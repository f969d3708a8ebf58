#include "Views/Canvas/CanvasViewController.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "CanvasTestSupport.h"

#include "support/PerTestSettings.h"

#include "Shared/StyledButton.h"

#include "Models/Connection.h"
#include "Protocols/DatabaseWrapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

// Schemas of one-column tables: two plain ones, and "sales" beside names that carry it with a
// slash or a backslash after it, which QSettings may read as a group of "sales".
QString schemasDatabase()
{
    const QString name = QStringLiteral("vorn_canvas_layouts");
    test::postgres::ensureDatabase(name, [](PGconn *connection) {
        test::postgres::exec(connection, QStringLiteral(R"(
            CREATE TABLE public.p (id integer PRIMARY KEY);
            CREATE SCHEMA extra;
            CREATE TABLE extra.a (id integer PRIMARY KEY);
            CREATE TABLE extra.b (id integer PRIMARY KEY);
            CREATE SCHEMA big;
            CREATE TABLE big.x (id integer PRIMARY KEY);
            CREATE TABLE big.y (id integer PRIMARY KEY);
            CREATE TABLE big.z (id integer PRIMARY KEY);
            CREATE SCHEMA sales;
            CREATE TABLE sales.s1 (id integer PRIMARY KEY);
            CREATE TABLE sales.s2 (id integer PRIMARY KEY);
            CREATE SCHEMA "sales/eu";
            CREATE TABLE "sales/eu".e1 (id integer PRIMARY KEY);
            CREATE SCHEMA "sales\eu";
            CREATE TABLE "sales\eu".b1 (id integer PRIMARY KEY);
        )"));
    });
    return name;
}

// Another database of the same server: its "public" has a "p" too, beside a table of its own.
QString otherDatabase()
{
    const QString name = QStringLiteral("vorn_canvas_layouts_other");
    test::postgres::ensureDatabase(name, [](PGconn *connection) {
        test::postgres::exec(connection, QStringLiteral(R"(
            CREATE TABLE public.p (id integer PRIMARY KEY);
            CREATE TABLE public.q (id integer PRIMARY KEY);
        )"));
    });
    return name;
}

QMap<QString, QPointF> layout(const test::OpenCanvas &canvas)
{
    QMap<QString, QPointF> cards;
    for (const CanvasNode &node : canvas.controller->canvasView()->document().nodes)
        cards.insert(node.tableData()->tableName, node.position);
    return cards;
}

QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class CanvasSavedLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        instance = test::connectedInstance(DatabaseType::postgres, test::postgres::uri(schemasDatabase()), nullptr, QStringLiteral("public"));
    }

    // As the sidebar's database list switches.
    void switchTo(const QString &database)
    {
        test::wait(instance->databaseService()->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>(database)));
        ASSERT_EQ(instance->connectedDatabase()->name(), database);
    }
    void resetLayout(const test::OpenCanvas &canvas)
    {
        canvas.controller->toolbarView()->resetLayoutButton()->click();
        ASSERT_TRUE(test::pumpUntil([&] { return !canvas.controller->isGenerating(); }));
    }

    test::PerTestSettings settings;
    std::shared_ptr<ConnectionInstance> instance;
};

TEST_F(CanvasSavedLayoutTest, EachDatabaseOfAConnectionKeepsItsOwnLayout)
{
    const QString own = schemasDatabase();
    const QString other = otherDatabase();
    switchTo(other);
    QMap<QString, QPointF> otherReader;
    {
        test::OpenCanvas canvas(instance);
        otherReader = layout(canvas);
    }
    ASSERT_EQ(otherReader.keys(), (QStringList{"p", "q"}));

    switchTo(own);
    test::OpenCanvas ownCanvas(instance);
    const QMap<QString, QPointF> ownReader = layout(ownCanvas);
    ownCanvas.drag(QStringLiteral("p"), {40, 20});
    switchTo(other);
    // The tab still shows the first database's cards: a drag there is that database's layout.
    ownCanvas.drag(QStringLiteral("p"), {40, 20});
    const QMap<QString, QPointF> ownDragged = layout(ownCanvas);
    ASSERT_NE(ownDragged, ownReader);

    QMap<QString, QPointF> otherDragged;
    {
        test::OpenCanvas canvas(instance);
        EXPECT_EQ(layout(canvas), otherReader) << "the other database took the first one's layout";
        canvas.drag(QStringLiteral("q"), {-40, 20});
        otherDragged = layout(canvas);
    }
    switchTo(own);
    {
        test::OpenCanvas canvas(instance);
        EXPECT_EQ(layout(canvas), ownDragged) << "the other database's drag replaced the first one's layout";
        // Reset Layout forgets the shown database's layout only.
        resetLayout(canvas);
        EXPECT_EQ(layout(canvas), ownReader);
    }
    switchTo(other);
    test::OpenCanvas canvas(instance);
    EXPECT_EQ(layout(canvas), otherDragged);
}

// Builds that kept one record per schema for every database of a connection left layouts that
// were made on the database the connection opens by itself.
TEST_F(CanvasSavedLayoutTest, ALayoutSavedWithoutItsDatabaseServesTheConnectionsOwnDatabaseOnly)
{
    ASSERT_EQ(instance->connection()->namedDatabase(), schemasDatabase());
    const QString oldKey = QStringLiteral("erdLayout_") + instance->connection()->keychainId() + QStringLiteral("_public");
    const QByteArray oldRecord(R"({"p":{"x":11,"y":22}})");
    QSettings().setValue(oldKey, oldRecord);

    switchTo(otherDatabase());
    {
        test::OpenCanvas canvas(instance);
        EXPECT_NE(canvas.card(QStringLiteral("p")).position, QPointF(11, 22)) << "another database inherited the layout";
        canvas.drag(QStringLiteral("q"), {40, 20});
    }
    EXPECT_EQ(QSettings().value(oldKey), oldRecord) << "another database's save touched the old record";

    switchTo(schemasDatabase());
    test::OpenCanvas canvas(instance);
    EXPECT_EQ(canvas.card(QStringLiteral("p")).position, QPointF(11, 22));
    // Reset Layout forgets the inherited record too, or it would come back on the next drawing.
    resetLayout(canvas);
    EXPECT_NE(canvas.card(QStringLiteral("p")).position, QPointF(11, 22));
    EXPECT_FALSE(QSettings().contains(oldKey));
    canvas.choose(QStringLiteral("public"));
    EXPECT_NE(canvas.card(QStringLiteral("p")).position, QPointF(11, 22));

    // The first save moves the inherited record to the database's own key.
    QSettings().setValue(oldKey, oldRecord);
    canvas.choose(QStringLiteral("public"));
    ASSERT_EQ(canvas.card(QStringLiteral("p")).position, QPointF(11, 22));
    canvas.drag(QStringLiteral("p"), {40, 20});
    const QPointF dragged = canvas.card(QStringLiteral("p")).position;
    EXPECT_FALSE(QSettings().contains(oldKey));
    canvas.choose(QStringLiteral("public"));
    EXPECT_EQ(canvas.card(QStringLiteral("p")).position, dragged);
}

// A connection that names no database opens none of its own: the record of such a build may be
// of any of its databases, and each one drawn reads it while it has none of its own.
TEST_F(CanvasSavedLayoutTest, ALayoutSavedWithoutItsDatabaseServesAConnectionThatNamesNone)
{
    const QString own = schemasDatabase();
    const QString other = otherDatabase();
    instance = test::instanceFor(DatabaseType::postgres, test::postgres::uri(QString()));
    ASSERT_FALSE(instance->connection()->namedDatabase());
    test::wait(instance->connect());
    const QString oldKey = QStringLiteral("erdLayout_") + instance->connection()->keychainId() + QStringLiteral("_public");
    const QByteArray oldRecord(R"({"p":{"x":11,"y":22}})");
    QSettings().setValue(oldKey, oldRecord);

    for (const QString &database : {own, other}) {
        SCOPED_TRACE(database.toStdString());
        switchTo(database);
        test::OpenCanvas canvas(instance);
        EXPECT_EQ(canvas.card(QStringLiteral("p")).position, QPointF(11, 22));
        EXPECT_FALSE(QSettings().contains(canvas.controller->layoutStorageKey())) << "reading saved a record";
    }
    EXPECT_EQ(QSettings().value(oldKey), oldRecord) << "reading touched the old record";
}

// The tab fails silently and keeps the diagram it showed; the schema of that diagram stays the
// one the pill names and the one its drags save under.
TEST_F(CanvasSavedLayoutTest, AFailedSchemaSwitchLeavesThePillAndTheSavesOnTheSchemaShown)
{
    test::OpenCanvas canvas(instance);
    CanvasViewController *controller = canvas.controller;
    canvas.choose(QStringLiteral("extra"));
    ASSERT_EQ(sorted(canvas.tables()), (QStringList{"a", "b"}));
    canvas.drag(QStringLiteral("a"), {40, 20});
    const QString extraKey = controller->layoutStorageKey();
    const QVariant extraLayout = QSettings().value(extraKey);
    ASSERT_TRUE(extraLayout.isValid());
    canvas.choose(QStringLiteral("big"));
    ASSERT_EQ(sorted(canvas.tables()), (QStringList{"x", "y", "z"}));

    // From here on the reader fails: the connection is gone.
    test::wait(instance->disconnect());
    canvas.choose(QStringLiteral("extra"));
    EXPECT_EQ(sorted(canvas.tables()), (QStringList{"x", "y", "z"}));
    EXPECT_TRUE(controller->loadingOverlay()->isHidden());
    EXPECT_EQ(controller->toolbarView()->selectedSchema(), "big");
    EXPECT_EQ(controller->currentSchema(), "big");

    canvas.drag(QStringLiteral("x"), {40, 20});
    EXPECT_EQ(QSettings().value(extraKey), extraLayout) << "extra's layout was overwritten by big's cards";
    const QJsonObject bigLayout = QJsonDocument::fromJson(QSettings().value(controller->layoutStorageKey()).toByteArray()).object();
    EXPECT_EQ(sorted(bigLayout.keys()), (QStringList{"x", "y", "z"}));
}

TEST_F(CanvasSavedLayoutTest, ResetLayoutForgetsOnlyTheShownSchemasRecord)
{
    test::OpenCanvas canvas(instance);
    CanvasViewController *controller = canvas.controller;
    struct Saved {
        QString schema, table, key;
        QVariant record;
        QPointF dragged;
    };
    QList<Saved> others{{"sales/eu", "e1"}, {"sales\\eu", "b1"}};
    for (Saved &other : others) {
        canvas.choose(other.schema);
        canvas.drag(other.table, {40, 20});
        other.key = controller->layoutStorageKey();
        other.record = QSettings().value(other.key);
        other.dragged = canvas.card(other.table).position;
        ASSERT_TRUE(other.record.isValid()) << other.schema.toStdString();
    }
    canvas.choose(QStringLiteral("sales"));
    const QPointF readerPosition = canvas.card(QStringLiteral("s1")).position;
    canvas.drag(QStringLiteral("s1"), {40, 20});
    ASSERT_NE(canvas.card(QStringLiteral("s1")).position, readerPosition);

    controller->toolbarView()->resetLayoutButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !controller->isGenerating(); }));
    EXPECT_FALSE(QSettings().contains(controller->layoutStorageKey()));
    EXPECT_EQ(canvas.card(QStringLiteral("s1")).position, readerPosition);
    for (const Saved &other : others) {
        EXPECT_EQ(QSettings().value(other.key), other.record) << other.schema.toStdString();
        canvas.choose(other.schema);
        EXPECT_EQ(canvas.card(other.table).position, other.dragged) << other.schema.toStdString();
    }
}

} // namespace
} // namespace vorn
