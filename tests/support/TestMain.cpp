#include <gtest/gtest.h>

#ifdef VORN_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Every test runs on the main thread of a real Qt application, so coroutines that hop back to
// the main thread find its event loop (driven by TestSupport's wait helpers).
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VORN_GUI_TESTS
    // Widget tests need no display: run them offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("VornTests"));
    return RUN_ALL_TESTS();
}
