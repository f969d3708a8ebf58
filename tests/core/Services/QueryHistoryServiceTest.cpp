/*
 * Runs the query history against a real store in a temporary folder: recording, classification,
 * redaction, encryption, retention, filtering and deletion. Tests record through the service,
 * which reads its time from a clock the test moves by hand, and then look at the result either
 * through the service, which lists decrypted text, or through the model context, which counts the
 * stored rows. Recording finishes asynchronously, so a test has to wait for it before it reads.
 * Tests at the end cover the texts derived from an entry and from its view model, without a store.
 */
#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Services/QueryHistoryService.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <ctime>

using namespace vorn;

namespace {

// Gives each test its own folder, store and connection id, so rows from one test cannot count
// towards another's limits. The tests share one context with the service, and add rows behind its
// back where they need a chosen age.
class QueryHistoryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        container_ = StoreSchema::makeContainer(folder_.filePath(QStringLiteral("history.store")));
        context_ = std::make_unique<ModelContext>(*container_);
        // With autosave off, pending changes stay visible in hasChanges(), so a test can tell that
        // the service saved its own work.
        context_->setAutosaveEnabled(false);
        // The clock is a lambda over now_, so assigning now_ changes the service's time from the
        // next call on, without building a new service.
        service_ = std::make_unique<QueryHistoryService>(*context_, keychainId_, [this] { return now_; });
    }

    // Recorded and written, its retention run done.
    void record(const QString &query, QueryHistoryService::Record options = {})
    {
        // The query argument replaces any query in options, so callers fill in just the other
        // fields. Without the wait below, a check could run before the row exists or before old
        // rows are removed.
        options.query = query;
        service_->recordQuery(options);
        test::wait(service_->waitForRecords());
    }

    // Still in the store, as far as a fresh look at it tells.
    bool isStored(const QueryHistoryEntry &entry)
    {
        // Asks the store by id because the caller's shared pointer keeps the object alive even
        // after its row is deleted.
        return context_->fetchCount<QueryHistoryEntry>(
                   {.predicate = Predicate::equal(QStringLiteral("entryId"), entry.entryId())}) == 1;
    }

    // The texts in the order the service lists them, so comparing with a vector checks order and
    // content together. Rows without readable text are missing here but still appear in count().
    std::vector<QString> queries(const QueryHistoryService::FetchOptions &options)
    {
        std::vector<QString> texts;
        for (const auto &entry : service_->fetchHistory(options))
            texts.push_back(entry.query);
        return texts;
    }

    // Inserts a row directly, past the service, so no retention runs and executedAt can be any
    // time. The row is only pending until the caller saves the context. Without encrypted text it
    // takes up room under the limits but is never listed.
    std::shared_ptr<QueryHistoryEntry> storedEntry(const QString &connection, const QDateTime &executedAt,
                                                   std::optional<QString> encrypted = std::nullopt)
    {
        auto entry = std::make_shared<QueryHistoryEntry>(
            QueryHistoryEntry::Values{.connectionKeychainId = connection, .encryptedQuery = std::move(encrypted)});
        entry->setExecutedAt(executedAt);
        context_->insert(entry);
        return entry;
    }

    qint64 count(const QString &connection)
    {
        return context_->fetchCount<QueryHistoryEntry>(
            {.predicate = Predicate::equal(QStringLiteral("connectionKeychainId"), connection)});
    }

    // The service's present moment.
    QDateTime now_ = QDateTime::currentDateTime();
    // Members are destroyed in reverse order of declaration, so by default the service goes first,
    // then context and container, and the folder is removed last.
    QTemporaryDir folder_;
    QString keychainId_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::unique_ptr<ModelContainer> container_;
    std::unique_ptr<ModelContext> context_;
    std::unique_ptr<QueryHistoryService> service_;
};

} // namespace

