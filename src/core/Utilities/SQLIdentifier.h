#pragma once

#include "Models/DatabaseType.h"

#include <QString>

namespace vorn {

// A name as a standard SQL identifier: in double quotes, inner double quotes doubled.
inline QString doubleQuotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A name as MySQL and MariaDB read it: in backquotes, inner backquotes doubled.
inline QString backquotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + u'`';
}

// A name quoted the way `engine` reads identifiers: backquotes on MySQL, double quotes elsewhere.
inline QString quotedIdentifier(const QString &name, DatabaseType engine)
{
    return engine == DatabaseType::mysql ? backquotedIdentifier(name) : doubleQuotedIdentifier(name);
}

} // namespace vorn
