/*
 * Exercises the model store against real SQLite files in temporary folders. A container opens a
 * store file, and contexts made on it insert, fetch, edit, remove and save model objects. Results
 * are then looked at through a second context, a reopened container or a raw SQLite connection, so
 * that the file is judged and not just the objects in memory. Changes stay pending in their
 * context until a save, so the order of edit, save and look matters. The fixture tests share one
 * container within a test; the ModelContainerTest cases set up folders of their own, because they
 * damage files, refuse writes or run a child process.
 */
#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/QueryHistoryEntry.h"
#include "Models/RecentTableEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/ModelSchema.h"
#include "Platform/StoreError.h"

#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "support/UnwritableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// googletest builds a new fixture for each test, so each starts on an empty store in a folder of
// its own and sees no rows of another test.
class ModelContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the container is made, since a store path inside an invalid folder would
        // lead nowhere useful.
        ASSERT_TRUE(folder_.isValid());
        container_ = StoreSchema::makeContainer(path());
    }

    // The path stays the same for the life of the fixture, which is what lets a test drop the
    // container and open the same file again, or reach it with raw SQL.
    QString path() const { return folder_.filePath(QStringLiteral("test.store")); }

    // Autosave is turned off so that nothing is written until a test calls save(). Left on, a turn
    // of the event loop could write changes that a test still expects to be pending.
    std::unique_ptr<ModelContext> makeContext()
    {
        auto context = std::make_unique<ModelContext>(*container_);
        context->setAutosaveEnabled(false);
        return context;
    }

    // Runs SQL on the file through a connection of its own, as another program would.
    void runRawSQL(const char *sql)
    {
        sqlite3 *db = nullptr;
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
        char *error = nullptr;
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
        // SQLite allocates the message, so it must go back through sqlite3_free, and only after
        // the check above has printed it. Without an error the pointer is null, which sqlite3_free
        // accepts.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Builds an entry dated in the past without inserting it: minutesAgo 10 gives now minus 600
    // seconds. The clock is read on each call, so two entries with the same age can still differ
    // by milliseconds.
    std::shared_ptr<QueryHistoryEntry> historyEntry(const QString &connection, std::optional<QString> database,
                                                    qint64 minutesAgo)
    {
        auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
            .connectionKeychainId = connection, .queryType = QueryType::select, .databaseName = std::move(database)});
        entry->setExecutedAt(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        return entry;
    }

    // Declared before the container on purpose: members are destroyed in reverse order, so the
    // container closes its files before the folder under them is deleted.
    QTemporaryDir folder_;
    std::unique_ptr<ModelContainer> container_;
};

} // namespace

// The lists are compared by position, so a model or field that is moved fails here just as a
// renamed one does. The model names also serve as table names in the raw SQL of other tests.
TEST_F(ModelContextTest, SchemaHoldsTheSevenModelsWithTheirFieldsInOrder)
{
    QStringList names;
    for (const ModelSchema *schema : StoreSchema::models())
        names << schema->name;
    EXPECT_EQ(names, (QStringList{"Connection", "QueryHistoryEntry", "Notebook", "NotebookBlock", "AgentChat",
                                  "AgentMessage", "RecentTableEntry"}));
    QStringList fields;
    for (const ModelField &field : QueryHistoryEntry::modelSchema().fields)
        fields << field.name;
    EXPECT_EQ(fields, (QStringList{"entryId", "connectionKeychainId", "encryptedQuery", "queryType", "querySource",
                                   "databaseType", "databaseName", "schemaName", "tableName", "executedAt",
                                   "executionDurationMs", "rowsAffected", "wasSuccessful", "errorMessage", "wasSanitized"}));
    // The refusal test below rewrites this stored version to 2.0.0 and expects the file to be
    // turned away.
    EXPECT_EQ(container_->schemaVersion(), QStringLiteral("1.0.0"));
}