TEST_F(QueryHistoryServiceTest, RecordsRedactedClassifiedEntriesThatTheStoreHoldsOnlyEnciphered)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    const QString statement = QStringLiteral("SELECT needle_column_4711 FROM invoices WHERE password = 'hunter2'");
    record(statement, {.databaseType = DatabaseType::postgres, .databaseName = QStringLiteral("shop"),
                       .executionDurationMs = 1500, .rowsAffected = 3});
    // The statement reads as an UPDATE, but the caller's type, ddl, must survive classification.
    // now_ has not moved since the first record, so the later one has to be listed first even at
    // an equal time.
    record(QStringLiteral("UPDATE t SET a = 1"),
           {.queryType = QueryType::ddl, .source = QuerySource::schemaOperation, .tableName = QStringLiteral("given"),
            .wasSuccessful = false, .errorMessage = QStringLiteral("nope")});

    const auto entries = service_->fetchHistory({});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].queryType, QueryType::ddl) << "newest first; a given type wins";
    EXPECT_EQ(entries[0].querySource, QuerySource::schemaOperation);
    EXPECT_EQ(entries[0].tableName, QStringLiteral("given"));
    EXPECT_FALSE(entries[0].wasSuccessful);
    EXPECT_EQ(entries[0].errorMessage, QStringLiteral("nope"));
    const auto &select = entries[1];
    // Neither type nor table was given for this record; both are derived from the statement text.
    EXPECT_EQ(select.queryType, QueryType::select);
    EXPECT_EQ(select.tableName, QStringLiteral("invoices"));
    EXPECT_EQ(select.databaseName, QStringLiteral("shop"));
    EXPECT_EQ(select.rowsAffected, 3);
    EXPECT_TRUE(select.wasSanitized);
    // Redaction removes the literal but must leave the rest of the statement, so the column name
    // is checked as well.
    EXPECT_FALSE(select.query.contains(QStringLiteral("hunter2"))) << select.query.toStdString();
    EXPECT_TRUE(select.query.contains(QStringLiteral("needle_column_4711")));
    EXPECT_EQ(select.id.size(), 36);

    context_.reset();
    service_.reset();
    container_.reset();
    QByteArray bytes;
    // Reads all files in the folder, not just history.store, so that plain text in a file beside
    // it would be found too.
    for (const QString &name : QDir(folder_.path()).entryList(QDir::Files)) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    // Finding the table name shows that the bytes really hold the entry as searchable text;
    // without this the two negative checks would also pass on an empty folder.
    EXPECT_TRUE(bytes.contains("invoices")) << "the table name is stored as it is";
    EXPECT_FALSE(bytes.contains("needle_column_4711")) << "the store file holds the statement";
    EXPECT_FALSE(bytes.contains("hunter2"));
}

TEST_F(QueryHistoryServiceTest, AnEmptyStatementIsKeptWithoutTextAndNeverListed)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    record(QString());
    EXPECT_EQ(count(keychainId_), 1);
    // encrypt returns nothing for an empty string, so the row is written with no encrypted text,
    // and the listing then has nothing to show for it.
    EXPECT_FALSE(context_->fetch<QueryHistoryEntry>().front()->encryptedQuery().has_value());
    EXPECT_TRUE(service_->fetchHistory({}).empty());
}

