// The Convex driver's catalog: components, tables, columns and indexes, read through the
// deployment's system queries, and the schema cache.

#include "Drivers/Convex/ConvexDriver.h"

#include "Concurrency/Detached.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Utilities/LocalizedCollator.h"
#include "Drivers/Convex/ConvexCollectionWrapper.h"
#include "Drivers/Convex/ConvexError.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "Drivers/Convex/ConvexValueTypes.h"


#include <algorithm>

namespace vorn {

namespace {
using Value = DeployLink::ConvexValue;

const QString notConnectedOrNoClient = QStringLiteral("Not connected to Convex or no mobile client available");
// Stands for the root component: the default when no schema is given, and the name listed for a
// component without a path.
const QString appComponent = QStringLiteral("app");

// The pointer leads into the object, so it is valid only while the object lives. Null when the
// member is missing or is not text.
const std::string *stringMember(const Value &object, const char *key)
{
    const Value *member = object[key];
    return member ? member->utf8() : nullptr;
}

// Takes a null object as one without the member, so that a lookup can be chained without a check
// in between.
std::optional<qint64> integerMember(const Value *object, const char *key)
{
    const Value *member = object ? (*object)[key] : nullptr;
    if (!member || member->kind() != Value::Kind::Number)
        return std::nullopt;
    const auto integer = member->intValue();
    return integer ? std::optional<qint64>(*integer) : std::nullopt;
}

// All or nothing: one element that is not text makes the whole array unreadable. An empty array is
// an empty list, not a missing one.
std::optional<QStringList> stringArray(const Value *value)
{
    if (!value || !value->arrayValue())
        return std::nullopt;
    QStringList list;
    for (const Value &element : *value->arrayValue()) {
        if (!element.utf8())
            return std::nullopt;
        list << QString::fromStdString(*element.utf8());
    }
    return list;
}

// The id's text form as the component map keeps it.
QString idText(const Value &id)
{
    if (const std::string *text = id.utf8())
        return QString::fromStdString(*text);
    return QString::fromStdString(id.description());
}
} // namespace

// The result is the key of both the schema cache and the component map, so no schema, "" and "app"
// share one entry.
QString ConvexDriver::normalizedSchemaName(const std::optional<QString> &schema)
{
    return schema && !schema->isEmpty() ? *schema : appComponent;
}

// For the root component the argument is left out altogether, unlike getIndexes, which sends an
// explicit null.
DeployLink::ConvexArguments ConvexDriver::schemaQueryArgs(const std::optional<QString> &componentId)
{
    if (!componentId || componentId->isEmpty())
        return {};
    return {{QStringLiteral("componentId"), DeployLink::ConvexEncodable(*componentId)}};
}

// The caller gets its own shared reference, so the client stays alive across a suspension even if
// the driver drops its member meanwhile.
std::shared_ptr<DeployLink::ConvexClient> ConvexDriver::requireClient() const
{
    if (!isConnected_ || !deployLinkClient_)
        throw DatabaseError::connectionFailed(notConnectedOrNoClient);
    return deployLinkClient_;
}

// No value can mean the root component or a name that is not known. resolveComponentId tells the
// two apart by testing for the root first.
std::optional<QString> ConvexDriver::getComponentId(const QString &normalizedName) const
{
    if (normalizedName == appComponent)
        return std::nullopt;
    const auto found = componentIdMapping_.find(normalizedName);
    if (found == componentIdMapping_.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second;
}

// No value in the result means the root component only; an unknown name throws.
QCoro::Task<std::optional<QString>> ConvexDriver::resolveComponentId(std::optional<QString> schema)
{
    const QString name = normalizedSchemaName(schema);
    if (name == appComponent)
        co_return std::nullopt;
    // The map may already hold the id without a complete load, since getInformationSchema fills it
    // as well; then no fetch is needed.
    if (auto id = getComponentId(name))
        co_return id;
    // This does not throw when the fetch fails, so a failed load also ends in the "not found"
    // error below unless the map has got the name by then.
    co_await ensureComponentsLoaded();
    if (auto id = getComponentId(name))
        co_return id;
    // Sending no id would read and write the root component's tables of the same names.
    throw DatabaseError::configurationError(QStringLiteral("Component '%1' not found").arg(name));
}

// Callers that arrive while a fetch is running wait for that same fetch instead of starting
// another. Its errors are swallowed, so callers must look at the map afterwards.
QCoro::Task<> ConvexDriver::ensureComponentsLoaded()
{
    if (componentsLoaded_)
        co_return;
    // Taken before the first suspension; comparing it afterwards shows whether resetCatalog ran
    // during the wait.
    const quint64 generation = catalogGeneration_;
    if (!componentsFetch_.isValid())
        componentsFetch_ = SharedFuture<void>(loadComponents(generation));
    // A copy of its own, because resetCatalog or a failed fetch may replace the member while this
    // coroutine is suspended.
    const SharedFuture<void> fetch = componentsFetch_;
    const std::weak_ptr<int> alive = lifetime_;
    try {
        co_await fetch.value();
    } catch (...) {
        // A failed fetch is not "loaded": the next need tries again.
        if (!alive.expired() && generation == catalogGeneration_)
            componentsFetch_ = {};
    }
}

// Runs once per shared fetch. A missing client throws inside the coroutine and so reaches the
// waiting callers through the future.
QCoro::Task<> ConvexDriver::loadComponents(quint64 generation)
{
    const std::weak_ptr<int> alive = lifetime_;
    co_await fetchComponents(requireClient());
    // A reset meanwhile (switch, disconnect) left this fetch nobody's.
    if (!alive.expired() && generation == catalogGeneration_)
        componentsLoaded_ = true;
}

// Returns the component names and, as a side effect, fills the name-to-id map. It does not set
// componentsLoaded_; that is left to loadComponents.
QCoro::Task<QList<InformationSchema>> ConvexDriver::fetchComponents(std::shared_ptr<DeployLink::ConvexClient> client)
{
    const std::weak_ptr<int> alive = lifetime_;
    const quint64 generation = catalogGeneration_;
    const Value reply = co_await client->query<Value>(QStringLiteral("_system/frontend/components:list"), DeployLink::ConvexArguments{});
    const Value::Array *components = reply.arrayValue();
    // Three shapes are accepted: a bare array, or an object with the array under "value" or,
    // failing that, under "components". The pointer leads into reply, which must outlive the loop
    // below.
    if (!components && reply.objectValue()) {
        const Value *value = reply["value"];
        components = value ? value->arrayValue() : nullptr;
        if (!components) {
            const Value *listed = reply["components"];
            components = listed ? listed->arrayValue() : nullptr;
        }
        if (!components)
            throw DatabaseError::operationFailed(QStringLiteral("Invalid components response format"));
    }
    if (!components)
        throw DatabaseError::operationFailed(QStringLiteral("Response is neither an object nor an array"));
    // When the driver is gone or the catalog was reset during the query, the names are still
    // returned but no id is stored, so ids of an earlier connection do not mix with those of the
    // current one.
    const bool current = !alive.expired() && generation == catalogGeneration_;
    QList<InformationSchema> names;
    for (const Value &component : *components) {
        if (!component.objectValue())
            continue;
        const std::string *path = stringMember(component, "path");
        const QString name = path && !path->empty() ? QString::fromStdString(*path) : appComponent;
        // A later listing overwrites the id of a known name.
        if (const Value *id = component["id"]; id && current)
            componentIdMapping_.insert_or_assign(name, idText(*id));
        names.append(InformationSchema{name});
    }
    // The list is never empty: the root component is offered even when the reply names none.
    if (names.isEmpty())
        names.append(InformationSchema{appComponent});
    co_return names;
}

QCoro::Task<QList<InformationSchema>> ConvexDriver::getInformationSchema()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<InformationSchema>> {
        // Outside the try on purpose: a missing connection is reported to the caller, while a
        // failed query falls back to the root component alone.
        auto client = requireClient();
        try {
            co_return co_await fetchComponents(client);
        } catch (...) {
        }
        co_return QList<InformationSchema>{InformationSchema{appComponent}};
    });
}

