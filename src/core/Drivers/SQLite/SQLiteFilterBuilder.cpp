/*
 * Supplies SQLite's quoting rules for names and values to the shared SQL filter generator, which
 * builds the text.
 */
#include "Drivers/SQLite/SQLiteFilterBuilder.h"

#include "Drivers/Helpers/SQLFilterText.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"

namespace vorn {

namespace {

QString quote(const QString &name)
{
    return SQLiteIdentifier::quote(name);
}

// O'Brien becomes O''Brien; the enclosing quotes are not added here.
QString escaped(const QString &value)
{
    QString text = value;
    return text.replace(u'\'', QStringLiteral("''"));
}

} // namespace

QString SQLiteFilterBuilder::generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName)
{
    return generateSQLFilterQuery(conditions, tableName, {quote, escaped});
}

} // namespace vorn
