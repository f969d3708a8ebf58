#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateConnection/DatabaseSelectionView.h"
#include "Views/CreateConnection/MaskedURIField.h"
#include "Views/CreateDatabase/SegmentedTextToggle.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "Models/Connection.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Services/SilentAnalyticsService.h"
#include "Services/BookmarkManager.h"
#include "Services/ConnectionService.h"
#include "Services/DatabaseService.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Utilities/KeychainHelper.h"
#include "Utilities/NotificationNames.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

class RecordingAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    void trackConnectionCreated(DatabaseType type, bool first) override
    {
        events << QStringLiteral("created %1 %2").arg(rawValue(type), first ? "first" : "again");
    }
    void trackConnectionOpened(DatabaseType type, bool) override { events << "opened " + rawValue(type); }
    void updateConnectionSuperProperties(qint64 total, const QStringList &types) override
    {
        events << QStringLiteral("super %1 %2").arg(total).arg(types.join(','));
    }
};

// A real store in a temporary folder, and a sheet over it.
class CreateConnectionFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        context = std::make_unique<ModelContext>(*container);
        analytics = std::make_shared<RecordingAnalytics>();
    }
    void TearDown() override
    {
        for (const auto &connection : stored())
            connection->setPassword(std::nullopt);
    }
    std::unique_ptr<CreateConnectionForm> sheet(std::shared_ptr<Connection> editing = nullptr,
                                                std::function<QCoro::Task<>()> onDisconnect = {},
                                                ConnectionService *service = nullptr, SidebarViewModel *sidebar = nullptr)
    {
        auto form = std::make_unique<CreateConnectionForm>(
            std::move(editing), std::move(onDisconnect),
            CreateConnectionForm::Dependencies{.modelContext = context.get(), .connectionService = service, .sidebarViewModel = sidebar,
                                               .analytics = analytics, .dismiss = [this] { ++dismissed; },
                                               .notificationCenter = &center});
        form->resize(480, 720);
        form->show();
        return form;
    }
    std::vector<std::shared_ptr<Connection>> stored()
    {
        ModelContext fresh(*container);
        return fresh.fetch<Connection>();
    }
    QByteArray storeBytes()
    {
        QByteArray bytes;
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }
    static bool finish(QCoro::Task<bool> task) { return test::wait(std::move(task)); }
    // The fields form's inputs, found by their placeholders as a person finds them by their labels.
    struct Inputs {
        QLineEdit *host, *port, *user, *password, *database;
    };
    static Inputs fieldInputs(CreateConnectionForm &form)
    {
        const auto field = [&form](const QString &placeholder) -> QLineEdit * {
            for (auto *line : form.findChildren<QLineEdit *>())
                if (line->isVisible() && line->placeholderText() == placeholder)
                    return line;
            return nullptr;
        };
        return {field("Host"), field("5432"), field("Username"), field("Password"), field("Database")};
    }

    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<RecordingAnalytics> analytics;
    NotificationCenter center;
    int dismissed = 0;
};

} // namespace

