#pragma once

#include "Views/Documents/TabContent/TableListView/Components/GridCellProvider.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace vorn {

// The in-place editor of one schema-grid text cell, laid over the cell while it edits. At most
// one schema cell edits at a time: entering edit mode ends the other's edit first. Return or
// leaving the field commits the text, Escape cancels; Ctrl+Z with nothing to undo in the field
// withdraws the tracker's newest record.
class SchemaEditableCellView final : public QWidget, public EditableCell {
    Q_OBJECT
public:
    struct Configuration {
        QString text;
        QString placeholder;
        // Completions offered while typing (an engine's type names), empty for none.
        QStringList completions;
        // Receives the committed text when it differs from the text the edit began with.
        std::function<void(const QString &)> onCommit;
        std::function<bool()> onUndo;
    };

    explicit SchemaEditableCellView(QWidget *parent);
    ~SchemaEditableCellView() override;

    void configure(Configuration configuration);
    void enterEditMode() override;
    bool isEditing() const { return editing_; }
    QLineEdit *textField() const { return field_; }
    // Commits the process's current schema edit, if any.
    static void exitCurrentEditMode();
    static SchemaEditableCellView *currentEditingCell();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commit();
    void cancel();
    void handFocusToGrid();

    QLineEdit *field_;
    Configuration configuration_;
    bool editing_ = false;
};

} // namespace vorn
