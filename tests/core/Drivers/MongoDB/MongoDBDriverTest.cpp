/*
 * Runs the MongoDB driver against a real server and checks connecting, catalog, paging, writes and
 * prompt texts. Read tests use the chinook sample database; write tests get a database of their
 * own, which they seed and inspect through pymongo, so that what the driver stored is judged by a
 * second client. Helpers await a task and reduce its failure to a kind, a message or the text
 * shown to the user. Much of the write coverage follows one path: read a document, edit its values
 * or its JSON text, save it, then compare the stored BSON kinds as well as the values.
 */
#include "Drivers/MongoDB/MongoDBDriver.h"

#include "Drivers/MongoDB/MongoClientError.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Drivers/MongoDB/MongoError.h"
#include "MongoDBTestSupport.h"
#include "Services/ErrorDescription.h"
#include "support/ErrorOf.h"

#include <QTimeZone>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::errorOf;
using test::wait;

MongoError::Kind mongoErrorOf(auto task)
{
    // The task is moved along because QCoro tasks cannot be copied; the same holds for the two
    // helpers below.
    return errorOf<MongoError>(std::move(task)).kind();
}

// What the user reads of a failed task.
std::string shownFailureOf(auto task)
{
    try {
        wait(std::move(task));
    } catch (...) {
        // The exception is passed on as a pointer to whatever is in flight, so this works for any
        // error type, including ones the tests do not name.
        return localizedDescription(std::current_exception()).toStdString();
    }
    // Reached only if the task succeeded. The empty string then lets the caller's comparison fail
    // as well, without stopping the test.
    ADD_FAILURE() << "expected an error";
    return {};
}

std::string clientErrorOf(auto task)
{
    return errorOf<MongoClientError>(std::move(task)).what();
}

QStringList names(const QList<CollectionHandle> &collections)
{
    QStringList list;
    for (const auto &collection : collections)
        list << collection->name();
    return list;
}

