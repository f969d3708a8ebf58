/*
 * Checks the sheets that create databases, schemas and tables, from their name rules up to what a
 * live server holds afterwards. The name tests feed tables of inputs to the static validators, and
 * the form and popover tests build sheets on instances that are never connected. The server tests
 * connect an instance, type a name, submit, run the event loop until the sheet stops submitting,
 * and then query the server separately to see what was made. Names on the servers carry the
 * process id, and they are dropped again at the end so that a later run starts without them.
 */
#include "Views/CreateDatabase/CreateDatabase.h"
#include "Views/CreateDatabase/SegmentedTextToggle.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Shared/Palette.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/SilentAnalyticsService.h"
#include "Services/DatabaseService.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"
#include "ui/Shared/KitTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// Counts the databases the service reports created.
class CountingAnalytics final : public SilentAnalyticsService {
public:
    int databasesCreated = 0;
    void trackDatabaseCreated(DatabaseType) override { ++databasesCreated; }
};

// Returns an instance that is not yet connected; tests that need a server call connect()
// themselves. The notification center is passed on by address, so callers declare it before the
// instance and it is destroyed after it.
std::shared_ptr<ConnectionInstance> makeInstance(DatabaseType type, const QString &uri, NotificationCenter &center,
                                                 std::shared_ptr<AnalyticsService> analytics = AnalyticsService::shared())
{
    auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("sheet"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    // The drivers come from the real factory, so the server tests go through the same driver code
    // as the application. Analytics can be swapped, which lets a test count what the service
    // reports.
    DatabaseService::Dependencies services{.analytics = std::move(analytics),
                                           .makeDriver = [](DatabaseType t) { return DatabaseDriverFactory::createDriver(t); },
                                           .notificationCenter = &center};
    return std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
}

// Counts pieces, not code units: "e" plus a combining accent repeated 64 times is 128 QChars but
// 64 visible letters. Zero times gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Types like a keyboard, one character a key press, non-ASCII letters included.
void type(CreateSheetFrame &sheet, const QString &text)
{
    // Starting from an empty field lets a test call this repeatedly on one sheet, as when a
    // refused name is replaced by an accepted one.
    sheet.nameField()->clear();
    for (const QChar c : text) {
        // QLineEdit inserts the text an event carries, so the key code can stay unknown and
        // letters such as "ü" need no key of their own.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and straight to the field, so the field needs no keyboard
        // focus and the validation result can be read as soon as this function returns.
        QApplication::sendEvent(sheet.nameField(), &press);
    }
}

// One row of a validation table. An empty message means the name is accepted; otherwise the
// validator must return exactly this sentence.
struct NameCase {
    DatabaseType engine;
    QString name;
    std::optional<QString> message;
};

} // namespace

