#include "Services/TypedCellValue.h"

#include "Platform/StrictBase64.h"

#include <QSet>

namespace vorn::TypedCellValue {

bool holdsBytes(DatabaseType engine, const DatabaseSchemaInfo &column)
{
    switch (engine) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
        // bytea itself: a domain over it takes its parameter as text cast to the domain.
        return column.typeOid == 17;
    case DatabaseType::mysql: {
        // The types whose cells come in the binary character set.
        static const QSet<QString> binary{
            QStringLiteral("binary"),     QStringLiteral("varbinary"),       QStringLiteral("tinyblob"),
            QStringLiteral("blob"),       QStringLiteral("mediumblob"),      QStringLiteral("longblob"),
            QStringLiteral("bit"),        QStringLiteral("geometry"),        QStringLiteral("point"),
            QStringLiteral("linestring"), QStringLiteral("polygon"),         QStringLiteral("multipoint"),
            QStringLiteral("multilinestring"), QStringLiteral("multipolygon"), QStringLiteral("geometrycollection")};
        return binary.contains(column.dataType.toLower());
    }
    case DatabaseType::sqlite:
        // A declared type naming BLOB is what gives a column BLOB affinity by name.
        return column.dataType.contains(QLatin1String("blob"), Qt::CaseInsensitive);
    case DatabaseType::convex:
    case DatabaseType::mongodb: return false;
    }
    return false;
}

bool holdsBytes(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema, const QString &column)
{
    const DatabaseSchemaInfo *info = schema ? schema->column(column) : nullptr;
    return info && holdsBytes(engine, *info);
}

std::variant<QVariant, QString> forColumn(DatabaseType engine, const std::optional<DatabaseSchemaResult> &schema,
                                          const QString &column, const QString &text)
{
    if (!holdsBytes(engine, schema, column) || text.isEmpty() || text == QLatin1String("NULL"))
        return QVariant(text);
    // PostgreSQL's own hex form (no Base64 text holds a backslash) goes to the server as typed.
    if ((engine == DatabaseType::postgres || engine == DatabaseType::supabase) && text.trimmed().startsWith(QLatin1String("\\x")))
        return QVariant(text.trimmed());
    if (const auto bytes = decodeStrictBase64(text.trimmed().toLatin1()))
        return QVariant(*bytes);
    return QStringLiteral("\"%1\" is not Base64 for %2, whose bytes are shown and typed as Base64").arg(text, column);
}

} // namespace vorn::TypedCellValue
