#pragma once

#include <QMainWindow>

namespace vorn {

// The program's first window until the application shell provides its windows.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace vorn