// Rows that break several rules pin which one is reported: "_sales" does not start with a letter
// either, yet it gets the underscore message. Surrounding spaces are trimmed before counting, so
// 64 letters inside four spaces pass. In "a;b/c" the message names the slash although the
// semicolon comes first.
TEST(CreateSheetNames, DatabaseNamesFollowTheRulesInOrder)
{
    // One character but two bytes in UTF-8, which separates the byte limit from the letter limit:
    // 32 of them are 64 bytes and too long for PostgreSQL, while 31 plus an "a" are exactly 63.
    const QString e = QStringLiteral("é");
    const QList<NameCase> cases{
        {DatabaseType::mysql, "   ", "Database name cannot be empty"},
        {DatabaseType::mysql, repeated("a", 64), std::nullopt},
        {DatabaseType::mysql, "  " + repeated("a", 64) + "  ", std::nullopt},
        {DatabaseType::mysql, repeated("a", 65), "Database name cannot exceed 64 characters"},
        // Graphemes, not code units: 64 letters with a combining accent each pass on MySQL.
        {DatabaseType::mysql, repeated(QStringLiteral("e\u0301"), 64), std::nullopt},
        {DatabaseType::mysql, "_sales", "Database name cannot start with an underscore"},
        {DatabaseType::mysql, "2sales", "Database name must start with a letter"},
        {DatabaseType::mysql, e + "tude", std::nullopt},
        {DatabaseType::mysql, "sales 2024", "Database name cannot contain ' '"},
        {DatabaseType::mysql, "a;b/c", "Database name cannot contain '/'"},
        {DatabaseType::mysql, "a'b?c", "Database name cannot contain '?'"},
        // PostgreSQL keeps 63 bytes of a name: longer ones are refused instead of truncated.
        {DatabaseType::postgres, repeated("a", 63), std::nullopt},
        {DatabaseType::postgres, repeated("a", 64), "Database name cannot exceed 63 characters"},
        {DatabaseType::supabase, repeated(e, 32), "Database name cannot exceed 63 characters"},
        {DatabaseType::postgres, repeated(e, 31) + "a", std::nullopt},
        {DatabaseType::postgres, "Sales_2024", std::nullopt},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed engine and name tell
    // which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(CreateDatabaseForm::validateName(c.name, c.engine), c.message) << rawValue(c.engine).toStdString() << " "
                                                                                << c.name.toStdString();
}

// Unlike a database name, a schema name may start with an underscore. Reserved names are compared
// whole, after trimming and without regard to case, while the message keeps the spelling that was
// typed: "  PG_Catalog " is refused as 'PG_Catalog', but "pg_temp_1" passes.
TEST(CreateSheetNames, SchemaNamesFollowTheRulesInOrder)
{
    const QList<NameCase> cases{
        {DatabaseType::postgres, " \n ", "Schema name cannot be empty"},
        {DatabaseType::postgres, repeated("a", 63), std::nullopt},
        {DatabaseType::postgres, repeated("a", 64), "Schema name cannot exceed 63 characters"},
        {DatabaseType::postgres, QStringLiteral("analytics_ü"), std::nullopt},
        {DatabaseType::postgres, repeated(QStringLiteral("ü"), 32), "Schema name cannot exceed 63 characters"},
        {DatabaseType::postgres, "1st", "Schema name must start with a letter or underscore"},
        {DatabaseType::postgres, "_private", std::nullopt},
        {DatabaseType::postgres, "my-schema", "Schema name can only contain letters, digits, and underscores"},
        {DatabaseType::postgres, "my schema", "Schema name can only contain letters, digits, and underscores"},
        {DatabaseType::postgres, "  PG_Catalog ", "'PG_Catalog' is a reserved schema name"},
        {DatabaseType::postgres, "Information_Schema", "'Information_Schema' is a reserved schema name"},
        {DatabaseType::postgres, "pg_temp_1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CreateSchemaForm::validateName(c.name, c.engine), c.message) << c.name.toStdString();
}

// The engine picks the noun in the message, "Collection" for MongoDB and "Table" for PostgreSQL.
// "system.$x" breaks two rules and reports the prefix, which is matched by case, since "System.x"
// passes. "  .hidden" shows that trimming happens before the first character is examined.
TEST(CreateSheetNames, CollectionNamesNameTheirEntityAndTheFirstBrokenRule)
{
    const QList<NameCase> cases{
        {DatabaseType::mongodb, "  ", "Collection name cannot be empty"},
        {DatabaseType::postgres, "  ", "Table name cannot be empty"},
        {DatabaseType::mongodb, repeated("a", 64), std::nullopt},
        {DatabaseType::mongodb, repeated("a", 65), "Collection name cannot exceed 64 characters"},
        {DatabaseType::mongodb, "system.$x", "Collection names cannot start with 'system.'"},
        {DatabaseType::mongodb, "System.x", std::nullopt},
        {DatabaseType::mongodb, "a$b", "Collection name cannot contain '$'"},
        {DatabaseType::mongodb, QStringLiteral("a") + QChar(0) + "b", "Collection name cannot contain null characters"},
        {DatabaseType::mongodb, "  .hidden", "Collection name cannot start with a period"},
        {DatabaseType::mongodb, "a?b/c", "Collection name cannot contain '/'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CreateTableForm::validateName(c.name, c.engine), c.message) << c.name.toStdString();
}

TEST(CreateSheetForms, TheEngineDecidesRowsOptionsAndTheWarning)
{
    NotificationCenter center;
    // The options are those a fresh form would submit without a click. Supabase and MongoDB
    // support the operation yet offer no options, so support and options are checked separately.
    struct Case {
        DatabaseType engine;
        bool supported;
        CreateDatabaseOptions options;
    };
    const QList<Case> cases{
        {DatabaseType::postgres, true, {.encoding = "UTF8"}},
        {DatabaseType::supabase, true, {}},
        {DatabaseType::mongodb, true, {}},
        {DatabaseType::mysql, true, {.charset = "utf8mb4", .collation = "utf8mb4_unicode_ci"}},
        {DatabaseType::sqlite, false, {}},
        {DatabaseType::convex, false, {}},
    };
    // The placeholder address is enough because building a form needs no connection. An
    // unsupported engine gets no name field at all, so nameField() is null there and has to be
    // checked before use.
    for (const auto &c : cases) {
        CreateDatabaseForm form({.instance = makeInstance(c.engine, "x://", center)});
        EXPECT_EQ(form.supportsOperation(), c.supported) << rawValue(c.engine).toStdString();
        EXPECT_EQ(form.options(), c.options) << rawValue(c.engine).toStdString();
        EXPECT_EQ(form.nameField() != nullptr, c.supported);
        EXPECT_EQ(form.encodingToggle() != nullptr, c.engine == DatabaseType::postgres);
        EXPECT_EQ(form.collationToggle() != nullptr, c.engine == DatabaseType::mysql);
    }
    // The explanation that replaces the fields is looked up by its object name, and its wording
    // depends on both the engine and the kind of sheet: MongoDB can create databases but has no
    // schemas.
    CreateDatabaseForm sqlite({.instance = makeInstance(DatabaseType::sqlite, "x://", center)});
    EXPECT_EQ(sqlite.findChild<QLabel *>("unsupportedMessage")->text(),
              "SQLite databases are file-based. Create a new .db file to create a new database.");
    CreateSchemaForm mongo({.instance = makeInstance(DatabaseType::mongodb, "x://", center)});
    EXPECT_EQ(mongo.nameField(), nullptr);
    EXPECT_EQ(mongo.findChild<QLabel *>("unsupportedMessage")->text(), "MongoDB does not support schemas.");
    CreateTableForm table({.instance = makeInstance(DatabaseType::mongodb, "x://", center)});
    EXPECT_EQ(table.findChild<QLabel *>("title")->text(), "Create Collection");
    EXPECT_EQ(table.nameField()->placeholderText(), "Collection name");

    // Live validation: nothing until the first edit; typing and deleting shows the empty rule.
    CreateDatabaseForm mysql({.instance = makeInstance(DatabaseType::mysql, "x://", center)});
    EXPECT_FALSE(mysql.createButton()->isEnabled());
    EXPECT_TRUE(mysql.errorLabel()->isHidden());
    QTest::keyClicks(mysql.nameField(), "a");
    EXPECT_TRUE(mysql.createButton()->isEnabled());
    // The field is as empty as it was at the start, but it has now been edited, so the error
    // appears where before there was just a disabled button.
    QTest::keyClick(mysql.nameField(), Qt::Key_Backspace);
    EXPECT_EQ(mysql.nameError(), "Database name cannot be empty");
    EXPECT_FALSE(mysql.createButton()->isEnabled());
    // The collation labels drop "utf8mb4_", the chosen value keeps it.
    mysql.resize(280, 400);
    auto *collation = mysql.collationToggle();
    // This form is never shown, so the toggle gets its size by hand; segmentRect() then has an
    // area whose centre can be clicked.
    collation->resize(240, 30);
    EXPECT_EQ(collation->label(2), "bin");
    QTest::mouseClick(collation, Qt::LeftButton, {}, collation->segmentRect(2).center().toPoint());
    EXPECT_EQ(mysql.collation(), "utf8mb4_bin");
    EXPECT_EQ(mysql.options().collation, "utf8mb4_bin");
}

TEST(SegmentedTextToggleTest, ASelectionOutsideTheOptionsHasNoPillUntilAClick)
{
    // "z" is not among the options, so the toggle starts with no selected index and an empty pill
    // instead of falling back to the first option.
    SegmentedTextToggle toggle({"a", "b", "c"}, "z", "t");
    QStringList reported;
    QObject::connect(&toggle, &SegmentedTextToggle::selectionChanged, [&](const QString &value) { reported << value; });
    toggle.resize(240, 30);
    EXPECT_EQ(toggle.selectedIndex(), -1);
    EXPECT_TRUE(toggle.pillRect().isEmpty());
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.segmentRect(1).center().toPoint());
    EXPECT_EQ(toggle.selection(), "b");
    // Exactly one report is expected: the click emits the signal, and the unmatched starting value
    // never did.
    EXPECT_EQ(reported, QStringList{"b"});
    EXPECT_FALSE(toggle.pillRect().isEmpty());
    // Another toggle keeps its own pill; a disabled toggle ignores clicks.
    SegmentedTextToggle other({"a", "b"}, "a", "u");
    other.resize(200, 30);
    // Disabled before the click, so the selection has to stay "a" although the press lands in the
    // middle of the other segment.
    other.setEnabled(false);
    QTest::mouseClick(&other, Qt::LeftButton, {}, other.segmentRect(1).center().toPoint());
    EXPECT_EQ(other.selection(), "a");
    EXPECT_EQ(toggle.selection(), "b");
}

// The chosen option's title reads against its pill in either appearance (4.5:1, as body text needs).
TEST(SegmentedTextToggleTest, TheChosenTitleReadsOnItsPillInBothAppearances)
{
    // The palette is shared by the whole process. The guard puts the appearance back even when an
    // ASSERT leaves the test early, so later tests do not inherit the dark setting.
    const auto restore = qScopeGuard([] { Palette::shared().setApplicationAppearance(std::nullopt); });
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        QWidget sheet;
        // With its own background painted, the grabbed image shows the pill over the sheet's real
        // colour, which matters if the pill is translucent.
        sheet.setAutoFillBackground(true);
        sheet.setPalette(Palette::widgetPalette(dark));
        auto *toggle = new SegmentedTextToggle({"Development", "Production"}, "Development", "t", {}, &sheet);
        toggle->setGeometry(10, 10, 260, 28);
        const QImage image = sheet.grab().toImage();
        // pillRect() is in the toggle's coordinates while the image covers the whole sheet, so the
        // rectangle is moved by the toggle's position, here 10 to the right and 10 down.
        const QRectF pill = toggle->pillRect().translated(toggle->pos());
        ASSERT_FALSE(pill.isEmpty());
        // Left of the centred title, inside the pill's straight part.
        const QColor fill = image.pixelColor(QPoint(int(pill.left()) + 10, int(pill.center().y())));
        // The title colour is laid over the sampled fill by calculation instead of being read from
        // the image, where the smoothed edges of the letters would give blended colours.
        const QColor title = test::over(Palette::color(NamedColor::label, dark), fill);
        EXPECT_GE(test::contrastRatio(title, fill), 4.5) << fill.name().toStdString() << " under " << title.name().toStdString();
    }
}

// The sheets on the PostgreSQL server of scripts/test, read back with libpq.
class CreateSheetsPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // The process id keeps the names of test runs on the same server apart.
        suffix = QString::number(QCoreApplication::applicationPid());
        admin = pg::connect();
        analytics = std::make_shared<CountingAnalytics>();
        instance = makeInstance(DatabaseType::postgres, pg::uri(), center, analytics);
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        host.resize(400, 400);
        host.show();
    }
    // The instance disconnects first because PostgreSQL refuses to drop a database that still has
    // sessions. The null checks cover a setup that ended before these members were assigned, and
    // IF EXISTS covers tests that made just one of the two objects, or neither.
    void TearDown() override
    {
        if (instance)
            test::wait(instance->disconnect());
        if (admin) {
            // The quotes keep the capital S; PostgreSQL folds unquoted names to lower case and
            // would look for another database.
            pg::exec(admin.get(), QStringLiteral("DROP DATABASE IF EXISTS \"Sales_2024_%1\"").arg(suffix));
            // A schema belongs to one database, so dropping it takes a connection to the database
            // it was made in.
            auto inside = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
            pg::exec(inside.get(), QStringLiteral("DROP SCHEMA IF EXISTS \"analytics_ü_%1\"").arg(suffix));
        }
    }
    // Runs the event loop until the submission ends, and returns false if that takes more than 20
    // seconds. Success and failure both end it, so callers still have to look at the alert or the
    // created names. Call it after submitting: a sheet that has not started counts as settled at
    // once.
    bool settle(CreateSheetFrame &sheet) { return test::runEventLoopUntil([&] { return !sheet.isSubmitting(); }, std::chrono::seconds(20)); }

    QString suffix;
    pg::Connection admin;
    NotificationCenter center;
    std::shared_ptr<CountingAnalytics> analytics;
    std::shared_ptr<ConnectionInstance> instance;
    // Parent of the sheets, and so their owner. As the last member it is destroyed first, which
    // removes the sheets before the instance and the notification center they work with.
    QWidget host;
};

TEST_F(CreateSheetsPostgreSQLTest, ADatabaseIsMadeOnceUnderItsTrimmedNameWithItsEncoding)
{
    QStringList created;
    int dismissed = 0;
    auto *sheet = new CreateDatabaseForm({.instance = instance, .dismiss = [&] { ++dismissed; },
                                          .onCreated = [&](const QString &name) { created << name; }},
                                         &host);
    sheet->show();
    const QString name = QStringLiteral("Sales_2024_") + suffix;
    type(*sheet, "  " + name + " ");
    // Return twice in a row: the second press finds the sheet submitting.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // Checked before the event loop runs again: the key press itself must set the submitting state
    // and lock the field, or a quick second Return could start another creation.
    EXPECT_TRUE(sheet->isSubmitting());
    EXPECT_FALSE(sheet->nameField()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(settle(*sheet));
    EXPECT_FALSE(sheet->showErrorAlert()) << sheet->errorMessage().value_or("").toStdString();
    // The callback receives the name without the spaces that were typed around it.
    EXPECT_EQ(created, QStringList{name});
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(analytics->databasesCreated, 1);
    // Read through the separate admin connection, so the answer comes from the server's catalog
    // and not from anything the instance remembers.
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = '%1'").arg(name)),
              "UTF8");
    bool listed = false;
    // The new database must already be in the instance's own list when the sheet settles, without
    // a refresh from the test.
    for (const auto &database : instance->databases())
        listed = listed || database->name() == name;
    EXPECT_TRUE(listed);

    // The same name again: the server's refusal shows in the alert and the sheet keeps the name.
    auto *again = new CreateDatabaseForm({.instance = instance, .onCreated = [&](const QString &) { created << "again"; }}, &host);
    again->show();
    type(*again, name);
    again->create();
    ASSERT_TRUE(settle(*again));
    EXPECT_TRUE(again->showErrorAlert());
    ASSERT_TRUE(again->errorAlert());
    EXPECT_EQ(again->errorAlert()->windowTitle(), "Error");
    EXPECT_TRUE(again->errorAlert()->text().contains("already exists")) << again->errorAlert()->text().toStdString();
    EXPECT_EQ(again->name(), name);
    // Closing the alert clears the error state but not the form, so the user can change the name
    // and try again.
    again->errorAlert()->reject();
    EXPECT_FALSE(again->showErrorAlert());
    EXPECT_TRUE(again->createButton()->isEnabled());
    // Still the one entry from the first sheet: a refused creation must not call onCreated.
    EXPECT_EQ(created.size(), 1);
}

// Every encoding the sheet offers is made, whatever the cluster's own encoding and locale.
TEST_F(CreateSheetsPostgreSQLTest, EachOfferedEncodingIsMade)
{
    // The encoding of template1 stands for the cluster's own and decides below which round also
    // compares the locale.
    const QString cluster = pg::exec(admin.get(), QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = 'template1'"));
    QStringList chosen;
    for (int index = 0; index < 3; ++index) {
        QStringList created;
        auto *sheet = new CreateDatabaseForm({.instance = instance, .onCreated = [&](const QString &n) { created << n; }}, &host);
        sheet->resize(280, 400);
        sheet->show();
        sheet->encodingToggle()->resize(240, 30);
        QTest::mouseClick(sheet->encodingToggle(), Qt::LeftButton, {}, sheet->encodingToggle()->segmentRect(index).center().toPoint());
        const QString encoding = sheet->encoding();
        chosen << encoding;
        const QString name = QStringLiteral("Sales_2024_") + suffix;
        // The rounds share one name, so the database of the round before has to go first. The last
        // one is left to TearDown.
        pg::exec(admin.get(), QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
        type(*sheet, name);
        sheet->create();
        ASSERT_TRUE(settle(*sheet));
        EXPECT_EQ(created, QStringList{name}) << encoding.toStdString() << ": " << sheet->errorMessage().value_or("").toStdString();
        EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = '%1'").arg(name)),
                  encoding);
        // The cluster's own encoding is made from its default template, with its locale.
        if (encoding == cluster)
            EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT datcollate = (SELECT datcollate FROM pg_database WHERE datname = 'template1') FROM pg_database WHERE datname = '%1'").arg(name)),
                      "t");
        // The callback holds a reference to this round's list, so the sheet is deleted before the
        // list goes out of scope.
        delete sheet;
    }
    // Collected from the clicks, this proves that the three segments gave three different
    // encodings, in the order shown.
    EXPECT_EQ(chosen, (QStringList{"UTF8", "LATIN1", "SQL_ASCII"}));
}

TEST_F(CreateSheetsPostgreSQLTest, AUnicodeSchemaIsMadeAndOtherEnginesAnswersReachTheAlert)
{
    QStringList created;
    auto *sheet = new CreateSchemaForm({.instance = instance, .onCreated = [&](const QString &name) { created << name; }}, &host);
    sheet->show();
    const QString name = QStringLiteral("analytics_ü_") + suffix;
    type(*sheet, name);
    EXPECT_FALSE(sheet->nameError());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(settle(*sheet));
    EXPECT_FALSE(sheet->showErrorAlert()) << sheet->errorMessage().value_or("").toStdString();
    EXPECT_EQ(created, QStringList{name});
    // Schemas are listed per database, so the count is taken inside the database the instance
    // works in, not over the admin connection.
    auto inside = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
    EXPECT_EQ(pg::exec(inside.get(), QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = '%1'").arg(name)), "1");

    // PostgreSQL's driver creates no tables: its sentence reaches the alert, nothing opens.
    auto *table = new CreateTableForm({.instance = instance}, &host);
    table->show();
    type(*table, "things");
    table->create();
    ASSERT_TRUE(settle(*table));
    ASSERT_TRUE(table->showErrorAlert());
    EXPECT_EQ(table->errorMessage(), "Support for creating tables not yet implemented");
    // A table that could not be created must not leave a tab open for it.
    EXPECT_TRUE(instance->tabs().isEmpty());
}

TEST(CreateSheetsMySQLTest, TheChosenCharacterSetAndCollationReachTheServer)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_HOST");
    // Set before connecting, because the connection asks for TLS and the server's certificate has
    // to be checked against the test authority.
    qputenv("SSL_CERT_FILE", my::env("VORN_TEST_MYSQL_CA").toUtf8());
    NotificationCenter center;
    auto instance = makeInstance(DatabaseType::mysql, my::uri("vorn_test", "ssl-mode=require"), center);
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    const QString name = QStringLiteral("sheet_%1").arg(QCoreApplication::applicationPid());
    // Clears a leftover from an earlier run that had the same process id; otherwise the creation
    // would fail because the name exists.
    my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    QWidget host;
    QStringList created;
    auto *sheet = new CreateDatabaseForm({.instance = instance, .onCreated = [&](const QString &n) { created << n; }}, &host);
    host.resize(400, 400);
    host.show();
    sheet->resize(280, 400);
    for (auto *toggle : {sheet->charsetToggle(), sheet->collationToggle()})
        toggle->resize(240, 30);
    // The third collation is utf8mb4_bin. It is not the default, so finding it on the server
    // proves that the choice was sent.
    QTest::mouseClick(sheet->collationToggle(), Qt::LeftButton, {}, sheet->collationToggle()->segmentRect(2).center().toPoint());
    type(*sheet, name);
    sheet->create();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !sheet->isSubmitting(); }, std::chrono::seconds(20)));
    EXPECT_EQ(created, QStringList{name}) << sheet->errorMessage().value_or("").toStdString();
    const QString shown = my::run(QStringLiteral("SHOW CREATE DATABASE `%1`").arg(name));
    EXPECT_TRUE(shown.contains("utf8mb4")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("utf8mb4_bin")) << shown.toStdString();
    my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    test::wait(instance->disconnect());
}