// Answers from the cache while the entry is fresh, even without a client, and otherwise queries
// and stores the reply.
QCoro::Task<DeployLink::ConvexValue> ConvexDriver::getAllSchemas(std::optional<QString> schema)
{
    const QString name = normalizedSchemaName(schema);
    if (auto cached = schemaCache_.fresh(name))
        co_return *cached;
    if (!deployLinkClient_)
        throw DatabaseError::connectionFailed(QStringLiteral("No mobile client available"));
    // Client, lifetime and generation are all captured before the first co_await, since the
    // members may change or vanish while the id is being resolved.
    const auto client = deployLinkClient_;
    const std::weak_ptr<int> alive = lifetime_;
    const quint64 generation = catalogGeneration_;
    const auto componentId = co_await resolveComponentId(schema);
    Value reply = co_await client->query<Value>(QStringLiteral("_system/frontend/getSchemas"), schemaQueryArgs(componentId));
    // A reply that is no object becomes an empty one and is not cached, so the next call asks
    // again.
    if (!reply.objectValue())
        co_return Value::ofObject({});
    if (!alive.expired() && generation == catalogGeneration_)
        schemaCache_.store(name, reply);
    co_return reply;
}

// Reads only the cache and sends no query, so getAllSchemas has to run first. A stale entry counts
// as none.
std::optional<nlohmann::json> ConvexDriver::cachedTableSchema(const QString &table, const std::optional<QString> &schema) const
{
    const auto payload = schemaCache_.fresh(normalizedSchemaName(schema));
    if (!payload)
        return std::nullopt;
    const std::string *active = stringMember(*payload, "active");
    if (!active)
        return std::nullopt;
    // "active" holds a JSON document as text, which needs a second parse. With exceptions switched
    // off, bad text gives a discarded value, which is_object() rejects.
    auto parsed = nlohmann::json::parse(*active, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto tables = parsed.find("tables");
    if (tables == parsed.end() || !tables->is_array())
        return std::nullopt;
    const std::string wanted = table.toStdString();
    for (auto &entry : *tables) {
        if (!entry.is_object())
            continue;
        const auto tableName = entry.find("tableName");
        // The entry can be moved out without a copy because parsed is local and is dropped on
        // return.
        if (tableName != entry.end() && tableName->is_string() && tableName->get_ref<const std::string &>() == wanted)
            return std::move(entry);
    }
    return std::nullopt;
}

QCoro::Task<QList<CollectionHandle>> ConvexDriver::listCollections(std::optional<QString> schema)
{
    co_return co_await actor_.run([this, schema]() -> QCoro::Task<QList<CollectionHandle>> {
        const auto client = requireClient();
        const QString name = normalizedSchemaName(schema);
        const std::weak_ptr<int> alive = lifetime_;
        const quint64 generation = catalogGeneration_;
        Value mapping;
        try {
            const auto args = schemaQueryArgs(co_await resolveComponentId(schema));
            const QString mappingQuery = QStringLiteral("_system/frontend/getTableMapping");
            // With a fresh schema entry only the table mapping is queried; otherwise the schemas
            // are fetched along with it, which warms the cache for getSchema.
            if (schemaCache_.fresh(name)) {
                mapping = co_await client->query<Value>(mappingQuery, args);
            } else {
                // Both queries run at once; a failure of either fails the listing once both ended.
                auto mappingTask = client->query<Value>(mappingQuery, args);
                auto schemasTask = client->query<Value>(QStringLiteral("_system/frontend/getSchemas"), args);
                std::exception_ptr failure;
                try {
                    mapping = co_await std::move(mappingTask);
                } catch (...) {
                    // Kept rather than thrown at once, so that the second task is awaited too. If
                    // both fail, this first error is the one reported.
                    failure = std::current_exception();
                }
                std::optional<Value> schemas;
                try {
                    schemas = co_await std::move(schemasTask);
                } catch (...) {
                    if (!failure)
                        failure = std::current_exception();
                }
                if (failure)
                    std::rethrow_exception(failure);
                // An empty schema object is not stored here, and neither is a reply that arrives
                // after a reset.
                if (schemas->objectValue() && !schemas->objectValue()->empty() && !alive.expired() &&
                    generation == catalogGeneration_)
                    schemaCache_.store(name, *schemas);
            }
        } catch (const DeployLink::ClientError &error) {
            // Only client errors are translated; a DatabaseError, such as the one for an unknown
            // component, passes through unchanged.
            throw convexOperationFailed(error);
        }
        if (!mapping.objectValue() || mapping.objectValue()->empty())
            throw DatabaseError::operationFailed(QStringLiteral("Empty response from _system/frontend/getTableMapping"));
        QStringList names;
        for (const auto &[tableId, tableName] : *mapping.objectValue()) {
            // The mapping goes from table id to table name. Names starting with an underscore are
            // left out of the listing.
            if (tableName.utf8() && !tableName.utf8()->starts_with('_'))
                names << QString::fromStdString(*tableName.utf8());
        }
        // Compares code units, not by locale, so "Zoo" comes before "apple".
        std::sort(names.begin(), names.end());
        QList<CollectionHandle> handles;
        handles.reserve(names.size());
        for (const QString &table : names)
            handles.append(std::make_shared<const ConvexCollectionWrapper>(schema, table));
        co_return handles;
    });
}

// Throws only when not connected. Schemas that cannot be loaded and a table without a schema entry
// both give no value.
QCoro::Task<std::optional<DatabaseSchemaResult>> ConvexDriver::getSchema(QString table, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, table, schema]() -> QCoro::Task<std::optional<DatabaseSchemaResult>> {
        if (!isConnected_)
            throw DatabaseError::connectionFailed(notConnectedOrNoClient);
        try {
            // Called for its effect on the cache, which cachedTableSchema reads next; the returned
            // payload is not used.
            co_await getAllSchemas(schema);
        } catch (...) {
            co_return std::nullopt;
        }
        const auto tableSchema = cachedTableSchema(table, schema);
        if (!tableSchema)
            co_return std::nullopt;

        std::vector<std::pair<QString, ConvexFieldType>> fields;
        // A document type that has no object under "value" leaves fields empty, and the result
        // then holds just the two system columns.
        if (const auto documentType = tableSchema->find("documentType");
            documentType != tableSchema->end() && documentType->is_object()) {
            if (const auto value = documentType->find("value"); value != documentType->end() && value->is_object()) {
                for (const auto &[fieldName, specification] : value->items()) {
                    try {
                        fields.emplace_back(QString::fromStdString(fieldName), ConvexFieldType(specification));
                    } catch (const ConvexError &) {
                        // A field the parser cannot read is left out.
                    }
                }
            }
        }
        const QCollator collator = localizedCollator(false);
        // Names the collator takes as equal keep the order in which the JSON object listed them.
        std::stable_sort(fields.begin(), fields.end(),
                         [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });

        DatabaseSchemaResult result{.tableName = table, .schemaName = schema.value_or(QStringLiteral("default"))};
        const auto systemColumn = [](qint64 position, QString name, QString type, QString comment) {
            return DatabaseSchemaInfo{.ordinalPosition = position, .columnName = std::move(name), .dataType = type,
                                      .formatType = type, .isNullable = QStringLiteral("NO"),
                                      .comment = std::move(comment), .isReadOnly = true};
        };
        result.columns.append(systemColumn(0, QStringLiteral("_id"), QStringLiteral("id"), QStringLiteral("Convex document ID")));
        // Positions run on without gaps: fields a and b give _id 0, a 1, b 2 and _creationTime 3,
        // so totalCount is 4.
        qint64 position = 1;
        for (const auto &[fieldName, fieldType] : fields) {
            DatabaseSchemaInfo column{.ordinalPosition = position++, .columnName = fieldName,
                                      .dataType = fieldType.displayTypeName(), .formatType = fieldType.displayTypeName(),
                                      .isNullable = fieldType.optional ? QStringLiteral("YES") : QStringLiteral("NO")};
            if (fieldType.isForeignKey) {
                // Relies on isForeignKey being set only together with a referenced table name. A
                // field author pointing to users gives the key name convex_fk_author_to_users.
                const QString target = *fieldType.referencedTableName;
                column.foreignKey = QStringLiteral("convex_fk_") + fieldName + QStringLiteral("_to_") + target;
                column.constraints.append(ConstraintInfo{.oid = 0, .name = column.foreignKey, .type = ConstraintType::foreignKey,
                                                         .columns = {fieldName},
                                                         .description = QStringLiteral("References table ") + target,
                                                         .referencedTable = target,
                                                         .referencedColumns = QStringList{QStringLiteral("_id")}});
            }
            result.columns.append(std::move(column));
        }
        result.columns.append(systemColumn(position, QStringLiteral("_creationTime"), QStringLiteral("int64"),
                                           QStringLiteral("Document creation timestamp")));
        result.totalCount = result.columns.size();
        co_return result;
    });
}

