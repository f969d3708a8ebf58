#pragma once

#include "Models/DatabaseType.h"

#include <memory>
#include <optional>

class QWidget;

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class ModelContainer;
class SidebarViewModel;
class TabManager;

// What the declarative framework's environment carries down a window's view tree: set on a
// host's root widget, read by every widget under it. Fields a host does not know stay empty.
// The window owns what the pointers name and outlives the widgets that read them.
struct WindowEnvironment {
    std::shared_ptr<ConnectionInstance> instance;
    AppViewModel *appViewModel = nullptr;
    SidebarViewModel *sidebarViewModel = nullptr;
    TabManager *tabManager = nullptr;
    ModelContainer *modelContainer = nullptr;
    // The engine of the window's connection; none in a window without one (home).
    std::optional<DatabaseType> currentDatabaseType;

    // The environment of a host of `instance`'s window: the instance and its engine, or neither
    // for a host without one (home).
    static WindowEnvironment forInstance(std::shared_ptr<ConnectionInstance> instance);

    // Gives `root` and everything under it `environment` (replacing what it had itself).
    static void set(QWidget *root, WindowEnvironment environment);
    // The environment of the nearest widget at or above `widget` that has one; empty when none.
    static WindowEnvironment of(const QWidget *widget);

    // Marks `page` as a window in this app's sense (a page of a tab group): windowOf() stops there.
    static void markAsWindow(QWidget *page);
};

// The window that `widget` belongs to: the nearest page marked as a window at or above it,
// else its top-level widget; null for null.
QWidget *windowOf(const QWidget *widget);

} // namespace vorn
