/*
 * Implements the MongoDB driver on libmongoc: connection, catalog, document edits and prompts for
 * an AI assistant. A typical operation enters actor_.run, takes its own reference to the connected
 * database through requireDatabase, and hands the blocking exchange to io_.run. The jobs given to
 * io_ capture values and shared pointers, not `this`, so driver state stays on the actor's side.
 * connect must succeed before operations that need a database; disconnect and switchDatabase
 * replace only the driver's reference, so a call already running finishes on the database it
 * started with. Failures of libmongoc travel as MongoClientError, while the prompt builders turn
 * them into text.
 */
#include "Drivers/MongoDB/MongoDBDriver.h"


#include "Database/ExtendedJSONDecoder.h"
#include "Database/MongoBuildInfo.h"
#include "Database/MongoDocumentFormatter.h"
#include "Database/UnicodeText.h"
#include "Drivers/MongoDB/MongoClientError.h"
#include "Drivers/MongoDB/MongoCollectionWrapper.h"
#include "Drivers/MongoDB/MongoDBPrompts.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Drivers/MongoDB/MongoDocumentPage.h"
#include "Drivers/MongoDB/MongoDBValueConverter.h"
#include "Drivers/MongoDB/MongoError.h"
#include "Services/ErrorDescription.h"

#include <QUuid>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {

namespace {

const QString notYetImplemented = QStringLiteral("MongoDB driver not yet implemented");

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Builds a one-field command such as {"create": "users"}. The command name must be the first
// field, because the server takes it from there; the value goes in with its byte length, not up to
// a terminator.
BSONDocumentPointer commandDocument(const char *name, const QString &value)
{
    BSONDocumentPointer command(bson_new());
    const std::string text = utf8(value);
    bson_append_utf8(command.get(), name, -1, text.c_str(), static_cast<int>(text.size()));
    return command;
}

// {"ping": 1}, the cheapest command that still needs a selected and authenticated server.
BSONDocumentPointer pingCommand()
{
    BSONDocumentPointer command(bson_new());
    bson_append_int32(command.get(), "ping", -1, 1);
    return command;
}

// Opens a pool for the URI and proves it with a ping: libmongoc only connects (and logs in)
// when a command needs the server.
std::shared_ptr<MongoDBClientPool> openChecked(const QString &uri)
{
    auto pool = MongoDBClientPool::open(uri);
    // If the ping throws, the local shared pointer is the only holder, so the pool is closed again
    // before the error reaches the caller.
    pool->client().command("admin", *pingCommand());
    return pool;
}

// A collection handle for one blocking exchange.
class Collection {
public:
    // The handle depends on the client it came from, so the client must be declared first and
    // outlive it. Both names are temporaries that last until the call returns, which is enough
    // because libmongoc copies them.
    Collection(const MongoDBClientPool::Client &client, const MongoDBWrapper &database, const QString &name)
        : collection_(mongoc_client_get_collection(client.get(), database.databaseName().c_str(), utf8(name).c_str()))
    {
    }
    ~Collection() { mongoc_collection_destroy(collection_); }
    Collection(const Collection &) = delete;
    Collection &operator=(const Collection &) = delete;
    mongoc_collection_t *get() const noexcept { return collection_; }

private:
    mongoc_collection_t *collection_;
};

// Owns a libmongoc cursor. The document that next() returns belongs to the cursor and is valid
// only until the following next() or the cursor's end; whoever needs it longer must copy it, as
// readOne does.
class Cursor {
public:
    explicit Cursor(mongoc_cursor_t *cursor) : cursor_(cursor) {}
    ~Cursor() { mongoc_cursor_destroy(cursor_); }
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    // The next document, or null at the end; throws what ended the cursor early.
    const bson_t *next()
    {
        const bson_t *document = nullptr;
        // False means either the end or a failure, so the cursor's error has to be asked for.
        // Without that check, a connection lost halfway would look like a shorter result.
        if (mongoc_cursor_next(cursor_, &document))
            return document;
        bson_error_t error;
        if (mongoc_cursor_error(cursor_, &error))
            throw MongoClientError(error);
        return nullptr;
    }

private:
    mongoc_cursor_t *cursor_;
};

// The filter of a page: the "rawQuery" text read as Extended JSON; unreadable text fails
// rather than reading the page unfiltered.
BSONDocumentPointer pageFilter(const DatabaseValue::Object &filter)
{
    // Only this key is looked at. If it is absent, not a string or empty, the filter is {} and
    // matches every document.
    const auto raw = filter.constFind(QStringLiteral("rawQuery"));
    if (raw != filter.constEnd()) {
        if (const auto text = raw->stringValue(); text && !text->isEmpty())
            return ExtendedJSONDecoder::documentFromJSON(*text);
    }
    return BSONDocumentPointer(bson_new());
}

// {"_id": id} in the id value's own kind; throws MongoError::invalidData for an id that is
// no value of its kind (an objectID that is not 24 hexadecimal digits), before anything is sent.
BSONDocumentPointer idFilter(const DatabaseRecordID &id)
{
    // Goes through the same converter as document fields, so the id's type is part of the match:
    // the string "1" does not find a document whose _id is the number 1.
    BSONDocumentPointer filter(bson_new());
    MongoDBValueConverter::appendPrimitive(filter.get(), "_id", id.value);
    return filter;
}

// Reads one page on the calling thread, which must therefore be an io_ worker. Skip, limit and
// sort go to the server as find options, so only the page's own rows cross the network.
QueryResult readPage(const MongoDBWrapper &database, const FindDocumentsRequest &request, const bson_t &filter)
{
    BSONDocumentPointer options(bson_new());
    bson_append_int64(options.get(), "skip", -1, request.skip);
    // For the server, a limit of 0 means no limit.
    bson_append_int64(options.get(), "limit", -1, request.limit);
    if (request.sortBy) {
        // The child document shares the buffer of `options`, which must not be touched until
        // bson_append_document_end closes it. Sorting by "age" with no direction given yields
        // {"sort": {"age": 1}}; a descending sort yields -1.
        bson_t sort;
        bson_append_document_begin(options.get(), "sort", -1, &sort);
        const std::string key = utf8(*request.sortBy);
        bson_append_int32(&sort, key.c_str(), static_cast<int>(key.size()), request.ascending.value_or(true) ? 1 : -1);
        bson_append_document_end(options.get(), &sort);
    }
    // The order of these three locals matters: they are destroyed in reverse, so the cursor and
    // the collection are gone before the client returns to the pool, where another thread may take
    // it.
    const auto client = database.pool()->client();
    const Collection collection(client, database, request.collection);
    Cursor cursor(mongoc_collection_find_with_opts(collection.get(), &filter, options.get(), nullptr));

    // Enough for a page, not for a limit of "all".
    constexpr qint64 reservedRows = 1000;
    // Only a size hint: a limit of 50 passes 50, 100000 passes 1000, and 0 or less passes 0. The
    // number of rows read follows from the find options alone.
    MongoDocumentPage page(static_cast<qsizetype>(std::clamp<qint64>(request.limit, 0, reservedRows)));
    while (const bson_t *document = cursor.next())
        page.append(*document);
    return std::move(page).takeResult();
}

// The stored document that `filter` names, or none.
std::optional<BSONDocumentPointer> readOne(const Collection &collection, const bson_t &filter)
{
    BSONDocumentPointer options(bson_new());
    bson_append_int64(options.get(), "limit", -1, 1);
    Cursor cursor(mongoc_collection_find_with_opts(collection.get(), &filter, options.get(), nullptr));
    // Copied because the cursor, and the document with it, is destroyed on return.
    if (const bson_t *document = cursor.next())
        return BSONDocumentPointer(bson_copy(document));
    return std::nullopt;
}

// A missing or non-numeric count reads as 0. The writers below demand exactly 1, so such a reply
// counts as a failed write rather than a successful one.
qint64 replyCount(const bson_t &reply, const char *key)
{
    bson_iter_t it;
    if (bson_iter_init_find(&it, &reply, key) && BSON_ITER_HOLDS_NUMBER(&it))
        return bson_iter_as_int64(&it);
    return 0;
}

// Takes over the null-terminated array and frees it with its strings, so the caller must not use
// `names` afterwards. A null array gives an empty list.
QStringList namesOf(char **names)
{
    QStringList list;
    for (char **name = names; name && *name; ++name)
        list.append(QString::fromUtf8(*name));
    bson_strfreev(names);
    return list;
}

} // namespace