// Base for tests that need the server. The driver starts out unconnected, and a test calls connect
// when it wants a database, which leaves room to check behaviour without a handle.
class MongoDBDriverTest : public ::testing::Test {
protected:
    void SetUp() override { VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI"); }
    void connect(const QString &database) { wait(driver_.connect(test::mongoURI(database))); }
    FindDocumentsRequest page(QString collection, QString filter = {}, qint64 skip = 0, qint64 limit = 300)
    {
        // The filter travels as one string under the key rawQuery, in the form the user would type
        // it; parsing it is left to the driver. An empty filter is expected to match everything.
        return {.collection = std::move(collection),
                .filter = {{QStringLiteral("rawQuery"), DatabaseValue::ofString(std::move(filter))}},
                .skip = skip,
                .limit = limit};
    }
    MongoDBDriver driver_;
};

TEST_F(MongoDBDriverTest, ConnectingRefusesWhatCannotWorkAndKeepsTheEarlierDatabase)
{
    // A working connection comes first, so that the failing attempts below have an earlier
    // database they could wrongly replace.
    connect(QStringLiteral("chinook"));
    const QString wrongPassword =
        test::mongoURI(QStringLiteral("chinook")).replace(test::serverAddress("VORN_TEST_MONGODB_PASSWORD"), "wrong");
    // A user and no password (a saved connection's URI keeps its password in the keyring): the
    // login fails, it must not bring the program down.
    const QString noPassword =
        test::mongoURI(QStringLiteral("chinook")).replace(":" + test::serverAddress("VORN_TEST_MONGODB_PASSWORD") + "@", "@");
    // The address with port 1 carries a selection timeout of 300 ms; without it the client library
    // would wait far longer before reporting that no server answers.
    const struct {
        QString uri;
        const char *message;
    } cases[] = {
        {QString(), "Invalid URI"},
        {QStringLiteral("http://127.0.0.1/chinook"), "Invalid URI"},
        {QStringLiteral("mongodb://127.0.0.1:%1").arg(test::serverAddress("VORN_TEST_MONGODB_PORT")), "names no database"},
        {QStringLiteral("mongodb://127.0.0.1:1/chinook?serverSelectionTimeoutMS=300"), "No suitable servers"},
        {wrongPassword, "Authentication failed"},
        {noPassword, "Authentication failed"},
    };
    for (const auto &c : cases) {
        EXPECT_THAT(clientErrorOf(driver_.connect(c.uri)), ::testing::HasSubstr(c.message)) << c.uri.toStdString();
        // ping must refuse the same URIs for the same reason, but as a DatabaseError with its own
        // prefix around the client's message.
        const DatabaseError ping = errorOf(driver_.ping(c.uri));
        EXPECT_EQ(ping.code(), DatabaseError::Code::connectionFailed);
        EXPECT_TRUE(ping.message().startsWith("Ping failed: ")) << ping.message().toStdString();
        EXPECT_TRUE(ping.message().contains(QString::fromUtf8(c.message))) << ping.message().toStdString();
    }
    const auto current = wait(driver_.currentDatabaseWrapper());
    // Both levels are asserted before the name is read, since the wrapper may be absent and the
    // pointer inside it may be null.
    ASSERT_TRUE(current && *current);
    EXPECT_EQ((*current)->name(), u"chinook");
    EXPECT_EQ(wait(driver_.getBuildInfo()), (BuildInfo{.version = "4.4.0", .databaseType = DatabaseType::mongodb}));
    // A good URI still pings after the failures above; wait would let an error escape and fail the
    // test.
    wait(driver_.ping(test::mongoURI(QStringLiteral("chinook"))));
}

TEST_F(MongoDBDriverTest, FixedAnswersAndTheMissingHandle)
{
    using Code = DatabaseError::Code;
    // Nothing is connected yet. These calls must report the missing handle, even those that have
    // no real implementation: renameCollection gives databaseNotInitialized here and
    // notImplemented once connected, so the handle is checked first.
    EXPECT_EQ(mongoErrorOf(driver_.listCollections(std::nullopt)), MongoError::Kind::databaseNotInitialized);
    EXPECT_EQ(mongoErrorOf(driver_.findDocuments(page("Track"))), MongoError::Kind::databaseNotInitialized);
    EXPECT_EQ(mongoErrorOf(driver_.switchDatabase("x")), MongoError::Kind::databaseNotInitialized);
    EXPECT_EQ(mongoErrorOf(driver_.renameCollection(std::nullopt, "a", "b")), MongoError::Kind::databaseNotInitialized);
    EXPECT_EQ(mongoErrorOf(driver_.executeRawQuery("x", std::nullopt)), MongoError::Kind::databaseNotInitialized);
    EXPECT_STREQ(MongoError::databaseNotInitialized().what(), "MongoError.databaseNotInitialized");
    // Unlike its neighbours, getIndexes answers with an empty list without a connection, and
    // disconnect completes with nothing to close.
    EXPECT_TRUE(wait(driver_.getIndexes("Track", std::nullopt)).isEmpty());
    wait(driver_.disconnect());

    connect(QStringLiteral("chinook"));
    // The operations run while this array is being built; the loop afterwards only compares the
    // errors they left.
    const struct {
        DatabaseError error;
        Code code;
        const char *message;
    } cases[] = {
        {errorOf(driver_.reconnect()), Code::notImplemented, "MongoDB driver reconnect not yet implemented"},
        {errorOf(driver_.getDatabaseMetadata()), Code::notImplemented, "MongoDB driver not yet implemented"},
        {errorOf(driver_.getSchema("Track", std::nullopt)), Code::notImplemented, "MongoDB schema introspection not yet implemented"},
        {errorOf(driver_.getInformationSchema()), Code::notImplemented, "MongoDB driver not yet implemented"},
        {errorOf(driver_.deleteCollection("Track", std::nullopt)), Code::notImplemented, "MongoDB driver not yet implemented"},
        {errorOf(driver_.renameCollection(std::nullopt, "a", "b")), Code::notImplemented, "MongoDB collection rename not yet implemented"},
        {errorOf(driver_.createSchema("s", {})), Code::notImplemented, "Creating schemas is not supported for this database type"},
        {errorOf(driver_.addColumn("t", std::nullopt, {})), Code::notImplemented, "Schema modification not supported for this database type"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message));
        EXPECT_FALSE(c.error.details() || c.error.hint() || c.error.query() || c.error.position());
    }
    EXPECT_FALSE(wait(driver_.getCurrentDeploymentUrl()));

    const auto raw = wait(driver_.executeRawQuery("db.Track.find({})", std::nullopt));
    // The raw query text is not executed. The answer is one row that echoes the text and explains
    // why, and the size checks must stop the test before the columns and the row are indexed.
    ASSERT_EQ(raw.size(), 1);
    ASSERT_EQ(raw[0].columns.size(), 3);
    EXPECT_EQ(raw[0].columns[2].name, u"note");
    EXPECT_EQ(raw[0].columns[2].index, 2);
    EXPECT_EQ(raw[0].totalCount, 1);
    // value gives the cell as displayed and rawValue the underlying value; for this note both hold
    // plain strings without added quotes.
    EXPECT_EQ(raw[0].value(0, "query")->value, DatabaseValue::ofString("db.Track.find({})"));
    EXPECT_EQ(raw[0].rawValue(0, "message"), DatabaseValue::ofString("MongoDB uses document-based queries, not SQL"));