TEST(CreateSheetPopoverTest, AFailureInAPopoverShowsTheAlertAndKeepsTheSheetOpen)
{
    NotificationCenter center;
    QWidget window;
    window.resize(500, 400);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(20, 20, 100, 24);
    window.show();
    // The click below goes through the native window, which has to be on screen before it can
    // receive input.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A press elsewhere in the window closes a popover.
    QPointer<QWidget> other = CreateSheetFrame::presentAsPopover(
        new CreateSchemaForm({.instance = makeInstance(DatabaseType::postgres, "postgresql://localhost", center)}), anchor);
    EXPECT_TRUE(other->isVisible());
    // The point lies far from the anchor, which ends at 120 by 44, but still inside the 500 by 400
    // window. Sending it to the window handle routes it through Qt's normal dispatch, as a real
    // press would be.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(480, 380));
    // A closed popover may be hidden or already deleted. The QPointer turns null on deletion, so
    // either outcome is accepted without touching a dead widget.
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !other || !other->isVisible(); }, std::chrono::seconds(2)));
    // Never connected: the service answers "No active database connection".
    auto *sheet = new CreateTableForm({.instance = makeInstance(DatabaseType::mongodb, "mongodb://localhost", center)});
    QPointer<QWidget> frame = CreateSheetFrame::presentAsPopover(sheet, anchor);
    ASSERT_TRUE(frame);
    // The popover is a child inside the window, not a top-level window of its own.
    EXPECT_EQ(frame->window(), &window);
    EXPECT_TRUE(frame->isVisible());
    type(*sheet, "things");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return sheet->showErrorAlert(); }, std::chrono::seconds(5)));
    EXPECT_EQ(sheet->errorAlert()->text(), "No active database connection");
    // Held weakly because dismissing the alert may delete it; the check after the click then reads
    // null instead of a dangling pointer.
    QPointer<QMessageBox> alert = sheet->errorAlert();
    ASSERT_EQ(alert->buttons().size(), 1);
    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    // Gives the event loop time to finish closing the alert, and to close the popover too if the
    // click had wrongly counted as a press outside it.
    QTest::qWait(20);
    EXPECT_TRUE(!alert || !alert->isVisible());
    ASSERT_TRUE(frame);
    EXPECT_EQ(sheet->name(), "things");
    EXPECT_TRUE(sheet->createButton()->isEnabled());
    frame->close();
}