// The clock supplies the time written into the prompts; passing it in lets a caller fix that time.
MongoDBDriver::MongoDBDriver(Clock clock) : clock_(std::move(clock)) {}

MongoDBDriver::~MongoDBDriver() = default;

// Returns a shared pointer by value. The operation's copy keeps its database alive and unchanged
// even if connectedDatabase_ is reset or replaced while the operation waits for io_.
MongoDBDriver::Database MongoDBDriver::requireDatabase() const
{
    if (!connectedDatabase_)
        throw MongoError::databaseNotInitialized();
    return connectedDatabase_;
}

// ---- Connection and catalog ------------------------------------------------------------------

QCoro::Task<DatabaseHandle> MongoDBDriver::connect(QString uri)
{
    co_return co_await actor_.run([this, uri]() -> QCoro::Task<DatabaseHandle> {
        // Nothing is stored until the check has passed, so a failed connect leaves an earlier
        // connection in place.
        auto pool = co_await io_.run([uri] { return openChecked(uri); });
        const QString name = QString::fromStdString(pool->uriDatabase());
        // The pool of an earlier connection closes once no running call holds it.
        connectedDatabase_ = std::make_shared<const MongoDBWrapper>(std::move(pool), name);
        // A copy: QCoro's co_return moves from an lvalue.
        co_return DatabaseHandle(connectedDatabase_);
    });
}

QCoro::Task<> MongoDBDriver::disconnect()
{
    // Drops only the driver's reference. Operations that took theirs from requireDatabase run to
    // their end, and disconnecting twice does no harm.
    co_await actor_.run([this] { connectedDatabase_.reset(); });
}

QCoro::Task<> MongoDBDriver::reconnect()
{
    throw DatabaseError::notImplemented(QStringLiteral("MongoDB driver reconnect not yet implemented"));
    // Never reached, but it makes the function a coroutine, so the error arrives at co_await like
    // that of a finished operation. The other stubs that throw directly do the same.
    co_return;
}

QCoro::Task<> MongoDBDriver::ping(QString uri)
{
    co_await actor_.run([this, uri]() -> QCoro::Task<> {
        try {
            // Tests the given URI with a pool of its own, dropped at once; connectedDatabase_ is
            // neither used nor changed, so this works without a connection.
            co_await io_.run([uri] { openChecked(uri); });
        } catch (...) {
            // Whatever went wrong, from a bad URI to a refused login, becomes one connectionFailed
            // error, with the cause kept in the text after the prefix.
            throw DatabaseError::connectionFailed(QStringLiteral("Ping failed: ")
                                                  + localizedDescription(std::current_exception()));
        }
    });
}

QCoro::Task<BuildInfo> MongoDBDriver::getBuildInfo()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<BuildInfo> {
        const Database database = requireDatabase();
        // The server supplies only the version; the database type is fixed by this driver.
        co_return co_await io_.run([database] {
            BSONDocumentPointer command(bson_new());
            bson_append_int32(command.get(), "buildInfo", -1, 1);
            const auto reply = database->pool()->client().command("admin", *command);
            return BuildInfo{.version = MongoBuildInfo::fromReply(*reply).version, .databaseType = DatabaseType::mongodb};
        });
    });
}

QCoro::Task<> MongoDBDriver::switchDatabase(QString name)
{
    co_await actor_.run([this, name] {
        const Database database = requireDatabase();
        // Keeps the open pool and changes just the name, with no exchange with the server. A name
        // that does not exist yet is accepted, since MongoDB creates databases on first write.
        connectedDatabase_ = std::make_shared<const MongoDBWrapper>(database->pool(), name);
    });
}

