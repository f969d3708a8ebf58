#pragma once

#include "Models/TabType.h"

#include <QString>

#include <memory>
#include <vector>

namespace vorn {

// What the connection service needs of the application shell's windows: the open windows that
// have a window controller, in the platform's window order, and three operations on each.
class WindowShell {
public:
    class Window {
    public:
        virtual ~Window() = default;
        // What the window shows, fixed when its controller was made.
        virtual TabType tabType() const = 0;
        // True when the controller is made; false stops the close from removing the instance.
        virtual void setShouldTeardownConnectionOnClose(bool teardown) = 0;
        virtual void setTitle(const QString &title) = 0;
        virtual void close() = 0;
    };

    virtual ~WindowShell() = default;
    virtual std::vector<std::shared_ptr<Window>> controlledWindows() const = 0;
};

} // namespace vorn