    // Read-only text runs nothing either: the same note, whatever the text says.
    const auto readOnly = wait(driver_.executeReadOnlyQuery("db.Track.deleteMany({})", std::nullopt, QueryOrigin::untyped));
    ASSERT_EQ(readOnly.size(), 1);
    EXPECT_EQ(readOnly[0].rawValue(0, "message"), DatabaseValue::ofString("MongoDB uses document-based queries, not SQL"));
    EXPECT_EQ(readOnly[0].rawValue(0, "query"), DatabaseValue::ofString("db.Track.deleteMany({})"));
}

TEST_F(MongoDBDriverTest, CatalogOfChinookAndOfNewDatabases)
{
    connect(QStringLiteral("chinook"));
    const QStringList chinook = names(wait(driver_.listCollections(std::nullopt)));
    // The list comes back sorted by name, and the comparison is exact, so the server's chinook
    // must hold these collections and no others.
    EXPECT_EQ(chinook, (QStringList{"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                                    "MediaType", "Playlist", "PlaylistTrack", "Track"}));
    QStringList databases;
    for (const auto &database : wait(driver_.listDatabases()))
        databases << database->name();
    // Only membership is checked, because the server also holds databases that other tests create.
    EXPECT_TRUE(databases.contains("chinook"));

    const QString fresh = test::uniqueDatabase("catalog_");
    // MongoDB creates a database on its first write, so switching to an unused name succeeds and
    // its collection list is empty.
    wait(driver_.switchDatabase(fresh));
    EXPECT_TRUE(wait(driver_.listCollections(std::nullopt)).isEmpty());
    // Created out of order on purpose. The expected B, a, b follows code points, where capitals
    // precede small letters; a case-insensitive sort would put a first.
    for (const char *name : {"b", "B", "a"})
        wait(driver_.createCollection(name));
    const auto listed = wait(driver_.listCollections(std::nullopt));
    EXPECT_EQ(names(listed), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(listed[0]->type(), u"collection");
    EXPECT_FALSE(listed[0]->schema());
    EXPECT_NE(listed[0]->id(), listed[1]->id());
    // An existing name is the server's error, not a silent success.
    EXPECT_THAT(clientErrorOf(driver_.createCollection("a")), ::testing::HasSubstr("already exists"));

    const QString created = test::uniqueDatabase("created_");
    // An empty database does not exist in MongoDB, so the driver is expected to create something
    // and drop it again. The test reads the commands the server received: a create, then a drop,
    // in that order.
    wait(driver_.createDatabase(created, {}));
    const QStringList sent = test::commandsSentTo(created);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].endsWith(" create")) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].endsWith(" drop")) << sent[1].toStdString();
    // The part before the first space has to agree in both entries, so the two commands share that
    // leading field.
    EXPECT_EQ(sent[0].section(' ', 0, 0), sent[1].section(' ', 0, 0));
    // Creating a database must not switch to it: the current one is still the database chosen
    // before.
    EXPECT_EQ((*wait(driver_.currentDatabaseWrapper()))->name(), fresh);
}

TEST_F(MongoDBDriverTest, PagesOfChinook)
{
    connect(QStringLiteral("chinook"));
    // totalCount is the number of rows on this page, not in the collection: skipping 3300 tracks
    // leaves 203, fewer than the limit of 300.
    EXPECT_EQ(wait(driver_.findDocuments(page("Track", {}, 3300, 300))).totalCount, 203);
    const auto full = wait(driver_.findDocuments(page("Track", {}, 0, 300)));
    EXPECT_EQ(full.rows.size(), 300);
    EXPECT_EQ(full.rawRows.size(), 300);
    EXPECT_TRUE(full.columns.isEmpty());
    // A limit of 0 means no limit, which is why 1069 rows come back, more than the usual page of
    // 300.
    EXPECT_EQ(wait(driver_.findDocuments(page("Track", R"({"Milliseconds": {"$gt": 300000}})", 0, 0))).totalCount, 1069);
    // Reading a collection that does not exist is an empty page, not an error, as the server
    // itself treats it.
    EXPECT_EQ(wait(driver_.findDocuments(page("NoSuchCollection"))).totalCount, 0);

    // Descending by name puts World first. Its GenreId of 16 shows that the whole document was
    // moved, not just the sorted column.
    auto sorted = page("Genre", {}, 0, 2);
    sorted.sortBy = QStringLiteral("Name");
    sorted.ascending = false;
    const auto genres = wait(driver_.findDocuments(sorted));
    ASSERT_EQ(genres.rows.size(), 2);
    EXPECT_EQ(genres.rawValue(0, "Name"), DatabaseValue::ofString("World"));
    // The displayed value of a string carries its JSON quotes, while the raw value does not.
    // Saving must therefore start from the raw value, or the quotes would be stored.
    EXPECT_EQ(genres.value(0, "Name")->value, DatabaseValue::ofString("\"World\""));
    EXPECT_EQ(genres.value(0, "Name")->dataType, u"String");
    EXPECT_EQ(genres.value(0, "GenreId")->dataType, u"Int32");
    EXPECT_EQ(genres.rawValue(0, "GenreId"), DatabaseValue::ofInt(16));
    const QString id = genres.value(0, "_id")->value->asText();
    EXPECT_EQ(id.size(), 24);
    // The displayed _id is bare 24-digit text, so its kind survives only in the raw value, which
    // is what addresses the document later.
    EXPECT_EQ(genres.rawValue(0, "_id"), DatabaseValue::ofObjectID(id));
    EXPECT_TRUE(QueryResult::documentJSON(genres.rows[0]).contains("\"World\""));

    // Unreadable filter text fails instead of reading the page unfiltered.
    EXPECT_ANY_THROW(wait(driver_.findDocuments(page("Track", "{\"Milliseconds\": "))));
}

