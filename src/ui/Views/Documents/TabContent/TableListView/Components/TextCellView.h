#pragma once

#include "Database/ConstraintInfo.h"
#include "Views/Documents/TabContent/TableListView/Components/GridCellProvider.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vorn {

class TableModificationTracker;
class TextCellView;

// The line edit of a text cell. Tab, Shift-Tab, Up, Down, Return and Escape are the cell's own
// keys; Ctrl+Z undoes typing first and then the grid's last recorded change.
class EditableTextField final : public QLineEdit {
    Q_OBJECT
public:
    explicit EditableTextField(TextCellView *cellView);

    QPointer<TextCellView> cellView;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The in-place editor of one grid text cell, laid over the cell while it edits. At most one cell
// of the process edits at a time (currentEditingCell). An edit ends by the saving rule (the text
// against the value the edit started from goes to the tracker) on every ending but Escape.
class TextCellView final : public QWidget, public EditableCell {
    Q_OBJECT
public:
    enum class NavigationDirection { right, left, down, up };

    struct Configuration {
        qint64 rowIndex = -1;
        // The model column the cell sits in.
        int column = -1;
        QString columnName;
        QString dataType;
        TableModificationTracker *modificationTracker = nullptr;
        std::optional<ConstraintInfo> constraintInfo;
        QString tableName;
        bool isReadOnly = false;
        // The text shown: the pending change's new text, or the stored value's text.
        QString text;
        QString placeholder;
        // The pending change's original text, when there is one.
        std::optional<QString> pendingOriginalValue;
        bool isModified = false;
        bool isMarkedForDeletion = false;
    };

    explicit TextCellView(QWidget *parent);
    ~TextCellView() override;

    void configure(const Configuration &configuration);
    void enterEditMode() override;
    // Ends the process's edit by the saving rule.
    static void exitCurrentEditMode();
    static TextCellView *currentEditingCell();
    void saveCurrentChanges();
    void navigateToCell(NavigationDirection direction);
    // Takes the field's text as the new original and clears the modified state.
    void resetModificationState();

    EditableTextField *textField() const { return textField_; }
    bool isEditing() const { return isEditing_; }
    bool isModified() const { return isModified_; }
    bool isFieldEditable() const { return isFieldEditable_; }
    const QString &originalValue() const { return originalValue_; }
    const QString &columnName() const { return columnName_; }
    const QString &tableName() const { return tableName_; }
    qint64 rowIndex() const { return rowIndex_; }
    bool isMarkedForDeletion = false;

Q_SIGNALS:
    void editingEnded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class EditableTextField;
    void exitEditMode();
    void cancelEditing();
    void handleTextChanged();
    void focusLeft();
    bool undoKey();
    QWidget *findTableView() const;

    EditableTextField *textField_ = nullptr;
    bool isEditing_ = false;
    bool isExitingEditMode_ = false;
    qint64 rowIndex_ = -1;
    int column_ = -1;
    QString columnName_;
    QString dataType_;
    QString tableName_;
    std::optional<ConstraintInfo> constraintInfo_;
    QPointer<TableModificationTracker> modificationTracker_;
    QString originalValue_;
    bool isModified_ = false;
    bool isFieldEditable_ = false;
};

} // namespace vorn