TEST(DatabaseSelectionViewTest, ConvexAloneIsACloudProviderAndSupabaseIsNotListed)
{
    const auto groups = DatabaseSelectionView::groupedDatabaseTypes();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, DatabaseCategory::cloud);
    EXPECT_EQ(groups[0].second, QList<DatabaseType>{DatabaseType::convex});
    EXPECT_EQ(groups[1].first, DatabaseCategory::database);
    EXPECT_EQ(groups[1].second,
              (QList<DatabaseType>{DatabaseType::postgres, DatabaseType::mongodb, DatabaseType::sqlite, DatabaseType::mysql}));

    std::optional<DatabaseType> chosen;
    int closed = 0;
    QWidget window;
    auto *view = new DatabaseSelectionView([&](DatabaseType type) { chosen = type; }, [&] { ++closed; }, &window);
    window.resize(480, 640);
    view->resize(480, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->rows().size(), 5);
    // This platform's words.
    QStringList texts;
    for (const QLabel *label : view->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("Connection details stay on this computer."))) << texts.join(u'|').toStdString();
    // A tap in the empty middle of a row selects it.
    auto *sqlite = view->findChild<DatabaseTypeRow *>("DatabaseTypeRow:sqlite");
    ASSERT_TRUE(sqlite);
    EXPECT_TRUE(sqlite->statusBadge().isEmpty());
    QTest::mouseClick(sqlite, Qt::LeftButton, {}, QPoint(sqlite->width() / 2, sqlite->height() / 2));
    EXPECT_EQ(chosen, DatabaseType::sqlite);
    // A coming-soon engine's row shows "Soon" and ignores taps.
    bool tapped = false;
    DatabaseTypeRow soon(DatabaseType::supabase, [&] { tapped = true; });
    soon.resize(300, 40);
    EXPECT_EQ(soon.statusBadge(), "Soon");
    QTest::mouseClick(&soon, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_FALSE(tapped);
    // Escape closes without a selection.
    chosen.reset();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(test::pumpUntil([&] { return closed > 0; }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(chosen);
}

// Without a mouse: Up and Down walk the engines and Return picks one; Tab reaches the
// environment and the URI-or-fields choice, whose Left and Right change them.
TEST_F(CreateConnectionFormTest, TheSheetIsWorkedFromTheKeyboardAlone)
{
    auto form = sheet();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto press = [](Qt::Key key) {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key);
    };
    auto *convex = form->picker()->findChild<DatabaseTypeRow *>("DatabaseTypeRow:convex");
    auto *postgres = form->picker()->findChild<DatabaseTypeRow *>("DatabaseTypeRow:postgres");
    ASSERT_TRUE(convex && postgres);
    convex->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), postgres);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), postgres);
    press(Qt::Key_Return);
    EXPECT_EQ(form->selectedDatabaseType(), DatabaseType::postgres);
    ASSERT_NE(form->currentPage(), form->picker());

    auto *colour = form->findChild<QComboBox *>("colorBox");
    auto *environment = form->findChild<SegmentedTextToggle *>("SegmentedTextToggle:environment");
    auto *mode = form->findChild<SegmentedTextToggle *>("SegmentedTextToggle:inputMode");
    ASSERT_TRUE(colour && environment && mode);
    colour->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), environment);
    EXPECT_EQ(form->environment(), ConnectionEnvironment::development);
    press(Qt::Key_Right);
    EXPECT_EQ(form->environment(), ConnectionEnvironment::staging);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(form->environment(), ConnectionEnvironment::testing);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), mode);
    press(Qt::Key_Right);
    EXPECT_EQ(form->inputMode(), CreateConnectionForm::InputMode::fields);
    // The last choice stays the last.
    press(Qt::Key_Right);
    EXPECT_EQ(form->inputMode(), CreateConnectionForm::InputMode::fields);
    press(Qt::Key_Left);
    EXPECT_EQ(form->inputMode(), CreateConnectionForm::InputMode::uri);
}

TEST_F(CreateConnectionFormTest, APastedURIIsTestedAndSavedWithItsPasswordOnlyInTheSecretService)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto form = sheet();
    EXPECT_EQ(form->currentPage(), form->picker());
    form->setSelectedDatabaseType(DatabaseType::postgres);
    EXPECT_NE(form->currentPage(), form->picker());
    form->setName("Local PG");
    form->setUri(pg::uri());
    EXPECT_EQ(test::wait(form->testConnectionAsync()), std::nullopt);
    EXPECT_EQ(form->testState().kind, CreateConnectionForm::TestState::Kind::success);
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    EXPECT_EQ(dismissed, 1);

    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    const auto &saved = connections.front();
    EXPECT_EQ(saved->name(), "Local PG");
    EXPECT_FALSE(saved->url()->contains(pg::env("VORN_TEST_PG_PASSWORD")));
    EXPECT_EQ(KeychainHelper::shared().retrieve(saved->keychainId()), pg::env("VORN_TEST_PG_PASSWORD"));
    EXPECT_EQ(saved->connectionUri(), pg::uri());
    // The secret is nowhere in the store's files.
    EXPECT_FALSE(storeBytes().contains(pg::env("VORN_TEST_PG_PASSWORD").toUtf8()));
    EXPECT_EQ(analytics->events, (QStringList{"created postgres first", "super 1 postgres"}));

    // Edited again, the URI shows without its password; Test uses the kept one.
    auto edit = sheet(saved);
    EXPECT_FALSE(edit->uri().contains(pg::env("VORN_TEST_PG_PASSWORD")));
    EXPECT_EQ(test::wait(edit->testConnectionAsync()), std::nullopt);
    EXPECT_EQ(edit->testState().kind, CreateConnectionForm::TestState::Kind::success);
}