// Gives each test a fresh database name, so documents and command counts from other tests cannot
// interfere.
class MongoDBDriverWriteTest : public MongoDBDriverTest {
protected:
    void SetUp() override
    {
        MongoDBDriverTest::SetUp();
        // A skip or failure in the base SetUp returns only from that function. Without this check
        // the code below would try to connect to a server that is not available.
        if (IsSkipped() || HasFailure())
            return;
        database_ = test::uniqueDatabase("writes_");
        connect(database_);
    }
    // Reads through pymongo, bypassing the driver's own conversions. The filter is pasted into
    // Python source, so it must be valid there too. The output spells out number kinds, so 9
    // stored as Int32 and as Int64 compare as different.
    std::string read(const QString &filter) { return test::pymongo(database_, "dump(list(db.docs.find(" + filter + ")))").toStdString(); }
    QString database_;
};

TEST_F(MongoDBDriverWriteTest, WritesAreCheckedAndKeepWhatTheUserDidNotChange)
{
    // Stored by pymongo with kinds the driver's values cannot all express.
    test::pymongo(database_, R"(
from bson import Binary, Decimal128, Int64, Regex, Timestamp
db.docs.insert_one({"_id": 1, "i32": 7, "i64": Int64(8), "d": 1.5, "dec": Decimal128("7.10"),
  "bin": Binary(b"\x01\x02", 0), "ts": Timestamp(10, 2), "re": Regex("^a", "i"),
  "nested": {"a": 1, "bin": Binary(b"\x03", 0)}, "list": [1, Binary(b"\x04", 0), 3], "gone": "x"})
db.docs.insert_one({"_id": "507f1f77bcf86cd799439011", "name": "hex-looking string id"})
)");
    const auto before = wait(driver_.findDocuments(page("docs", R"({"_id": 1})")));
    ASSERT_EQ(before.rawRows.size(), 1);
    // A value the driver cannot express has no raw value, and neither does an object containing
    // one. An array instead drops just the elements it cannot express: [1, binary, 3] reads as [1,
    // 3].
    EXPECT_FALSE(before.rawValue(0, "bin"));
    EXPECT_FALSE(before.rawValue(0, "nested"));
    EXPECT_EQ(before.rawValue(0, "list"), DatabaseValue::ofArray({DatabaseValue::ofInt(1), DatabaseValue::ofInt(3)}));
    EXPECT_EQ(before.value(0, "bin")->value, DatabaseValue::ofString("Binary.createFromBase64(AQI=,  generic)"));

    // The data holds only what the read could convert, two numbers changed: the replacement stores
    // just that, so "gone" and every value of a kind the read could not convert are removed, and
    // the list's elements take the places the data gives them.
    DatabaseValue::Object data;
    for (const char *key : {"_id", "i64", "d", "dec", "list"})
        data.insert(key, *before.rawValue(0, key));
    // The new numbers are plain integers, yet the stored kind of the field decides how they are
    // written: i32 stays Int32 with 9, and d stays a double, as 2.0.
    data.insert("i32", DatabaseValue::ofInt(9));
    data.insert("d", DatabaseValue::ofInt(2));
    data.insert("added", DatabaseValue::ofDecimalString("1.25"));
    wait(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofInt(1)}, data));
    // Fields keep their stored order and the new one goes last. In the list, 1 meets a stored
    // Int32 and stays one, but 3 now takes the second place, where a binary stood, so no number
    // kind can be taken over and it becomes Int64.
    EXPECT_EQ(read(R"({"_id": 1})"),
              R"([{"_id": {"$numberInt": "1"}, "i32": {"$numberInt": "9"}, "i64": {"$numberLong": "8"}, )"
              R"("d": {"$numberDouble": "2.0"}, "dec": {"$numberDecimal": "7.10"}, )"
              R"("list": [{"$numberInt": "1"}, {"$numberLong": "3"}], "added": {"$numberDecimal": "1.25"}}])");
    // Saving unchanged content succeeds; a missing document fails, changing nothing.
    wait(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofInt(1)}, data));
    EXPECT_EQ(mongoErrorOf(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofInt(2)}, data)),
              MongoError::Kind::invalidData);
    // The user reads what was wrong, never the error's internal name.
    EXPECT_EQ(shownFailureOf(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofInt(2)}, data)),
              "The document is no longer in the collection.");
    EXPECT_EQ(shownFailureOf(driver_.deleteDocument("docs", std::nullopt,
                                                    {.columnName = "_id", .value = DatabaseValue::ofObjectID("abc")})),
              "An ObjectId is not 24 hexadecimal digits.");

    // A 24-hex string _id is addressed as the string it is, not as an ObjectId.
    const DatabaseRecordID stringID{.columnName = "_id", .value = DatabaseValue::ofString("507f1f77bcf86cd799439011")};
    // The data has no _id, yet the stored document keeps its own, as the read below shows.
    wait(driver_.updateDocument("docs", std::nullopt, stringID, {{"name", DatabaseValue::ofString("renamed")}}));
    EXPECT_EQ(read(R"({"_id": "507f1f77bcf86cd799439011"})"), R"([{"_id": "507f1f77bcf86cd799439011", "name": "renamed"}])");
    const DatabaseRecordID objectID{.columnName = "_id", .value = DatabaseValue::ofObjectID("507f1f77bcf86cd799439011")};
    // The same 24 digits as an ObjectId match nothing, so the string document survives until it is
    // addressed by its own kind. Deleting it a second time then fails, because nothing is left to
    // match.
    EXPECT_EQ(mongoErrorOf(driver_.deleteDocument("docs", std::nullopt, objectID)), MongoError::Kind::invalidData);
    wait(driver_.deleteDocument("docs", std::nullopt, stringID));
    EXPECT_EQ(mongoErrorOf(driver_.deleteDocument("docs", std::nullopt, stringID)), MongoError::Kind::invalidData);

    // Ids that are no ObjectId fail before anything is sent.
    const qsizetype sentBefore = test::commandsSentTo(database_).size();
    // The three values are too short, one digit short at 23, and empty.
    for (const char *bad : {"abc", "507f1f77bcf86cd79943901", ""}) {
        const DatabaseRecordID id{.columnName = "_id", .value = DatabaseValue::ofObjectID(bad)};
        EXPECT_EQ(mongoErrorOf(driver_.updateDocument("docs", std::nullopt, id, data)), MongoError::Kind::invalidData);
        EXPECT_EQ(mongoErrorOf(driver_.deleteDocument("docs", std::nullopt, id)), MongoError::Kind::invalidData);
    }
    // An unchanged command count shows that the ids were refused locally; a failing server reply
    // alone would not prove that. The count is compared before pymongo queries the same database.
    EXPECT_EQ(test::commandsSentTo(database_).size(), sentBefore);
    EXPECT_EQ(test::pymongo(database_, "print(len(list(db.docs.find())))"), "1");
}