// Turns one index entry into the general index form; an entry without a name gives no value. The
// shape of "fields" decides the kind: an array is a plain index, an object with "searchField" a
// full-text one, an object with "vectorField" one of type other.
std::optional<DatabaseIndexInfo> ConvexDriver::mapConvexIndexToDatabaseIndexInfo(const Value &index, const QString &collectionName,
                                                                                 const QString &schemaName)
{
    const std::string *name = stringMember(index, "name");
    if (!name)
        return std::nullopt;
    DatabaseIndexInfo info{.name = QString::fromStdString(*name), .tableName = collectionName, .schemaName = schemaName};
    const Value *fields = index["fields"];
    if (const auto columns = stringArray(fields)) {
        info.columns = *columns;
    } else if (fields && fields->objectValue()) {
        if (const std::string *search = stringMember(*fields, "searchField")) {
            info.columns = {QString::fromStdString(*search)};
            info.indexType = IndexType::fulltext;
            // Stays without a value when "filterFields" is missing or is not purely texts.
            info.includeColumns = stringArray((*fields)["filterFields"]);
        } else if (const std::string *vector = stringMember(*fields, "vectorField")) {
            info.columns = {QString::fromStdString(*vector)};
            info.indexType = IndexType::other;
            info.includeColumns = stringArray((*fields)["filterFields"]);
        }
    }
    // The comment gathers what the general form has no field for. State "running" with 5 of 20
    // documents on a staged index reads "Backfill: running, 5/20 docs, Staged"; without a total it
    // would say "5 docs".
    QStringList parts;
    if (const Value *backfill = index["backfill"]; backfill && backfill->objectValue()) {
        if (const std::string *state = stringMember(*backfill, "state")) {
            QString part = QStringLiteral("Backfill: ") + QString::fromStdString(*state);
            const Value *stats = (*backfill)["stats"];
            if (const auto indexed = integerMember(stats, "numDocsIndexed")) {
                if (const auto total = integerMember(stats, "totalDocs"))
                    part += QStringLiteral(", %1/%2 docs").arg(*indexed).arg(*total);
                else
                    part += QStringLiteral(", %1 docs").arg(*indexed);
            }
            parts << part;
        }
    }
    if (const Value *staged = index["staged"]; staged && staged->boolValue() == true)
        parts << QStringLiteral("Staged");
    if (!parts.isEmpty())
        info.comment = parts.join(QStringLiteral(", "));
    info.isPrimaryKey = info.name.contains(QLatin1String("primary")) || info.name.contains(QLatin1String("by_id"));
    return info;
}