QCoro::Task<std::optional<DatabaseHandle>> MongoDBDriver::currentDatabaseWrapper()
{
    // Unlike requireDatabase, treats having no connection as an ordinary answer, not an error.
    co_return co_await actor_.run([this]() -> std::optional<DatabaseHandle> {
        if (!connectedDatabase_)
            return std::nullopt;
        return DatabaseHandle(connectedDatabase_);
    });
}

QCoro::Task<QList<DatabaseHandle>> MongoDBDriver::listDatabases()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        const Database database = requireDatabase();
        co_return co_await io_.run([database] {
            bson_error_t error;
            // The borrowed client goes back to the pool at the end of this statement; the array is
            // a separate allocation and stays valid until namesOf frees it.
            char **names = mongoc_client_get_database_names_with_opts(database->pool()->client().get(), nullptr, &error);
            if (!names)
                throw MongoClientError(error);
            QList<DatabaseHandle> handles;
            for (const QString &name : namesOf(names))
                handles.append(std::make_shared<const MongoDBWrapper>(database->pool(), name));
            return handles;
        });
    });
}

QCoro::Task<QList<DatabaseHandle>> MongoDBDriver::getDatabaseMetadata()
{
    throw DatabaseError::notImplemented(notYetImplemented);
    co_return {};
}

// Lists the collections of the given database in a stable, readable order. It takes the database
// as a parameter, so the caller decides how a missing connection is handled: listCollections lets
// the error out, the command prompt replaces it with text.
QCoro::Task<QList<CollectionHandle>> MongoDBDriver::collectionsOf(Database database)
{
    QStringList names = co_await io_.run([database] {
        const auto client = database->pool()->client();
        mongoc_database_t *handle = mongoc_client_get_database(client.get(), database->databaseName().c_str());
        bson_error_t error;
        char **names = mongoc_database_get_collection_names_with_opts(handle, nullptr, &error);
        // Released before the result is checked, so the failing path frees it too.
        mongoc_database_destroy(handle);
        if (!names)
            throw MongoClientError(error);
        return namesOf(names);
    });
    // Sorted by the composed form, but named as stored: the name opens the collection.
    std::vector<std::pair<QString, QString>> sorted;
    sorted.reserve(static_cast<std::size_t>(names.size()));
    for (const QString &name : std::as_const(names))
        sorted.emplace_back(name.normalized(QString::NormalizationForm_C), name);
    // The key makes "e" plus U+0301 sort as the single character U+00E9. Two names that differ
    // only in this way have equal keys, and the stable sort keeps them in the server's order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return UnicodeText::codePointLess(a.first, b.first); });
    QList<CollectionHandle> handles;
    handles.reserve(names.size());
    for (const auto &[key, name] : sorted)
        handles.append(std::make_shared<const MongoCollectionWrapper>(database->name(), name));
    co_return handles;
}

QCoro::Task<QList<CollectionHandle>> MongoDBDriver::listCollections(std::optional<QString>)
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<CollectionHandle>> {
        // The schema argument is ignored, as MongoDB has no schemas inside a database.
        co_return co_await collectionsOf(requireDatabase());
    });
}

QCoro::Task<> MongoDBDriver::createDatabase(QString name, CreateDatabaseOptions)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        const Database database = requireDatabase();
        co_await io_.run([database, name] {
            // A database exists once it holds a collection: make one and drop it again, both over
            // one connection so that the second sees the first.
            const QString temporary = QStringLiteral("_vorn_temp_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const auto client = database->pool()->client();
            // Runs on the database called `name`, not on the connected one, which only lends its
            // pool. If this throws, the drop is skipped and the caller gets the server's error.
            client.command(utf8(name), *commandDocument("create", temporary));
            client.command(utf8(name), *commandDocument("drop", temporary));
        });
    });
}