TEST_F(QueryHistoryServiceTest, RetentionKeepsNinetyDaysAndTheNewestTenThousand)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    // A fixed noon makes the edge exact: one row sits at 90 days, the next one second beyond it.
    now_ = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    auto atTheCutOff = storedEntry(keychainId_, now_.addDays(-90));
    auto aSecondOlder = storedEntry(keychainId_, now_.addDays(-90).addSecs(-1));
    auto otherConnection = storedEntry(QStringLiteral("OTHER"), now_.addDays(-400));
    context_->save();
    // Recording is what triggers retention; the rows saved above stay untouched until then.
    record(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(isStored(*atTheCutOff)) << "exactly 90 days old is kept";
    EXPECT_FALSE(isStored(*aSecondOlder));
    EXPECT_TRUE(isStored(*otherConnection)) << "another connection's history is not this service's";
    // The row at the cut-off and SELECT 1 remain; the row in OTHER is not counted.
    EXPECT_EQ(count(keychainId_), 2);
    EXPECT_EQ(context_->fetch<QueryHistoryEntry>({.sortBy = {SortDescriptor::reverse(QStringLiteral("executedAt"))}})
                  .front()->executedAt(),
              now_) << "executed when the clock says";

    // 10000 stored (including the two above), oldest first; one more record drops the oldest.
    std::vector<std::shared_ptr<QueryHistoryEntry>> filler;
    // These run from 86400 to 76403 seconds before now_, newer than the row at the cut-off and
    // older than SELECT 1. With those two they make 9998 + 2 = 10000.
    for (int i = 0; i < 9998; ++i)
        filler.push_back(storedEntry(keychainId_, now_.addSecs(-86400 + i)));
    context_->save();
    ASSERT_EQ(count(keychainId_), 10000);
    now_ = now_.addSecs(1);
    record(QStringLiteral("SELECT 2"));
    EXPECT_EQ(count(keychainId_), 10000);
    EXPECT_FALSE(isStored(*atTheCutOff)) << "the oldest entry goes";
    EXPECT_TRUE(isStored(*filler.front()));
    EXPECT_EQ(queries({.limit = 2}), (std::vector<QString>{"SELECT 2", "SELECT 1"}));
    // Both the new record and the deletions must have been saved by the service, as autosave is
    // off.
    EXPECT_FALSE(context_->hasChanges());
}

TEST_F(QueryHistoryServiceTest, RetentionCountsCalendarDaysWhereTheUserLives)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps the old zone until tzset() reads TZ again, so both the change here and
    // the restoring below need the call.
    tzset();
    // 90 calendar days before noon in summer is noon in winter: 89 days and 23 hours earlier.
    now_ = QDateTime(QDate(2026, 6, 15), QTime(12, 0)).toUTC();
    const QDateTime cutOff = QDateTime(QDate(2026, 3, 17), QTime(12, 0));
    auto atTheCutOff = storedEntry(keychainId_, cutOff);
    // This row is at 11:30 winter time, 10:30 UTC, while now_ is 10:00 UTC. Subtracting 90 days in
    // UTC would put the cut-off at 10:00 UTC and keep the row; subtracting in local time puts it
    // at 11:00 UTC and drops it. That is why now_ is handed over in UTC.
    auto halfAnHourOlder = storedEntry(keychainId_, cutOff.addSecs(-1800));
    context_->save();
    record(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(isStored(*atTheCutOff));
    EXPECT_FALSE(isStored(*halfAnHourOlder)) << "older than 90 calendar days, though younger than 90 x 24 hours";
    // qgetenv returns a null array for an unset variable, which differs from an empty one, so an
    // unset TZ is removed again instead of being set to nothing. Later tests in this process would
    // otherwise run in Berlin time.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST_F(QueryHistoryServiceTest, TheCountLimitHoldsWithOtherWritersOfTheSameConnection)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    service_->setMaxEntriesPerConnection(3);
    // Moves the clock one second per record, so that newest and oldest are never a matter of equal
    // times.
    const auto next = [this](const QString &query) {
        now_ = now_.addSecs(1);
        record(query);
    };
    for (int i = 1; i <= 5; ++i)
        next(QStringLiteral("SELECT %1").arg(i));
    EXPECT_EQ(queries({}), (std::vector<QString>{"SELECT 5", "SELECT 4", "SELECT 3"}));

    // A second window's service of the same connection, and a deletion here, write meanwhile.
    QueryHistoryService window(*context_, keychainId_, [this] { return now_; });
    // The limit belongs to each service object, so the second one needs it set as well.
    window.setMaxEntriesPerConnection(3);
    now_ = now_.addSecs(1);
    window.recordQuery({.query = QStringLiteral("SELECT 6")});
    test::wait(window.waitForRecords());
    next(QStringLiteral("SELECT 7"));
    EXPECT_EQ(queries({}), (std::vector<QString>{"SELECT 7", "SELECT 6", "SELECT 5"}));
    // The store holds 7, 6, 5 here. Deleting 7 leaves two, so 8 fits without a removal, and 9
    // pushes out 5. A service counting only its own records would miss both the row from window
    // and this deletion.
    service_->deleteEntry(service_->fetchHistory({}).front().id);
    next(QStringLiteral("SELECT 8"));
    next(QStringLiteral("SELECT 9"));
    EXPECT_EQ(queries({}), (std::vector<QString>{"SELECT 9", "SELECT 8", "SELECT 6"}));
}