QCoro::Task<QList<DatabaseIndexInfo>> ConvexDriver::getIndexes(QString table, std::optional<QString> schema)
{
    co_return co_await actor_.run([this, table, schema]() -> QCoro::Task<QList<DatabaseIndexInfo>> {
        const auto client = requireClient();
        const QString name = normalizedSchemaName(schema);
        Value reply;
        try {
            const auto componentId = co_await resolveComponentId(schema);
            // The namespace argument is present in each call: null for the root component, the
            // component's id otherwise.
            DeployLink::ConvexArguments args{{QStringLiteral("tableName"), DeployLink::ConvexEncodable(table)},
                                             {QStringLiteral("tableNamespace"), std::nullopt}};
            if (componentId)
                args[QStringLiteral("tableNamespace")] = DeployLink::ConvexEncodable(*componentId);
            reply = co_await client->query<Value>(QStringLiteral("_system/frontend/indexes"), std::move(args));
        } catch (const DeployLink::ClientError &error) {
            throw convexOperationFailed(error);
        }
        QList<DatabaseIndexInfo> indexes;
        const Value::Array *list = reply.arrayValue();
        // One entry that is not an object discards the whole reply and gives an empty list, not an
        // error.
        if (!list || !std::all_of(list->begin(), list->end(), [](const Value &entry) { return entry.objectValue() != nullptr; }))
            co_return indexes;
        for (const Value &entry : *list)
            if (auto info = mapConvexIndexToDatabaseIndexInfo(entry, table, name))
                indexes.append(std::move(*info));
        co_return indexes;
    });
}

