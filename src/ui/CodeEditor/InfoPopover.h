#pragma once

#include <QWidget>

namespace vorn {

// The information command's answer under the text: a transient popup (it closes on any
// interaction outside it) `width` wide and 1.1 x as high, scrolling the shown widget.
class InfoPopover : public QWidget {
public:
    InfoPopover(QWidget *content, double width, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }

private:
    QWidget *content_;
};

} // namespace vorn
