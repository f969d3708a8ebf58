/*
 * Turns the paths the build defines as string-literal macros into QStrings.
 */
#include "support/TestPaths.h"

namespace vorn::test {

// Joined as is, so `relative` must bring its own leading slash.
QString sourcePath(const QString &relative)
{
    return QStringLiteral(VORN_SOURCE_DIR) + relative;
}

QString binaryPath(const QString &relative)
{
    return QStringLiteral(VORN_BINARY_DIR) + relative;
}

QString crashChildPath()
{
    return QStringLiteral(VORN_CRASH_CHILD);
}

QString quitChildPath()
{
    return QStringLiteral(VORN_QUIT_CHILD);
}

QString storeChildPath()
{
    return QStringLiteral(VORN_STORE_CHILD);
}

} // namespace vorn::test
