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

// Before an action that closes every table of `instance` (a disconnect): runs `go` at once when
// none holds uncommitted edits, else asks as above. Returns the question, if one was asked.
QMessageBox *confirmDroppingUncommittedEdits(QWidget *parent, ConnectionInstance &instance, const QString &title,
                                             const QString &message, const QString &proceed, std::function<void()> go);

// Commits the row and structure edits of each controller; answers, on the main thread, whether
// none is left (a failed commit keeps its edits and shows its error in its tab).
void commitUncommittedEdits(std::vector<std::shared_ptr<TableDataController>> controllers,
                            std::function<void(bool committed)> done);

} // namespace vorn