// The cache holds one entry per component, so the table name is ignored and the schemas of all
// tables in that component are fetched anew. Component ids are kept.
QCoro::Task<> ConvexDriver::clearSchemaCache(QString, std::optional<QString> schema)
{
    co_await actor_.run([this, schema] { schemaCache_.remove(normalizedSchemaName(schema)); });
}

void ConvexDriver::resetCatalog()
{
    schemaCache_.clear();
    componentIdMapping_.clear();
    componentsLoaded_ = false;
    componentsFetch_ = {};
    // Marks the fetches still under way as outdated: they may finish, but their generation no
    // longer matches, so they store nothing in the emptied catalog.
    ++catalogGeneration_;
}

namespace {
// The callables are taken by value so that they live in this coroutine's frame: the lambdas'
// coroutines reach their captured this through the closure, which must exist until they end.
detail::Detached prefetch(std::weak_ptr<int> alive, std::function<QCoro::Task<>()> components,
                          std::function<QCoro::Task<>()> rootSchemas)
{
    // Both are called before either is awaited, so the second does not wait for the first to end.
    auto first = components();
    auto second = rootSchemas();
    co_await std::move(first);
    if (alive.expired())
        co_return;
    co_await std::move(second);
}
} // namespace

// Does nothing when there is no connection. Neither task lets a query error escape, since
// ensureComponentsLoaded swallows its own and the second lambda catches everything.
void ConvexDriver::startPrefetch()
{
    if (!isConnected_ || !deployLinkClient_)
        return;
    // The first table listing and schema view then find warm caches; nobody waits for this.
    prefetch(
        lifetime_, [this]() -> QCoro::Task<> { co_await ensureComponentsLoaded(); },
        [this]() -> QCoro::Task<> {
            try {
                // Stored under the same key as a call without a schema. A failure just leaves the
                // cache cold, and the next call queries again.
                co_await getAllSchemas(appComponent);
            } catch (...) {
            }
        });
}

QCoro::Task<> ConvexDriver::createCollection(QString)
{
    throw DatabaseError::notImplemented(QStringLiteral("Collection management not yet implemented for Convex"));
    // Not reached, but it makes the function a coroutine, so the error is held in the task and
    // thrown when the caller awaits it, not at the call.
    co_return;
}

QCoro::Task<> ConvexDriver::renameCollection(std::optional<QString>, QString, QString)
{
    throw DatabaseError::notImplemented(QStringLiteral("Collection management not yet implemented for Convex"));
    // Needed for the same reason as in createCollection.
    co_return;
}

QCoro::Task<> ConvexDriver::deleteCollection(QString, std::optional<QString>)
{
    throw DatabaseError::notImplemented(QStringLiteral("Collection management not yet implemented for Convex"));
    // Here too the statement turns the throw into a failure of the returned task.
    co_return;
}

} // namespace vorn
