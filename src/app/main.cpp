#include "Core/Windows/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vorn"));
    QApplication::setApplicationName(QStringLiteral("Vorn"));
    QApplication::setQuitOnLastWindowClosed(true);

    vorn::MainWindow window;
    window.show();
    return QApplication::exec();
}
