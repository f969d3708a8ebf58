/*
 * Turns a type's OID into an upper-case SQL name without asking the server. A constant list of
 * built-in types and their arrays is loaded into a hash on the first call, and later calls only
 * read that hash. An OID that is not listed still gives a text, made from its number.
 */
#include "Drivers/PostgreSQL/PostgreSQLTypeNames.h"

#include <QHash>

namespace vorn {

namespace {
// `name` points to a string literal, which lives as long as the program, so nothing has to be
// freed.
struct Entry {
    Oid oid;
    const char *name;
};

// pg_type's built-in OIDs, which never change between server versions.
constexpr Entry builtInTypes[] = {
    {16, "BOOLEAN"},        {17, "BYTEA"},          {18, "CHAR"},           {19, "NAME"},
    {20, "BIGINT"},         {21, "SMALLINT"},       {22, "INT2VECTOR"},     {23, "INTEGER"},
    {24, "REGPROC"},        {25, "TEXT"},           {26, "OID"},            {27, "TID"},
    {28, "XID"},            {29, "CID"},            {30, "OIDVECTOR"},      {114, "JSON"},
    {142, "XML"},           {194, "PG_NODE_TREE"},  {600, "POINT"},         {601, "LSEG"},
    {602, "PATH"},          {603, "BOX"},           {604, "POLYGON"},       {628, "LINE"},
    {650, "CIDR"},          {700, "REAL"},          {701, "DOUBLE PRECISION"}, {705, "UNKNOWN"},
    {718, "CIRCLE"},        {774, "MACADDR8"},      {790, "MONEY"},         {829, "MACADDR"},
    {869, "INET"},          {1033, "ACLITEM"},      {1042, "CHARACTER"},    {1043, "VARCHAR"},
    {1082, "DATE"},         {1083, "TIME"},         {1114, "TIMESTAMP"},    {1184, "TIMESTAMPTZ"},
    {1186, "INTERVAL"},     {1266, "TIMETZ"},       {1560, "BIT"},          {1562, "VARBIT"},
    {1700, "NUMERIC"},      {1790, "REFCURSOR"},    {2202, "REGPROCEDURE"}, {2203, "REGOPER"},
    {2204, "REGOPERATOR"},  {2205, "REGCLASS"},     {2206, "REGTYPE"},      {2249, "RECORD"},
    {2275, "CSTRING"},      {2278, "VOID"},         {2950, "UUID"},         {3220, "PG_LSN"},
    {3614, "TSVECTOR"},     {3615, "TSQUERY"},      {3734, "REGCONFIG"},    {3769, "REGDICTIONARY"},
    {3802, "JSONB"},        {3904, "INT4RANGE"},    {3906, "NUMRANGE"},     {3908, "TSRANGE"},
    {3910, "TSTZRANGE"},    {3912, "DATERANGE"},    {3926, "INT8RANGE"},    {4072, "JSONPATH"},
    {4089, "REGNAMESPACE"}, {4096, "REGROLE"},      {4191, "REGCOLLATION"}, {4451, "INT4MULTIRANGE"},
    {4532, "NUMMULTIRANGE"}, {4533, "TSMULTIRANGE"}, {4534, "TSTZMULTIRANGE"}, {4535, "DATEMULTIRANGE"},
    {4536, "INT8MULTIRANGE"}, {5038, "PG_SNAPSHOT"}, {5069, "XID8"},
    // Arrays.
    {143, "XML[]"},         {199, "JSON[]"},        {629, "LINE[]"},        {651, "CIDR[]"},
    {719, "CIRCLE[]"},      {775, "MACADDR8[]"},    {791, "MONEY[]"},       {1000, "BOOLEAN[]"},
    {1001, "BYTEA[]"},      {1002, "CHAR[]"},       {1003, "NAME[]"},       {1005, "SMALLINT[]"},
    {1006, "INT2VECTOR[]"}, {1007, "INTEGER[]"},    {1008, "REGPROC[]"},    {1009, "TEXT[]"},
    {1010, "TID[]"},        {1011, "XID[]"},        {1012, "CID[]"},        {1013, "OIDVECTOR[]"},
    {1014, "CHARACTER[]"},  {1015, "VARCHAR[]"},    {1016, "BIGINT[]"},     {1017, "POINT[]"},
    {1018, "LSEG[]"},       {1019, "PATH[]"},       {1020, "BOX[]"},        {1021, "REAL[]"},
    {1022, "DOUBLE PRECISION[]"}, {1027, "POLYGON[]"}, {1028, "OID[]"},     {1034, "ACLITEM[]"},
    {1040, "MACADDR[]"},    {1041, "INET[]"},       {1115, "TIMESTAMP[]"},  {1182, "DATE[]"},
    {1183, "TIME[]"},       {1185, "TIMESTAMPTZ[]"}, {1187, "INTERVAL[]"},  {1231, "NUMERIC[]"},
    {1263, "CSTRING[]"},    {1270, "TIMETZ[]"},     {1561, "BIT[]"},        {1563, "VARBIT[]"},
    {2201, "REFCURSOR[]"},  {2207, "REGPROCEDURE[]"}, {2208, "REGOPER[]"},  {2209, "REGOPERATOR[]"},
    {2210, "REGCLASS[]"},   {2211, "REGTYPE[]"},    {2287, "RECORD[]"},     {2951, "UUID[]"},
    {3221, "PG_LSN[]"},     {3643, "TSVECTOR[]"},   {3645, "TSQUERY[]"},    {3735, "REGCONFIG[]"},
    {3770, "REGDICTIONARY[]"}, {3807, "JSONB[]"},   {3905, "INT4RANGE[]"},  {3907, "NUMRANGE[]"},
    {3909, "TSRANGE[]"},    {3911, "TSTZRANGE[]"},  {3913, "DATERANGE[]"},  {3927, "INT8RANGE[]"},
    {4073, "JSONPATH[]"},   {4090, "REGNAMESPACE[]"}, {4097, "REGROLE[]"},  {4192, "REGCOLLATION[]"},
    {5039, "PG_SNAPSHOT[]"}, {271, "XID8[]"},
};

// The order of the rows has no effect on lookups, so a new one can go anywhere in the list. An OID
// must appear only once, since a later row would replace an earlier one without notice. An array
// type needs a row of its own because it has its own OID: 23 is INTEGER and 1007 is INTEGER[].
QHash<Oid, QString> makeTable()
{
    QHash<Oid, QString> table;
    // The names are plain ASCII, which fromLatin1 converts unchanged.
    for (const Entry &entry : builtInTypes)
        table.insert(entry.oid, QString::fromLatin1(entry.name));
    return table;
}
} // namespace

// The OID carries no length or precision, so varchar(20) and varchar(255) both come out as
// "VARCHAR".
QString PostgreSQLTypeNames::sqlName(Oid type)
{
    // Built once, on the first call; the language makes that safe when several threads arrive
    // together, and the const table is not changed afterwards.
    static const QHash<Oid, QString> table = makeTable();
    const auto found = table.constFind(type);
    // The copy returned shares its characters with the table's entry, so a lookup does not
    // duplicate the text.
    if (found != table.constEnd())
        return *found;
    // Types made by users and extensions end here, as their OIDs are given out by each database
    // and cannot be listed in advance: 16400 becomes "UNKNOWN 16400". The number keeps such types
    // apart from each other and from OID 705, whose name is plain "UNKNOWN".
    return QStringLiteral("UNKNOWN ") + QString::number(type);
}

} // namespace vorn