TEST(CreateSheetPopoverTest, TheCardGrowsToShowTheWholeMessageAndShrinksBackWhenItGoes)
{
    NotificationCenter center;
    QWidget window;
    window.resize(500, 460);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(20, 20, 100, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One sheet and two names for it: the refused one must bring up a message that makes the card
    // grow, the accepted one must take it away again.
    struct Case {
        DatabaseType engine;
        std::function<CreateSheetFrame *(CreateSheetOptions)> make;
        QString refused;
        QString accepted;
    };
    // The explicit return type turns the different forms into the same base pointer, so one table
    // can hold makers for all three.
    const auto database = [](CreateSheetOptions o) -> CreateSheetFrame * { return new CreateDatabaseForm(std::move(o)); };
    const auto schema = [](CreateSheetOptions o) -> CreateSheetFrame * { return new CreateSchemaForm(std::move(o)); };
    const auto collection = [](CreateSheetOptions o) -> CreateSheetFrame * { return new CreateTableForm(std::move(o)); };
    // The second row is refused for its bytes: 40 times "Ä" is 80 bytes in UTF-8, over
    // PostgreSQL's 63, while a single one is fine.
    const std::vector<Case> cases{
        {DatabaseType::postgres, database, "Sales\"X", "Sales"},
        {DatabaseType::postgres, database, repeated(QStringLiteral("Ä"), 40), "Ä"},
        {DatabaseType::mysql, database, "_x", "x"},
        {DatabaseType::postgres, schema, "PG_Catalog", "catalog"},
        {DatabaseType::postgres, schema, "a-b", "a_b"},
        {DatabaseType::mongodb, collection, "a$b", "ab"},
    };
    for (const Case &c : cases) {
        const QString uri = c.engine == DatabaseType::mongodb ? "mongodb://localhost"
                            : c.engine == DatabaseType::mysql ? "mysql://localhost"
                                                              : "postgresql://localhost";
        CreateSheetFrame *sheet = c.make({.instance = makeInstance(c.engine, uri, center)});
        QPointer<QWidget> frame = CreateSheetFrame::presentAsPopover(sheet, anchor);
        ASSERT_TRUE(frame);
        // Lets pending layout work finish, so the two heights taken next are those of the open
        // card at rest. Later checks compare against them exactly.
        QCoreApplication::processEvents();
        // Measures the box around the field, which would be squeezed first if the message took its
        // room from the form instead of from a taller card.
        const int fieldHeight = sheet->nameField()->parentWidget()->height();
        const int openHeight = frame->height();
        ASSERT_GT(fieldHeight, 20) << c.refused.toStdString();

        type(*sheet, c.refused);
        QLabel *message = sheet->errorLabel();
        // The card grows, the field keeps its height, and the label's whole wrapped text and the
        // button below it lie inside the card.
        const auto fits = [&] {
            // Label and button are mapped into the card's coordinates, so they can be compared
            // with its rectangle however deeply they are nested.
            const QRect label(message->mapTo(frame, QPoint(0, 0)), message->size());
            const QRect button(sheet->createButton()->mapTo(frame, QPoint(0, 0)), sheet->createButton()->size());
            // heightForWidth() is the height the wrapped text needs at the label's present width;
            // a label lower than that would cut off its last line.
            return message->isVisible() && message->height() >= message->heightForWidth(message->width())
                && frame->rect().contains(label) && frame->rect().contains(button)
                && sheet->nameField()->parentWidget()->height() == fieldHeight && frame->height() > openHeight;
        };
        // Polled for up to a second, because the new height may need several turns of the event
        // loop to settle.
        EXPECT_TRUE(test::runEventLoopUntil(fits, std::chrono::seconds(1)))
            << c.refused.toStdString() << ": " << message->text().toStdString() << " in a card " << frame->height()
            << " high, label " << message->height() << " of " << message->heightForWidth(message->width()) << ", field "
            << sheet->nameField()->parentWidget()->height() << " of " << fieldHeight;
        EXPECT_TRUE(sheet->nameError().has_value()) << c.refused.toStdString();
        // Growing must not push the card past the lower edge of the window, where its button would
        // be out of reach.
        EXPECT_LE(frame->geometry().bottom(), window.rect().bottom()) << c.refused.toStdString();

        type(*sheet, c.accepted);
        // The height has to return to exactly the opening value, so no room stays reserved for a
        // message that is gone.
        EXPECT_TRUE(test::runEventLoopUntil([&] { return frame->height() == openHeight && !message->isVisible(); },
                                            std::chrono::seconds(1)))
            << c.accepted.toStdString() << ": the card stays " << frame->height() << " high, not " << openHeight;
        EXPECT_EQ(sheet->nameField()->parentWidget()->height(), fieldHeight);
        frame->close();
        // Lets the closing finish before the next case opens its popover on the same anchor.
        QCoreApplication::processEvents();
    }
}
