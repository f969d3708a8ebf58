#pragma once

#include "Models/DatabaseTab.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class QLabel;

namespace vorn {

class CodeView;
class ConnectionInstance;
class ProgressSpinner;
class StyledButton;

// The content of a function editor tab: the definition of one database function in the code
// editor, saved by running the whole text on the connection after a confirmation. Binds to the
// selected tab the first time it is shown with a pending definition. Main thread only.
class FunctionEditorView final : public QWidget {
    Q_OBJECT
public:
    explicit FunctionEditorView(std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~FunctionEditorView() override;

    QString functionBody() const;
    void setFunctionBody(const QString &text);
    QString originalDefinition() const;
    bool isModified() const;
    bool isSaving() const { return isSaving_; }
    bool hasLoaded() const { return hasLoaded_; }
    QString functionName() const;
    DatabaseTab *tab() const { return tab_; }
    const std::exception_ptr &saveError() const { return saveError_; }

    // Asks "Save Function" first; Save runs saveFunction(). `done` learns whether the text was
    // saved: false on Cancel, on a failed statement and when nothing was run.
    void requestSave(std::function<void(bool saved)> done = {});
    // Runs the definition; true when the statement ran and the text it ran became the baseline.
    QCoro::Task<bool> saveFunction();

    // The live editor showing `tab`, when its text differs from what the database holds.
    static FunctionEditorView *unsavedEditorOf(const DatabaseTab &tab);

    StyledButton *saveButton() const { return save_; }
    CodeView *editor() const { return editor_; }
    QLabel *titleLabel() const { return title_; }
    QWidget *placeholder() const { return placeholder_; }
    QMessageBox *saveConfirmation() const { return confirmation_; }
    QMessageBox *saveErrorAlert() const { return errorAlert_; }

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadDefinitionFromTab();
    void refresh();

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<DatabaseTab> tab_;
    bool isSaving_ = false;
    bool hasLoaded_ = false;
    std::exception_ptr saveError_;
    QLabel *title_;
    StyledButton *save_;
    ProgressSpinner *spinner_;
    CodeView *editor_;
    QWidget *placeholder_;
    QPointer<QMessageBox> confirmation_;
    QPointer<QMessageBox> errorAlert_;
};

} // namespace vorn
