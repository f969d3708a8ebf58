#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vorn {

// The bundle's version text, "Unknown" when the build has none.
QString appVersion();
QString buildNumber();

// A small fixed-size window with the icon, the name, the version and build, and the rights
// notice. Each use makes a new one; it deletes itself when closed.
class AboutWindowController final : public QObject {
    Q_OBJECT
public:
    AboutWindowController();
    ~AboutWindowController() override;

    static QWidget *createAboutWindow();
    QWidget *window() const { return window_; }
    void showCentered();

private:
    QWidget *window_;
};

} // namespace vorn
