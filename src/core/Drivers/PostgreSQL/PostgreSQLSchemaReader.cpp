/*
 * Supplies the catalog queries for a table's columns, indexes and unique keys, and turns their
 * results into plain descriptions. Queries and readers meet only by field position, so a select
 * list and the indices that read it must change together. The column query can give several rows
 * for one column, and the reader merges neighbours, so its ORDER BY is part of the contract. A
 * result for a whole schema is first split into row ranges by table, and each range is then read
 * like a single table's result. Values that must be present throw DatabaseError when they are
 * NULL.
 */
#include "Drivers/PostgreSQL/PostgreSQLSchemaReader.h"

#include "Database/DatabaseError.h"
#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"

#include <charconv>

namespace vorn {

namespace {

// PQgetvalue gives an empty string for NULL too, so NULL has to be asked about separately to keep
// it apart from an empty text.
std::optional<QString> optionalText(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return std::nullopt;
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// For fields the query is expected to fill: NULL is an error here, not an empty string. The row
// and column in the message count from 0.
QString text(const PGresult *result, int row, int column)
{
    auto value = optionalText(result, row, column);
    if (!value)
        throw DatabaseError::operationFailed(
            QStringLiteral("Unexpected NULL in column %1 of row %2").arg(column).arg(row));
    return *value;
}

// Goes through text(), so NULL throws there, while an empty, non-numeric or out-of-range value
// fails the conversion and throws here.
qint64 integer(const PGresult *result, int row, int column)
{
    bool ok = false;
    const qint64 value = text(result, row, column).toLongLong(&ok);
    if (!ok)
        throw DatabaseError::operationFailed(QStringLiteral("Unexpected value in column %1 of row %2").arg(column).arg(row));
    return value;
}

// The server writes a boolean as "t" or "f". Anything but "t" reads as false, and NULL throws in
// text().
bool boolean(const PGresult *result, int row, int column)
{
    return text(result, row, column) == QLatin1String("t");
}

// A NULL element becomes a null string, so later elements keep their positions. A literal that
// does not parse gives an empty list, not an error.
QStringList textArray(const QString &literal)
{
    QStringList list;
    if (const auto elements = PostgreSQLArrayLiteral::parse(literal)) {
        for (const auto &element : *elements)
            list.append(element.value_or(QString()));
    }
    return list;
}

// The index query sends the access method in upper case, so "BTREE" is compared as "btree". A
// method outside the list, such as one an extension adds, becomes `other`.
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
// the same numbers), read from pg_catalog directly: its view costs tens of milliseconds to plan,
// this a fraction of one. One row per column and foreign key the column belongs to (key columns
// paired by position); the table's name last. `tables` picks the tables over c (pg_class) and n
// (pg_namespace). The keys are joined to the columns as sets (hash joins over pg_constraint), not
// looked up column by column; the type's numbers are worked out by the reader from the type and
// modifier beneath a domain, as information_schema's _pg_ helpers do, and each value is sent
// once in its plainest form: every expression here is paid for on each of thousands of rows.
QByteArray columnsSelect(const QByteArray &tables)
{
    // The text ends in "AND ", so `tables` must be a complete condition. Key columns pair by
    // place: with conkey {2,5} and confkey {1,3}, column 5 is second and so references column 3.
    // The outer joins keep columns that have no default, domain or key, with NULLs in those
    // fields. For a domain, data_type names the type beneath it, while pg_type_name keeps the
    // domain's own name.
    return R"SQL(SELECT
    a.attnum,
    a.attname,
    COALESCE(bt.typname, t.typname) AS data_type,
    t.oid AS pg_type_oid,
    t.typname AS pg_type_name,
    CASE WHEN t.typtype = 'e' THEN (
        SELECT array_agg(e.enumlabel ORDER BY e.enumsortorder)::text FROM pg_enum e WHERE e.enumtypid = t.oid
    ) END AS enum_values,
    CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS base_type,
    CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS base_modifier,
    a.attnotnull OR (t.typtype = 'd' AND t.typnotnull) AS not_null,
    CASE WHEN a.attgenerated = '' THEN pg_get_expr(ad.adbin, ad.adrelid) END AS column_default,
    tn.nspname AS pg_type_schema,
    fk.conname, ref_ns.nspname, ref_cl.relname, ref_att.attname, fk.confupdtype, fk.confdeltype,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN pk.oid END AS primary_key_oid,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN pk.conname END AS primary_key_name,
    CASE WHEN a.attnum = ANY(pk.conkey) THEN (
        SELECT array_agg(pka.attname ORDER BY array_position(pk.conkey, pka.attnum))
        FROM pg_attribute pka
        WHERE pka.attrelid = c.oid AND pka.attnum = ANY(pk.conkey)
    )::text END AS primary_key_columns,
    a.attgenerated <> '' OR a.attidentity = 'a' AS made_by_table,
    c.relname
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_attribute a ON a.attrelid = c.oid
LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
LEFT JOIN pg_type t ON t.oid = a.atttypid
LEFT JOIN pg_namespace tn ON tn.oid = t.typnamespace
LEFT JOIN pg_type bt ON t.typtype = 'd' AND bt.oid = t.typbasetype
LEFT JOIN pg_constraint pk ON pk.conrelid = c.oid AND pk.contype = 'p'
-- Each foreign key the column is in, with the referenced column at the same place in the key.
LEFT JOIN pg_constraint fk ON fk.conrelid = c.oid AND fk.contype = 'f' AND a.attnum = ANY(fk.conkey)
LEFT JOIN pg_class ref_cl ON ref_cl.oid = fk.confrelid
LEFT JOIN pg_namespace ref_ns ON ref_ns.oid = ref_cl.relnamespace
LEFT JOIN pg_attribute ref_att ON ref_att.attrelid = fk.confrelid
    AND ref_att.attnum = fk.confkey[array_position(fk.conkey, a.attnum)]
WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'f', 'p')
  AND NOT pg_is_other_temp_schema(n.oid)
  AND (pg_has_role(c.relowner, 'USAGE')
       OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES'))
  AND )SQL" +
           tables;
}

} // namespace

// $1 is the table and $2 the schema. Ordering by attnum puts a column's rows side by side, as
// readColumns needs; the constraint name then fixes which foreign key comes first.
const QByteArray PostgreSQLSchemaReader::columnsStatement =
    columnsSelect("c.relname = $1 AND n.nspname = $2") + "\nORDER BY a.attnum, fk.conname";

// The schema is written in as a quoted literal, so this statement takes no parameters. Ordering by
// table name first keeps each table's rows together for tableRows, and the rest of the order
// serves readColumns.
QByteArray PostgreSQLSchemaReader::schemaColumnsStatement(const QString &schema)
{
    return columnsSelect("n.nspname = " + PostgreSQLIdentifier::literal(schema).toUtf8()) +
           "\nORDER BY c.relname, a.attnum, fk.conname";
}

namespace {

// Field positions in columnsSelect's select list, counted from 0. A field added, removed or moved
// there needs the same change here.
enum Column {
    ordinalPositionColumn,
    columnNameColumn,
    dataTypeColumn,
    typeOidColumn,
    typeNameColumn,
    enumValuesColumn,
    baseTypeColumn,
    baseModifierColumn,
    notNullColumn,
    defaultColumn,
    typeSchemaColumn,
    foreignKeyNameColumn,
    parentSchemaColumn,
    parentTableColumn,
    parentColumnColumn,
    onUpdateColumn,
    onDeleteColumn,
    primaryKeyOidColumn,
    primaryKeyNameColumn,
    primaryKeyColumnsColumn,
    madeByTableColumn,
};
// Catches an enumerator added or removed without moving tableNameColumn. It cannot notice two
// swapped entries or a changed select list.
static_assert(madeByTableColumn + 1 == PostgreSQLSchemaReader::tableNameColumn);

// A whole number as the server writes it, without a detour through QString.
qint64 number(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        throw DatabaseError::operationFailed(
            QStringLiteral("Unexpected NULL in column %1 of row %2").arg(column).arg(row));
    // Points into the result's own memory, so nothing is copied.
    const char *text = PQgetvalue(result, row, column);
    const char *end = text + PQgetlength(result, row, column);
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // check on `stop` rejects it. Empty or overflowing text sets `error`.
    if (error != std::errc() || stop != end)
        throw DatabaseError::operationFailed(QStringLiteral("Unexpected value in column %1 of row %2").arg(column).arg(row));
    return value;
}

// The referential action a foreign key's catalog letter stands for.
QString referentialAction(const PGresult *result, int row, int column)
{
    // The letter is read without a terminator check, so the length must be exactly one.
    if (PQgetisnull(result, row, column) || PQgetlength(result, row, column) != 1)
        return QStringLiteral("no action");
    switch (*PQgetvalue(result, row, column)) {
    case 'r': return QStringLiteral("restrict");
    case 'c': return QStringLiteral("cascade");
    case 'n': return QStringLiteral("set null");
    case 'd': return QStringLiteral("set default");
    // Also takes 'a', the catalog's own letter for no action.
    default: return QStringLiteral("no action");
    }
}

// The numbers information_schema.columns gives a column of base type `type` and modifier
// `modifier` (a domain's own, over a domain), 0 where it gives none.
struct TypeNumbers {
    // Binary digits for the integer and floating types, decimal digits for numeric. A numeric
    // declared without a precision stays 0.
    qint64 numericPrecision = 0;
    qint64 datetimePrecision = 0;
    qint64 numericScale = 0;
    // Characters for the character types, bits for the bit types; 0 when no length was declared.
    qint64 dataLength = 0;
};

// `type` is a pg_type OID, which is fixed for built-in types, and `modifier` is -1 when the
// declaration carries none. Types not listed keep zeros throughout.
TypeNumbers typeNumbers(qint64 type, qint32 modifier)
{
    TypeNumbers numbers;
    switch (type) {
    case 21: numbers.numericPrecision = 16; break;
    case 23: numbers.numericPrecision = 32; break;
    case 20: numbers.numericPrecision = 64; break;
    case 700: numbers.numericPrecision = 24; break;
    case 701: numbers.numericPrecision = 53; break;
    case 1700:
        if (modifier != -1) {
            // The modifier holds precision in the upper 16 bits and scale in the lower, plus 4.
            // For numeric(10,2) it is 655366: less 4 gives 655362, whose upper half is 10 and
            // lower half 2.
            numbers.numericPrecision = ((modifier - 4) >> 16) & 65535;
            numbers.numericScale = (modifier - 4) & 65535;
        }
        break;
    case 1082: numbers.datetimePrecision = 0; break;
    // Time and timestamp types carry their precision as the modifier itself: timestamp(3) gives 3,
    // and a plain timestamp gives the default of 6.
    case 1083: case 1114: case 1184: case 1266: numbers.datetimePrecision = modifier < 0 ? 6 : modifier; break;
    // An interval's modifier also carries its field range in the upper bits, so only the lower 16
    // are the precision. 65535 there means none was given, which again reads as 6.
    case 1186: numbers.datetimePrecision = modifier < 0 || (modifier & 65535) == 65535 ? 6 : modifier & 65535; break;
    default: break;
    }
    // Character lengths are stored plus 4, so varchar(50) has modifier 54, while bit(8) has plain
    // 8. Without the check for -1, an unbounded varchar would get length -5.
    if (modifier != -1) {
        if (type == 1042 || type == 1043)
            numbers.dataLength = modifier - 4;
        else if (type == 1560 || type == 1562)
            numbers.dataLength = modifier;
    }
    return numbers;
}

// The foreign key a row of columnsStatement names, if any.
std::optional<ConstraintInfo> foreignKeyOf(const PGresult *result, int row, const QString &columnName)
{
    const auto constraintName = optionalText(result, row, foreignKeyNameColumn);
    const auto parentSchema = optionalText(result, row, parentSchemaColumn);
    const auto parentTable = optionalText(result, row, parentTableColumn);
    const auto parentColumn = optionalText(result, row, parentColumnColumn);
    // The outer joins leave these NULL for a column that is in no foreign key, which is the
    // ordinary case and not an error.
    if (!constraintName || !parentSchema || !parentTable || !parentColumn)
        return std::nullopt;
    ConstraintInfo constraint;
    // The column query does not select the foreign key's OID, so 0 marks it as not known.
    constraint.oid = 0;
    constraint.name = *constraintName;
    constraint.type = ConstraintType::foreignKey;
    // One column pair only, even for a composite key: for (a, b) referencing (x, y), the entry
    // under `a` holds a and x, and the one under `b` holds b and y.
    constraint.columns = QStringList{columnName};
    constraint.referencedSchema = parentSchema;
    constraint.referencedTable = parentTable;
    constraint.referencedColumns = QStringList{*parentColumn};
    constraint.onUpdate = referentialAction(result, row, onUpdateColumn);
    constraint.onDelete = referentialAction(result, row, onDeleteColumn);
    return constraint;
}

} // namespace

// Treats the whole result as one table's rows. An empty result gives a description with no
// columns, not an error.
DatabaseSchemaResult PostgreSQLSchemaReader::readColumns(const PGresult *result, const QString &table,
                                                         const QString &schema)
{
    return readColumns(result, 0, PQntuples(result), table, schema);
}

// Gives each table's rows as a half-open range, first included and end not, ready for the ranged
// readColumns. Rows of "orders" twice and then "users" three times give {0, 2} and {2, 5}. A table
// without rows in the result has no entry.
QHash<QString, std::pair<int, int>> PostgreSQLSchemaReader::tableRows(const PGresult *result)
{
    QHash<QString, std::pair<int, int>> ranges;
    const int rows = PQntuples(result);
    for (int first = 0; first < rows;) {
        const QByteArrayView name(PQgetvalue(result, first, tableNameColumn), PQgetlength(result, first, tableNameColumn));
        int end = first + 1;
        // Names are compared as raw bytes, so each is converted to a QString once per table and
        // not once per row. Rows of one table must be adjacent: a second run of the same name
        // would replace the first range.
        while (end < rows && QByteArrayView(PQgetvalue(result, end, tableNameColumn),
                                            PQgetlength(result, end, tableNameColumn)) == name)
            ++end;
        ranges.insert(QString::fromUtf8(name), {first, end});
        first = end;
    }
    return ranges;
}

// `table` and `schema` are copied into the description without being checked against the rows, so
// the caller must pass the range that belongs to them.
DatabaseSchemaResult PostgreSQLSchemaReader::readColumns(const PGresult *result, int firstRow, int endRow,
                                                         const QString &table, const QString &schema)
{
    DatabaseSchemaResult description{.tableName = table, .schemaName = schema, .columns = {}, .totalCount = 0};
    // An upper bound, since a column in several foreign keys takes several rows.
    description.columns.reserve(endRow - firstRow);
    for (int row = firstRow; row < endRow; ++row) {
        // A column in several foreign keys has a row for each: one entry carries them all.
        const qint64 position = number(result, row, ordinalPositionColumn);
        // Only the last entry is compared, which is enough because rows arrive ordered by column
        // number. If column 3 is in two foreign keys, its second row adds a constraint and nothing
        // else. The check must stay within one table's range, as column numbers repeat between
        // tables.
        if (!description.columns.isEmpty() && description.columns.last().ordinalPosition == position) {
            if (auto constraint = foreignKeyOf(result, row, description.columns.last().columnName))
                description.columns.last().constraints.append(std::move(*constraint));
            continue;
        }
        DatabaseSchemaInfo column;
        column.ordinalPosition = position;
        column.columnName = text(result, row, columnNameColumn);
        column.dataType = text(result, row, dataTypeColumn);
        // The type is outer-joined, so its OID can be NULL; 0 then stands for no type and is shown
        // as "NULL" below.
        const qint64 oid = PQgetisnull(result, row, typeOidColumn) ? 0 : number(result, row, typeOidColumn);
        column.typeOid = oid;
        column.formatType = oid == 0 ? QStringLiteral("NULL") : PostgreSQLTypeNames::sqlName(Oid(quint32(oid)));
        if (const auto labels = optionalText(result, row, enumValuesColumn))
            column.enumValues = textArray(*labels);
        // These two fields fall back to the column's own type and modifier when no type row is
        // joined, so number() does not meet a NULL in them.
        const TypeNumbers numbers =
            typeNumbers(number(result, row, baseTypeColumn), qint32(number(result, row, baseModifierColumn)));
        column.numericPrecision = numbers.numericPrecision;
        column.datetimePrecision = numbers.datetimePrecision;
        column.numericScale = numbers.numericScale;
        column.dataLength = numbers.dataLength;
        // Without a joined type row, the query's OR can come out NULL for a column not marked NOT
        // NULL, so NULL has to read as nullable.
        const bool notNull = !PQgetisnull(result, row, notNullColumn) && *PQgetvalue(result, row, notNullColumn) == 't';
        column.isNullable = notNull ? QStringLiteral("NO") : QStringLiteral("YES");
        column.check = QString();
        column.checkConstraint = QString();
        // Empty for a column without a default and for a generated one, whose expression the query
        // withholds so that it is not taken for a default.
        column.columnDefault = optionalText(result, row, defaultColumn).value_or(QString());
        column.comment = QString();
        // A generated column, or an identity the table always assigns, refuses a value of the
        // user's: a pasted row leaves it out and its cells are not edited.
        column.isReadOnly = *PQgetvalue(result, row, madeByTableColumn) == 't';
        column.typeSchema = optionalText(result, row, typeSchemaColumn);
        column.typeName = optionalText(result, row, typeNameColumn);
        // The primary key comes first, so that a key column reads as one (isPrimaryKey).
        if (const auto primaryKeyName = optionalText(result, row, primaryKeyNameColumn)) {
            ConstraintInfo primaryKey;
            primaryKey.oid = number(result, row, primaryKeyOidColumn);
            primaryKey.name = *primaryKeyName;
            primaryKey.type = ConstraintType::primaryKey;
            // In the key's declared order, not the table's: PRIMARY KEY (b, a) lists b and then a,
            // whichever column comes first in the table.
            primaryKey.columns = textArray(text(result, row, primaryKeyColumnsColumn));
            column.constraints.append(std::move(primaryKey));
        }
        if (auto constraint = foreignKeyOf(result, row, column.columnName)) {
            // Holds the first foreign key by constraint name; those from later rows go to
            // `constraints` alone. The name is copied before the constraint is moved from.
            column.foreignKey = constraint->name;
            column.constraints.append(std::move(*constraint));
        }
        description.columns.append(std::move(column));
    }
    // Counts columns, not rows, so it can be less than the size of the range.
    description.totalCount = description.columns.size();
    return description;
}

// indkey counts from 0 while k counts from 1, hence k - 1. An entry of 0 marks an expression,
// which matches no attribute and so takes its text from pg_get_indexdef. An index on (lower(name),
// id) INCLUDE (email) gives two keys, one included column and one key expression. The ARRAY
// subqueries give {} and not NULL when nothing matches, so text() can read them.
const QByteArray PostgreSQLSchemaReader::indexesStatement = R"SQL(SELECT
    ix.relname as index_name,
    UPPER(am.amname) AS index_algorithm,
    indisunique as is_unique,
    indisprimary as is_primary,
    pg_get_indexdef(indexrelid) as index_definition,
    ARRAY(SELECT COALESCE(a.attname::text, pg_get_indexdef(i.indexrelid, k, true))
          FROM generate_series(1, i.indnkeyatts) AS k
          LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[k - 1]
          ORDER BY k)::text AS column_name,
    CASE
        WHEN position(' WHERE ' in pg_get_indexdef(indexrelid)) > 0
        THEN regexp_replace(pg_get_indexdef(indexrelid), '.+WHERE ', '')
        ELSE ''
    END AS condition,
    ARRAY(SELECT a.attname::text
          FROM generate_series(i.indnkeyatts + 1, i.indnatts) AS k
          JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[k - 1]
          ORDER BY k)::text AS include,
    pg_catalog.obj_description(i.indexrelid, 'pg_class') as comment,
    ARRAY(SELECT pg_get_indexdef(i.indexrelid, k, true)
          FROM generate_series(1, i.indnkeyatts) AS k
          WHERE i.indkey[k - 1] = 0
          ORDER BY k)::text AS key_expressions
FROM pg_index i
JOIN pg_class t ON t.oid = i.indrelid
JOIN pg_class ix ON ix.oid = i.indexrelid
JOIN pg_namespace n ON t.relnamespace = n.oid
JOIN pg_am as am ON ix.relam = am.oid
WHERE t.relname = $1 AND n.nspname = $2
ORDER BY ix.relname;)SQL";