// At the limit, the oldest entries go whether stored or just recorded: a record from a clock
// set back is older than all and is the one dropped; one at the time of the oldest stays.
TEST_F(QueryHistoryServiceTest, AtTheLimitARecordOlderThanEveryStoredEntryIsTheOneDropped)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    service_->setMaxEntriesPerConnection(2);
    const QDateTime start = now_;
    for (int i = 1; i <= 2; ++i) {
        now_ = start.addSecs(i);
        record(QStringLiteral("SELECT %1").arg(i));
    }
    // SELECT 1 and 2 sit at start + 1 and start + 2 seconds, so a record at start is the oldest of
    // three and goes at once.
    now_ = start;
    record(QStringLiteral("SELECT 0"));
    EXPECT_EQ(queries({}), (std::vector<QString>{"SELECT 2", "SELECT 1"}));
    // SELECT 1b shares its time with SELECT 1. Three rows meet a limit of two, so one row at that
    // time goes and SELECT 2 stays in front.
    now_ = start.addSecs(1);
    record(QStringLiteral("SELECT 1b"));
    EXPECT_EQ(count(keychainId_), 2);
    EXPECT_EQ(queries({}).front(), QStringLiteral("SELECT 2"));
    now_ = start.addSecs(3);
    record(QStringLiteral("SELECT 3"));
    EXPECT_EQ(queries({}).front(), QStringLiteral("SELECT 3"));
    EXPECT_EQ(count(keychainId_), 2);
    EXPECT_FALSE(context_->hasChanges());
}

TEST_F(QueryHistoryServiceTest, RecordsMadeJustBeforeTheServiceGoesAreWritten)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    // Calls the service directly, since the fixture's record() would wait for each write.
    // Destroying the service with records outstanding must still write all 50; context_ outlives
    // it and does the counting.
    for (int i = 0; i < 50; ++i)
        service_->recordQuery({.query = QStringLiteral("SELECT %1").arg(i)});
    service_.reset();
    EXPECT_EQ(count(keychainId_), 50);
}

