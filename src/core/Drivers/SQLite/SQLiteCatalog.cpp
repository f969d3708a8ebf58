#include "Drivers/SQLite/SQLiteCatalog.h"

#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteCollectionWrapper.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"

#include <QHash>

namespace vorn {

namespace {

// SQLite's own name for the database file a connection was opened on; reported as the schema of
// tables and indexes.
const QString mainSchema = QStringLiteral("main");

// One foreign key column in the two forms a column description needs, held until the table_info
// rows are read.
struct ForeignKey {
    // Target as text, such as "users(id)".
    QString reference;
    ConstraintInfo constraint;
};

QByteArray pragma(const char *name, const QString &quoted)
{
    return QByteArray("PRAGMA ") + name + '(' + quoted.toUtf8() + ')';
}

} // namespace

QList<CollectionHandle> SQLiteCatalog::listCollections(SQLiteConnection &connection)
{
    QList<CollectionHandle> collections;
    try {
        // "_" is a LIKE wildcard: escaped, only SQLite's own sqlite_ names are left out, not a
        // user's sqlitedata.
        SQLiteStatement statement = connection.prepare(QByteArrayLiteral(
            "    SELECT name, type FROM sqlite_master \n    WHERE type IN ('table', 'view') \n    AND name NOT LIKE "
            "'sqlite\\_%' ESCAPE '\\'\n    ORDER BY name"));
        while (statement.step()) {
            auto name = statement.text(0);
            auto type = statement.text(1);
            // The wrapper makes a new id each time, so two listings of the same table give
            // different ids; compare by name.
            if (name && type)
                collections.append(std::make_shared<SQLiteCollectionWrapper>(std::move(*name), std::move(*type)));
        }
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to list tables: ") + error.description());
    }
    return collections;
}

DatabaseSchemaResult SQLiteCatalog::getSchema(SQLiteConnection &connection, const QString &table)
{
    // Outside the try, so what the validation throws reaches the caller without the "Failed to get
    // schema: " prefix.
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    DatabaseSchemaResult result{table, mainSchema, {}, 0};
    try {
        // Filled before the columns are read, so that one pass over table_info can attach each key
        // by its column name.
        QHash<QString, ForeignKey> foreignKeys;
        SQLiteStatement keys = connection.prepare(pragma("foreign_key_list", quoted));
        const int from = keys.columnIndex(QLatin1StringView("from"));
        const int referenced = keys.columnIndex(QLatin1StringView("table"));
        const int to = keys.columnIndex(QLatin1StringView("to"));
        while (keys.step()) {
            auto column = keys.text(from);
            auto target = keys.text(referenced);
            auto targetColumn = keys.text(to);
            if (!column || !target || !targetColumn)
                continue;
            ConstraintInfo constraint;
            constraint.name = QStringLiteral("FK_%1_%2_%3").arg(*column, *target, *targetColumn);
            constraint.type = ConstraintType::foreignKey;
            constraint.columns = {*column};
            constraint.referencedTable = *target;
            constraint.referencedColumns = QStringList{*targetColumn};
            foreignKeys.insert(*column, ForeignKey{*target + u'(' + *targetColumn + u')', std::move(constraint)});
        }

        SQLiteStatement info = connection.prepare(pragma("table_info", quoted));
        const int cid = info.columnIndex(QLatin1StringView("cid"));
        const int name = info.columnIndex(QLatin1StringView("name"));
        const int type = info.columnIndex(QLatin1StringView("type"));
        const int notNull = info.columnIndex(QLatin1StringView("notnull"));
        const int defaultValue = info.columnIndex(QLatin1StringView("dflt_value"));
        const int pk = info.columnIndex(QLatin1StringView("pk"));
        while (info.step()) {
            auto columnName = info.text(name);
            auto columnType = info.text(type);
            auto isNotNull = info.integer(notNull);
            // The 1-based place within the primary key, 0 for a column outside it.
            auto keyPosition = info.integer(pk);
            if (!columnName || !columnType || !isNotNull || !keyPosition)
                continue;
            DatabaseSchemaInfo column;
            // cid counts from 0, so the first column has position 0.
            column.ordinalPosition = info.integer(cid).value_or(0);
            column.columnName = *columnName;
            column.dataType = *columnType;
            column.formatType = *columnType;
            // The sense is turned round: notnull 1 means isNullable "NO".
            column.isNullable = *isNotNull != 0 ? QStringLiteral("NO") : QStringLiteral("YES");
            // Stays empty when no default is declared; otherwise it is the SQL text, so a string
            // default keeps its quotes.
            column.columnDefault = info.text(defaultValue);
            // Every member of a composite primary key is marked, not only its first column.
            if (*keyPosition > 0) {
                ConstraintInfo primary;
                primary.name = QStringLiteral("PRIMARY");
                primary.type = ConstraintType::primaryKey;
                column.constraints.append(std::move(primary));
            }
            if (const auto key = foreignKeys.constFind(column.columnName); key != foreignKeys.constEnd()) {
                column.foreignKey = key->reference;
                column.constraints.append(key->constraint);
            }
            result.columns.append(std::move(column));
        }
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to get schema: ") + error.description());
    }
    // Counted after the loop, so skipped rows are left out and a missing table gives 0.
    result.totalCount = result.columns.size();
    return result;
}

QList<DatabaseIndexInfo> SQLiteCatalog::getIndexes(SQLiteConnection &connection, const QString &table)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    QList<DatabaseIndexInfo> indexes;
    try {
        SQLiteStatement list = connection.prepare(pragma("index_list", quoted));
        const int name = list.columnIndex(QLatin1StringView("name"));
        const int unique = list.columnIndex(QLatin1StringView("unique"));
        const int origin = list.columnIndex(QLatin1StringView("origin"));
        while (list.step()) {
            auto indexName = list.text(name);
            if (!indexName)
                continue;
            DatabaseIndexInfo index;
            index.name = *indexName;
            index.tableName = table;
            index.schemaName = mainSchema;
            index.indexType = IndexType::btree;
            index.isUnique = list.integer(unique).value_or(0) == 1;
            // The origin is "pk" only for an index made for a PRIMARY KEY clause. An INTEGER
            // PRIMARY KEY is the rowid itself and has no such index, so its table may show none
            // with this flag.
            index.isPrimaryKey = list.text(origin).value_or(QString()) == u"pk";
            // A second statement runs while index_list is still being stepped, which SQLite allows
            // on one connection. The name comes from the catalog, for example
            // sqlite_autoindex_users_1, and is only quoted here.
            SQLiteStatement info = connection.prepare(pragma("index_info", SQLiteIdentifier::quote(index.name)));
            const int columnName = info.columnIndex(QLatin1StringView("name"));
            while (info.step()) {
                // An expression has no column name, so an index on lower(email) and id lists id
                // alone.
                if (auto column = info.text(columnName))
                    index.columns.append(std::move(*column));
            }
            indexes.append(std::move(index));
        }
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to get indexes: ") + error.description());
    }
    return indexes;
}

} // namespace vorn