// Reads the fields of indexesStatement by position, 0 to 9. The table and schema names come from
// the caller, as the query does not return them.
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
        // Each key a column's own name, unquoted, or an expression as the server writes it,
        // such as lower(name::text), whose commas and parentheses are its own.
        index.columns = textArray(text(result, row, 5));
        // The keys that are expressions, repeated from `columns`, where they cannot be told from a
        // column whose name happens to be the same text.
        index.expressions = textArray(text(result, row, 9));
        const QString condition = text(result, row, 6);
        // The query sends an empty text for an index over all rows, and `condition` is then left
        // unset.
        if (!condition.isEmpty())
            index.condition = condition;
        if (QStringList include = textArray(text(result, row, 7)); !include.isEmpty())
            index.includeColumns = std::move(include);
        // obj_description gives NULL for an index without a comment, so this field may not go
        // through text().
        index.comment = optionalText(result, row, 8);
        indexes.append(std::move(index));
    }
    return indexes;
}

// Keeps unique indexes that can identify any row: valid, not partial and without expressions.
// INCLUDE columns are cut by k.ord, as they take no part in uniqueness. Names and numbers are
// aggregated in the same attnum order, so they pair by position. The primary key sorts first, then
// keys without nullable columns, then those with fewer columns, with the index OID settling ties.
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