// Saves one object of each model with values chosen to be easy to lose, then closes the container
// and reads them back from the file through a new one.
TEST_F(ModelContextTest, EveryModelRoundTripsThroughAReopenedFile)
{
    // The odd 123 milliseconds show that a date keeps its fraction of a second; a store that
    // rounded to whole seconds would bring back 1700000000000.
    const QDateTime refreshed = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    // Identifiers are copied out of the block below because the objects holding them are gone by
    // the time the file is read again.
    PersistentIdentifier connectionID;
    QString keychainId;
    QUuid notebookId, blockId, chatId, messageId;
    {
        auto context = makeContext();
        auto connection = std::make_shared<Connection>(DatabaseType::mongodb, QStringLiteral("mongodb://h/db"),
                                                       QStringLiteral("Mongo"), ConnectionColor::lightBlue,
                                                       ConnectionEnvironment::staging, QStringLiteral("app"));
        connection->setSslMode(QStringLiteral("require"));
        // The unusual values are the point: a negative row count, a false flag beside a true one,
        // an error text, and no schemaName, which has to come back as absent.
        auto entry = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
            .connectionKeychainId = connection->keychainId(), .encryptedQuery = QStringLiteral("c2VjcmV0"),
            .queryType = QueryType::delete_, .querySource = QuerySource::documentDelete,
            .databaseType = DatabaseType::mongodb, .databaseName = QStringLiteral("app"), .tableName = QStringLiteral("users"),
            .executionDurationMs = 1500, .rowsAffected = -3, .wasSuccessful = false,
            .errorMessage = QStringLiteral("boom"), .wasSanitized = true});
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QStringLiteral("Q1 ünd Q2"), NotebookStatus::inProgress);
        notebook->setLastRefreshedAt(refreshed);
        notebook->setIsPublished(true);
        auto block = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::singleValue, 7);
        // 120.5 is exact in binary floating point, so the later check can compare with plain
        // equality.
        block->setBlockHeight(120.5);
        block->setDashboardInline(true);
        auto chat = std::make_shared<AgentChat>(notebook->id(), QStringLiteral("New Chat"));
        auto message = std::make_shared<AgentMessage>(chat->id(), AgentMessageRole::assistant, QStringLiteral("hi"));
        message->setFeedback(AgentMessageFeedback::down);
        auto recent = std::make_shared<RecentTableEntry>(connection->keychainId(), QStringLiteral("users"),
                                                         QStringLiteral("app"), std::nullopt, QStringLiteral("view"));
        for (const std::shared_ptr<PersistentModel> &model :
             std::initializer_list<std::shared_ptr<PersistentModel>>{connection, entry, notebook, block, chat, message, recent})
            context->insert(model);
        EXPECT_TRUE(context->hasChanges());
        // An object has a temporary identifier from insertion until a save succeeds. The permanent
        // one it gets then must be the one a later run finds for the same row.
        EXPECT_TRUE(connection->persistentModelID().isTemporary);
        context->save();
        EXPECT_FALSE(context->hasChanges());
        connectionID = connection->persistentModelID();
        EXPECT_FALSE(connectionID.isTemporary);
        keychainId = connection->keychainId();
        notebookId = notebook->id();
        blockId = block->id();
        chatId = chat->id();
        messageId = message->id();
    }

    // The first context has already gone out of scope, and the old container is closed before the
    // file is opened again, so what follows can come from the disk only.
    container_.reset();
    container_ = StoreSchema::makeContainer(path());
    auto context = makeContext();

    const auto connections = context->fetch<Connection>();
    ASSERT_EQ(connections.size(), 1u);
    const auto &connection = *connections[0];
    EXPECT_EQ(connection.persistentModelID(), connectionID);
    EXPECT_EQ(connection.name(), QStringLiteral("Mongo"));
    EXPECT_EQ(connection.databaseType(), DatabaseType::mongodb);
    EXPECT_EQ(connection.color(), ConnectionColor::lightBlue);
    EXPECT_EQ(connection.environment(), ConnectionEnvironment::staging);
    EXPECT_EQ(connection.url(), QStringLiteral("mongodb://h/db"));
    EXPECT_EQ(connection.defaultDatabase(), QStringLiteral("app"));
    EXPECT_EQ(connection.sslMode(), QStringLiteral("require"));
    // No host was ever set on this connection, so the optional must come back empty and not as an
    // empty string.
    EXPECT_FALSE(connection.hostname().has_value());
    EXPECT_EQ(connection.keychainId(), keychainId);
    // Neither the setSslMode call above nor the save moves updatedAt away from createdAt.
    EXPECT_EQ(connection.createdAt(), connection.updatedAt());

    const auto entries = context->fetch<QueryHistoryEntry>();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->encryptedQuery(), QStringLiteral("c2VjcmV0"));
    EXPECT_EQ(entries[0]->queryType(), QStringLiteral("DELETE"));
    EXPECT_EQ(entries[0]->querySource(), QStringLiteral("document_delete"));
    EXPECT_EQ(entries[0]->databaseType(), QStringLiteral("MongoDB"));
    EXPECT_FALSE(entries[0]->schemaName().has_value());
    EXPECT_EQ(entries[0]->executionDurationMs(), 1500);
    EXPECT_EQ(entries[0]->rowsAffected(), -3);
    EXPECT_FALSE(entries[0]->wasSuccessful());
    EXPECT_TRUE(entries[0]->wasSanitized());
    EXPECT_EQ(entries[0]->errorMessage(), QStringLiteral("boom"));

    const auto notebooks = context->fetch<Notebook>();
    ASSERT_EQ(notebooks.size(), 1u);
    EXPECT_EQ(notebooks[0]->id(), notebookId);
    EXPECT_EQ(notebooks[0]->descriptionText(), QStringLiteral("Q1 ünd Q2"));
    EXPECT_EQ(notebooks[0]->status(), NotebookStatus::inProgress);
    EXPECT_EQ(notebooks[0]->lastRefreshedAt(), refreshed);
    EXPECT_TRUE(notebooks[0]->isPublished());

    // Finds the block through its notebook's id, which checks that a QUuid given to a predicate
    // matches the form in which the column stores it.
    const auto blocks = context->fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebookId)});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->id(), blockId);
    EXPECT_EQ(blocks[0]->blockType(), NotebookBlockKind::singleValue);
    EXPECT_EQ(blocks[0]->sortOrder(), 7);
    EXPECT_EQ(blocks[0]->blockHeight(), 120.5);
    EXPECT_TRUE(blocks[0]->dashboardInline());
    EXPECT_FALSE(blocks[0]->notebookInline());

    const auto chats = context->fetch<AgentChat>();
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]->id(), chatId);
    EXPECT_EQ(chats[0]->notebookId(), notebookId);
    const auto messages = context->fetch<AgentMessage>({.predicate = Predicate::equal(QStringLiteral("chatId"), chatId)});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->id(), messageId);
    EXPECT_EQ(messages[0]->role(), AgentMessageRole::assistant);
    EXPECT_EQ(messages[0]->feedback(), AgentMessageFeedback::down);

    const auto recents = context->fetch<RecentTableEntry>();
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0]->tableType(), QStringLiteral("view"));
    EXPECT_FALSE(recents[0]->schemaName().has_value());
}

