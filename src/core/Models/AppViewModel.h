#pragma once

#include <QObject>

namespace vorn {

// One window's interface state for the row-detail sidebar at the right of the document area.
class AppViewModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRightSidebarVisible() const { return isRightSidebarVisible_; }
    // In points; any value is kept (the sidebar itself writes 200 to 500).
    double rightSidebarWidth() const { return rightSidebarWidth_; }

    void setRightSidebarVisible(bool visible)
    {
        if (isRightSidebarVisible_ == visible)
            return;
        isRightSidebarVisible_ = visible;
        Q_EMIT isRightSidebarVisibleChanged();
    }
    void setRightSidebarWidth(double width)
    {
        if (rightSidebarWidth_ == width)
            return;
        rightSidebarWidth_ = width;
        Q_EMIT rightSidebarWidthChanged();
    }

Q_SIGNALS:
    void isRightSidebarVisibleChanged();
    void rightSidebarWidthChanged();

private:
    bool isRightSidebarVisible_ = false;
    double rightSidebarWidth_ = 300.0;
};

} // namespace vorn
