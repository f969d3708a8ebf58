#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

namespace vorn {

class ConnectionInstance;
class DatabaseTab;
class DocumentRowView;
class TableDataController;

// What an action would drop unasked: tables' row and structure edits nobody has committed, and
// documents open for editing whose text was changed and not saved. Both answer the same question.
struct UncommittedEdits {
    // A card open for editing, and the collection tab it belongs to.
    struct Document {
        QPointer<DocumentRowView> card;
        std::weak_ptr<DatabaseTab> tab;
    };
    std::vector<std::weak_ptr<TableDataController>> tables;
    std::vector<Document> documents;

    bool empty() const { return tables.empty() && documents.empty(); }
};

// Whether a table's tab holds row or structure edits nobody has committed.
bool hasUncommittedEdits(TableDataController &controller);

// The documents of the collection tab `tab`, or of every tab of `instance`, open for editing
// with changed text.
std::vector<UncommittedEdits::Document> editedDocumentsOf(const std::shared_ptr<DatabaseTab> &tab);
std::vector<UncommittedEdits::Document> editedDocumentsOf(const ConnectionInstance &instance);

// Whether a function editor tab of `instance` holds text that is not saved.
bool hasUnsavedFunctions(const ConnectionInstance &instance);

// Ends the cell being typed in, so that what it holds counts as an edit before anyone asks.
void endCellEditing();

enum class UncommittedEditsAnswer { proceed, save, cancel };

// The question asked before uncommitted edits would be lost: `title` leads and `message`
// follows; `proceed` goes on and drops them, "Cancel" (Escape) keeps everything. With
// `offerSave`, "Save" sits between them. Return never drops the edits: it takes "Save" when
// offered, else "Cancel". Window-modal over `parent`.
QMessageBox *askAboutUncommittedEdits(QWidget *parent, const QString &title, const QString &message,
                                      const QString &proceed, bool offerSave,
                                      std::function<void(UncommittedEditsAnswer)> answered);

// The tables of `instance` that hold uncommitted edits, the cell being typed in counted, and its
// edited documents.
UncommittedEdits uncommittedEditsOf(ConnectionInstance &instance);

// Asks before an action that closes the `edited` tables and documents: runs `go` on `proceed`,
// or on "Save" once every edit was committed and every document saved; "Cancel" does nothing.
QMessageBox *askBeforeDroppingUncommittedEdits(QWidget *parent, UncommittedEdits edited,
                                               const QString &title, const QString &message, const QString &proceed,
                                               std::function<void()> go);

// What a question before dropping unsaved work says: `title` and `message` when only tables hold
// edits, `unsavedTitle` and `unsavedMessage` when a function's text is unsaved too.
struct UnsavedWorkQuestion {
    QString title;
    QString message;
    QString unsavedTitle;
    QString unsavedMessage;
    QString proceed;
    QString when;

    // The texts for an action: "<verb> with uncommitted changes?" / "Some tables have changes
    // that are not committed. Your changes will be lost <when>.", and "<verb> with unsaved
    // changes?" / "Some tabs have changes that are not saved. …"; `proceed` names its button.
    static UnsavedWorkQuestion about(const QString &verb, const QString &when, const QString &proceed);
    // The message, beneath `unsavedTitle`, when the store could not save changes (`reason` is
    // its failure): that first, then what tables and tabs hold, then what is lost <when>.
    QString notSavedMessage(const QString &reason, bool tablesEdited, bool functionsUnsaved) const;
};

// Asks before an action that drops the `edited` tables' and documents' edits and, with
// `functionsUnsaved`, unsaved function text: as askBeforeDroppingUncommittedEdits without
// unsaved function text; else without a Save (a function saves only through its own
// confirmation, in its tab), Return keeping everything. Runs `go` on `proceed`.
QMessageBox *askBeforeDroppingUnsavedWork(QWidget *parent, UncommittedEdits edited,
                                          bool functionsUnsaved, const UnsavedWorkQuestion &question,
                                          std::function<void()> go);

// Before an action that closes every tab of `instance` (a disconnect): runs `go` at once when
// no table holds uncommitted edits, no document changed text and no function unsaved text, else
// asks as above. Returns the question, if one was asked.
QMessageBox *confirmDroppingUncommittedEdits(QWidget *parent, ConnectionInstance &instance,
                                             const UnsavedWorkQuestion &question, std::function<void()> go);

// Commits the row and structure edits of each table still there and saves each document still
// open; answers, on the main thread, whether none is left (a failed commit or save keeps its
// edits and shows its error in its tab).
void commitUncommittedEdits(UncommittedEdits edits, std::function<void(bool committed)> done);

} // namespace vorn
