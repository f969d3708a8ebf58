/*
 * Builds the General pane and keeps it in step with the stored defaults, which hold the real
 * state. A click on a tile or a switch only writes its key; the defaults' changed signal then
 * leads to userDefaultsChanged, which sets the controls from storage and hands the new value to
 * the service concerned. A change made elsewhere takes the same path. When the program shows the
 * pane, showEvent sets the controls again and pushes the appearance, update and analytics choices
 * without waiting for a change.
 */
#include "Views/Settings/GeneralSettingsView.h"

#include "Core/AppDelegate.h"
#include "Platform/AnalyticsClient.h"
#include "Platform/CrashReporter.h"
#include "Platform/UserDefaults.h"
#include "Services/AnalyticsService.h"
#include "Services/Updater.h"
#include "Services/UpdaterManager.h"
#include "Utilities/StoredValues.h"
#include "Views/Settings/AppearanceOptionView.h"
#include "Views/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vorn {

namespace {

const QString appearanceKey = QStringLiteral("appearance");
const QString showInMenuBarKey = QStringLiteral("showInMenuBar");
const QString autoCheckForUpdatesKey = QStringLiteral("autoCheckForUpdates");
const QString reportCrashesKey = QStringLiteral("reportCrashes");
const QString sendAnalyticsKey = QStringLiteral("sendAnalytics");
const QString alternatingRowColorsKey = QStringLiteral("alternatingRowColors");

// An absent key, or a value that storedBool gives nothing for, counts as true, so the five
// switches are on until they are turned off.
bool storedFlag(const QString &key)
{
    return storedBool(UserDefaults::shared().value(key)).value_or(true);
}

} // namespace

// An absent value gives 0, the System tile. A stored number outside 0 to 2 is returned as it is,
// and refresh then leaves all three tiles unselected.
int GeneralSettingsView::appearance()
{
    return storedInteger(UserDefaults::shared().value(appearanceKey)).value_or(0);
}

bool GeneralSettingsView::showInMenuBar() { return storedFlag(showInMenuBarKey); }
bool GeneralSettingsView::autoCheckForUpdates() { return storedFlag(autoCheckForUpdatesKey); }
bool GeneralSettingsView::reportCrashes() { return storedFlag(reportCrashesKey); }
bool GeneralSettingsView::sendAnalytics() { return storedFlag(sendAnalyticsKey); }
bool GeneralSettingsView::alternatingRowColors() { return storedFlag(alternatingRowColorsKey); }

GeneralSettingsView::GeneralSettingsView(QWidget *parent) : GeneralSettingsView(Dependencies{}, parent) {}

// Whatever the caller left unset is filled in before the form is built, because the later methods
// call the dependencies without checking them.
GeneralSettingsView::GeneralSettingsView(Dependencies dependencies, QWidget *parent)
    : QWidget(parent), dependencies_(std::move(dependencies))
{
    setObjectName(QStringLiteral("GeneralSettingsView"));
    if (!dependencies_.applyAppearance)
        dependencies_.applyAppearance = &AppDelegate::applyApplicationAppearance;
    if (!dependencies_.analytics)
        dependencies_.analytics = AnalyticsService::shared();
    if (!dependencies_.analyticsClient)
        dependencies_.analyticsClient = &AnalyticsClient::shared();
    if (!dependencies_.crashReporter)
        dependencies_.crashReporter = &CrashReporter::shared();
    // Kept as a function and asked at each use, so the answer is the updater of that moment and
    // not of construction time.
    if (!dependencies_.updater)
        dependencies_.updater = [] { return UpdaterManager::shared().updaterController(); };
    // The order matters: refresh needs the tiles and switches to exist, and it fills them without
    // storing anything.
    buildForm();
    refresh();
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, &GeneralSettingsView::userDefaultsChanged);
}