QCoro::Task<> MongoDBDriver::createCollection(QString name)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        const Database database = requireDatabase();
        co_await io_.run([database, name] {
            database->pool()->client().command(database->databaseName(), *commandDocument("create", name));
        });
    });
}

QCoro::Task<> MongoDBDriver::renameCollection(std::optional<QString>, QString, QString)
{
    co_await actor_.run([this] {
        // The connection is checked first, so without one the caller sees databaseNotInitialized
        // instead of notImplemented.
        requireDatabase();
        throw DatabaseError::notImplemented(QStringLiteral("MongoDB collection rename not yet implemented"));
    });
}

QCoro::Task<> MongoDBDriver::deleteCollection(QString, std::optional<QString>)
{
    throw DatabaseError::notImplemented(notYetImplemented);
    co_return;
}

QCoro::Task<std::optional<DatabaseSchemaResult>> MongoDBDriver::getSchema(QString, std::optional<QString>)
{
    throw DatabaseError::notImplemented(QStringLiteral("MongoDB schema introspection not yet implemented"));
    co_return std::nullopt;
}

QCoro::Task<QList<InformationSchema>> MongoDBDriver::getInformationSchema()
{
    throw DatabaseError::notImplemented(notYetImplemented);
    co_return {};
}

QCoro::Task<QList<DatabaseIndexInfo>> MongoDBDriver::getIndexes(QString, std::optional<QString>)
{
    // Answers with an empty list without asking the server or needing a connection, where the
    // neighbouring stubs throw.
    co_return {};
}

// ---- Documents -------------------------------------------------------------------------------

QCoro::Task<QueryResult> MongoDBDriver::findDocuments(FindDocumentsRequest request)
{
    co_return co_await actor_.run([this, request]() -> QCoro::Task<QueryResult> {
        const Database database = requireDatabase();
        // Parsed before io_ is involved, so unreadable filter text fails without reaching the
        // server. The shared pointer lets the job be copied without copying the BSON.
        auto filter = std::make_shared<BSONDocumentPointer>(pageFilter(request.filter));
        co_return co_await io_.run([database, request, filter] {
            // Catches a request cancelled while it waited for a worker. readPage does not look
            // again, so a read that has begun runs to its end.
            request.throwIfCancelled();
            return readPage(*database, request, **filter);
        });
    });
}

QCoro::Task<> MongoDBDriver::createDocument(QString collection, std::optional<QString>, DatabaseValue::Object document)
{
    co_await insertDocument(std::move(collection), [document](bson_t *built) {
        MongoDBValueConverter::appendDocument(built, document);
    });
}

QCoro::Task<> MongoDBDriver::createOrderedDocument(QString collection, std::optional<QString>, DocumentFields fields)
{
    // Appends the fields one by one in the order of the list, which is the order the stored
    // document gets. The key is passed with its byte length, so it need not end at a terminator.
    co_await insertDocument(std::move(collection), [fields](bson_t *built) {
        for (const auto &[name, value] : fields) {
            const QByteArray key = name.toUtf8();
            MongoDBValueConverter::appendPrimitive(built, std::string_view(key.constData(), key.size()), value);
        }
    });
}

// The shared path of both create methods, which differ only in the `build` callback that fills the
// empty document. If the result has no _id, libmongoc adds a generated ObjectId before sending;
// that id is not reported back.
QCoro::Task<> MongoDBDriver::insertDocument(QString collection, std::function<void(bson_t *)> build)
{
    co_await actor_.run([this, collection, build]() -> QCoro::Task<> {
        const Database database = requireDatabase();
        auto built = std::make_shared<BSONDocumentPointer>(bson_new());
        // Runs before the job goes to io_, so a value that cannot be converted throws while
        // nothing has been sent.
        build(built->get());
        co_await io_.run([database, collection, built] {
            const auto client = database->pool()->client();
            const Collection target(client, *database, collection);
            BSONDocumentPointer reply(bson_new());
            bson_error_t error;
            // Write errors (a duplicate _id) fail the insert too.
            if (!mongoc_collection_insert_one(target.get(), built->get(), nullptr, reply.get(), &error))
                throw MongoClientError(error);
            if (replyCount(*reply, "insertedCount") != 1)
                throw MongoError::invalidData("The server did not insert the document.");
        });
    });
}

