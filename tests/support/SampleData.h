#pragma once

#include <QString>

// The one place that names the folder of the chinook sample (MIT), kept in the repository so a
// clone alone passes its tests. Tests and benchmarks are built with VORN_SOURCE_DIR set.
namespace vorn::test {

inline QString chinookFile(const QString &name)
{
    return QStringLiteral(VORN_SOURCE_DIR "/tests/data/chinook/") + name;
}

} // namespace vorn::test