TEST_F(MongoDBDriverWriteTest, InsertsEveryValueKindAndRefusesADuplicateID)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // One field for each kind of value the driver is expected to write, nested ones included, so
    // the comparison below covers the conversion to BSON kind by kind.
    const DatabaseValue::Object document{
        {"_id", DatabaseValue::ofString("k")},
        {"flag", DatabaseValue::ofBool(true)},
        {"n", DatabaseValue::ofInt(5)},
        {"x", DatabaseValue::ofDouble(0.5)},
        {"when", DatabaseValue::ofDate(DatabaseDate::fromUnixSeconds(1705314600))},
        {"raw", DatabaseValue::ofData(QByteArray("\x01\x02", 2))},
        {"uuid", DatabaseValue::ofUuid(uuid)},
        {"dec", DatabaseValue::ofDecimalString("10.50")},
        {"oid", DatabaseValue::ofObjectID("507f1f77bcf86cd799439011")},
        {"list", DatabaseValue::ofArray({DatabaseValue::ofString("a"), DatabaseValue::null()})},
        {"obj", DatabaseValue::ofObject({{"inner", DatabaseValue::ofInt(1)}})},
    };
    wait(driver_.createDocument("docs", std::nullopt, document));
    // Three rules show in the result. The keys come out sorted, not in the order written above;
    // integers without a stored predecessor become Int64, also inside objects; and the date is
    // kept in milliseconds, so 1705314600 seconds become 1705314600000.
    EXPECT_EQ(read("{}"),
              R"([{"_id": "k", "dec": {"$numberDecimal": "10.50"}, "flag": true, "list": ["a", null], )"
              R"("n": {"$numberLong": "5"}, "obj": {"inner": {"$numberLong": "1"}}, "oid": {"$oid": "507f1f77bcf86cd799439011"}, )"
              R"("raw": {"$binary": {"base64": "AQI=", "subType": "00"}}, )"
              R"("uuid": {"$binary": {"base64": "D4+tW9nLRp+hZXCGdyiVDg==", "subType": "04"}}, )"
              R"("when": {"$date": {"$numberLong": "1705314600000"}}, "x": {"$numberDouble": "0.5"}}])");
    // E11000 is the server's duplicate key code; the insert must surface it and not overwrite the
    // document.
    EXPECT_THAT(clientErrorOf(driver_.createDocument("docs", std::nullopt, {{"_id", DatabaseValue::ofString("k")}})),
                ::testing::HasSubstr("E11000"));
    // A decimal text that is no number is refused as invalid data, and the count below confirms
    // that no document was added.
    EXPECT_EQ(mongoErrorOf(driver_.createDocument("docs", std::nullopt, {{"bad", DatabaseValue::ofDecimalString("1.2.3")}})),
              MongoError::Kind::invalidData);
    EXPECT_EQ(test::pymongo(database_, "print(len(list(db.docs.find())))"), "1");
}

