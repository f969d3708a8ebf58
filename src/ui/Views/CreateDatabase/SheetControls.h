#pragma once

#include "Shared/ButtonStyle.h"
#include "Shared/StyledButton.h"

#include <QLineEdit>
#include <QWidget>

namespace vorn {

// The sheets' text field: a borderless 13-point line edit inset 12 x 9 points on a rounded
// rectangle (radius 10) of the text background, with a faint shadow.
class SheetTextField final : public QWidget {
    Q_OBJECT
public:
    explicit SheetTextField(const QString &placeholder, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLineEdit *edit_;
};

// The filled capsule of a sheet's main action in the accent colour, its label across the whole
// width; while busy the label fades out and a small spinner turns in its place.
class SheetPrimaryButton final : public StyledButton {
    Q_OBJECT
public:
    explicit SheetPrimaryButton(const QString &text, QWidget *parent = nullptr);

    static ButtonStyle style();
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool busy_ = false;
    int spinTimer_ = 0;
    int spinStep_ = 0;
};

// The secondary caption above a row of choices: 11 points, secondary label colour.
QWidget *sheetCaption(const QString &text, QWidget *parent = nullptr);

} // namespace vorn
