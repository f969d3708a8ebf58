#pragma once

#include <QString>

namespace vorn {

// A name as a standard SQL identifier: in double quotes, inner double quotes doubled.
inline QString doubleQuotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace vorn
