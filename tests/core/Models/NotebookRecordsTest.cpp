/*
 * Exercises notebooks, their blocks, chats and messages, first as plain objects and then through a
 * store in a temporary folder. The in-memory tests cover defaults, raw strings and setters that
 * depend on the kind of block. The store tests insert records into a ModelContext, save explicitly
 * and fetch them back by predicate. One of them also reads the saved file with the sqlite3
 * command-line tool, so the stored JSON is checked apart from the code that wrote it.
 */
#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vorn;

TEST(NotebookRecordsTest, NewRecordsHaveTheirDefaults)
{
    const Notebook notebook(QStringLiteral("Untitled Notebook"), QString(), NotebookStatus::exploratory);
    EXPECT_FALSE(notebook.id().isNull());
    EXPECT_EQ(notebook.title(), QStringLiteral("Untitled Notebook"));
    // Both stamps must hold the same instant. Two separate clock readings could differ by a
    // millisecond and break this equality.
    EXPECT_EQ(notebook.createdAt(), notebook.updatedAt());
    EXPECT_FALSE(notebook.isPublished());
    EXPECT_FALSE(notebook.lastRefreshedAt().has_value());

    // Walking the whole list holds a kind added to it later to the same defaults.
    for (const NotebookBlockKind kind : allNotebookBlockKinds) {
        const NotebookBlock block(notebook.id(), kind, 3);
        EXPECT_EQ(block.notebookId(), notebook.id());
        EXPECT_EQ(block.blockType(), kind);
        EXPECT_EQ(block.sortOrder(), 3);
        // The conditions are joined, so a failure says that one of the three texts is not empty
        // but not which.
        EXPECT_TRUE(block.title().isEmpty() && block.configJSON().isEmpty() && block.cachedResultJSON().isEmpty());
        EXPECT_EQ(block.blockHeight(), 380.0);
        EXPECT_EQ(block.blockWidthFraction(), 1.0);
        EXPECT_EQ(block.dashboardSortOrder(), 0);
        EXPECT_FALSE(block.isHiddenInDashboard() || block.dashboardInline() || block.notebookInline());
    }

    const AgentChat chat(notebook.id(), QStringLiteral("New Chat"));
    EXPECT_EQ(chat.notebookId(), notebook.id());
    EXPECT_EQ(chat.createdAt(), chat.updatedAt());
    const AgentMessage message(chat.id(), AgentMessageRole::user, QStringLiteral("hi"));
    EXPECT_EQ(message.chatId(), chat.id());
    EXPECT_FALSE(message.feedbackRaw().has_value());
}

TEST(NotebookRecordsTest, RawValuesAreExact)
{
    EXPECT_EQ(notebookStatusFromRawValue(u"In Progress"), NotebookStatus::inProgress);
    EXPECT_EQ(notebookStatusFromRawValue(u"in progress"), std::nullopt);
    EXPECT_EQ(notebookStatusFromRawValue(u"InProgress"), std::nullopt);
    // One kind has three spellings: singleValue in code, "metric" as the raw value and "Single
    // Value" for display. Reading "singleValue" as a raw value must therefore fail.
    EXPECT_EQ(notebookBlockKindFromRawValue(u"metric"), NotebookBlockKind::singleValue);
    EXPECT_EQ(notebookBlockKindFromRawValue(u"singleValue"), std::nullopt);
    EXPECT_EQ(displayName(NotebookBlockKind::singleValue), QStringLiteral("Single Value"));
    const StatusColor approved = statusColor(NotebookStatus::approved);
    EXPECT_DOUBLE_EQ(approved.red, 0.42);
    EXPECT_DOUBLE_EQ(approved.green, 0.65);
    EXPECT_DOUBLE_EQ(approved.blue, 0.52);
    EXPECT_EQ(agentMessageRoleFromRawValue(u"assistant"), AgentMessageRole::assistant);
    EXPECT_EQ(rawValue(AgentMessageFeedback::up), QStringLiteral("up"));
}

TEST(NotebookRecordsTest, TextContentBelongsToTextBlocksOnly)
{
    const QUuid notebookId = QUuid::createUuid();
    NotebookBlock query(notebookId, NotebookBlockKind::query, 0);
    // The configuration is filled on purpose: textContent must stay empty for a query block even
    // though configJSON holds text.
    query.setConfigJSON(QStringLiteral(R"({"sql":"SELECT 1"})"));
    EXPECT_EQ(query.textContent(), QString());
    NotebookBlock chart(notebookId, NotebookBlockKind::chart, 1);
    // Taken before the ignored call, to show that a refused write leaves updatedAt alone as well
    // as configJSON.
    const QDateTime before = chart.updatedAt();
    chart.setTextContent(QStringLiteral("# ignored"));
    EXPECT_TRUE(chart.configJSON().isEmpty());
    EXPECT_EQ(chart.updatedAt(), before);

    NotebookBlock text(notebookId, NotebookBlockKind::text, 2);
    text.setTextContent(QStringLiteral("# Notes"));
    // A text block keeps its text directly in configJSON, with no JSON wrapped around it.
    EXPECT_EQ(text.configJSON(), QStringLiteral("# Notes"));
    const QDateTime written = text.updatedAt();
    int updates = 0;
    // Connected after the first write, so the count of 1 belongs to the repeated write alone.
    QObject::connect(&text, &NotebookBlock::updatedAtChanged, [&] { ++updates; });
    // QDateTime resolves to milliseconds. Without the pause both writes could get the same stamp,
    // and the strict comparison below would fail.
    QThread::msleep(2);
    text.setTextContent(QStringLiteral("# Notes"));
    EXPECT_GT(text.updatedAt(), written) << "the same text still moves updatedAt";
    EXPECT_EQ(updates, 1);
}