TEST_F(QueryHistoryServiceTest, FiltersApplyToThePageInOrder)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    record(QStringLiteral("SELECT * FROM a"), {.databaseName = QStringLiteral("x")});
    record(QStringLiteral("sélect from the accented one"), {.databaseName = QStringLiteral("x")});
    record(QStringLiteral("INSERT INTO a VALUES (1)"), {.source = QuerySource::documentCreate});
    record(QStringLiteral("DELETE FROM a"), {.source = QuerySource::documentDelete, .databaseName = QStringLiteral("y"),
                                             .wasSuccessful = false});
    record(QStringLiteral("UPDATE a SET b = 2"), {.databaseName = QStringLiteral("x"), .wasSuccessful = false});

    using Texts = std::vector<QString>;
    // The newest two are the UPDATE and the DELETE, both failed, so filtering that page for
    // successes leaves nothing although older successes exist.
    EXPECT_EQ(queries({.limit = 2, .successOnly = true}), Texts{}) << "the limit applies before the filters";
    // false asks for failures only; leaving the option out is what turns the filter off.
    EXPECT_EQ(queries({.successOnly = false}), (Texts{"UPDATE a SET b = 2", "DELETE FROM a"}));
    EXPECT_EQ(queries({.limit = 2, .offset = 1}), (Texts{"DELETE FROM a", "INSERT INTO a VALUES (1)"}));
    // Search ignores case and accents, in the stored text as well as in the search text, so the
    // next line finds the same two entries.
    EXPECT_EQ(queries({.searchText = QStringLiteral("select")}), (Texts{"sélect from the accented one", "SELECT * FROM a"}));
    EXPECT_EQ(queries({.searchText = QStringLiteral("SÉLECT")}).size(), 2u);
    // An empty search text, like the empty type list below, means no filter rather than no match.
    EXPECT_EQ(queries({.searchText = QString()}).size(), 5u);
    EXPECT_EQ(queries({.queryTypes = std::vector<QueryType>{}}).size(), 5u);
    EXPECT_EQ(queries({.queryTypes = std::vector<QueryType>{QueryType::delete_, QueryType::insert}}),
              (Texts{"DELETE FROM a", "INSERT INTO a VALUES (1)"}));
    EXPECT_EQ(queries({.sources = std::vector<QuerySource>{QuerySource::documentCreate}}), Texts{"INSERT INTO a VALUES (1)"});
    EXPECT_EQ(queries({.databaseName = QStringLiteral("x")}).size(), 3u) << "entries without a database never match";
    // Filters combine: an entry has to match the table and the database.
    EXPECT_EQ(queries({.tableName = QStringLiteral("a"), .databaseName = QStringLiteral("y")}), Texts{"DELETE FROM a"});

    QueryHistoryService other(*context_, QStringLiteral("OTHER-CONNECTION"));
    EXPECT_TRUE(other.fetchHistory({.databaseName = QStringLiteral("x")}).empty());
}

TEST_F(QueryHistoryServiceTest, AnEntryThatNoLongerDecryptsIsDroppedAndNothingElse)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    record(QStringLiteral("SELECT 1"));
    record(QStringLiteral("SELECT 2"));
    auto damaged = context_->fetch<QueryHistoryEntry>({.sortBy = {SortDescriptor::reverse(QStringLiteral("executedAt"))}}).front();
    QString text = *damaged->encryptedQuery();
    // Characters 0 to 15 encode the 12-byte nonce, so index 14 changes the nonce. Swapping to A or
    // B always alters the character and keeps the text valid Base64, so it is decryption that
    // fails and not decoding.
    text[14] = text[14] == u'A' ? u'B' : u'A';
    damaged->setEncryptedQuery(text);
    context_->save();
    EXPECT_EQ(queries({}), std::vector<QString>{"SELECT 1"});
    EXPECT_EQ(count(keychainId_), 2) << "listing deletes nothing";
}

TEST_F(QueryHistoryServiceTest, DeletesOneEntryOrAConnectionsHistory)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    record(QStringLiteral("SELECT 1"));
    record(QStringLiteral("SELECT 2"));
    storedEntry(QStringLiteral("OTHER"), QDateTime::currentDateTime());
    context_->save();
    // An unknown id must be ignored without touching other rows.
    service_->deleteEntry(QStringLiteral("NO-SUCH-ENTRY"));
    EXPECT_EQ(count(keychainId_), 2);
    service_->deleteEntry(service_->fetchHistory({}).front().id);
    EXPECT_EQ(queries({}), std::vector<QString>{"SELECT 1"});

    // The deletion takes a context and a connection id but no service object, and works from a
    // separate context on the same container. The one row left is the one stored for OTHER.
    ModelContext elsewhere(*container_);
    QueryHistoryService::deleteHistoryForConnection(elsewhere, keychainId_);
    EXPECT_EQ(elsewhere.fetchCount<QueryHistoryEntry>(), 1);
}

TEST_F(QueryHistoryServiceTest, LimitsNotifyOnlyOnChange)
{
    int changes = 0;
    QObject::connect(service_.get(), &QueryHistoryService::retentionDaysChanged, [&] { ++changes; });
    EXPECT_EQ(service_->retentionDays(), 90);
    EXPECT_EQ(service_->maxEntriesPerConnection(), 10000);
    // 90 is already the value, so this sends no signal; only the step to 30 counts.
    service_->setRetentionDays(90);
    service_->setRetentionDays(30);
    EXPECT_EQ(changes, 1);
}

