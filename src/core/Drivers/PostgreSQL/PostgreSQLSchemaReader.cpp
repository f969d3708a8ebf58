#include "Drivers/PostgreSQL/PostgreSQLSchemaReader.h"

#include "Database/DatabaseError.h"
#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"
#include "Drivers/PostgreSQL/PostgreSQLSchemaStatements.h"
#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"

namespace vorn {

namespace {

std::optional<QString> optionalText(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return std::nullopt;
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QString text(const PGresult *result, int row, int column)
{
    auto value = optionalText(result, row, column);
    if (!value)
        throw DatabaseError::operationFailed(
            QStringLiteral("Unexpected NULL in column %1 of row %2").arg(column).arg(row));
    return *value;
}

qint64 integer(const PGresult *result, int row, int column)
{
    bool ok = false;
    const qint64 value = text(result, row, column).toLongLong(&ok);
    if (!ok)
        throw DatabaseError::operationFailed(QStringLiteral("Unexpected value in column %1 of row %2").arg(column).arg(row));
    return value;
}

bool boolean(const PGresult *result, int row, int column)
{
    return text(result, row, column) == QLatin1String("t");
}

QStringList textArray(const QString &literal)
{
    QStringList list;
    if (const auto elements = PostgreSQLArrayLiteral::parse(literal)) {
        for (const auto &element : *elements)
            list.append(element.value_or(QString()));
    }
    return list;
}

IndexType indexTypeOf(const QString &method)
{
    const QString lower = method.toLower();
    for (const IndexType type : {IndexType::btree, IndexType::hash, IndexType::gin, IndexType::gist,
                                 IndexType::spgist, IndexType::brin}) {
        if (rawValue(type) == lower)
            return type;
    }
    return IndexType::other;
}

} // namespace

namespace {

// The columns as information_schema.columns shows them (the same relation kinds, the same rights,
// the same numbers), read from pg_catalog directly: its view
// costs tens of milliseconds to plan, this a fraction of one. One row per column and foreign key
// the column belongs to (key columns paired by position); the table's name last.
const QByteArray columnsBody = R"SQL(SELECT
    a.attnum AS ordinal_position,
    a.attname AS column_name,
    COALESCE(bt.typname, t.typname) AS data_type,
    COALESCE(t.oid, 0)::bigint AS pg_type_oid,
    t.typname AS pg_type_name,
    t.typtype,
    CASE
        WHEN t.typtype = 'e' THEN 'enum'
        WHEN t.typtype = 'c' THEN 'composite'
        WHEN t.typtype = 'd' THEN 'domain'
        WHEN t.typelem <> 0 AND t.typlen = -1 THEN 'array'
        ELSE 'base'
    END AS type_category,
    CASE
        WHEN t.typtype = 'e' THEN (
            SELECT array_agg(e.enumlabel ORDER BY e.enumsortorder)::text
            FROM pg_enum e
            WHERE e.enumtypid = t.oid
        )
        ELSE NULL
    END AS enum_values,
    COALESCE(CASE tt.id
        WHEN 21 THEN 16 WHEN 23 THEN 32 WHEN 20 THEN 64
        WHEN 1700 THEN CASE WHEN tt.mod = -1 THEN NULL ELSE ((tt.mod - 4) >> 16) & 65535 END
        WHEN 700 THEN 24 WHEN 701 THEN 53
    END, 0) AS numeric_precision,
    COALESCE(CASE
        WHEN tt.id = 1082 THEN 0
        WHEN tt.id IN (1083, 1114, 1184, 1266) THEN CASE WHEN tt.mod < 0 THEN 6 ELSE tt.mod END
        WHEN tt.id = 1186 THEN CASE WHEN tt.mod < 0 OR tt.mod & 65535 = 65535 THEN 6 ELSE tt.mod & 65535 END
    END, 0) AS datetime_precision,
    COALESCE(CASE
        WHEN tt.id IN (21, 23, 20) THEN 0
        WHEN tt.id = 1700 THEN CASE WHEN tt.mod = -1 THEN NULL ELSE (tt.mod - 4) & 65535 END
    END, 0) AS numeric_scale,
    COALESCE(CASE
        WHEN tt.mod = -1 THEN NULL
        WHEN tt.id IN (1042, 1043) THEN tt.mod - 4
        WHEN tt.id IN (1560, 1562) THEN tt.mod
    END, 0) AS data_length,
    CASE WHEN a.attnotnull OR (t.typtype = 'd' AND t.typnotnull) THEN 'NO' ELSE 'YES' END AS is_nullable,
    '' AS check_col,
    '' AS check_constraint,
    COALESCE(CASE WHEN a.attgenerated = '' THEN pg_get_expr(ad.adbin, ad.adrelid) END, '') AS column_default,
    '' AS comment,
    fk.constraint_name,
    fk.parent_schema,
    fk.parent_table,
    fk.parent_column,
    fk.on_update,
    fk.on_delete,
    tn.nspname AS pg_type_schema,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN pk.oid::bigint END AS primary_key_oid,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN pk.conname END AS primary_key_name,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN pk.key_columns END AS primary_key_columns,
    c.relname AS table_name
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
-- Once per table: its primary key with the key's column names in key order.
LEFT JOIN LATERAL (
    SELECT pkc.oid, pkc.conname, pkc.conkey,
        (SELECT array_agg(pka.attname ORDER BY key.ord)
         FROM unnest(pkc.conkey) WITH ORDINALITY AS key(attnum, ord)
         JOIN pg_attribute pka ON pka.attrelid = pkc.conrelid AND pka.attnum = key.attnum)::text AS key_columns
    FROM pg_constraint pkc
    WHERE pkc.conrelid = c.oid AND pkc.contype = 'p'
) pk ON true
JOIN pg_attribute a ON a.attrelid = c.oid
LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
LEFT JOIN pg_type t ON t.oid = a.atttypid
LEFT JOIN pg_namespace tn ON tn.oid = t.typnamespace
LEFT JOIN pg_type bt ON t.typtype = 'd' AND bt.oid = t.typbasetype
-- The type and modifier beneath a domain, whose numbers information_schema gives (the
-- expressions of its _pg_ helpers, written out: as functions they cost a call per column).
CROSS JOIN LATERAL (
    SELECT CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS id,
           CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS mod
) tt
-- Each foreign key the column is in, with the referenced column at the same place in the key;
-- OFFSET 0 keeps it a lookup by the table's key index whatever the catalog's statistics say.
LEFT JOIN LATERAL (
    SELECT
        con.conname AS constraint_name,
        ref_ns.nspname AS parent_schema,
        ref_cl.relname AS parent_table,
        ref_att.attname AS parent_column,
        CASE con.confupdtype
            WHEN 'r' THEN 'restrict' WHEN 'c' THEN 'cascade' WHEN 'n' THEN 'set null'
            WHEN 'd' THEN 'set default' WHEN 'a' THEN 'no action' ELSE NULL
        END AS on_update,
        CASE con.confdeltype
            WHEN 'r' THEN 'restrict' WHEN 'c' THEN 'cascade' WHEN 'n' THEN 'set null'
            WHEN 'd' THEN 'set default' WHEN 'a' THEN 'no action' ELSE NULL
        END AS on_delete
    FROM pg_constraint con
    JOIN pg_class ref_cl ON ref_cl.oid = con.confrelid
    JOIN pg_namespace ref_ns ON ref_ns.oid = ref_cl.relnamespace
    JOIN pg_attribute ref_att ON ref_att.attrelid = con.confrelid
        AND ref_att.attnum = con.confkey[array_position(con.conkey, a.attnum)]
    WHERE con.conrelid = c.oid AND con.contype = 'f' AND a.attnum = ANY(con.conkey)
    OFFSET 0
) fk ON true
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'f', 'p')
  AND NOT pg_is_other_temp_schema(n.oid)
  AND (pg_has_role(c.relowner, 'USAGE')
       OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES'))
)SQL";

} // namespace

const QByteArray PostgreSQLSchemaReader::columnsStatement =
    columnsBody + "  AND c.relname = $1 AND n.nspname = $2\nORDER BY a.attnum, fk.constraint_name";

const QByteArray PostgreSQLSchemaReader::schemaColumnsStatement =
    columnsBody + "  AND n.nspname = $1\nORDER BY c.relname, a.attnum, fk.constraint_name";

namespace {

// The foreign key a row of columnsStatement names, if any.
std::optional<ConstraintInfo> foreignKeyOf(const PGresult *result, int row, const QString &columnName)
{
    const auto constraintName = optionalText(result, row, 17);
    const auto parentSchema = optionalText(result, row, 18);
    const auto parentTable = optionalText(result, row, 19);
    const auto parentColumn = optionalText(result, row, 20);
    if (!constraintName || !parentSchema || !parentTable || !parentColumn)
        return std::nullopt;
    ConstraintInfo constraint;
    constraint.oid = 0;
    constraint.name = *constraintName;
    constraint.type = ConstraintType::foreignKey;
    constraint.columns = QStringList{columnName};
    constraint.referencedSchema = parentSchema;
    constraint.referencedTable = parentTable;
    constraint.referencedColumns = QStringList{*parentColumn};
    constraint.onUpdate = optionalText(result, row, 21).value_or(QStringLiteral("no action"));
    constraint.onDelete = optionalText(result, row, 22).value_or(QStringLiteral("no action"));
    return constraint;
}

} // namespace

DatabaseSchemaResult PostgreSQLSchemaReader::readColumns(const PGresult *result, const QString &table,
                                                         const QString &schema)
{
    return readColumns(result, 0, PQntuples(result), table, schema);
}

QHash<QString, std::pair<int, int>> PostgreSQLSchemaReader::tableRows(const PGresult *result)
{
    QHash<QString, std::pair<int, int>> ranges;
    const int rows = PQntuples(result);
    for (int first = 0; first < rows;) {
        const QByteArrayView name(PQgetvalue(result, first, tableNameColumn), PQgetlength(result, first, tableNameColumn));
        int end = first + 1;
        while (end < rows && QByteArrayView(PQgetvalue(result, end, tableNameColumn),
                                            PQgetlength(result, end, tableNameColumn)) == name)
            ++end;
        ranges.insert(QString::fromUtf8(name), {first, end});
        first = end;
    }
    return ranges;
}

DatabaseSchemaResult PostgreSQLSchemaReader::readColumns(const PGresult *result, int firstRow, int endRow,
                                                         const QString &table, const QString &schema)
{
    DatabaseSchemaResult description{.tableName = table, .schemaName = schema, .columns = {}, .totalCount = 0};
    description.columns.reserve(endRow - firstRow);
    for (int row = firstRow; row < endRow; ++row) {
        // A column in several foreign keys has a row for each: one entry carries them all.
        const qint64 position = integer(result, row, 0);
        if (!description.columns.isEmpty() && description.columns.last().ordinalPosition == position) {
            if (auto constraint = foreignKeyOf(result, row, description.columns.last().columnName))
                description.columns.last().constraints.append(std::move(*constraint));
            continue;
        }
        DatabaseSchemaInfo column;
        column.ordinalPosition = position;
        column.columnName = text(result, row, 1);
        column.dataType = text(result, row, 2);
        const qint64 oid = integer(result, row, 3);
        column.typeOid = oid;
        column.formatType = oid == 0 ? QStringLiteral("NULL") : PostgreSQLTypeNames::sqlName(Oid(quint32(oid)));
        if (const auto labels = optionalText(result, row, 7))
            column.enumValues = textArray(*labels);
        column.numericPrecision = integer(result, row, 8);
        column.datetimePrecision = integer(result, row, 9);
        column.numericScale = integer(result, row, 10);
        column.dataLength = integer(result, row, 11);
        column.isNullable = text(result, row, 12);
        column.check = text(result, row, 13);
        column.checkConstraint = text(result, row, 14);
        column.columnDefault = text(result, row, 15);
        column.comment = text(result, row, 16);
        column.isReadOnly = false;
        column.typeSchema = optionalText(result, row, 23);
        column.typeName = optionalText(result, row, 4);
        // The primary key comes first, so that a key column reads as one (isPrimaryKey).
        if (const auto primaryKeyName = optionalText(result, row, 25)) {
            ConstraintInfo primaryKey;
            primaryKey.oid = integer(result, row, 24);
            primaryKey.name = *primaryKeyName;
            primaryKey.type = ConstraintType::primaryKey;
            primaryKey.columns = textArray(text(result, row, 26));
            column.constraints.append(std::move(primaryKey));
        }
        if (auto constraint = foreignKeyOf(result, row, column.columnName)) {
            column.foreignKey = constraint->name;
            column.constraints.append(std::move(*constraint));
        }
        description.columns.append(std::move(column));
    }
    description.totalCount = description.columns.size();
    return description;
}

const QByteArray PostgreSQLSchemaReader::indexesStatement = R"SQL(SELECT
    ix.relname as index_name,
    UPPER(am.amname) AS index_algorithm,
    indisunique as is_unique,
    indisprimary as is_primary,
    pg_get_indexdef(indexrelid) as index_definition,
    ARRAY(SELECT pg_get_indexdef(i.indexrelid, k, true)
          FROM generate_series(1, i.indnkeyatts) AS k ORDER BY k)::text AS column_name,
    CASE
        WHEN position(' WHERE ' in pg_get_indexdef(indexrelid)) > 0
        THEN regexp_replace(pg_get_indexdef(indexrelid), '.+WHERE ', '')
        ELSE ''
    END AS condition,
    CASE
        WHEN position(' INCLUDE ' in pg_get_indexdef(indexrelid)) > 0
        THEN replace(
            regexp_replace(
                regexp_replace(pg_get_indexdef(indexrelid), ' WHERE .+', ''),
                '.+INCLUDE \((.*)\).*', '\1'),
            ' ', '')
        ELSE ''
    END AS include,
    pg_catalog.obj_description(i.indexrelid, 'pg_class') as comment
FROM pg_index i
JOIN pg_class t ON t.oid = i.indrelid
JOIN pg_class ix ON ix.oid = i.indexrelid
JOIN pg_namespace n ON t.relnamespace = n.oid
JOIN pg_am as am ON ix.relam = am.oid
WHERE t.relname = $1 AND n.nspname = $2
ORDER BY ix.relname;)SQL";

