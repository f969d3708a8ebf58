#pragma once

#include <QScrollArea>

namespace vorn {

// The scroll view inside a text block, which itself sits in a scrolling list: it scrolls its
// own content only while enabled and while the content is more than a point taller than the
// view; otherwise the wheel goes on to the list around it.
class PassthroughScrollView final : public QScrollArea {
    Q_OBJECT
public:
    explicit PassthroughScrollView(QWidget *parent = nullptr);

    bool isScrollingEnabled() const { return isScrollingEnabled_; }
    void setScrollingEnabled(bool enabled) { isScrollingEnabled_ = enabled; }
    bool scrollsItself() const;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool isScrollingEnabled_ = true;
};

} // namespace vorn
