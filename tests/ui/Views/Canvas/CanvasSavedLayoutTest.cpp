#include "Views/Canvas/CanvasViewController.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "CanvasTestSupport.h"

#include "support/PerTestSettings.h"

#include "Shared/StyledButton.h"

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

    test::PerTestSettings settings;
    std::shared_ptr<ConnectionInstance> instance;
};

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
