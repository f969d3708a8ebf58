#pragma once

#include <QWidget>

namespace vorn {

// The completion panel's rounded surface: a fill and a hairline border per appearance, with
// `contentRoot` holding the list, the divider and the documentation pane.
class CompletionContainerView : public QWidget {
public:
    explicit CompletionContainerView(double cornerRadius, QWidget *parent = nullptr);

    QWidget *contentRoot() const { return contentRoot_; }
    double cornerRadius() const { return cornerRadius_; }
    static QColor backgroundColour(bool dark);
    static QColor borderColour(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double cornerRadius_;
    QWidget *contentRoot_;
};

} // namespace vorn
