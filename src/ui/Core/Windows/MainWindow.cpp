/*
 * Gives the main window its title and its starting size.
 */
#include "Core/Windows/MainWindow.h"

namespace vorn {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vorn"));
    resize(1200, 800);
}

} // namespace vorn
