// The agent's read-only database tools and the text they hand back to the model.

#include "Services/Agent/AgentToolArguments.h"
#include "Services/Agent/NotebookAgentEngine.h"

#include "Database/JSFormatter.h"
#include "Database/SQLFormatter.h"
#include "Models/Connection.h"
#include "Models/DatabaseType.h"
#include "Services/ErrorDescription.h"
#include "Utilities/GraphemeText.h"

namespace vorn {

namespace {

namespace Args = AgentToolArguments;

const QString noConnectionLong = QStringLiteral("Error: No connection available. Ask the user to select a connection.");
const QString noConnectionShort = QStringLiteral("Error: No connection available");

// The keychain id when given as text and known, else none; without an id the first connection.
std::shared_ptr<Connection> resolveConnection(const QVariantMap &json, const AgentConnections &connections)
{
    // An id that matches nothing gives null instead of another connection, so a caller reports an
    // error and never queries a database the model did not name. The entries are dereferenced
    // unchecked and must not be null.
    if (const auto id = Args::text(json, QStringLiteral("connection_keychain_id"))) {
        for (const auto &connection : connections)
            if (connection->keychainId() == *id)
                return connection;
        return nullptr;
    }
    // The list order matters here: its first entry is the default when the call carries no id.
    return connections.empty() ? nullptr : connections.front();
}

AgentDriverSession::Target targetOf(const Connection &connection, const std::optional<QString> &databaseName)
{
    // The database is chosen in order: the requested name, the connection's default, then an empty
    // string, which makes the session skip the switch. value_or tests only for presence, so a name
    // that is present but empty is not replaced by the default.
    return {connection.databaseType(), connection.connectionUri(), connection.keychainId(),
            databaseName.value_or(connection.defaultDatabase().value_or(QString()))};
}

// Makes a table cell exactly `width` graphemes wide: with width 5, "id" gets three trailing spaces
// and "customer" is cut to "custo". Lengths are in graphemes, not QChars, because one visible
// character can take several QChars and would throw off the padding.
QString fitted(const QString &entry, qsizetype width)
{
    const qsizetype length = UnicodeText::graphemeCount(entry);
    if (length > width)
        return graphemePrefix(entry, width);
    // The early return above guarantees length <= width, so the padding count is never negative.
    return entry + QString(width - length, QLatin1Char(' '));
}

} // namespace

QString NotebookAgentEngine::readOnlyRefusal()
{
    return QStringLiteral("Error: run_query only supports read-only SELECT queries. Write operations are not allowed.");
}

// Builds the table list for one connection. Failures come back as "Error ..." text rather than as
// exceptions, so the model can read them; the other execute methods here do the same.
QCoro::Task<QString> NotebookAgentEngine::executeListTables(QVariantMap json, AgentConnections connections)
{
    const auto databaseName = Args::text(json, QStringLiteral("database_name"));
    std::shared_ptr<Connection> connection;
    if (const auto id = Args::text(json, QStringLiteral("connection_keychain_id")))
        for (const auto &candidate : connections)
            if (candidate->keychainId() == *id) {
                connection = candidate;
                break;
            }
    // Unlike resolveConnection, this falls back to the first connection even when an id was given
    // but matched none. The heading of the reply carries the connection's name, which shows the
    // model whose tables it got.
    if (!connection && !connections.empty())
        connection = connections.front();
    if (!connection)
        co_return noConnectionLong;
    const auto schema = Args::text(json, QStringLiteral("schema_name"));
    const bool withSchemas = listsSchemas(connection->databaseType());
    const QString name = connection->name();
    const bool convex = connection->databaseType() == DatabaseType::convex;
    AgentDriverSession::TableListing listing;
    try {
        // Schemas and tables are fetched by one session operation, so both describe the same
        // database even when other tool calls are waiting.
        listing = co_await driverSession_->listTables(targetOf(*connection, databaseName), withSchemas, schema);
    } catch (...) {
        co_return QStringLiteral("Error listing tables: ") + localizedDescription(std::current_exception());
    }
    // Stays empty when no schemas came back. Otherwise its own line breaks set it apart: schemas
    // public and audit give "Tables in shop:", then "Available schemas: public, audit", a blank
    // line and the table lines.
    QString schemaPart;
    if (!listing.schemas.isEmpty()) {
        QStringList names;
        for (const InformationSchema &entry : listing.schemas)
            names << entry.name;
        schemaPart = QStringLiteral("\n") + (convex ? QStringLiteral("Available components") : QStringLiteral("Available schemas"))
                     + QStringLiteral(": ") + names.join(QStringLiteral(", ")) + QStringLiteral("\n");
    }
    QStringList lines;
    for (const CollectionHandle &collection : listing.collections)
        lines << QStringLiteral("- ") + collection->name() + QStringLiteral(" (") + collection->type() + QStringLiteral(")");
    co_return QStringLiteral("Tables in ") + name + QStringLiteral(":") + schemaPart + QStringLiteral("\n") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> NotebookAgentEngine::executeListDatabases(QVariantMap json, AgentConnections connections)
{
    const std::shared_ptr<Connection> connection = resolveConnection(json, connections);
    if (!connection)
        co_return noConnectionLong;
    const QString name = connection->name();
    QList<DatabaseHandle> databases;
    try {
        // Passing no name targets the connection's default database, or whatever the server picks
        // if there is none; the tool takes no database argument.
        databases = co_await driverSession_->listDatabases(targetOf(*connection, std::nullopt));
    } catch (...) {
        co_return QStringLiteral("Error listing databases: ") + localizedDescription(std::current_exception());
    }
    QStringList lines;
    for (const DatabaseHandle &database : databases)
        lines << QStringLiteral("- ") + database->name();
    co_return QStringLiteral("Databases on ") + name + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'));
}

// Arguments are checked before the connection, so a call that lacks both is told about table_name
// first. A failed lookup and a table without a schema get different replies: the first is an
// error, the second "No schema defined for ...".
QCoro::Task<QString> NotebookAgentEngine::executeGetTableSchema(QVariantMap json, AgentConnections connections)
{
    const auto tableName = Args::text(json, QStringLiteral("table_name"));
    if (!tableName)
        co_return QStringLiteral("Error: table_name is required");
    const auto schema = Args::text(json, QStringLiteral("schema_name"));
    const std::shared_ptr<Connection> connection = resolveConnection(json, connections);
    if (!connection)
        co_return noConnectionShort;
    // Declared outside the try block because the reply is built after it; an empty optional here
    // means the driver answered but has no schema for the table.
    std::optional<DatabaseSchemaResult> result;
    try {
        result = co_await driverSession_->getSchema(targetOf(*connection, Args::text(json, QStringLiteral("database_name"))), *tableName, schema);
    } catch (...) {
        co_return QStringLiteral("Error getting schema for ") + *tableName + QStringLiteral(": ") + localizedDescription(std::current_exception());
    }
    if (!result)
        co_return QStringLiteral("No schema defined for ") + *tableName;
    co_return formatSchemaResult(*result);
}

// Refuses statements that plainly start with a write word, then runs the rest through the
// session's read-only operation and renders the outcome with formatQueryResults.
QCoro::Task<QString> NotebookAgentEngine::executeRunQuery(QVariantMap json, AgentConnections connections)
{
    const auto query = Args::text(json, QStringLiteral("query"));
    if (!query)
        co_return QStringLiteral("Error: query is required");
    const auto schema = Args::text(json, QStringLiteral("schema_name"));
    const std::shared_ptr<Connection> connection = resolveConnection(json, connections);
    if (!connection)
        co_return noConnectionShort;
    // Convex queries skip the word test, since the list holds SQL keywords.
    if (connection->databaseType() != DatabaseType::convex) {
        static const QStringList writeWords{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"), QStringLiteral("DROP"),
                                            QStringLiteral("ALTER"),  QStringLiteral("TRUNCATE"), QStringLiteral("CREATE")};
        // Trimming and upper-casing make the test ignore leading blanks and case: "  drop table x"
        // becomes "DROP TABLE X" and is refused without touching the session. The original text,
        // not this copy, is what gets executed.
        const QString head = query->trimmed().toUpper();
        for (const QString &word : writeWords)
            if (head.startsWith(word))
                co_return readOnlyRefusal();
    }
    // The prefix test is only a courtesy to the model: model output reads database content and
    // is outside input, so the text runs only through the driver's read-only path.
    QList<QueryResult> results;
    try {
        results = co_await driverSession_->executeReadOnlyQuery(targetOf(*connection, Args::text(json, QStringLiteral("database_name"))), *query,
                                                                schema);
    } catch (...) {
        co_return QStringLiteral("Error executing query: ") + localizedDescription(std::current_exception());
    }
    co_return formatQueryResults(results);
}

// Fills convexDeployments_ with the database names of each Convex connection, keyed by keychain
// id. Connections are handled one at a time, and one that already has an entry is skipped, so
// repeated calls cost no further lookups.
QCoro::Task<> NotebookAgentEngine::prefetchConvexDeployments(AgentConnections connections)
{
    for (const auto &connection : connections) {
        if (connection->databaseType() != DatabaseType::convex || convexDeployments_.contains(connection->keychainId()))
            continue;
        const QString keychainId = connection->keychainId();
        QStringList names;
        try {
            const QList<DatabaseHandle> databases = co_await driverSession_->listDatabases(targetOf(*connection, std::nullopt));
            for (const DatabaseHandle &database : databases)
                names << database->name();
        } catch (...) {
            // A failure is stored as an empty list. The entry still counts as present in the check
            // above, so an unreachable deployment is not asked again while it remains, and the
            // loop carries on with the next connection.
            names.clear();
        }
        convexDeployments_.insert(keychainId, names);
    }
}

// Renders a result as a text table in three passes: shorten the cells, measure the columns, then
// pad and join. The order matters, because the widths must be taken from the shortened text.
QString NotebookAgentEngine::formatQueryResults(const QList<QueryResult> &results)
{
    if (results.isEmpty())
        return QStringLiteral("Query executed successfully. No results returned.");
    // Only the first result is shown; when the query yields several, the others are left out of
    // the reply.
    const QueryResult &result = results.first();
    if (result.columns.isEmpty())
        return QStringLiteral("Query executed successfully. No columns returned.");
    constexpr qsizetype maxRows = 50;
    constexpr qsizetype maxWidth = 100;
    QStringList header;
    for (const QueryColumnInfo &column : result.columns)
        header << column.name;
    const qsizetype rowCount = result.rows.size();
    // Limits the work as well as the output: with 120 rows, only 50 are read and measured, while
    // rowCount keeps 120 for the closing line.
    const qsizetype shown = std::min(rowCount, maxRows);
    QList<QStringList> cells;
    cells.reserve(shown);
    for (qsizetype row = 0; row < shown; ++row) {
        QStringList line;
        for (const QString &column : header) {
            // A missing cell and a cell without a value both read "NULL". Each line gets one entry
            // per header column either way, which the indexing by column further down relies on.
            const auto cell = result.value(row, column);
            QString text = cell && cell->value ? cell->value->description() : QStringLiteral("NULL");
            // 97 graphemes plus the three dots make exactly maxWidth, so a shortened cell still
            // fits its column. A text of exactly 100 is left whole.
            if (UnicodeText::graphemeCount(text) > maxWidth)
                text = graphemePrefix(text, 97) + QStringLiteral("...");
            line << text;
        }
        cells << line;
    }
    // A column is as wide as its longest entry, header included: header "id" over cells "7" and
    // "1234" gives 4. The cells are already within maxWidth, so the cap matters for long column
    // names, which `fitted` then cuts without dots.
    QList<qsizetype> widths;
    for (qsizetype column = 0; column < header.size(); ++column) {
        qsizetype width = UnicodeText::graphemeCount(header[column]);
        for (const QStringList &line : cells)
            width = std::max(width, UnicodeText::graphemeCount(line[column]));
        widths << std::min(width, maxWidth);
    }
    // Needs `entries` to be no longer than `widths`; the header and every cell line have one entry
    // per column, so both can be passed.
    const auto formatRow = [&](const QStringList &entries) {
        QStringList fittedEntries;
        for (qsizetype column = 0; column < entries.size(); ++column)
            fittedEntries << fitted(entries[column], widths[column]);
        return fittedEntries.join(QStringLiteral(" | "));
    };
    QString text = formatRow(header) + QLatin1Char('\n');
    QStringList separator;
    for (qsizetype width : widths)
        separator << QString(width, QLatin1Char('-'));
    text += separator.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    for (const QStringList &line : cells)
        text += formatRow(line) + QLatin1Char('\n');
    // A result with columns but no rows still prints header and separator, followed by "0 row(s)
    // returned.". The number in the other branch's text is written out by hand and has to change
    // together with maxRows.
    if (rowCount <= maxRows)
        text += QStringLiteral("%1 row(s) returned.\n").arg(rowCount);
    else
        text += QStringLiteral("... (%1 total rows, showing first 50)\n").arg(rowCount);
    return text;
}

// Writes one line per column, with the markers in a fixed order: key tags, NOT NULL, default. A
// primary key might read "- id: integer [PK] NOT NULL".
QString NotebookAgentEngine::formatSchemaResult(const DatabaseSchemaResult &schema)
{
    QString text = QStringLiteral("Table: ") + schema.tableName + QLatin1Char('\n');
    if (!schema.schemaName.isEmpty())
        text += QStringLiteral("Schema: ") + schema.schemaName + QLatin1Char('\n');
    text += QStringLiteral("Columns (%1):\n").arg(schema.columns.size());
    for (const DatabaseSchemaInfo &column : schema.columns) {
        text += QStringLiteral("- ") + column.columnName + QStringLiteral(": ") + column.dataType;
        if (!column.primaryKeyConstraints().isEmpty())
            text += QStringLiteral(" [PK]");
        // A column with several foreign keys gets one tag for each; a constraint that names no
        // referenced table adds nothing.
        for (const ConstraintInfo &foreignKey : column.foreignKeyConstraints())
            if (foreignKey.referencedTable)
                text += QStringLiteral(" [FK -> ") + *foreignKey.referencedTable + QStringLiteral("]");
        // Nullability arrives as text, and only the exact value "NO" adds the marker.
        if (column.isNullable == u"NO")
            text += QStringLiteral(" NOT NULL");
        if (column.columnDefault && !column.columnDefault->isEmpty())
            text += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        text += QLatin1Char('\n');
    }
    return text;
}

// Chooses the formatter from the stored raw type name: JavaScript for Convex, SQL for the rest.
// Blank input is returned untouched, with its whitespace, and never reaches a formatter.
QString NotebookAgentEngine::formatStoredQuery(const QString &query, const QString &databaseType)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return query;
    if (databaseType == rawValue(DatabaseType::convex))
        return JSFormatter::format(trimmed, JSFormatOptions{.indentSize = 2, .useTabs = false, .maxPreserveNewlines = 2}).trimmed();
    // SQLite is the fallback dialect, so a type name not matched below is still formatted instead
    // of being rejected.
    SQLDialect dialect = SQLDialect::sqlite;
    if (databaseType == rawValue(DatabaseType::postgres) || databaseType == rawValue(DatabaseType::supabase))
        dialect = SQLDialect::postgresql;
    else if (databaseType == rawValue(DatabaseType::mysql))
        dialect = SQLDialect::mysql;
    return SQLFormatter::format(trimmed, dialect, SQLFormatOptions{});
}

// Gives "sales.orders" for schema "sales", and plain "orders" when the schema is absent or empty,
// so no name starts with a stray dot.
QString NotebookAgentEngine::qualifiedTableName(const std::optional<QString> &schemaName, const QString &tableName)
{
    if (schemaName && !schemaName->isEmpty())
        return *schemaName + QLatin1Char('.') + tableName;
    return tableName;
}

// Decides by substring on both type names, so "int4" and "NUMERIC(10,2)" match after lower-casing.
// Precision is consulted only when no word matches.
bool NotebookAgentEngine::isNumericColumn(const DatabaseSchemaInfo &column)
{
    static const QStringList numericWords{QStringLiteral("int"),    QStringLiteral("integer"), QStringLiteral("bigint"), QStringLiteral("smallint"),
                                          QStringLiteral("decimal"), QStringLiteral("numeric"), QStringLiteral("number"), QStringLiteral("double"),
                                          QStringLiteral("float"),  QStringLiteral("real"),    QStringLiteral("money")};
    const QString dataType = column.dataType.toLower();
    const QString formatType = column.formatType.toLower();
    for (const QString &word : numericWords)
        if (dataType.contains(word) || formatType.contains(word))
            return true;
    // Drivers report 0 for a type without precision.
    return column.numericPrecision.value_or(0) > 0;
}

} // namespace vorn