TEST(NotebookRecordsTest, FeedbackReadsOnlyUpAndDown)
{
    AgentMessage message(QUuid::createUuid(), AgentMessageRole::assistant, QString());
    // An unknown raw text can be stored, but the typed getter reads it as no feedback. The typed
    // setter writes through to the raw field, as the next checks show.
    message.setFeedbackRaw(QStringLiteral("sideways"));
    EXPECT_EQ(message.feedback(), std::nullopt);
    message.setFeedback(AgentMessageFeedback::up);
    EXPECT_EQ(message.feedbackRaw(), QStringLiteral("up"));
    message.setFeedback(std::nullopt);
    EXPECT_EQ(message.feedbackRaw(), std::nullopt) << "absent, not an empty text";
}

TEST(NotebookRecordsTest, RecordsAreIdentifiedByTheStoreAndDeletingANotebookKeepsItsBlocks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("n.store")));
    ModelContext context(*container);
    // With autosave off, the explicit save calls decide when changes reach the store.
    context.setAutosaveEnabled(false);
    auto notebook = std::make_shared<Notebook>(QStringLiteral("A"), QString(), NotebookStatus::exploratory);
    auto twin = std::make_shared<Notebook>(QStringLiteral("A"), QString(), NotebookStatus::exploratory);
    // The twin gets the same id and stamps on top of the same title, so these fields cannot tell
    // the two records apart and the store's own identifier has to.
    twin->setId(notebook->id());
    twin->setCreatedAt(notebook->createdAt());
    twin->setUpdatedAt(notebook->updatedAt());
    context.insert(notebook);
    context.insert(twin);
    context.insert(std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::text, 0));
    context.save();

    const FetchDescriptor byId{.predicate = Predicate::equal(QStringLiteral("id"), notebook->id())};
    const auto first = context.fetch<Notebook>(byId);
    const auto second = context.fetch<Notebook>(byId);
    ASSERT_EQ(first.size(), 2u) << "no uniqueness on id";
    // Fetching again must yield the same handle for the same record, while the two records with
    // equal ids stay separate.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[0]->persistentModelID(), first[1]->persistentModelID());

    context.remove(*notebook);
    context.remove(*twin);
    context.save();
    EXPECT_EQ(context.fetchCount<Notebook>(), 0);
    // The block refers to its notebook by id value, so it is still counted after both notebooks
    // are gone. The local shared_ptr keeps the notebook object alive, which is why its id can
    // still be read here.
    EXPECT_EQ(context.fetchCount<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebook->id())}), 1);
}

// What the sqlite3 tool prints for `sql` on the store file.
static QString storeCLI(const QString &file, const QString &sql)
{
    // The arguments go to the process as a list without a shell, so the SQL needs no extra
    // quoting. The tool must be found on the PATH.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {file, sql});
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a QString.
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(NotebookRecordsTest, ABlocksConfigurationAndCacheSurviveTheStore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("n.store"));
    const QUuid notebookId = QUuid::createUuid();
    QueryBlockConfig config{.connectionKeychainId = QStringLiteral("k1"), .connectionName = QStringLiteral("Shop"),
                            .databaseType = QStringLiteral("postgres"), .databaseName = QStringLiteral("shop"),
                            .schemaName = QStringLiteral("public"), .queryText = QStringLiteral("SELECT 'ü' AS a"),
                            .outputName = QStringLiteral("q1"), .rowLimit = 500};
    QueryResult result;
    result.columns = {{QStringLiteral("a"), QStringLiteral("text"), std::nullopt, 0}};
    // The two rows hold "ü" and a database null, which tests non-ASCII text and keeps a null cell
    // distinct from a missing one.
    result.rows = QueryRows{QueryRow{{QStringLiteral("a"), QueryRowInfo{.value = DatabaseValue::ofString(QStringLiteral("ü")), .dataType = QStringLiteral("text")}}},
                            QueryRow{{QStringLiteral("a"), QueryRowInfo{.value = DatabaseValue::null(), .dataType = QStringLiteral("text")}}}};
    {
        // This scope destroys the context and container before the file is read again, so what
        // follows has to come from disk and not from objects still in memory.
        auto container = StoreSchema::makeContainer(path);
        ModelContext context(*container);
        context.setAutosaveEnabled(false);
        auto block = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::query, 0);
        block->saveQueryBlockConfig(config);
        block->saveCachedResult(CachedQueryData::from(result));
        context.insert(block);
        context.save();
    }
    // json_type prints "null" for a stored JSON null, whereas json_extract would give an SQL NULL
    // that prints as nothing, just like a missing path. The tool separates columns with "|", hence
    // q1|500|null|ü.
    EXPECT_EQ(storeCLI(path, QStringLiteral("SELECT json_extract(configJSON, '$.outputName'), json_extract(configJSON, '$.rowLimit'),"
                                            " json_type(cachedResultJSON, '$.rows[1].a'), json_extract(cachedResultJSON, '$.rows[0].a')"
                                            " FROM NotebookBlock")),
              QStringLiteral("q1|500|null|ü"));

    auto container = StoreSchema::makeContainer(path);
    ModelContext context(*container);
    const auto blocks = context.fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("notebookId"), notebookId)});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->queryBlockConfig(), config);
    const auto cached = blocks[0]->cachedQueryData();
    ASSERT_TRUE(cached);
    const QueryResult restored = cached->toQueryResult();
    // Row 1 must still have a cell that holds a null value; a dropped cell would not satisfy this.
    EXPECT_EQ(restored.value(0, QStringLiteral("a"))->value, DatabaseValue::ofString(QStringLiteral("ü")));
    EXPECT_EQ(restored.value(1, QStringLiteral("a"))->value, DatabaseValue::null());
}
