/*
 * Holds the selected pane and reports each selection, first by signal if the pane changed, then by
 * callback.
 */
#include "Views/Settings/SettingsSidebarViewModel.h"

namespace vorn {

SettingsSidebarViewModel::SettingsSidebarViewModel(PaneChange onPaneChange, QObject *parent)
    : QObject(parent), onPaneChange_(std::move(onPaneChange))
{
}

void SettingsSidebarViewModel::selectPane(SettingsPane pane, bool isUserSelection)
{
    // Set before the signal and the callback, so both can read who made the selection.
    isUserSelection_ = isUserSelection;
    if (selectedPane_ != pane) {
        selectedPane_ = pane;
        Q_EMIT selectedPaneChanged(pane);
    }
    if (onPaneChange_)
        onPaneChange_(pane, isUserSelection);
    isUserSelection_ = true;
}

} // namespace vorn