// The driver reads a "password" query item before the userinfo: saved, it goes to the Secret
// Service like the userinfo's, and the saved connection still opens. A key-value string, which
// the driver cannot read, is refused before it is saved.
TEST_F(CreateConnectionFormTest, APasswordInTheURIsQueryIsKeptOnlyInTheSecretService)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString password = pg::env("VORN_TEST_PG_PASSWORD");
    const QString server = pg::env("VORN_TEST_PG_HOST") + u':' + pg::env("VORN_TEST_PG_PORT");
    const QString user = pg::env("VORN_TEST_PG_USER");
    const QString database = pg::env("VORN_TEST_PG_DATABASE");
    const QString cases[] = {
        QStringLiteral("postgresql://%1@%2/%3?password=%4").arg(user, server, database, password),
        QStringLiteral("postgresql://%2/%3?user=%1&sslmode=disable&password=%4").arg(user, server, database, password),
        QStringLiteral("postgresql://%1:wrong@%2/%3?password=%4").arg(user, server, database, password),
    };
    for (const QString &uri : cases) {
        const QString name = QStringLiteral("case %1").arg(&uri - cases);
        auto form = sheet();
        form->setSelectedDatabaseType(DatabaseType::postgres);
        form->setName(name);
        form->setUri(uri);
        ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
        std::shared_ptr<Connection> saved;
        for (const auto &connection : stored())
            if (connection->name() == name)
                saved = connection;
        ASSERT_TRUE(saved) << uri.toStdString();
        EXPECT_FALSE(saved->url()->contains(password)) << saved->url()->toStdString();
        EXPECT_FALSE(saved->displayUrl()->contains(password)) << saved->displayUrl()->toStdString();
        EXPECT_EQ(saved->password(), password) << uri.toStdString();
        EXPECT_EQ(test::wait(DatabaseService().testConnection(DatabaseType::postgres, saved->connectionUri())), std::nullopt)
            << uri.toStdString();
    }
    EXPECT_FALSE(storeBytes().contains(password.toUtf8()));

    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::postgres);
    QLineEdit *field = form->findChild<SheetTextField *>(QStringLiteral("uriField"))->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("host=%1 user=%2 password=%3 dbname=%4").arg(pg::env("VORN_TEST_PG_HOST"), user, password, database));
    EXPECT_FALSE(field->text().contains(password));
    const qsizetype before = qsizetype(stored().size());
    EXPECT_FALSE(finish(form->saveConnectionAsync()));
    EXPECT_TRUE(form->errorMessage().contains("key-value connection strings are not supported")) << form->errorMessage().toStdString();
    EXPECT_EQ(qsizetype(stored().size()), before);
}

TEST_F(CreateConnectionFormTest, BadInputGetsAClearMessageAndStoresNothing)
{
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::postgres);
    form->setUri("not a uri");
    EXPECT_FALSE(finish(form->saveConnectionAsync()));
    EXPECT_TRUE(form->errorMessage().startsWith("The connection URI could not be read")) << form->errorMessage().toStdString();
    form->setSelectedDatabaseType(std::nullopt);
    form->setSelectedDatabaseType(DatabaseType::mysql);
    form->setUri("mysql://user:pw@:notaport/db");
    EXPECT_FALSE(finish(form->saveConnectionAsync()));
    EXPECT_TRUE(form->errorMessage().startsWith("The connection URI could not be read"));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(dismissed, 0);

    // An unreachable host: Test reports the driver's failure.
    form->setSelectedDatabaseType(std::nullopt);
    form->setSelectedDatabaseType(DatabaseType::postgres);
    form->setUri("postgresql://nobody:secret@127.0.0.1:1/none");
    const auto failure = test::wait(form->testConnectionAsync());
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(form->testState().kind, CreateConnectionForm::TestState::Kind::failure);
    EXPECT_TRUE(stored().empty());
}

