#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class AnalyticsClient;
class AnalyticsService;
class AppearanceOptionView;
class CrashReporter;
class SettingsToggle;
class Updater;

// The General pane: the appearance tiles and five switches over six user defaults. Every
// change is stored at once; the appearance, the updater's automatic checks, analytics and
// crash reporting follow a real change of their key (from here or elsewhere) straight away,
// while the menu-bar item and the grids watch the defaults themselves. Each showing applies
// the stored appearance again and resynchronises the updater and analytics. Main thread only.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    // The services the pane hands changes to; each is the program's own when not set.
    struct Dependencies {
        // Light (false), dark (true) or none to follow the desktop.
        std::function<void(std::optional<bool> dark)> applyAppearance;
        std::shared_ptr<AnalyticsService> analytics;
        AnalyticsClient *analyticsClient = nullptr;
        CrashReporter *crashReporter = nullptr;
        // The updater whose automatic checks follow the switch; none when it was never made.
        std::function<Updater *()> updater;
    };

    explicit GeneralSettingsView(QWidget *parent = nullptr);
    explicit GeneralSettingsView(Dependencies dependencies, QWidget *parent = nullptr);

    // The stored preferences, with the pane's defaults while a key is absent.
    static int appearance();
    static bool showInMenuBar();
    static bool autoCheckForUpdates();
    static bool reportCrashes();
    static bool sendAnalytics();
    static bool alternatingRowColors();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void userDefaultsChanged(const QString &key);
    void refresh();
    void applyAppearance(int stored);
    void syncSettingsWithServices();
    SettingsToggle *addToggle(class SettingsFormSection *section, const QString &label, const QString &key);

    Dependencies dependencies_;
    QList<AppearanceOptionView *> tiles_;
    QHash<QString, SettingsToggle *> toggles_;
};

} // namespace vorn