// A document the server holds with an empty field name (it allows them) saves after an edit of
// another field, keeping that field.
TEST_F(MongoDBDriverWriteTest, ADocumentWithAnEmptyFieldNameSavesAnEditOfAnotherField)
{
    test::pymongo(database_, R"py(db.docs.insert_one({"_id": 1, "weird": {"": 3}, "note": "before"}))py");
    const auto found = wait(driver_.findDocuments(page("docs")));
    ASSERT_EQ(found.rawRows.size(), 1);
    // The object must have a raw value although one of its names is empty; it is dereferenced
    // below to be sent back unchanged.
    ASSERT_TRUE(found.rawValue(0, "weird"));
    wait(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofInt(1)},
                                {{"_id", DatabaseValue::ofInt(1)}, {"weird", *found.rawValue(0, "weird")},
                                 {"note", DatabaseValue::ofString("after")}}));
    // The 3 is still an Int32, not the Int64 a new integer would get, so the stored kind is also
    // kept inside a nested object with an empty name.
    EXPECT_EQ(read("{}"), R"([{"_id": {"$numberInt": "1"}, "weird": {"": {"$numberInt": "3"}}, "note": "after"}])");
}

// The card's text, edited in one field and saved, leaves every other stored value as it was.
TEST_F(MongoDBDriverWriteTest, SavingTheDocumentTextKeepsWhatTheUserDidNotChange)
{
    test::pymongo(database_, R"py(
import datetime
from bson import Code, Int64, Regex
db.docs.insert_one({"_id": 1, "i64": Int64(8), "when": datetime.datetime(2024, 1, 2, 3, 4, 5, 678000),
  "re": Regex("^a", "i"), "code": Code("f()"), "scoped": Code("g(x)", {"x": Int64(1)}), "name": "before"})
)py");
    // The state before the edit serves as the expected result, so kinds that have no
    // DatabaseValue, such as code with a scope, are compared without being spelled out.
    const std::string stored = read("{}");
    const auto found = wait(driver_.findDocuments(page("docs")));
    ASSERT_EQ(found.rows.size(), 1);
    const QString text = QueryResult::documentJSON(found.rows[0]);
    QString edited = text;
    edited.replace(QStringLiteral("\"before\""), QStringLiteral("\"after\""));
    // Guards the test itself: if the displayed text did not contain the name as expected, the
    // replacement would do nothing and the save would prove little.
    ASSERT_NE(edited, text);
    // updateData gets the text as edited and as first shown, so it can tell untouched fields from
    // changed ones. The id comes from the raw value read with the page, which keeps its kind.
    const DatabaseValue::Object data = MongoDocumentEdit::updateData(edited, text);
    wait(driver_.updateDocument("docs", std::nullopt, {.columnName = "_id", .value = *found.rawValue(0, "_id")}, data));
    std::string expected = stored;
    // The replaced length of 8 is the word before with its two quotes.
    expected.replace(expected.find("\"before\""), 8, "\"after\"");
    EXPECT_EQ(read("{}"), expected);

    // Text that does not parse says so, in the user's words.
    try {
        // The text has one closing brace too many, so it must be rejected as a whole, not read up
        // to the first complete object.
        MongoDocumentEdit::updateData(QStringLiteral("{\"GenreId\": 2}}"), text);
        ADD_FAILURE() << "expected an error";
    } catch (...) {
        EXPECT_EQ(localizedDescription(std::current_exception()), "The text is not a valid JSON document.");
    }
}