TEST(MaskedURIFieldTest, ThePasswordsAreTheUserinfoAfterItsFirstColonAndThePasswordValues)
{
    const struct {
        const char *uri;
        QStringList passwords;
    } cases[] = {
        {"mongodb://ada:s3cret@localhost:27017/shop", {"s3cret"}},
        {"postgresql://u:p:q@h/db?x=a@b", {"p:q"}},
        {"mongodb+srv://ada@cluster.example/db", {}},
        {"mongodb://localhost:27017/db", {}},
        {"mysql://u:@h", {}},
        {"postgresql://u:a@h/db?sslmode=disable&Pass%77ord=b&password=&password#password=c", {"a", "b"}},
        {"host=h password=s3cret user=u password = 'p w'", {"s3cret", "'p w'"}},
        // A key-value string's keys start the text or follow a space; a quoted value reads
        // backslash escapes, but a backslash before a line feed ends it.
        {"PASSWORD\t=\t'a\\'b' passwordx=1 xpassword=2 password=", {"'a\\'b'"}},
        {"password='a\\\nb' password= password=c", {"'a", "password=c"}},
        {"not a uri", {}},
    };
    for (const auto &c : cases) {
        const QString uri = QString::fromUtf8(c.uri);
        QStringList found;
        for (const auto &[start, length] : MaskedURIField::passwordSpans(uri))
            found << uri.mid(start, length);
        EXPECT_EQ(found, c.passwords) << c.uri;
        EXPECT_EQ(MaskedURIField::masked(uri).count(QChar(0x2022)), c.passwords.join(QString()).size()) << c.uri;
    }
}

// A regular-expression engine runs out of backtracking room on a long value and finds no
// password at all: every form is masked whole at any length, in the field as well.
TEST(MaskedURIFieldTest, APasswordOfAnyLengthIsMaskedWhole)
{
    for (const qsizetype length : {qsizetype(24000), qsizetype(200000)}) {
        const QString plain(length, u'q');
        const QString escaped = QStringLiteral("q\\'").repeated(length / 3);
        const struct {
            QString before, password, after;
        } cases[] = {
            {"host=h password=", "'" + plain + "'", " user=u"},
            {"host=h password=", "'" + escaped + "'", " user=u"},
            {"host=h password=", "'" + plain, ""},
            {"host=h password=", plain, " user=u"},
            {"postgresql://u:", plain, "@h/db"},
            {"postgresql://u@h/db?sslmode=disable&password=", plain, "&x=1"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1… of %2").arg(c.before).arg(c.password.size()).toStdString());
            const QString uri = c.before + c.password + c.after;
            const auto spans = MaskedURIField::passwordSpans(uri);
            ASSERT_EQ(spans.size(), 1);
            EXPECT_EQ(spans.front(), std::pair(c.before.size(), c.password.size()));
            const QString expected = c.before + QString(c.password.size(), QChar(0x2022)) + c.after;
            EXPECT_EQ(MaskedURIField::masked(uri), expected);
            // The sheet's line edit holds 32,767 characters.
            QLineEdit field;
            if (uri.size() > field.maxLength())
                continue;
            MaskedURIField masking(&field);
            masking.setText(uri);
            EXPECT_TRUE(field.text() == expected);
            EXPECT_TRUE(masking.text() == uri);
        }
    }
}

// What is typed into the URI field is the URI, but its password shows as bullets, also when a
// bullet is deleted, typed between or pasted over.
TEST_F(CreateConnectionFormTest, TheURIFieldMasksItsPassword)
{
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::mongodb);
    QLineEdit *field = form->findChild<SheetTextField *>(QStringLiteral("uriField"))->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("mongodb://ada:s3cret@localhost:27017/shop"));
    EXPECT_EQ(form->uri(), u"mongodb://ada:s3cret@localhost:27017/shop");
    EXPECT_EQ(field->text(), u"mongodb://ada:\u2022\u2022\u2022\u2022\u2022\u2022@localhost:27017/shop");
    // Copying takes the real text, kept out of clipboard managers' history.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"mongodb://ada:s3cret@localhost:27017/shop");
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"), "secret");

    // Backspace after the second bullet takes the password's second character; a letter typed
    // there goes in its place.
    field->setCursorPosition(int(QStringLiteral("mongodb://ada:s3").size()));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(form->uri(), u"mongodb://ada:scret@localhost:27017/shop");
    QTest::keyClicks(field, QStringLiteral("X"));
    EXPECT_EQ(form->uri(), u"mongodb://ada:sXcret@localhost:27017/shop");
    EXPECT_FALSE(field->text().contains(u'X'));
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(form->uri(), u"mongodb://ada:sXret@localhost:27017/shop");

    // A URI pasted over everything, and one set by the form.
    QApplication::clipboard()->setText(QStringLiteral("mongodb://bob:pw@db:27017/x"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), u"mongodb://bob:pw@db:27017/x");
    EXPECT_EQ(field->text(), u"mongodb://bob:\u2022\u2022@db:27017/x");
    form->setUri(QStringLiteral("mongodb://carol:hidden@db/y"));
    EXPECT_EQ(field->text(), u"mongodb://carol:\u2022\u2022\u2022\u2022\u2022\u2022@db/y");
    EXPECT_EQ(form->uri(), u"mongodb://carol:hidden@db/y");
}

