#pragma once

#include <QLineEdit>

namespace vorn {

// A text field whose text, while it is not being edited, is cut at its tail with "…" when the
// field is too narrow for it, as labels are; the text itself stays whole. While it has the
// keyboard it scrolls under the caret as any field does.
class TruncatingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TruncatingLineEdit(QWidget *parent = nullptr);

    // The text as drawn now: whole, or cut with "…" to the room the field has.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};

} // namespace vorn