// Within one context a row has one object, so both fetches must hand back the very pointer that
// was inserted. Another context builds its own object for the same row, and the two share nothing
// but the persistent identifier.
TEST_F(ModelContextTest, OneObjectPerRowInAContextAndSeparateObjectsInAnother)
{
    auto context = makeContext();
    auto notebook = std::make_shared<Notebook>(QStringLiteral("A"), QString(), NotebookStatus::exploratory);
    context->insert(notebook);
    context->save();
    const auto first = context->fetch<Notebook>();
    // The predicate makes this a different query from the first, yet it must lead to the same
    // object.
    const auto second = context->fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("title"), QStringLiteral("A"))});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].get(), notebook.get());
    EXPECT_EQ(second[0].get(), notebook.get());

    auto other = makeContext();
    const auto elsewhere = other->fetch<Notebook>();
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_NE(elsewhere[0].get(), notebook.get());
    EXPECT_EQ(elsewhere[0]->persistentModelID(), notebook->persistentModelID());
}

// Two contexts edit the same row. A fetch must bring in what the other context saved, but must not
// overwrite an object that has unsaved edits of its own.
TEST_F(ModelContextTest, AFetchSeesAnotherContextsSaveAndKeepsItsOwnPendingChanges)
{
    auto home = makeContext();
    auto window = makeContext();
    auto notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
    auto other = std::make_shared<Notebook>(QStringLiteral("Other"), QString(), NotebookStatus::exploratory);
    auto doomed = std::make_shared<Notebook>(QStringLiteral("Doomed"), QString(), NotebookStatus::exploratory);
    home->insert(notebook);
    home->insert(other);
    home->insert(doomed);
    home->save();
    const auto sales = [](const QString &title) {
        return FetchDescriptor{.predicate = Predicate::equal(QStringLiteral("title"), title)};
    };
    // opened[0] is the window context's own object for the Sales row; changing it leaves the home
    // context's notebook object alone until home fetches again.
    const auto opened = window->fetch<Notebook>(sales(QStringLiteral("Sales")));
    ASSERT_EQ(opened.size(), 1u);

    // Each way a fetch reads rows: plain, past a pending deletion, beside a pending change.
    const std::vector<std::function<void()>> pending = {
        [] {}, [&] { home->remove(*doomed); }, [&] { other->setTitle(QStringLiteral("Other, typed here")); }};
    // The pending changes pile up: round 0 has none, round 1 adds a removal, round 2 an edit of
    // another object. The titles saved are Sales v2, v3 and v4, and each time home must find the
    // row by a title its own object does not carry yet.
    for (size_t round = 0; round < pending.size(); ++round) {
        pending[round]();
        const QString saved = QStringLiteral("Sales v%1").arg(round + 2);
        opened[0]->setTitle(saved);
        window->save();
        const auto fetched = home->fetch<Notebook>(sales(saved));
        ASSERT_EQ(fetched.size(), 1u) << round;
        // The object already held is refreshed in place. A second object for the row would leave
        // holders of the first with an old title.
        EXPECT_EQ(fetched[0].get(), notebook.get()) << "still one object per row";
        EXPECT_EQ(notebook->title(), saved) << round;
    }

    // A change pending here is judged as typed, not overwritten by the stored row.
    notebook->setTitle(QStringLiteral("typed here"));
    opened[0]->setTitle(QStringLiteral("Sales v5"));
    window->save();
    // The file now says Sales v5, so this match can come only from the title pending in memory.
    EXPECT_EQ(home->fetch<Notebook>(sales(QStringLiteral("typed here"))).size(), 1u);
    EXPECT_EQ(notebook->title(), QStringLiteral("typed here"));
    EXPECT_EQ(other->title(), QStringLiteral("Other, typed here"));
    // Home saves last, so its title replaces Sales v5 in the file. The new context below shows
    // that.
    home->save();
    EXPECT_EQ(makeContext()->fetch<Notebook>(sales(QStringLiteral("typed here"))).size(), 1u);
}

// Follows inserts, a removal and an edit through two contexts: the one that made the changes sees
// them at once, the observer only after a save.
TEST_F(ModelContextTest, InsertsDeletionsAndEditsStayPendingUntilSaved)
{
    auto context = makeContext();
    auto observer = makeContext();
    auto kept = std::make_shared<Notebook>(QStringLiteral("kept"), QString(), NotebookStatus::exploratory);
    auto dropped = std::make_shared<Notebook>(QStringLiteral("dropped"), QString(), NotebookStatus::exploratory);
    context->insert(kept);
    context->insert(dropped);
    EXPECT_EQ(context->fetchCount<Notebook>(), 2) << "a context sees its own pending inserts";
    EXPECT_EQ(observer->fetchCount<Notebook>(), 0);
    context->save();
    EXPECT_EQ(observer->fetchCount<Notebook>(), 2);

    context->remove(*dropped);
    // The object outlives its removal because the test still holds a pointer to it; it reports
    // itself as deleted before any save has taken place.
    EXPECT_TRUE(dropped->isDeleted());
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(context->fetchCount<Notebook>(), 1);
    EXPECT_EQ(context->fetch<Notebook>().front().get(), kept.get());
    EXPECT_EQ(observer->fetchCount<Notebook>(), 2);

    // Two assignments of the same text must give one signal: the first changes the value, the
    // second finds it already there.
    int titleSignals = 0;
    QObject::connect(kept.get(), &Notebook::titleChanged, [&] { ++titleSignals; });
    kept->setTitle(QStringLiteral("renamed"));
    kept->setTitle(QStringLiteral("renamed"));
    EXPECT_EQ(titleSignals, 1) << "assigning the current value is silent";
    EXPECT_EQ(context->fetchCount<Notebook>({.predicate = Predicate::equal(QStringLiteral("title"), QStringLiteral("renamed"))}), 1);
    EXPECT_EQ(observer->fetchCount<Notebook>({.predicate = Predicate::equal(QStringLiteral("title"), QStringLiteral("renamed"))}), 0);

    context->save();
    EXPECT_FALSE(context->hasChanges());
    auto later = makeContext();
    const auto stored = later->fetch<Notebook>();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->title(), QStringLiteral("renamed"));
}

