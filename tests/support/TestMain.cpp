#include <gtest/gtest.h>

#ifdef VORN_GUI_TESTS
#include <QApplication>
#include <QString>

#include <cstdio>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef VORN_GUI_TESTS
namespace {

QtMessageHandler previousHandler = nullptr;

// Qt reports a painter misused (two painters on one device, a painter left active, painting
// outside a paint event) only as a warning, and the widget then paints wrongly or not at all.
bool isPainterWarning(const QString &message)
{
    return message.startsWith(QLatin1String("QPainter::")) || message.contains(QLatin1String("paint device"))
           || message.contains(QLatin1String("QWidget::paintEngine")) || message.contains(QLatin1String("active painter"));
}

// A connection Qt could not make ("No such signal", "No such slot", an argument it cannot queue)
// leaves whatever it was to carry never called.
bool isConnectionWarning(const QString &message)
{
    return message.startsWith(QLatin1String("QObject::connect:"));
}

// Every widget test fails on a painter or connection warning, whichever test's widget printed it.
void failOnFaultWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isPainterWarning(message))
        ADD_FAILURE() << "Qt painter warning: " << message.toStdString();
    if (type == QtWarningMsg && isConnectionWarning(message))
        ADD_FAILURE() << "Qt connection warning: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace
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
    previousHandler = qInstallMessageHandler(&failOnFaultWarnings);
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("VornTests"));
    return RUN_ALL_TESTS();
}
