#pragma once

#include <QPointer>
#include <QSplitter>

class QVariantAnimation;

namespace vorn {

// The collapsible sidebar split of a connection window, in the smallest form the window needs
// until the interface kit's split takes its place: follows toggleLeftSidebar for its own window,
// slides over 0.1 s and posts the three sidebar notifications with its window.
class LocalSidebarSplit final : public QSplitter {
    Q_OBJECT
public:
    LocalSidebarSplit(QWidget *sidebar, QWidget *content, int minimumSidebarWidth, QWidget *parent = nullptr);

    bool isCollapsed() const { return collapsed_; }
    void toggle();

private:
    QPointer<QWidget> sidebar_;
    QVariantAnimation *animation_;
    int minimumSidebarWidth_;
    int lastExpandedWidth_;
    bool collapsed_ = false;
};

} // namespace vorn