// Values no DatabaseValue holds stay where the text still shows them as they were, go where the
// text no longer holds them, and a changed one fails the save before anything is sent.
TEST_F(MongoDBDriverWriteTest, SavingTheDocumentTextStoresOnlyWhatTheTextStillHolds)
{
    // Dropping the collection first makes the seed repeatable: each case starts from this one
    // document, whatever the case before it stored.
    const QString seed = QStringLiteral(R"py(
from bson import Binary
db.docs.drop()
db.docs.insert_one({"_id": 1, "bin": Binary(b"\x01", 0), "arr": [1, Binary(b"\x02", 0), Binary(b"\x03", 0)],
  "obj": {"inner": Binary(b"\x04", 0), "keep": 1}})
)py");
// Joins adjacent string literals around the argument, so it accepts only a literal. It is
// undefined after the table to keep the short name from leaking into later code.
#define BIN(b64) R"({"$binary": {"base64": ")" b64 R"(", "subType": "00"}})"
    // In each case exactly one of stored and failure is set. The expected result is a full
    // document, so a field missing from the edited text must be missing in the database as well.
    const struct {
        const char *edit;
        const char *text;
        const char *stored; // null when the save fails with `failure`
        const char *failure;
    } cases[] = {
        {"everything such removed", R"({"_id": 1, "arr": [1], "obj": {"keep": 1}})",
         R"([{"_id": {"$numberInt": "1"}, "arr": [{"$numberInt": "1"}], "obj": {"keep": {"$numberInt": "1"}}}])", nullptr},
        {"kept beside changes, array reordered",
         R"({"_id": 1, "bin": )" BIN("AQ==") R"(, "arr": [)" BIN("Aw==") R"(, )" BIN("Ag==") R"(, "five"], "obj": {"inner": )" BIN("BA==") R"(, "keep": 2}})",
         R"([{"_id": {"$numberInt": "1"}, "bin": )" BIN("AQ==") R"(, "arr": [)" BIN("Aw==") R"(, )" BIN("Ag==")
         R"(, "five"], "obj": {"inner": )" BIN("BA==") R"(, "keep": {"$numberInt": "2"}}}])",
         nullptr},
        {"array element changed", R"({"_id": 1, "arr": [1, )" BIN("CQ==") R"(]})", nullptr, "Unsupported value for field 'arr'"},
        {"nested member changed", R"({"_id": 1, "obj": {"inner": )" BIN("CQ==") R"(, "keep": 1}})", nullptr,
         "Unsupported value for field 'obj'"},
        {"field added", R"({"_id": 1, "new": )" BIN("CQ==") R"(})", nullptr, "Unsupported value for field 'new'"},
    };
#undef BIN
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        test::pymongo(database_, seed);
        const std::string before = read("{}");
        const auto found = wait(driver_.findDocuments(page("docs")));
        ASSERT_EQ(found.rows.size(), 1);
        const QString shown = QueryResult::documentJSON(found.rows[0]);
        const DatabaseRecordID id{.columnName = "_id", .value = *found.rawValue(0, "_id")};
        // Both calls are inside the try because the case only requires that the save is refused
        // with the right sentence, not which of the two steps refuses it.
        try {
            const DatabaseValue::Object data = MongoDocumentEdit::updateData(QString::fromUtf8(c.text), shown);
            wait(driver_.updateDocument("docs", std::nullopt, id, data));
            // Reached only when the save went through, which is wrong for a case that names a
            // failure.
            EXPECT_FALSE(c.failure) << "saved";
        } catch (...) {
            // A case that should have saved compares against an empty text, so the unexpected
            // error's wording appears in the test output.
            EXPECT_EQ(localizedDescription(std::current_exception()).toStdString(), c.failure ? c.failure : "");
        }
        // A refused save must leave the document exactly as it was seeded, with no part of the
        // edit stored.
        EXPECT_EQ(read("{}"), c.stored ? std::string(c.stored) : before);
    }
}

// A document is found by its _id's exact kind, and its fields come back in the order written.
TEST_F(MongoDBDriverWriteTest, DocumentsKeepTheirKeyOrderAndAreAddressedByTheirExactKind)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // The ordered variant takes a list of fields. The key 10 placed between letters exposes
    // sorting: a sorted map would return 10, _id, a, z.
    wait(driver_.createOrderedDocument("docs", std::nullopt,
                                       {{"_id", DatabaseValue::ofUuid(uuid)}, {"z", DatabaseValue::ofInt(1)},
                                        {"10", DatabaseValue::ofInt(2)}, {"a", DatabaseValue::ofInt(3)}}));
    // This second _id holds the same 16 bytes as the UUID but as plain binary, so the server
    // accepts both documents.
    wait(driver_.createOrderedDocument("docs", std::nullopt, {{"_id", DatabaseValue::ofData(uuid.toRfc4122())}}));
    const auto found = wait(driver_.findDocuments(page("docs", R"({"z": 1})")));
    ASSERT_EQ(found.rawRows.size(), 1);
    EXPECT_EQ(found.rawRows[0].keys(), (QStringList{"_id", "z", "10", "a"}));
    EXPECT_EQ(test::pymongo(database_, R"(print(list(db.docs.find_one({"z": 1}).keys())))"), "['_id', 'z', '10', 'a']");

    // The same bytes as generic binary are another _id.
    wait(driver_.deleteDocument("docs", std::nullopt, {.columnName = "_id", .value = DatabaseValue::ofData(uuid.toRfc4122())}));
    // The list tells which document went: [1] means the UUID one stayed. Deleting the wrong one
    // would print [None], and deleting neither would print both values.
    EXPECT_EQ(test::pymongo(database_, "print([d.get('z') for d in db.docs.find()])"), "[1]");
}