TEST(QueryHistoryEntryTest, DerivedTexts)
{
    QueryHistoryEntry a({.connectionKeychainId = QStringLiteral("K")});
    QueryHistoryEntry b({.connectionKeychainId = QStringLiteral("K")});
    EXPECT_EQ(a.entryId().size(), 36);
    EXPECT_EQ(a.entryId(), a.entryId().toUpper());
    EXPECT_NE(a.entryId(), b.entryId());
    EXPECT_TRUE(a.wasSuccessful());
    EXPECT_FALSE(a.wasSanitized());
    EXPECT_FALSE(a.encryptedQuery() || a.databaseName() || a.executionDurationMs() || a.errorMessage());

    // Stored texts are matched exactly: lowercase "select" is not recognised and becomes raw, and
    // an empty source falls back to sqlEditor.
    a.setQueryType(QStringLiteral("select"));
    a.setQuerySource(QString());
    EXPECT_EQ(a.queryTypeEnum(), QueryType::raw);
    EXPECT_EQ(a.querySourceEnum(), QuerySource::sqlEditor);

    // The decimal separator follows the default locale, so it is pinned to US English for these
    // cases and put back afterwards.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Below 1000 the value stays in milliseconds; from there it is seconds with two decimals, and
    // 61234 gives 61.23s with no step up to minutes.
    for (const auto &[ms, text] : std::vector<std::pair<qint64, QString>>{
             {0, "0ms"}, {999, "999ms"}, {1000, "1.00s"}, {1500, "1.50s"}, {61234, "61.23s"}})
        EXPECT_EQ(QueryHistoryEntry::formatDuration(ms), text) << ms;
    QLocale::setDefault(saved);
    EXPECT_EQ(a.formattedDuration(), std::nullopt);
}

TEST(QueryHistoryEntryViewModelTest, PreviewAndRelativeDate)
{
    const auto preview = [](const QString &query) { return QueryHistoryEntryViewModel{.query = query}.queryPreview(); };
    const QString hundred(100, u'x');
    EXPECT_EQ(preview(hundred), hundred);
    EXPECT_EQ(preview(hundred + u'y'), hundred + QStringLiteral("..."));
    // Line breaks turn into spaces and a pair of spaces into one, in a single pass: two breaks end
    // as one space, while the four spaces in the next case end as two.
    EXPECT_EQ(preview(QStringLiteral("a\n\nb")), QStringLiteral("a b"));
    EXPECT_EQ(preview(QStringLiteral("a    b")), QStringLiteral("a  b"));
    EXPECT_EQ(preview(QStringLiteral(" \n\tSELECT 1 \n")), QStringLiteral("SELECT 1"));
    // Each flag is one visible character but four UTF-16 units. 99 + 2 makes 101 characters, so
    // the cut falls after the first flag and must not split it.
    const QString flags = QString(99, u'x') + QStringLiteral("🇩🇪🇩🇪");
    EXPECT_EQ(preview(flags), QString(99, u'x') + QStringLiteral("🇩🇪...")) << "characters, not code units";

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The same now serves for the entry's time and for the comparison, so the distance is exact. A
    // negative argument puts the entry in the future, as in the last case.
    const auto ago = [&](qint64 seconds) { return QueryHistoryEntryViewModel{.executedAt = now.addSecs(-seconds)}.formattedDate(now); };
    EXPECT_EQ(ago(5), QStringLiteral("5 sec. ago"));
    EXPECT_EQ(ago(120), QStringLiteral("2 min. ago"));
    EXPECT_EQ(ago(3 * 3600), QStringLiteral("3 hr. ago"));
    EXPECT_EQ(ago(86400), QStringLiteral("1 day ago"));
    EXPECT_EQ(ago(3 * 86400), QStringLiteral("3 days ago"));
    EXPECT_EQ(ago(-30), QStringLiteral("in 30 sec."));
}
