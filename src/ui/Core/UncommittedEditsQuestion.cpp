#include "Core/UncommittedEditsQuestion.h"

#include "Concurrency/TaskHandle.h"
#include "Services/TableDataController.h"
#include "Shared/Alert.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace vorn {

bool hasUncommittedEdits(TableDataController &controller)
{
    const auto &rows = controller.modificationTracker();
    return rows.hasModifications() || rows.hasPendingDeletions() || controller.schemaModificationTracker().hasModifications();
}

void endCellEditing()
{
    TextCellView::exitCurrentEditMode();
    SchemaEditableCellView::exitCurrentEditMode();
}

QMessageBox *askAboutUncommittedEdits(QWidget *parent, const QString &title, const QString &message,
                                      const QString &proceed, bool offerSave,
                                      std::function<void(UncommittedEditsAnswer)> answered)
{
    QStringList choices{proceed};
    if (offerSave)
        choices.push_back(QStringLiteral("Save"));
    choices.push_back(QStringLiteral("Cancel"));
    auto *alert = presentAlert(parent, title, message, QMessageBox::Warning, choices);
    // The question leads and the consequence follows, as the platform's warnings read.
    alert->setText(title);
    alert->setInformativeText(message);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [alert, answered = std::move(answered)](QAbstractButton *clicked) {
        const QString text = clicked->text();
        const auto answer = clicked == static_cast<QAbstractButton *>(alert->defaultButton()) ? UncommittedEditsAnswer::proceed
                            : text == QLatin1String("Save")     ? UncommittedEditsAnswer::save
                                                                : UncommittedEditsAnswer::cancel;
        if (answered)
            answered(answer);
    });
    return alert;
}

void commitUncommittedEdits(std::vector<std::shared_ptr<TableDataController>> controllers,
                            std::function<void(bool committed)> done)
{
    detach([controllers = std::move(controllers), done = std::move(done)]() -> QCoro::Task<> {
        bool committed = true;
        for (const auto &controller : controllers) {
            try {
                const auto &rows = controller->modificationTracker();
                if (rows.hasModifications() || rows.hasPendingDeletions()) {
                    controller->setIsProcessingUpdates(true);
                    co_await controller->commitModifications();
                }
                if (controller->schemaModificationTracker().hasModifications()) {
                    controller->setIsProcessingSchemaUpdates(true);
                    co_await controller->commitSchemaModifications();
                }
            } catch (...) {
                controller->showError(std::current_exception());
            }
            controller->setIsProcessingUpdates(false);
            controller->setIsProcessingSchemaUpdates(false);
            committed = committed && !hasUncommittedEdits(*controller);
        }
        if (done)
            done(committed);
    });
}

} // namespace vorn