// A save is all or nothing. It has an edit and an insert to write, the insert is refused, and the
// edit must not reach the file either.
TEST_F(ModelContextTest, AFailedSaveWritesNothingAndKeepsEverythingPending)
{
    auto context = makeContext();
    auto notebook = std::make_shared<Notebook>(QStringLiteral("n"), QString(), NotebookStatus::exploratory);
    context->insert(notebook);
    context->save();
    notebook->setTitle(QStringLiteral("edited"));
    auto recent = std::make_shared<RecentTableEntry>(QStringLiteral("K"), QStringLiteral("t"), QStringLiteral("d"),
                                                     std::nullopt, QStringLiteral("table"));
    context->insert(recent);

    // The trigger sits in the file, so it also hits the context's own connection. RAISE(ABORT)
    // undoes just the failing statement and leaves a transaction open, so the title edit stays out
    // of the file only if save() rolls the whole transaction back.
    runRawSQL("CREATE TRIGGER refuse BEFORE INSERT ON RecentTableEntry BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    try {
        context->save();
        FAIL() << "the save succeeded";
    } catch (const StoreError &error) {
        EXPECT_NE(error.description().indexOf(QStringLiteral("disk says no")), -1) << error.what();
    }
    EXPECT_TRUE(context->hasChanges());
    // The refused row must not have been given a permanent identifier, or the object would claim a
    // row that does not exist.
    EXPECT_TRUE(recent->persistentModelID().isTemporary);
    auto observer = makeContext();
    EXPECT_EQ(observer->fetch<Notebook>().front()->title(), QStringLiteral("n")) << "the edit was rolled back on disk";
    EXPECT_EQ(observer->fetchCount<RecentTableEntry>(), 0);

    runRawSQL("DROP TRIGGER refuse;");
    // The same pending changes are saved again without being made again. A count of 1 below shows
    // that the failed attempt left no extra row.
    context->save();
    EXPECT_FALSE(context->hasChanges());
    auto after = makeContext();
    EXPECT_EQ(after->fetch<Notebook>().front()->title(), QStringLiteral("edited"));
    EXPECT_EQ(after->fetchCount<RecentTableEntry>(), 1);
}

