#pragma once

#include <QWidget>

namespace vorn {

// The sidebar pane of a notebook window's outer split: an empty view.
class NotebookDataBrowserController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookDataBrowserController(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("NotebookDataBrowser"));
    }
};

} // namespace vorn
