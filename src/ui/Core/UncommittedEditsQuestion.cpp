/*
 * Finds the edits a closing action would lose, asks about them and, on Save, commits them before
 * the action runs. confirmDroppingUncommittedEdits serves a whole connection: it collects tables
 * and documents, checks the function tabs, and either runs the action at once or opens an alert.
 * The alert helpers return with the question still open; the answer arrives through the button
 * callback, and Save leads on into the coroutine of commitUncommittedEdits, whose result decides
 * whether the action goes ahead. Collected edits are weak references, so a table or card may
 * vanish between question and answer.
 */
#include "Core/UncommittedEditsQuestion.h"

#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/TableDataController.h"
#include "Shared/Alert.h"
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace vorn {

bool hasUncommittedEdits(TableDataController &controller)
{
    const auto &rows = controller.modificationTracker();
    // Row changes, pending row deletions and structure changes are tracked apart; one of them is
    // enough.
    return rows.hasModifications() || rows.hasPendingDeletions() || controller.schemaModificationTracker().hasModifications();
}

std::vector<UncommittedEdits::Document> editedDocumentsOf(const std::shared_ptr<DatabaseTab> &tab)
{
    std::vector<UncommittedEdits::Document> edited;
    for (const QPointer<DocumentRowView> &card : DocumentList::editedCardsOf(*tab))
        edited.push_back({.card = card, .tab = tab});
    return edited;
}

std::vector<UncommittedEdits::Document> editedDocumentsOf(const ConnectionInstance &instance)
{
    std::vector<UncommittedEdits::Document> edited;
    for (const auto &tab : instance.tabs()) {
        auto documents = editedDocumentsOf(tab);
        edited.insert(edited.end(), documents.begin(), documents.end());
    }
    return edited;
}

bool hasUnsavedFunctions(const ConnectionInstance &instance)
{
    const auto &tabs = instance.tabs();
    return std::any_of(tabs.begin(), tabs.end(), [](const std::shared_ptr<DatabaseTab> &tab) {
        // The type test comes first, so unsavedEditorOf is asked only about function editor tabs.
        return tab->type() == DatabaseTab::TabType::functionEditor && FunctionEditorView::unsavedEditorOf(*tab);
    });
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
    // The order fixes the roles: {proceed, Save, Cancel} or {proceed, Cancel}. Cancel must stay
    // last to be the rejecting choice.
    QStringList choices{proceed};
    if (offerSave)
        choices.push_back(QStringLiteral("Save"));
    choices.push_back(QStringLiteral("Cancel"));
    auto *alert = presentAlert(parent, title, message, QMessageBox::Warning, choices);
    // The question leads and the consequence follows, as the platform's warnings read.
    alert->setText(title);
    alert->setInformativeText(message);
    // Return must never lose the edits: it saves them when it can, else it keeps them.
    const QList<QAbstractButton *> buttons = alert->buttons();
    for (QAbstractButton *button : buttons) {
        const auto role = alert->buttonRole(button);
        if (role == (offerSave ? QMessageBox::ActionRole : QMessageBox::RejectRole))
            alert->setDefaultButton(qobject_cast<QPushButton *>(button));
    }
    // presentAlert gives the first choice the accepting role, the last the rejecting one and
    // Save, between them, the action role.
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [alert, answered = std::move(answered)](QAbstractButton *clicked) {
        // The role, not the button's text, gives the answer. Whatever is neither accepting nor
        // action counts as cancel, so an unexpected button keeps the edits.
        const auto role = alert->buttonRole(clicked);
        const auto answer = role == QMessageBox::AcceptRole   ? UncommittedEditsAnswer::proceed
                            : role == QMessageBox::ActionRole ? UncommittedEditsAnswer::save
                                                              : UncommittedEditsAnswer::cancel;
        if (answered)
            answered(answer);
    });
    return alert;
}

UncommittedEdits uncommittedEditsOf(ConnectionInstance &instance)
{
    // This is more than a query: it closes the open cell editor, so a caller that only wants to
    // look still ends the user's typing.
    endCellEditing();
    UncommittedEdits edited;
    for (const auto &[id, controller] : instance.tableDataControllers()) {
        // Null entries are skipped. What is stored is a weak pointer, so an open question does not
        // keep a closed table's controller alive.
        if (controller && hasUncommittedEdits(*controller))
            edited.tables.push_back(controller);
    }
    edited.documents = editedDocumentsOf(instance);
    return edited;
}

QMessageBox *askBeforeDroppingUncommittedEdits(QWidget *parent, UncommittedEdits edited,
                                               const QString &title, const QString &message, const QString &proceed,
                                               std::function<void()> go)
{
    // The question appears even for an empty `edited`; whether to ask at all is decided by the
    // caller, as confirmDroppingUncommittedEdits does.
    return askAboutUncommittedEdits(parent, title, message, proceed, true,
                                    [edited = std::move(edited), go = std::move(go)](UncommittedEditsAnswer answer) {
        if (answer == UncommittedEditsAnswer::proceed) {
            go();
        } else if (answer == UncommittedEditsAnswer::save) {
            // `go` is copied into the completion because the commit may end after this callback
            // has returned. On false it is not called: the action is abandoned and the remaining
            // edits stay.
            commitUncommittedEdits(edited, [go](bool committed) {
                if (committed)
                    go();
            });
        }
    });
}

