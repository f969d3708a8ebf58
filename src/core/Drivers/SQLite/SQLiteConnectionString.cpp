#include "Drivers/SQLite/SQLiteConnectionString.h"

namespace vorn {

QString SQLiteConnectionString::plainPath(const QString &text)
{
    constexpr QStringView sqliteScheme = u"sqlite://";
    constexpr QStringView fileScheme = u"file:";
    if (text.startsWith(sqliteScheme)) {
        const QString rest = text.mid(sqliteScheme.size());
        return rest.isEmpty() ? QStringLiteral(":memory:") : rest;
    }
    if (text.startsWith(fileScheme))
        return text.mid(fileScheme.size());
    return text;
}

} // namespace vorn