// Cut, paste, typing, deleting and undo all work on the real URI; its password never shows,
// not even once the "@" that made it one is gone.
TEST_F(CreateConnectionFormTest, EditingTheMaskedURIKeepsTheRealPassword)
{
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::postgres);
    QLineEdit *field = form->findChild<SheetTextField *>(QStringLiteral("uriField"))->lineEdit();
    field->setFocus();
    const QString typed = QStringLiteral("postgresql://vorn:pa55@h/db?password=q%26r");
    QTest::keyClicks(field, typed);
    EXPECT_EQ(field->text(), u"postgresql://vorn:\u2022\u2022\u2022\u2022@h/db?password=\u2022\u2022\u2022\u2022\u2022");

    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), typed);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed + typed);

    // Undo takes back the second paste, then the first, then the cut; redo goes forward again.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), QString());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed);
    EXPECT_FALSE(field->text().contains(u"pa55"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->uri(), QString());
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed);

    // A letter typed between bullets goes into the password; typing is undone as one step.
    field->setCursorPosition(int(QStringLiteral("postgresql://vorn:pa").size()));
    QTest::keyClicks(field, QStringLiteral("XY"));
    EXPECT_EQ(form->uri(), u"postgresql://vorn:paXY55@h/db?password=q%26r");
    EXPECT_FALSE(field->text().contains(u"XY"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->uri(), typed);

    // Deleting the "@" leaves the password's characters hidden.
    field->setCursorPosition(int(QStringLiteral("postgresql://vorn:pa55@").size()));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(form->uri(), u"postgresql://vorn:pa55h/db?password=q%26r");
    EXPECT_FALSE(field->text().contains(u"pa55")) << field->text().toStdString();

    // A part of it copied is the real text too.
    field->setSelection(int(QStringLiteral("postgresql://vorn:").size()), 4);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"pa55");
}

TEST_F(CreateConnectionFormTest, TheFieldFormStoresFieldsAndItsPasswordSeparately)
{
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::mysql);
    form->setInputMode(CreateConnectionForm::InputMode::fields);
    form->setName("Shop");
    form->setEnvironment(ConnectionEnvironment::production);
    form->setColor(ConnectionColor::coral);
    form->setFieldValues({"db.example", "3307", "app", "s3cr:et", "shop"});
    EXPECT_EQ(form->connectionURI(), "mysql://app:s3cr%3Aet@db.example:3307/shop");
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    const auto &saved = connections.front();
    EXPECT_TRUE(saved->usesFieldBasedConnection());
    EXPECT_EQ(saved->hostname(), "db.example");
    EXPECT_EQ(saved->environment(), ConnectionEnvironment::production);
    EXPECT_EQ(saved->color(), ConnectionColor::coral);
    EXPECT_EQ(saved->password(), "s3cr:et");
    EXPECT_FALSE(storeBytes().contains("s3cr:et"));
}

