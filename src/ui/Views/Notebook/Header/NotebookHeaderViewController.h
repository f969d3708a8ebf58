#pragma once

#include "Models/NotebookStatus.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QTextEdit;

namespace vorn {

class NotebookDataController;

// The notebook's status as a ring and its name; a press ends a title or description edit in
// progress and opens the status list (or closes the one shown).
class StatusDropdownButton final : public QWidget {
    Q_OBJECT
public:
    explicit StatusDropdownButton(NotebookDataController &dataController, QWidget *parent = nullptr);
    void updateStatus(NotebookStatus status);
    QString text() const;
    QWidget *popover() const { return popover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showStatusPopover();

    NotebookDataController &dataController_;
    NotebookStatus status_ = NotebookStatus::exploratory;
    QLabel *label_;
    bool isHovering_ = false;
    QPointer<QWidget> popover_;
};

// One status of the status list: a dot (filled when selected) and the status name.
class StatusOptionItem final : public QWidget {
    Q_OBJECT
public:
    StatusOptionItem(NotebookStatus status, bool isSelected, std::function<void()> action, QWidget *parent = nullptr);
    NotebookStatus status() const { return status_; }
    bool isSelected() const { return isSelected_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    NotebookStatus status_;
    bool isSelected_;
    std::function<void()> action_;
    QLabel *label_;
    bool isHovering_ = false;
};

// The description: plain text that grows with its wrapped lines (at least 18 high), with a
// placeholder while empty. Reports every change and the end of an edit with its full text.
class DescriptionTextView final : public QWidget {
    Q_OBJECT
public:
    DescriptionTextView(const QString &text, std::function<void(const QString &)> onTextChange, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    void setEditable(bool editable);
    bool isEditable() const;
    // True from the first change of an edit until focus leaves.
    bool isEditing() const { return isEditing_; }
    void updateHeight();
    QTextEdit *textView() const { return textView_; }
    bool showsPlaceholder() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTextEdit *textView_;
    QLabel *placeholderLabel_;
    std::function<void(const QString &)> onTextChange_;
    bool isEditing_ = false;
    bool settingText_ = false;
};

// The title field: its edit ends on Return or when focus leaves, modified or not.
class NotebookTitleField final : public QLineEdit {
    Q_OBJECT
public:
    explicit NotebookTitleField(QWidget *parent = nullptr);
Q_SIGNALS:
    void editingEnded();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// Status, title and description of the notebook above its block list and its dashboard. Both
// headers of a window follow the one data controller without overwriting a field being edited;
// read-only, without the status control, while the dashboard is published or previewed.
class NotebookHeaderViewController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookHeaderViewController(NotebookDataController &dataController, QWidget *parent = nullptr);
    // Stores a title still being typed, while the header is whole: the field's focus-out as
    // the window goes would come too late.
    ~NotebookHeaderViewController() override;

    StatusDropdownButton *statusButton() const { return statusButton_; }
    NotebookTitleField *titleField() const { return titleField_; }
    DescriptionTextView *descriptionField() const { return descriptionField_; }

private:
    void storeTitle();
    void applyPublishedState();

    NotebookDataController &dataController_;
    StatusDropdownButton *statusButton_;
    NotebookTitleField *titleField_;
    DescriptionTextView *descriptionField_;
};

} // namespace vorn
