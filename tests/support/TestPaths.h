#pragma once

#include <QString>

// The clone's and the build's folders. Only TestPaths.cpp is compiled with them, so no other test
// or benchmark object carries a path of its own and the compiler cache serves every clone.
namespace vorn::test {

// The source tree, or a path inside it ("/tests/peers/..."), without a trailing slash of its own.
QString sourcePath(const QString &relative = {});
// The build folder, or a path inside it.
QString binaryPath(const QString &relative = {});
// The program the crash-reporter tests let crash (only vorn_core_tests has it).
QString crashChildPath();
// The program that quits with a connect in flight (only vorn_core_tests has it).
QString quitChildPath();
// The program that holds the store while its folder stops taking writes (only vorn_core_tests has it).
QString storeChildPath();

} // namespace vorn::test