QStringList PostgreSQLSchemaReader::splitList(const QString &text)
{
    QStringList list;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = PostgreSQLSchemaStatements::trimmedSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    return list;
}

QList<DatabaseIndexInfo> PostgreSQLSchemaReader::readIndexes(const PGresult *result, const QString &table,
                                                             const QString &schema)
{
    QList<DatabaseIndexInfo> indexes;
    const int rows = PQntuples(result);
    indexes.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        DatabaseIndexInfo index;
        index.name = text(result, row, 0);
        index.tableName = table;
        index.schemaName = schema;
        index.indexType = indexTypeOf(text(result, row, 1));
        index.isUnique = boolean(result, row, 2);
        index.isPrimaryKey = boolean(result, row, 3);
        index.definition = text(result, row, 4);
        // Each key as the server writes it: a column name, or an expression such as
        // lower(name::text) whose commas and parentheses are its own.
        index.columns = textArray(text(result, row, 5));
        const QString condition = text(result, row, 6);
        if (!condition.isEmpty())
            index.condition = condition;
        const QString include = text(result, row, 7);
        if (!include.isEmpty())
            index.includeColumns = splitList(include);
        index.comment = optionalText(result, row, 8);
        indexes.append(std::move(index));
    }
    return indexes;
}

const QByteArray PostgreSQLSchemaReader::rowKeyStatement = R"SQL(SELECT i.indisprimary,
    array_agg(a.attname::text ORDER BY a.attnum)::text AS key_columns,
    array_agg(a.attnum ORDER BY a.attnum)::text AS key_numbers,
    bool_and(a.attnotnull) AS not_null,
    c.oid::bigint AS table_oid