// A port typed wrong is refused: quietly replaced by the engine's default, the connection would
// reach whatever server listens there.
TEST_F(CreateConnectionFormTest, AMistypedPortIsRefusedRatherThanReplacedByTheDefault)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::postgres);
    form->setInputMode(CreateConnectionForm::InputMode::fields);
    const auto [host, port, user, password, database] = fieldInputs(*form);
    ASSERT_TRUE(host && port && user && password && database);
    QTest::keyClicks(host, pg::env("VORN_TEST_PG_HOST"));
    QTest::keyClicks(user, pg::env("VORN_TEST_PG_USER"));
    QTest::keyClicks(password, pg::env("VORN_TEST_PG_PASSWORD"));
    QTest::keyClicks(database, pg::env("VORN_TEST_PG_DATABASE"));
    const QString real = pg::env("VORN_TEST_PG_PORT");
    for (const QString &typed : {real + "x", QString("0"), QString("65536"), "-" + real, real.left(2) + " " + real.mid(2)}) {
        port->clear();
        QTest::keyClicks(port, typed);
        EXPECT_FALSE(finish(form->saveConnectionAsync())) << typed.toStdString();
        EXPECT_EQ(form->errorMessage(), "Enter a port from 1 to 65535") << typed.toStdString();
        EXPECT_EQ(test::wait(form->testConnectionAsync()), QString("Enter a port from 1 to 65535")) << typed.toStdString();
    }
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(dismissed, 0);

    // The server's own port, with spaces around it, connects and is kept.
    port->clear();
    QTest::keyClicks(port, " " + real + " ");
    EXPECT_EQ(test::wait(form->testConnectionAsync()), std::nullopt);
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.front()->port(), real);
}

// An empty port means the engine's default and an empty user name no user: either way the
// saved connection still has an address to open, as Test had.
TEST_F(CreateConnectionFormTest, FieldsWithoutAPortOrAUserAreSavedWithAnAddressToOpen)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    struct Case {
        DatabaseType type;
        CreateConnectionForm::FieldValues typed;
        const char *uri;
        bool keptAsFields;
    };
    const Case cases[] = {
        {DatabaseType::postgres, {"db.example", "", "app", "pw", "shop"}, "postgresql://app:pw@db.example:5432/shop", true},
        {DatabaseType::mongodb, {"db.example", " ", "app", "", ""}, "mongodb://app@db.example:27017", true},
        {DatabaseType::mongodb, {"db.example", "27018", "", "", "shop"}, "mongodb://db.example:27018/shop", false},
        {DatabaseType::mysql, {"db.example", "", "", "", ""}, "mysql://db.example:3306", false},
    };
    for (const Case &c : cases) {
        auto form = sheet();
        form->setSelectedDatabaseType(c.type);
        form->setInputMode(CreateConnectionForm::InputMode::fields);
        form->setName("Shop");
        form->setFieldValues(c.typed);
        EXPECT_EQ(form->connectionURI(), c.uri);
        ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
        const auto connections = stored();
        ASSERT_FALSE(connections.empty());
        const auto &saved = connections.back();
        EXPECT_EQ(saved->connectionUri(), c.uri);
        EXPECT_EQ(saved->usesFieldBasedConnection(), c.keptAsFields) << c.uri;
        EXPECT_TRUE(saved->displayUrl().has_value()) << c.uri;
    }
}

// A password typed without a user name is never dropped: a URI without a user has no place for
// it, so the sheet asks for the user and keeps what was typed.
TEST_F(CreateConnectionFormTest, APasswordWithoutAUserIsRefusedRatherThanDropped)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::postgres);
    form->setInputMode(CreateConnectionForm::InputMode::fields);
    const auto [host, port, user, password, database] = fieldInputs(*form);
    ASSERT_TRUE(host && port && user && password && database);
    QTest::keyClicks(host, pg::env("VORN_TEST_PG_HOST"));
    QTest::keyClicks(port, pg::env("VORN_TEST_PG_PORT"));
    QTest::keyClicks(password, pg::env("VORN_TEST_PG_PASSWORD"));
    QTest::keyClicks(database, pg::env("VORN_TEST_PG_DATABASE"));
    const QString why = QStringLiteral("Enter a username for the password");
    EXPECT_EQ(test::wait(form->testConnectionAsync()), why);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return !form->errorMessage().isEmpty() || dismissed > 0; }));
    EXPECT_EQ(form->errorMessage(), why);
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(password->text(), pg::env("VORN_TEST_PG_PASSWORD"));

    // The same in a URI, which keeps its password only where it can be put back.
    form->setInputMode(CreateConnectionForm::InputMode::uri);
    form->setUri(QStringLiteral("postgresql://:%1@%2:%3/%4")
                     .arg(pg::env("VORN_TEST_PG_PASSWORD"), pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"),
                          pg::env("VORN_TEST_PG_DATABASE")));
    EXPECT_EQ(test::wait(form->testConnectionAsync()), why);
    EXPECT_FALSE(finish(form->saveConnectionAsync()));
    EXPECT_EQ(form->errorMessage(), why);
    EXPECT_TRUE(stored().empty());
    form->setInputMode(CreateConnectionForm::InputMode::fields);

    // With the user the same typing connects and is kept, the password with it.
    QTest::keyClicks(user, pg::env("VORN_TEST_PG_USER"));
    EXPECT_EQ(test::wait(form->testConnectionAsync()), std::nullopt);
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.front()->password(), pg::env("VORN_TEST_PG_PASSWORD"));
}