void GeneralSettingsView::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    auto *appearanceRow = new QWidget;
    auto *row = new QHBoxLayout(appearanceRow);
    row->setContentsMargins(12, 4 + 8, 12, 4 + 8);
    row->setSpacing(0);
    auto *label = new QLabel(QStringLiteral("Appearance"), appearanceRow);
    label->setFixedWidth(100);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addSpacing(40);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    const std::pair<QString, AppearanceMode> kinds[] = {{QStringLiteral("System"), AppearanceMode::system},
                                                        {QStringLiteral("Light"), AppearanceMode::light},
                                                        {QStringLiteral("Dark"), AppearanceMode::dark}};
    // The index is both the place in kinds and the number stored, so reordering kinds would change
    // the meaning of saved settings. The Dark tile has index 2, stores 2, and is selected when
    // refresh reads 2 back.
    for (int value = 0; value < 3; ++value) {
        auto *tile = new AppearanceOptionView(kinds[value].first, kinds[value].second, false, appearanceRow);
        // The tile is not selected here; that happens in refresh, once the stored change is
        // reported.
        connect(tile, &AppearanceOptionView::clicked, this,
                [value] { UserDefaults::shared().setValue(appearanceKey, value); });
        tiles->addWidget(tile, 0, Qt::AlignTop);
        tiles_.append(tile);
    }
    row->addLayout(tiles);
    row->addStretch(1);
    form->addSection()->addRow(appearanceRow);

    auto *application = form->addSection(QStringLiteral("Application"));
    // The status icon lives in the desktop's system tray here.
    addToggle(application, QStringLiteral("Show in the system tray"), showInMenuBarKey);
    addToggle(application, QStringLiteral("Automatically check for updates"), autoCheckForUpdatesKey);
    addToggle(application, QStringLiteral("Report crashes"), reportCrashesKey);
    addToggle(application, QStringLiteral("Send anonymous usage analytics"), sendAnalyticsKey);

    auto *table = form->addSection(QStringLiteral("Table"));
    addToggle(table, QStringLiteral("Alternating row colors"), alternatingRowColorsKey);
}

// The key names the widget, is what the switch writes, and is the entry in toggles_ by which
// refresh looks up the stored value.
SettingsToggle *GeneralSettingsView::addToggle(SettingsFormSection *section, const QString &label, const QString &key)
{
    auto *toggle = new SettingsToggle;
    toggle->setObjectName(key);
    toggle->setAccessibleName(label);
    section->addLabeledRow(label, toggle);
    connect(toggle, &QAbstractButton::toggled, this, [key](bool on) { UserDefaults::shared().setValue(key, on); });
    toggles_.insert(key, toggle);
    return toggle;
}

void GeneralSettingsView::refresh()
{
    const int stored = appearance();
    for (int value = 0; value < tiles_.size(); ++value)
        tiles_[value]->setSelected(stored == value);
    for (auto it = toggles_.cbegin(); it != toggles_.cend(); ++it) {
        // setChecked emits toggled, which would write the value back. A switch starts unchecked,
        // so without the blocker an absent key would be stored as true merely by opening the pane.
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(storedFlag(it.key()));
    }
}

void GeneralSettingsView::userDefaultsChanged(const QString &key)
{
    // The defaults layer reports real changes only, so each reaction runs once per change.
    refresh();
    if (key == appearanceKey) {
        applyAppearance(appearance());
        dependencies_.analytics->updateAppearanceSuperProperty();
    } else if (key == autoCheckForUpdatesKey) {
        // Without an updater the choice stays in the defaults, and a later showing that finds one
        // passes it on.
        if (Updater *updater = dependencies_.updater())
            updater->setAutomaticallyChecksForUpdates(autoCheckForUpdates());
    } else if (key == sendAnalyticsKey) {
        if (sendAnalytics())
            dependencies_.analyticsClient->optIn();
        else
            dependencies_.analyticsClient->optOut();
    } else if (key == reportCrashesKey) {
        // Turning it on again waits for the next launch.
        if (!reportCrashes())
            dependencies_.crashReporter->close();
    }
}

void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; only a show by the program goes on.
    if (event->spontaneous())
        return;
    refresh();
    applyAppearance(appearance());
    syncSettingsWithServices();
}

// The stored number is turned into the optional dark flag that the dependency takes, where none
// means following the desktop.
void GeneralSettingsView::applyAppearance(int stored)
{
    dependencies_.applyAppearance(AppDelegate::appearance(stored));
}

// Pushes the choices even if nothing changed. Crash reporting is left out, since it is acted on
// only when its own key changes.
void GeneralSettingsView::syncSettingsWithServices()
{
    if (Updater *updater = dependencies_.updater())
        updater->setAutomaticallyChecksForUpdates(autoCheckForUpdates());
    if (sendAnalytics())
        dependencies_.analyticsClient->optIn();
    else
        dependencies_.analyticsClient->optOut();
}

} // namespace vorn
