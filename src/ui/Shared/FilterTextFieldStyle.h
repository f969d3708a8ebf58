#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace vorn {

// The look of filter inputs: padded 8 / 6 points, a faint control-colour fill while focused,
// and a 1-point separator border on a 6-point rounded shape. Lives as the field's child.
class FilterTextFieldStyle final : public QObject {
    Q_OBJECT
public:
    static FilterTextFieldStyle *apply(QLineEdit *field);

    bool isFocused() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FilterTextFieldStyle(QLineEdit *field);
    void paintBackground();

    QPointer<QLineEdit> field_;
};

} // namespace vorn
