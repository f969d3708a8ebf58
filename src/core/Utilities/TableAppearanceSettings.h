#pragma once

namespace vorn {

// The row-striping setting every data grid follows, kept in the user defaults under
// "alternatingRowColors" (true until first written). Grids reload when it or the appearance
// changes. Main thread only.
class TableAppearanceSettings {
public:
    TableAppearanceSettings() = delete;

    // Starts observing the appearance; calling it again does nothing.
    static void initialize();

    // Loaded from the user defaults on first use.
    static bool alternatingRowColors();
    // Writes the user default, then reacts as to any change of the defaults.
    static void setAlternatingRowColors(bool enabled);

    // To be called when the user defaults changed: reads the key again and, when it differs,
    // keeps it and posts tableReloadData. QSettings itself sends no change notification.
    static void userDefaultsDidChange();
};

} // namespace vorn