// Runs the same queries in four states of the context and compares each answer with one worked out
// in plain C++. Filtering, sorting and paging must give the same result whether the rows come from
// the file alone or are merged with pending changes.
TEST_F(ModelContextTest, PredicatesSortLimitAndOffsetAgreeWithAndWithoutPendingChanges)
{
    auto context = makeContext();
    // Entries of two connections, newest first by index; some without a database name.
    std::vector<std::shared_ptr<QueryHistoryEntry>> entries;
    // Ten entries belong to B and twenty to A, and eight have no database name. As 7 and 30 share
    // no factor, (i * 7) % 30 takes each value from 0 to 29 once, so the ages are distinct and out
    // of step with the order of insertion: i = 1 is 7 minutes old, i = 5 is 5.
    for (int i = 0; i < 30; ++i) {
        auto entry = historyEntry(i % 3 == 0 ? QStringLiteral("B") : QStringLiteral("A"),
                                  i % 4 == 0 ? std::nullopt : std::optional<QString>(i % 2 ? QStringLiteral("x") : QStringLiteral("y")),
                                  (i * 7) % 30);
        entries.push_back(entry);
        context->insert(entry);
    }
    context->save();

    // Taken once and used for both the query and the expected answer, so the entry that is 10
    // minutes old falls on the same side of the limit in both.
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-60 * 10);
    struct Case {
        const char *name;
        FetchDescriptor descriptor;
    };
    const QString keyField = QStringLiteral("connectionKeychainId");
    // Example for the limit and offset case in the stored state: the newest A entries are 1, 2, 4,
    // 5, 7, 8, 10 and 11 minutes old. Offset 3 skips the first three and limit 5 returns those of
    // 5, 7, 8, 10 and 11 minutes.
    const std::vector<Case> cases{
        {"equality", {.predicate = Predicate::equal(keyField, QStringLiteral("A"))}},
        {"case-sensitive equality", {.predicate = Predicate::equal(keyField, QStringLiteral("a"))}},
        {"optional equal to a value",
         {.predicate = Predicate::equal(keyField, QStringLiteral("A")) && Predicate::equal(QStringLiteral("databaseName"), std::optional<QString>(QStringLiteral("x")))}},
        {"optional equal to absent",
         {.predicate = Predicate::equal(QStringLiteral("databaseName"), std::optional<QString>())}},
        {"earlier than", {.predicate = Predicate::lessThan(QStringLiteral("executedAt"), cutOff)}},
        {"newest first, limit and offset",
         {.predicate = Predicate::equal(keyField, QStringLiteral("A")),
          .sortBy = {SortDescriptor::reverse(QStringLiteral("executedAt"))}, .limit = 5, .offset = 3}},
        {"offset only", {.sortBy = {SortDescriptor::reverse(QStringLiteral("executedAt"))}, .offset = 25}},
        {"offset past the end", {.offset = 100}},
    };

    // The expected answer, worked out over the objects in memory.
    const auto expected = [&](const FetchDescriptor &descriptor, const std::set<QueryHistoryEntry *> &gone,
                              const std::vector<std::shared_ptr<QueryHistoryEntry>> &extra) {
        std::vector<QueryHistoryEntry *> all;
        // as_const gives both pointers the same type, which the braced list needs in order to be
        // deduced.
        for (const std::vector<std::shared_ptr<QueryHistoryEntry>> *list : {&std::as_const(entries), &extra}) {
            for (const auto &entry : *list) {
                if (gone.count(entry.get()))
                    continue;
                bool ok = true;
                for (const auto &term : descriptor.predicate.terms()) {
                    // Fields are read through the schema's own reader, which yields a StoreValue
                    // like the one in the predicate term, so the two can be compared directly.
                    // Terms are joined by and: one that fails rules the entry out.
                    const int index = QueryHistoryEntry::modelSchema().fieldIndex(term.field);
                    const StoreValue value = QueryHistoryEntry::modelSchema().fields[size_t(index)].read(*entry);
                    // An absent field holds monostate. The last branch handles less-than and asks
                    // for a qint64 first, so an absent value simply fails to match and std::get
                    // does not throw.
                    if (term.kind == Predicate::Term::Kind::isAbsent)
                        ok &= std::holds_alternative<std::monostate>(value);
                    else if (term.kind == Predicate::Term::Kind::equal)
                        ok &= value == term.value;
                    else
                        ok &= std::holds_alternative<qint64>(value) && std::get<qint64>(value) < std::get<qint64>(term.value);
                }
                if (ok)
                    all.push_back(entry.get());
            }
        }
        // The sort field of the descriptor is not looked at. This holds as long as the sorted
        // cases above use executedAt newest first; a case with another order needs a change here.
        if (!descriptor.sortBy.empty())
            std::stable_sort(all.begin(), all.end(), [](auto *a, auto *b) { return a->executedAt() > b->executedAt(); });
        // The offset is cut to the number of matches, so 100 against 30 rows gives begin = 30 and
        // an empty result and not an iterator past the end.
        const size_t begin = std::min(all.size(), size_t(descriptor.offset.value_or(0)));
        size_t end = all.size();
        if (descriptor.limit)
            end = std::min(end, begin + size_t(*descriptor.limit));
        return std::vector<QueryHistoryEntry *>(all.begin() + qsizetype(begin), all.begin() + qsizetype(end));
    };
    const auto check = [&](const char *stage, const std::set<QueryHistoryEntry *> &gone,
                           const std::vector<std::shared_ptr<QueryHistoryEntry>> &extra) {
        for (const Case &c : cases) {
            const auto fetched = context->fetch<QueryHistoryEntry>(c.descriptor);
            std::vector<QueryHistoryEntry *> got;
            for (const auto &entry : fetched)
                got.push_back(entry.get());
            auto want = expected(c.descriptor, gone, extra);
            // Without a sort order the order of rows is not fixed, so both sides are ordered by
            // pointer value and compared as sets. Pointers suffice because a context has one
            // object per row.
            if (c.descriptor.sortBy.empty()) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            // With an offset or limit but no sort order, which rows remain is open too, so only
            // their number can be compared.
            if (!c.descriptor.sortBy.empty() || (!c.descriptor.offset && !c.descriptor.limit))
                EXPECT_EQ(got, want) << stage << ": " << c.name;
            else
                EXPECT_EQ(got.size(), want.size()) << stage << ": " << c.name;
            // The count is checked with limit and offset removed, against the full number of
            // matching entries.
            FetchDescriptor counting = c.descriptor;
            counting.limit.reset();
            counting.offset.reset();
            EXPECT_EQ(context->fetchCount<QueryHistoryEntry>(counting), qint64(expected(counting, gone, extra).size()))
                << stage << ": " << c.name;
        }
    };

    check("stored", {}, {});
    // Both entries belong to A, and entry 5 was inside the page traced above. The limit case must
    // now move up and return the ages 7, 8, 10, 11 and 13 minutes, which fails if the limit is
    // applied before the removed rows are taken out.
    context->remove(*entries[2]);
    context->remove(*entries[5]);
    check("pending deletions", {entries[2].get(), entries[5].get()}, {});
    // Entry 7 goes from 19 to 60 minutes old and becomes the oldest; entry 8 leaves A for B. With
    // the two inserts below there are 30 entries again, and the offset of 25 must return those of
    // 27, 28, 29, 40 and 60 minutes.
    entries[7]->setExecutedAt(QDateTime::currentDateTimeUtc().addSecs(-3600));
    entries[8]->setConnectionKeychainId(QStringLiteral("B"));
    std::vector<std::shared_ptr<QueryHistoryEntry>> extra{historyEntry(QStringLiteral("A"), QStringLiteral("x"), 4),
                                                          historyEntry(QStringLiteral("A"), std::nullopt, 40)};
    for (const auto &entry : extra)
        context->insert(entry);
    check("pending deletions, edits and inserts", {entries[2].get(), entries[5].get()}, extra);
    context->save();
    // The expected answer is unchanged, but the rows now come from the file without pending
    // changes to merge.
    check("saved again", {entries[2].get(), entries[5].get()}, extra);
}

