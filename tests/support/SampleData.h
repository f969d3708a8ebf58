#pragma once

#include "support/TestPaths.h"

#include <QString>

// The one place that names the folder of the chinook sample (MIT), kept in the repository so a
// clone alone passes its tests.
namespace vorn::test {

inline QString chinookFile(const QString &name)
{
    return sourcePath(QStringLiteral("/tests/data/chinook/")) + name;
}

} // namespace vorn::test
