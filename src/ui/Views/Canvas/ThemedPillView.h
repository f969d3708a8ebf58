#pragma once

#include <QWidget>

namespace vorn {

// The rounded translucent background of the canvas's floating pills. Nothing behind it is
// blurred here: a translucent fill and a hairline border that follows the appearance.
class ThemedPillView final : public QWidget {
    Q_OBJECT
public:
    explicit ThemedPillView(qreal cornerRadius, QWidget *parent = nullptr);

    static ThemedPillView *makePill(qreal cornerRadius, QWidget *parent = nullptr);

    // White in the light appearance, the separator colour in the dark one.
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal cornerRadius_;
};

} // namespace vorn