QCoro::Task<> MongoDBDriver::updateDocument(QString collection, std::optional<QString>, DatabaseRecordID id,
                                            DatabaseValue::Object data)
{
    co_await actor_.run([this, collection, id, data]() -> QCoro::Task<> {
        const Database database = requireDatabase();
        // An id that cannot be converted throws here, before the stored document is read.
        auto filter = std::make_shared<BSONDocumentPointer>(idFilter(id));
        co_await io_.run([database, collection, filter, data] {
            const auto client = database->pool()->client();
            const Collection target(client, *database, collection);
            // What the user did not change keeps its stored BSON, so the save reads it first.
            const auto stored = readOne(target, **filter);
            if (!stored)
                throw MongoError::invalidData("The document is no longer in the collection.");
            // The merge takes the stored BSON as well as the edited values because `data` alone
            // may not carry each field's exact BSON type. The result is a whole document, as
            // replace_one requires.
            const auto replacement = MongoDBValueConverter::mergeDocument(**stored, data);
            BSONDocumentPointer reply(bson_new());
            bson_error_t error;
            // The client refuses an empty field name by default, which the server allows and the
            // stored document may hold: only the text's encoding is checked.
            BSONDocumentPointer options(bson_new());
            BSON_APPEND_INT32(options.get(), "validate", BSON_VALIDATE_UTF8 | BSON_VALIDATE_UTF8_ALLOW_NULL);
            if (!mongoc_collection_replace_one(target.get(), filter->get(), replacement.get(), options.get(), reply.get(), &error))
                throw MongoClientError(error);
            // matchedCount, not modifiedCount: saving identical content gives matched 1 and
            // modified 0 and must still succeed. A count of 0 means the document vanished after
            // readOne found it.
            if (replyCount(*reply, "matchedCount") != 1)
                throw MongoError::invalidData("The document is no longer in the collection.");
        });
    });
}

QCoro::Task<> MongoDBDriver::deleteDocument(QString collection, std::optional<QString>, DatabaseRecordID id)
{
    co_await actor_.run([this, collection, id]() -> QCoro::Task<> {
        const Database database = requireDatabase();
        auto filter = std::make_shared<BSONDocumentPointer>(idFilter(id));
        co_await io_.run([database, collection, filter] {
            const auto client = database->pool()->client();
            const Collection target(client, *database, collection);
            BSONDocumentPointer reply(bson_new());
            bson_error_t error;
            if (!mongoc_collection_delete_one(target.get(), filter->get(), nullptr, reply.get(), &error))
                throw MongoClientError(error);
            // The server reports success even when the filter matches nothing, so only the count
            // shows that the document was already gone, as on a second delete of the same id.
            if (replyCount(*reply, "deletedCount") != 1)
                throw MongoError::invalidData("The document is no longer in the collection.");
        });
    });
}

// Sends nothing to the server: it answers with one row that explains why the text was not run and
// repeats it in the "query" column. A connection is required all the same.
QCoro::Task<QList<QueryResult>> MongoDBDriver::executeRawQuery(QString query, std::optional<QString>)
{
    co_return co_await actor_.run([this, query] {
        requireDatabase();
        const QStringList names{QStringLiteral("message"), QStringLiteral("query"), QStringLiteral("note")};
        const QStringList texts{QStringLiteral("MongoDB uses document-based queries, not SQL"), query,
                                QStringLiteral("Use the collection browser or aggregation pipeline for MongoDB queries")};
        const auto keys = std::make_shared<const QueryRowKeys>(names);
        QueryResult result;
        QueryRow row(keys);
        RawQueryRow raw(keys);
        // Position i links everything: the name, its text, the column's index and the slot in both
        // rows. `names` and `texts` must therefore stay equally long and in the same order.
        for (qsizetype i = 0; i < names.size(); ++i) {
            result.columns.append({.name = names.at(i), .dataType = QStringLiteral("String"), .format = std::nullopt,
                                   .index = static_cast<int>(i)});
            row.setAt(i, {.value = DatabaseValue::ofString(texts.at(i)), .dataType = QStringLiteral("String"),
                          .format = std::nullopt, .metadata = std::nullopt});
            raw.setAt(i, DatabaseValue::ofString(texts.at(i)));
        }
        result.rows.append(std::move(row));
        result.rawRows.append(std::move(raw));
        result.totalCount = 1;
        return QList<QueryResult>{std::move(result)};
    });
}