// In dark mode the file chooser is Qt's own dialog, which takes the application's dark palette,
// and the engines' dark marks are lightened to read on the dark page.
TEST(CreateConnectionDarkTest, TheFileChooserAndTheEngineMarksFollowTheAppearance)
{
    const QPalette before = QApplication::palette();
    Palette::shared().setApplicationAppearance(true);
    QApplication::setPalette(Palette::widgetPalette(true));

    SQLiteFieldsView fields;
    fields.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fields));
    bool seen = false, qtOwn = false;
    QColor background;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            qtOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
            background = dialog->palette().color(QPalette::Window);
            dialog->reject();
        }
    });
    fields.chooseButton()->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(qtOwn);
    EXPECT_EQ(background, Palette::widgetPalette(true).color(QPalette::Window));
    EXPECT_TRUE(fields.connectionText().isEmpty());

    // SQLite's navy mark on the dark page reads, lightened, on the page itself (the box is 24 x 24).
    DatabaseTypeRow row(DatabaseType::sqlite, [] {});
    row.resize(300, 40);
    const QColor page = Palette::color(NamedColor::windowBackground, true);
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(page);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int mark = 0, light = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 12; x < 36; ++x) {
            mark += qGray(image.pixel(x, y)) > qGray(page.rgb()) + 60;
            light += qGray(image.pixel(x, y)) > 215;
        }
    EXPECT_GT(mark, 60);
    EXPECT_EQ(light, 0) << "no light tile under the mark";
    Palette::shared().setApplicationAppearance(std::nullopt);
    QApplication::setPalette(before);
}

TEST_F(CreateConnectionFormTest, APickedSQLiteFileIsKeptAsABookmarkThatResolvesUntilTheFileMoves)
{
    const QString file = folder.filePath("music.db");
    QFile::copy(test::chinookFile("Chinook_Sqlite.sqlite"), file);
    auto form = sheet();
    form->setSelectedDatabaseType(DatabaseType::sqlite);
    form->sqliteFields()->pickFile(file);
    EXPECT_TRUE(form->sqliteFields()->errorText().isEmpty());
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    const auto decoded = BookmarkManager::shared().decodeBookmark(*connections.front()->url());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->path, file);
    EXPECT_EQ(BookmarkManager::shared().resolveBookmark(decoded->bookmarkData).toLocalFile(), file);
    // A moved file: the bookmark no longer resolves.
    QFile::rename(file, folder.filePath("moved.db"));
    EXPECT_ANY_THROW(BookmarkManager::shared().resolveBookmark(decoded->bookmarkData));
    // A file that cannot be examined: the message, and the path kept for now.
    form->sqliteFields()->pickFile(folder.filePath("missing.db"));
    EXPECT_TRUE(form->sqliteFields()->errorText().startsWith("Unable to save file access permissions."));
}