FROM pg_index i
JOIN pg_class c ON c.oid = i.indrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)
JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
WHERE c.relname = $1 AND n.nspname = $2
  AND i.indisunique AND i.indisvalid AND i.indpred IS NULL AND i.indexprs IS NULL
  AND k.ord <= i.indnkeyatts
GROUP BY i.indexrelid, i.indisprimary, c.oid
ORDER BY i.indisprimary DESC, bool_and(a.attnotnull) DESC, count(*), i.indexrelid)SQL";

PostgreSQLRowKey PostgreSQLSchemaReader::readRowKey(const PGresult *result)
{
    PostgreSQLRowKey key;
    for (int row = 0; row < PQntuples(result); ++row) {
        const bool primary = boolean(result, row, 0);
        // A unique key with a nullable column lets rows share its values (NULLs are distinct).
        if (!primary && !boolean(result, row, 3))
            continue;
        if (key.keys.isEmpty())
            key.hasPrimaryKey = primary;
        key.keys.append(textArray(text(result, row, 1)));
        QList<int> numbers;
        for (const QString &number : textArray(text(result, row, 2)))
            numbers.append(number.toInt());
        key.columnNumbers.append(std::move(numbers));
        key.tableOid = Oid(quint32(integer(result, row, 4)));
    }
    return key;
}

const QByteArray PostgreSQLSchemaReader::primaryKeyOrderStatement = R"SQL(SELECT a.attname
FROM pg_index i
JOIN pg_class c ON c.oid = i.indrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)
JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
WHERE c.relname = $1 AND n.nspname = $2 AND i.indisprimary AND k.ord <= i.indnkeyatts
ORDER BY a.attnum)SQL";

const QByteArray PostgreSQLSchemaReader::columnTypeStatement = R"SQL(SELECT format_type(a.atttypid, a.atttypmod), t.typname
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
WHERE c.relname = $1 AND n.nspname = $2 AND a.attname = $3 AND a.attnum > 0 AND NOT a.attisdropped)SQL";

} // namespace vorn