UnsavedWorkQuestion UnsavedWorkQuestion::about(const QString &verb, const QString &when, const QString &proceed)
{
    // With verb "Disconnect" and when "when you disconnect", the title is "Disconnect with
    // uncommitted changes?" and the message ends "will be lost when you disconnect." So `when`
    // carries neither a leading space nor a full stop.
    return {.title = verb + QStringLiteral(" with uncommitted changes?"),
            .message = QStringLiteral("Some tables have changes that are not committed. Your changes will be lost ") + when
                       + u'.',
            .unsavedTitle = verb + QStringLiteral(" with unsaved changes?"),
            .unsavedMessage = QStringLiteral("Some tabs have changes that are not saved. Your changes will be lost ") + when
                              + u'.',
            .proceed = proceed,
            .when = when};
}

QString UnsavedWorkQuestion::notSavedMessage(const QString &reason, bool tablesEdited, bool functionsUnsaved) const
{
    // With reason "disk full" and only tables edited, this gives "Some changes could not be saved
    // on this computer (disk full). Some tables have changes that are not committed. Your changes
    // will be lost …".
    QString message = QStringLiteral("Some changes could not be saved on this computer (") + reason + QStringLiteral(").");
    if (tablesEdited)
        message += QStringLiteral(" Some tables have changes that are not committed.");
    if (functionsUnsaved)
        message += QStringLiteral(" Some tabs have changes that are not saved.");
    return message + QStringLiteral(" Your changes will be lost ") + when + u'.';
}

QMessageBox *askBeforeDroppingUnsavedWork(QWidget *parent, UncommittedEdits edited,
                                          bool functionsUnsaved, const UnsavedWorkQuestion &question,
                                          std::function<void()> go)
{
    if (!functionsUnsaved)
        return askBeforeDroppingUncommittedEdits(parent, std::move(edited), question.title, question.message,
                                                 question.proceed, std::move(go));
    // Edited tables and documents get no Save here either, so `edited` is not passed on:
    // proceeding drops everything and any other answer keeps everything.
    return askAboutUncommittedEdits(parent, question.unsavedTitle, question.unsavedMessage, question.proceed, false,
                                    [go = std::move(go)](UncommittedEditsAnswer answer) {
        if (answer == UncommittedEditsAnswer::proceed)
            go();
    });
}

QMessageBox *confirmDroppingUncommittedEdits(QWidget *parent, ConnectionInstance &instance,
                                             const UnsavedWorkQuestion &question, std::function<void()> go)
{
    auto edited = uncommittedEditsOf(instance);
    const bool functionsUnsaved = hasUnsavedFunctions(instance);
    if (edited.empty() && !functionsUnsaved) {
        // Runs before this function returns; the null result tells the caller that no question is
        // open.
        go();
        return nullptr;
    }
    return askBeforeDroppingUnsavedWork(parent, std::move(edited), functionsUnsaved, question, std::move(go));
}

void commitUncommittedEdits(UncommittedEdits edits, std::function<void(bool committed)> done)
{
    // Locked up front, so each controller outlives the awaits below even if its tab closes
    // meanwhile. Tables already gone are skipped and do not count as failures.
    std::vector<std::shared_ptr<TableDataController>> controllers;
    for (const auto &weak : edits.tables) {
        if (auto controller = weak.lock())
            controllers.push_back(std::move(controller));
    }
    detach([controllers = std::move(controllers), documents = std::move(edits.documents),
            done = std::move(done)]() -> QCoro::Task<> {
        bool committed = true;
        // One table at a time: each commit is awaited before the next starts.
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
                // Caught per table, so the remaining tables and documents still get their turn. A
                // failed row commit also skips the structure commit of the same table.
                controller->showError(std::current_exception());
            }
            // Placed after the try block, so the busy flags fall on success and on failure alike.
            controller->setIsProcessingUpdates(false);
            controller->setIsProcessingSchemaUpdates(false);
            // Judged by what the trackers still hold, not by exceptions: a commit that returns
            // normally but leaves edits counts as failed. Once false, the result stays false.
            committed = committed && !hasUncommittedEdits(*controller);
        }
        // A failed save keeps its card open with the text and says why; a card gone meanwhile
        // (its list reloaded or closed) holds nothing left to save.
        for (const auto &[card, tab] : documents) {
            if (card && card->hasUnsavedEdit()) {
                // A card saves into the selected tab's collection: its own tab is selected first,
                // where a failure shows, too.
                if (const auto shown = tab.lock(); shown && card->instance())
                    card->instance()->selectTab(shown);
                co_await card->handleSave();
            }
            // The card is tested again because it may have been deleted during the await.
            committed = committed && !(card && card->hasUnsavedEdit());
        }
        // With no live table and no document both loops do nothing, and the answer is true.
        if (done)
            done(committed);
    });
}

} // namespace vorn