TEST_F(CreateConnectionFormTest, AnEditAwaitsTheDisconnectThenStoresThenReopens)
{
    auto original = std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://me@localhost:5432/db"),
                                                 QStringLiteral("Old"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    original->setPassword(QStringLiteral("kept"));
    context->insert(original);
    context->save();
    NotificationCenter services;
    ConnectionService connectionService({.instance = {.databaseService = {.analytics = analytics, .notificationCenter = &services}}});
    SidebarViewModel sidebar(&connectionService, nullptr);
    QStringList order;
    auto form = sheet(
        original,
        [&]() -> QCoro::Task<> {
            order << "disconnect:" + stored().front()->name();
            co_return;
        },
        &connectionService, &sidebar);
    EXPECT_NE(form->currentPage(), form->picker());
    EXPECT_EQ(form->name(), "Old");
    EXPECT_EQ(form->uri(), "postgresql://me@localhost:5432/db");
    form->setName("New");
    QObject::connect(form.get(), &CreateConnectionForm::saved, [&] { order << "stored:" + stored().front()->name(); });
    ASSERT_TRUE(finish(form->saveConnectionAsync())) << form->errorMessage().toStdString();
    EXPECT_EQ(order, (QStringList{"disconnect:Old", "stored:New"}));
    ASSERT_EQ(connectionService.connectionInstances().size(), 1);
    EXPECT_EQ(connectionService.connectionInstances().front()->connection(), original);
    EXPECT_EQ(sidebar.activeSidebarItem(),
              SidebarViewModel::SidebarNavItem::connection(connectionService.connectionInstances().front()->id()));
    // The URI brought no password: the stored secret stays.
    EXPECT_EQ(original->password(), "kept");
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(analytics->events.contains("opened postgres"));
}

TEST(ConvexOAuthViewTest, OnlyTheCallbackWithTheSentStateCompletes)
{
    NotificationCenter center;
    ConvexOAuthView view(&center);
    QList<QUrl> browsed;
    view.setOpenURL([&](const QUrl &url) { browsed << url; });
    // An application whose token address never answers: the exchange fails on the page.
    view.setConfig(ConvexOAuthConfig::Values{QStringLiteral("app"), QStringLiteral("secret"),
                                             QUrl(QStringLiteral("https://auth.vorn.invalid/oauth/authorize/project")),
                                             QUrl(QStringLiteral("https://api.vorn.invalid/oauth/token")),
                                             QStringLiteral("vorn://convex/callback"), QStringLiteral("https://api.vorn.invalid")});
    QStringList codes;
    QObject::connect(&view, &ConvexOAuthView::authorizationCodeReceived, [&](const QString &code) { codes << code; });
    // Before a request nothing is awaited.
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "early"}, {"state", ""}});
    const QString state = view.beginAuthorization();
    EXPECT_GE(state.size(), 40);
    ASSERT_EQ(browsed.size(), 1);
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "forged"}, {"state", "other"}});
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "missing"}});
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_TRUE(view.isWaiting());
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "good"}, {"state", state}});
    EXPECT_EQ(codes, QStringList{"good"});
    EXPECT_FALSE(view.isWaiting());
    ASSERT_TRUE(test::pumpUntil([&] { return view.state() == ConvexOAuthView::State::failed; }, std::chrono::seconds(30)));
    EXPECT_TRUE(view.errorText().startsWith("Failed to authorize with Convex: Network error: ")) << view.errorText().toStdString();
    // A second start uses a new state.
    EXPECT_NE(view.beginAuthorization(), state);
}

TEST(ConvexOAuthViewTest, ABuildWithoutAConvexApplicationSaysSoInsteadOfOpeningTheBrowser)
{
    NotificationCenter center;
    ConvexOAuthView view(&center);
    bool browsed = false;
    view.setOpenURL([&](const QUrl &) { browsed = true; });
    view.setConfig(ConvexOAuthConfig::Values{});
    EXPECT_TRUE(view.beginAuthorization().isEmpty());
    EXPECT_FALSE(browsed);
    EXPECT_EQ(view.state(), ConvexOAuthView::State::failed);
    EXPECT_EQ(view.errorText(), "Failed to authorize with Convex: this build has no Convex application configured");
}

TEST(CreateConnectionSheetTest, TheSheetIsAWindowModalDialogThatItsCloseButtonCloses)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<QDialog> dialog = CreateConnectionForm::presentSheet(&window, 480);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), 480);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto *form = dialog->findChild<CreateConnectionForm *>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->currentPage(), form->picker());
    auto *close = form->picker()->findChild<QAbstractButton *>("closeButton");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(test::pumpUntil([&] { return !dialog || !dialog->isVisible(); }, std::chrono::milliseconds(3000)));
}