// This context keeps the autosave it starts with, unlike those from makeContext(). The insert
// writes nothing by itself: the change is still pending right after it and is saved once the event
// loop runs.
TEST_F(ModelContextTest, ChangesAreSavedAtTheEndOfTheEventLoopTurn)
{
    ModelContext context(*container_);
    ASSERT_TRUE(context.autosaveEnabled());
    context.insert(std::make_shared<AgentChat>(QUuid::createUuid(), QStringLiteral("New Chat")));
    EXPECT_TRUE(context.hasChanges());
    EXPECT_TRUE(test::pumpUntil([&] { return !context.hasChanges(); }));
    EXPECT_EQ(makeContext()->fetchCount<AgentChat>(), 1);
}

// The lower-case text is the enumerator's name and not the form the store writes. The fetch uses a
// new context, so the row has to be decoded from the file, and it must throw instead of falling
// back to some default status.
TEST_F(ModelContextTest, AStoredValueThatIsNoRawValueIsReportedAsCorrupted)
{
    auto context = makeContext();
    context->insert(std::make_shared<Notebook>(QStringLiteral("n"), QString(), NotebookStatus::approved));
    context->save();
    runRawSQL("UPDATE Notebook SET status = 'approved';");
    EXPECT_THROW(makeContext()->fetch<Notebook>(), StoreError);
}

// Makes four files that must not be opened as a store: one with damaged pages, a text file,
// another program's database and a store of another schema version. Each must be refused with an
// error that names the cause, and its bytes must stay the same.
TEST(ModelContainerTest, RefusesForeignOrDamagedFilesAndLeavesThemUntouched)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Opening for writing alone truncates the file, so the bytes given become its whole content.
    // The file is closed when the lambda returns.
    const auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto readFile = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };

    // A store of ours, then damaged in the middle of its pages.
    const QString damaged = folder.filePath(QStringLiteral("damaged.store"));
    {
        auto container = StoreSchema::makeContainer(damaged);
        ModelContext context(*container);
        context.setAutosaveEnabled(false);
        // 200 descriptions of 200 characters make at least 40,000 bytes, which puts the file above
        // the 8 * 4096 = 32,768 bytes asked for below.
        for (int i = 0; i < 200; ++i)
            context.insert(std::make_shared<Notebook>(QStringLiteral("notebook %1").arg(i), QString(200, u'x'), NotebookStatus::exploratory));
        context.save();
    }
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(damaged.toUtf8().constData(), &db), SQLITE_OK);
        // Moves the committed rows out of the WAL and leaves WAL mode, so the main file is the
        // whole store and no WAL page can stand in for a damaged one. The container above must be
        // closed by now, as SQLite leaves WAL mode only when no other connection is open.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QByteArray bytes = readFile(damaged);
        ASSERT_GT(bytes.size(), 8 * 4096);
        // Overwrites bytes 12,288 to 24,575. The start of the file keeps its header, so the file
        // still looks like SQLite and the damage shows only when the pages are examined.
        for (qsizetype i = 3 * 4096; i < 6 * 4096; ++i)
            bytes[i] = char(0xA5);
        writeFile(damaged, bytes);
    }

    const QString notSQLite = folder.filePath(QStringLiteral("notes.txt"));
    // 36 bytes repeated 200 times give 7,200, well past the 100-byte header of a database. An
    // empty file would not do here, because SQLite takes one for a new database.
    writeFile(notSQLite, QByteArray("These are my notes, not a database.\n").repeated(200));
    const QString foreign = folder.filePath(QStringLiteral("foreign.db"));
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE albums(id INTEGER PRIMARY KEY, title TEXT); INSERT INTO albums VALUES (1, 'x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString otherVersion = folder.filePath(QStringLiteral("other.store"));
    // The returned container is dropped at once, so the store is closed before the raw connection
    // changes its version.
    StoreSchema::makeContainer(otherVersion);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(otherVersion.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "UPDATE _VornStoreMetadata SET value = '2.0.0' WHERE key = 'schemaVersion'; PRAGMA journal_mode=DELETE;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    for (const QString &path : {damaged, notSQLite, foreign, otherVersion}) {
        const QByteArray before = readFile(path);
        try {
            StoreSchema::makeContainer(path);
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const StoreError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Could not create ModelContainer: ")))
                << error.what();
            // The prefix is 33 characters long, so more than 34 means that at least two characters
            // of cause follow it.
            EXPECT_GT(error.description().size(), 34) << "the cause follows the prefix";
        }
        EXPECT_EQ(readFile(path), before) << path.toStdString();
    }
}

// Checks that the store's files are readable and writable by their owner alone, whatever the
// process would allow by default.
TEST(ModelContainerTest, TheStoreAndItsJournalAreTheUsersAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With this mask an ordinary new file would be 0644, so a result of 0600 must come from the
    // store itself. The mask belongs to the whole process; it is put back once the save has
    // created the files.
    const mode_t saved = ::umask(022);
    const QString path = folder.filePath(QStringLiteral("private.store"));
    auto container = StoreSchema::makeContainer(path);
    ModelContext context(*container);
    context.setAutosaveEnabled(false);
    context.insert(std::make_shared<Notebook>(QStringLiteral("n"), QString(), NotebookStatus::exploratory));
    context.save();
    ::umask(saved);
    // The container and context are still open here, and they have to be: SQLite deletes the -wal
    // and -shm files when the last connection closes.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path + suffix).constData(), &status), 0) << (path + suffix).toStdString();
        // The mask drops the file type bits of st_mode and leaves the permissions.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << (path + suffix).toStdString();
    }
}

