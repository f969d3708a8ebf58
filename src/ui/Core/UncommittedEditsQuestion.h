#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

namespace vorn {

class ConnectionInstance;
class TableDataController;

// Whether a table's tab holds row or structure edits nobody has committed.
bool hasUncommittedEdits(TableDataController &controller);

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

// The tables of `instance` that hold uncommitted edits, the cell being typed in counted.
std::vector<std::weak_ptr<TableDataController>> tablesWithUncommittedEdits(ConnectionInstance &instance);

// Asks before an action that closes the `edited` tables: runs `go` on `proceed`, or on "Save"
// once every edit was committed; "Cancel" does nothing.
QMessageBox *askBeforeDroppingUncommittedEdits(QWidget *parent, std::vector<std::weak_ptr<TableDataController>> edited,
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

// Asks before an action that drops the `edited` tables' edits and, with `functionsUnsaved`,
// unsaved function text: as askBeforeDroppingUncommittedEdits while only tables hold edits; else
// without a Save (a function saves only through its own confirmation, in its tab), Return
// keeping everything. Runs `go` on `proceed`.
QMessageBox *askBeforeDroppingUnsavedWork(QWidget *parent, std::vector<std::weak_ptr<TableDataController>> edited,
                                          bool functionsUnsaved, const UnsavedWorkQuestion &question,
                                          std::function<void()> go);

// Before an action that closes every tab of `instance` (a disconnect): runs `go` at once when
// no table holds uncommitted edits and no function unsaved text, else asks as above. Returns the
// question, if one was asked.
QMessageBox *confirmDroppingUncommittedEdits(QWidget *parent, ConnectionInstance &instance,
                                             const UnsavedWorkQuestion &question, std::function<void()> go);

// Commits the row and structure edits of each controller; answers, on the main thread, whether
// none is left (a failed commit keeps its edits and shows its error in its tab).
void commitUncommittedEdits(std::vector<std::shared_ptr<TableDataController>> controllers,
                            std::function<void(bool committed)> done);

} // namespace vorn
