#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace vorn {

class StyledButton;

// The field that stands in a table row while the user renames the table: a pencil, the name
// and one button, "Save" once the trimmed text differs from the current name, "Cancel" before.
// Return submits, Escape cancels. After one commit every further submit cancels, and the button
// stays disabled.
class InlineRenameView final : public QWidget {
    Q_OBJECT
public:
    InlineRenameView(QString initialText, std::function<void(const QString &)> onCommit, std::function<void()> onCancel,
                     QWidget *parent = nullptr);

    const QString &initialText() const { return initialText_; }
    QString text() const;
    bool isRenaming() const { return isRenaming_; }
    // The trimmed text differs from the current name, exactly.
    bool hasTextChanged() const;
    void submit();

    QLineEdit *textField() const { return field_; }
    // The one button shown: "Save" or "Cancel".
    StyledButton *shownButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshButton();

    QString initialText_;
    std::function<void(const QString &)> onCommit_;
    std::function<void()> onCancel_;
    QLineEdit *field_;
    StyledButton *saveButton_;
    StyledButton *cancelButton_;
    bool isRenaming_ = false;
};

} // namespace vorn