TEST(ModelContainerTest, TheStoreFileComesFromTheEnvironmentForTests)
{
    // The variable is shared by the whole process, so its value is kept and set again at the end.
    // An unset variable reads as empty and is then left unset.
    const QByteArray saved = qgetenv("VORN_STORE_PATH");
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.store"));
    qputenv("VORN_STORE_PATH", QFile::encodeName(elsewhere));
    EXPECT_EQ(ModelContainer::defaultStorePath(), elsewhere);
    qunsetenv("VORN_STORE_PATH");
    EXPECT_TRUE(ModelContainer::defaultStorePath().endsWith(QStringLiteral("/default.store")));
    if (!saved.isEmpty())
        qputenv("VORN_STORE_PATH", saved);
}

// A run killed while it ran leaves the store's -wal and -shm behind; the next starts on a folder
// it cannot write. It reads, and its saves fail and keep their changes; once the folder can be
// written again, a save writes what is pending, once, and a failing autosave tries again on
// its own.
TEST(ModelContainerTest, AStoreStartedUnwritableSavesWhatIsPendingOnceItCanBeWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString killed = folder.filePath(QStringLiteral("killed"));
    const QString next = folder.filePath(QStringLiteral("next"));
    ASSERT_TRUE(QDir().mkpath(next));
    const QString path = next + QStringLiteral("/default.store");
    // The main file comes first and the other two follow with their suffixes. The copy below cuts
    // the suffix off with mid(path.size()), and later files[0] and files[1] stand for the store
    // and its WAL.
    const QStringList files{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    {
        // The files are copied while this container is open, since closing it would checkpoint the
        // WAL and delete it. Nothing here creates the killed folder, so makeContainer has to.
        auto container = StoreSchema::makeContainer(killed + QStringLiteral("/default.store"));
        ModelContext context(*container);
        context.setAutosaveEnabled(false);
        context.insert(std::make_shared<Notebook>(QStringLiteral("kept"), QString(), NotebookStatus::exploratory));
        context.save();
        // The files as they are while the run holds them: its commit still in the WAL.
        for (const QString &file : files)
            ASSERT_TRUE(QFile::copy(killed + QStringLiteral("/default.store") + file.mid(path.size()), file));
    }
    test::UnwritableFiles unwritable(files + QStringList{next});
    // The folder is refused along with the files, so no new file can be made beside them. Where
    // that cannot be enforced the saves below would succeed, so the test is skipped.
    if (!unwritable.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";

    auto container = StoreSchema::makeContainer(path);
    // A context that only reads while the store cannot be written, and stays open.
    ModelContext idle(*container);
    idle.setAutosaveEnabled(false);
    // The row was committed to the WAL and not checkpointed, so finding it shows that the WAL is
    // read even though nothing can be written.
    ASSERT_EQ(idle.fetchCount<Notebook>(), 1);
    // Autosave stays on in this context; the last part of the test depends on it.
    ModelContext edits(*container);
    auto notebook = edits.fetch<Notebook>().front();
    notebook->setTitle(QStringLiteral("renamed"));
    edits.insert(std::make_shared<AgentChat>(QUuid::createUuid(), QStringLiteral("first")));
    // The second attempt shows that a refused save leaves the context able to try again, with the
    // same error and the same changes pending.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            edits.save();
            FAIL() << "a save to an unwritable store succeeded";
        } catch (const StoreError &error) {
            EXPECT_NE(error.description().indexOf(QStringLiteral("readonly")), -1) << error.what();
        }
        ASSERT_TRUE(edits.saveFailure());
        // The container passes on the failure of its context, so a caller can learn of unsaved
        // changes without knowing which context holds them.
        EXPECT_EQ(container->unsavedChangesFailure(), edits.saveFailure());
        EXPECT_TRUE(edits.hasChanges());
    }

    unwritable.release();
    // The same container must write now, without being opened again, although it was opened while
    // the store was unwritable. The recorded failure has to clear in the context and in the
    // container.
    ASSERT_NO_THROW(edits.save());
    EXPECT_FALSE(edits.saveFailure());
    EXPECT_FALSE(container->unsavedChangesFailure());
    // This context did its reading before the files became writable, and must be able to write as
    // well.
    idle.insert(std::make_shared<AgentChat>(QUuid::createUuid(), QStringLiteral("second")));
    ASSERT_NO_THROW(idle.save());

    // Refused again while the run goes on: nobody saves, the autosave tries again by itself.
    test::UnwritableFiles again(QStringList{files[0], files[1]});
    if (!again.held())
        GTEST_SKIP() << "this file system or user cannot make a file unwritable";
    notebook->setTitle(QStringLiteral("renamed again"));
    // No save is called here. Running the event loop lets the autosave run and fail, which is what
    // sets saveFailure().
    ASSERT_TRUE(test::pumpUntil([&] { return edits.saveFailure().has_value(); }));
    EXPECT_TRUE(container->unsavedChangesFailure());
    again.release();
    // Nothing is edited after the release, so only a retry started by the context itself can clear
    // the pending changes.
    ASSERT_TRUE(test::pumpUntil([&] { return !edits.hasChanges(); }));
    EXPECT_FALSE(edits.saveFailure());
    EXPECT_FALSE(container->unsavedChangesFailure());

    ModelContext reader(*container);
    const auto notebooks = reader.fetch<Notebook>();
    ASSERT_EQ(notebooks.size(), 1u);
    EXPECT_EQ(notebooks.front()->title(), QStringLiteral("renamed again"));
    QStringList chats;
    for (const auto &chat : reader.fetch<AgentChat>({.sortBy = {{QStringLiteral("title")}}}))
        chats << chat->title();
    // Each title appears once: the two refused saves before the first chat was written left no
    // copies behind.
    EXPECT_EQ(chats, (QStringList{"first", "second"}));
}