QCoro::Task<QList<QueryResult>> MongoDBDriver::executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema, QueryOrigin)
{
    // Adds no read-only check of its own; this holds only as long as executeRawQuery does not run
    // the text.
    co_return co_await executeRawQuery(std::move(query), std::move(databaseSchema));
}

// ---- AI prompts -----------------------------------------------------------------------------

QCoro::Task<QString> MongoDBDriver::buildSchemaPrompt(QString collection)
{
    // Reads connectedDatabase_ directly, so it must be called from inside an actor_ job, as
    // buildSystemPrompt does. A missing connection becomes prompt text here, not an error.
    if (!connectedDatabase_)
        co_return MongoDBPrompts::noConnection();
    const Database database = connectedDatabase_;
    try {
        co_return co_await io_.run([database, collection] {
            const auto client = database->pool()->client();
            const Collection target(client, *database, collection);
            BSONDocumentPointer empty(bson_new());
            // An empty filter with readOne's limit of 1 samples a single document. Fields that
            // only other documents have do not appear in the prompt.
            const auto sample = readOne(target, *empty);
            if (!sample)
                return MongoDBPrompts::emptyCollection(collection);
            QStringList lines;
            bson_iter_t it;
            if (bson_iter_init(&it, sample->get())) {
                // Visits top-level fields only, one line each: the field's name, a colon and the
                // description of its value's type. The value itself is not added here.
                while (bson_iter_next(&it)) {
                    lines.append(QString::fromUtf8(bson_iter_key(&it), bson_iter_key_len(&it)) + QStringLiteral(": ")
                                 + MongoDBValueConverter::getTypeDescription(&it));
                }
            }
            return MongoDBPrompts::sampleStructure(collection, lines.join(QLatin1Char('\n')));
        });
    } catch (...) {
        // A failed sample must not cost the user the whole prompt, so any error is replaced by a
        // text naming the collection.
        co_return MongoDBPrompts::sampleFailed(collection);
    }
}

QCoro::Task<QString> MongoDBDriver::buildSystemPrompt(QString table, std::optional<QString>)
{
    co_return co_await actor_.run([this, table]() -> QCoro::Task<QString> {
        // Taken before the sample is read, so the prompt carries the time of the request and not
        // that of the server's answer.
        const QDateTime now = clock_();
        const QString schema = co_await buildSchemaPrompt(table);
        co_return MongoDBPrompts::systemPrompt(schema, now);
    });
}

QCoro::Task<QString> MongoDBDriver::buildAICommandPromptSystemPrompt(QString)
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QString> {
        const QDateTime now = clock_();
        QString list;
        try {
            QStringList lines;
            // requireDatabase is called inside the try on purpose: a missing connection ends in
            // the same fallback text as a failed listing. A collection "users" gives the line "-
            // users (collection)".
            for (const CollectionHandle &collection : co_await collectionsOf(requireDatabase()))
                lines.append(QStringLiteral("- ") + collection->name() + QStringLiteral(" (") + collection->type()
                             + QLatin1Char(')'));
            // A database without collections gives an empty text here; the fallback below is
            // reached only through an exception.
            list = lines.join(QLatin1Char('\n'));
        } catch (...) {
            list = MongoDBPrompts::noCollections();
        }
        co_return MongoDBPrompts::commandPrompt(list, now);
    });
}

} // namespace vorn