TEST_F(MongoDBDriverWriteTest, CollectionsAreNamedAsStoredAndSortedComposed)
{
    // As stored, the name begins with e and would sort before f. The expected order therefore
    // holds only if names are composed for the comparison.
    const QString decomposed = QString::fromUtf8("e\xcc\x81x"); // e, U+0301, x
    wait(driver_.createCollection(decomposed));
    wait(driver_.createCollection("f"));
    wait(driver_.createDocument(decomposed, std::nullopt, {{"_id", DatabaseValue::ofString("in")}}));
    const QStringList listed = names(wait(driver_.listCollections(std::nullopt)));
    // Composed, the first letter is U+00E9, after "f"; the name itself stays as stored.
    EXPECT_EQ(listed, (QStringList{"f", decomposed}));
    ASSERT_EQ(listed.size(), 2);
    // The listed name is used to read the collection. Had it been returned in composed form, it
    // would name a different, missing collection and the count would be 0.
    EXPECT_EQ(wait(driver_.findDocuments(page(listed[1]))).totalCount, 1);
}

TEST_F(MongoDBDriverWriteTest, PromptsDescribeTheSampleAndTheCollections)
{
    const QDateTime now(QDate(2024, 1, 15), QTime(10, 30, 0, 250), QTimeZone::utc());
    // A separate driver is needed: the fixture's one is already connected and uses the real clock.
    // This one is offline and sees a fixed time, so the dates in the prompts can be compared
    // exactly.
    MongoDBDriver driver([now] { return now; });
    EXPECT_EQ(wait(driver.buildSystemPrompt("users", std::nullopt)).count("No database connection available"), 1);
    const QString offline = wait(driver.buildAICommandPromptSystemPrompt({}));
    EXPECT_TRUE(offline.contains("The database contains the following collections:\nNo collections available (connection error)\n\n## Context Handling"));
    // The clock has 250 milliseconds, but the prompt shows whole seconds.
    EXPECT_TRUE(offline.endsWith("\nCurrent Date: 2024-01-15T10:30:00Z"));

    wait(driver.connect(test::mongoURI(database_)));
    // Inserted after connecting, so the prompts have to read the collections when they are built.
    test::pymongo(database_, R"(
from bson import ObjectId
db.users.insert_one({"_id": ObjectId(), "name": "Ann", "age": 30, "tags": ["a"]})
db.orders.insert_one({"total": 1})
db.create_collection("empty")
)");
    const QString prompt = wait(driver.buildSystemPrompt("users", std::nullopt));
    // The structure comes from the sample document, one line per field in stored order, with the
    // integer age described as Number. The surrounding headings are included in the match, so
    // stray or missing blank lines fail too.
    EXPECT_TRUE(prompt.contains("The current collection structure is:\nCollection: users\nSample Document Structure:\n"
                                "_id: ObjectId\nname: String\nage: Number\ntags: Array\n\n# Output Format"));
    // The date in the example query is worked out from the clock as seven days earlier: January 15
    // becomes January 8 at the same time of day.
    EXPECT_TRUE(prompt.contains("  \"createdAt\": {\"$gte\": {\"$date\": \"2024-01-08T10:30:00Z\"}}\n}"));
    EXPECT_TRUE(prompt.endsWith("\"not\" → Use $ne or $not\n\nCurrent Date: 2024-01-15T10:30:00Z"));
    // An existing collection without documents has no sample, so the prompt says so and falls back
    // to a general hint about fields.
    EXPECT_TRUE(wait(driver.buildSystemPrompt("empty", std::nullopt))
                    .contains("Collection: empty\nStatus: Empty collection (no documents found)\nNote: Common MongoDB fields include: "
                              "_id, createdAt, updatedAt, name, status, etc.\n\n# Output Format"));
    // The collections are listed by name, although users was the first one created.
    EXPECT_TRUE(wait(driver.buildAICommandPromptSystemPrompt({}))
                    .contains("following collections:\n- empty (collection)\n- orders (collection)\n- users (collection)\n\n## Context"));
}

} // namespace
} // namespace vorn