// SQLite maps the store's WAL index (-shm) for writing, and once that file refuses writes (the
// immutable flag here; a file system that stops taking them) the kernel answers a write into the
// mapping with SIGBUS. A process holding the store must keep running on every path that would
// write there (closing the last connection checkpoints, a read takes a read mark, a save restarts
// a checkpointed log), keep its edits pending, and write them once the folder takes writes again.
// The process is a child, so that a death fails the test and the flags are always lifted.
TEST(ModelContainerTest, AStoreThatStopsTakingWritesWhileOpenKeepsTheProcessRunningAndWritesItsEditsOnce)
{
    QTemporaryDir probeFolder;
    ASSERT_TRUE(probeFolder.isValid());
    const QString probe = probeFolder.filePath(QStringLiteral("probe"));
    test::writeFile(probe, "probe");
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may set the immutable flag, the one refusal that faults a writable mapping "
                        "(permissions alone leave an open mapping writable)";
    if (!test::UnwritableFiles({probe}).held())
        GTEST_SKIP() << "this file system does not take the immutable flag (FS_IOC_SETFLAGS), so no file can refuse "
                        "writes to an open mapping";

    // What the store must hold once the child has ended: the notebook titles in sorted order and
    // the number of chats.
    struct Case {
        const char *scenario;
        QStringList titles;
        int chats;
    };
    // Each path on its own, in a process of its own: a death on one still runs the others.
    const auto run = [](const char *scenario, const QStringList &titles, int chats) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString store = folder.filePath(QStringLiteral("store/default.store"));
        // Declared after the folder, so on an early return the process is destroyed, and with it
        // killed, before its folder is removed.
        QProcess child;
        // Standard output carries the answers line by line; standard error is kept apart so that
        // it can be quoted in a failure message.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(test::storeChildPath(), {store, QString::fromLatin1(scenario)});
        // Waits until a whole line is there, and gives up when the child ends or stays silent for
        // 30 seconds. The result is then usually empty, which fails the comparison at the call.
        const auto line = [&child] {
            while (!child.canReadLine() && child.waitForReadyRead(30000)) {
            }
            return QString::fromUtf8(child.readLine()).trimmed();
        };
        // Waits for the child to end, up to 30 seconds, so it belongs in failure messages only:
        // googletest evaluates what is streamed after a check just when that check fails. For a
        // crash, Qt on Unix gives the signal number as the exit code.
        const auto death = [&child] {
            child.waitForFinished(30000);
            return child.exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("the process died of signal %1 (%2)").arg(child.exitCode()).arg(strsignal(child.exitCode()))
                       : QStringLiteral("the process ended with %1: %2")
                             .arg(child.exitCode())
                             .arg(QString::fromUtf8(child.readAllStandardError()));
        };
        // The two sides take turns: the child says ready, is told refused, answers, is told
        // writable and ends with done. The files may be blocked only after ready, when the child
        // has the store open.
        ASSERT_EQ(line().toStdString(), "ready") << death().toStdString();
        {
            test::UnwritableFiles unwritable(
                {QFileInfo(store).absolutePath(), store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm")});
            ASSERT_TRUE(unwritable.held());
            // What was written before has reached the disk: its mapping's pages are clean again and
            // fault on their next write.
            ::sync();
            child.write("refused\n");
            const QString answer = line();
            // string_view compares the text; comparing the plain pointers would compare addresses.
            // The quit scenario has its own answer, while the others must report SQLite's
            // read-only error with their changes kept.
            if (std::string_view(scenario) == "quit")
                EXPECT_EQ(answer.toStdString(), "ended") << death().toStdString();
            else
                EXPECT_EQ(answer.toStdString(), "kept: attempt to write a readonly database") << death().toStdString();
            ASSERT_EQ(child.state(), QProcess::Running) << death().toStdString();
        }
        // Sent after the block above has closed, because the guard that refuses writes ends with
        // it.
        child.write("writable\n");
        EXPECT_EQ(line().toStdString(), "done") << death().toStdString();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

        // Read as another program would: whole, the edit in it once.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(store.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // Collects the first column of each row as text, in the order the query returns them.
        const auto texts = [db](const char *sql) {
            QStringList found;
            sqlite3_stmt *statement = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            while (sqlite3_step(statement) == SQLITE_ROW)
                found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
            return found;
        };
        // A sound database answers this check with the single row ok; otherwise the rows describe
        // the problems.
        EXPECT_EQ(texts("PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(texts("SELECT title FROM Notebook ORDER BY title"), titles);
        EXPECT_EQ(texts("SELECT title FROM AgentChat").size(), chats);
        sqlite3_close(db);
    };
    // The scenarios that keep their edits must end with exactly one chat, as two would mean that a
    // retry wrote it twice. The quit scenario expects the original title and no chat.
    for (const auto &[scenario, titles, chats] : std::vector<Case>{
             {"retry", {"renamed"}, 1},
             {"checkpointed", {"large", "renamed"}, 1},
             {"read", {"renamed", "second"}, 1},
             {"quit", {"first"}, 0},
         }) {
        // Names the scenario in any failure. An ASSERT inside run leaves only that call, so the
        // remaining scenarios are still tried.
        SCOPED_TRACE(scenario);
        run(scenario, titles, chats);
    }
}