// A table with no usable key leaves `keys` empty. The order of the query is kept, so the preferred
// key is at the front.
PostgreSQLRowKey PostgreSQLSchemaReader::readRowKey(const PGresult *result)
{
    PostgreSQLRowKey key;
    for (int row = 0; row < PQntuples(result); ++row) {
        const bool primary = boolean(result, row, 0);
        // A unique key with a nullable column lets rows share its values (NULLs are distinct).
        if (!primary && !boolean(result, row, 3))
            continue;
        // Looking at the first kept key is enough, because the query puts the primary key ahead of
        // the others.
        if (key.keys.isEmpty())
            key.hasPrimaryKey = primary;
        key.keys.append(textArray(text(result, row, 1)));
        QList<int> numbers;
        for (const QString &number : textArray(text(result, row, 2)))
            numbers.append(number.toInt());
        // Appended in step with `keys`, so the same position in both lists describes the same
        // index.
        key.columnNumbers.append(std::move(numbers));
        // Each row carries the same OID, as a schema holds one relation of a given name, so
        // setting it again changes nothing.
        key.tableOid = Oid(quint32(integer(result, row, 4)));
    }
    return key;
}

// Gives the key's columns in table order, not key order: PRIMARY KEY (b, a) on a table (a, b)
// gives a and then b, the order rowKeyStatement uses too. No rows come back when the table has no
// primary key.
const QByteArray PostgreSQLSchemaReader::primaryKeyOrderStatement = R"SQL(SELECT a.attname
FROM pg_index i
JOIN pg_class c ON c.oid = i.indrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)
JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
WHERE c.relname = $1 AND n.nspname = $2 AND i.indisprimary AND k.ord <= i.indnkeyatts
ORDER BY a.attnum)SQL";

// $3 is the column's name. The first field is the type as declared, such as character varying(50),
// and the second the catalog's bare name, such as varchar. System and dropped columns are left
// out, so an unknown name gives no row.
const QByteArray PostgreSQLSchemaReader::columnTypeStatement = R"SQL(SELECT format_type(a.atttypid, a.atttypmod), t.typname
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
WHERE c.relname = $1 AND n.nspname = $2 AND a.attname = $3 AND a.attnum > 0 AND NOT a.attisdropped)SQL";

} // namespace vorn
