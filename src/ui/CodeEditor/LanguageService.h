#pragma once

#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/CompletionDisplayInfo.h"
#include "CodeEditor/EditorMessage.h"
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/ValueStream.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vorn {

// Converts between positions and zero-based line and column pairs; handed to a service when a
// document is opened. Throws LocationConversionError.
class LocationConverter {
public:
    virtual ~LocationConverter() = default;
    virtual TextLocation textLocation(int position) const = 0;
    virtual int location(TextLocation location) const = 0;
    virtual std::optional<int> length(int line) const = 0;
};

// One edit as the service receives it. Patches arrive in the order they were made; a patch
// whose revision precedes the latest whole text the service holds is stale.
struct DocumentChange {
    int revision = 0;
    int position = 0;
    int changeInLength = 0;
    int lineChange = 0;
    int columnChange = 0;
    QString newText;
};

// One item of a completion answer. The panel orders items by `sortText`; `insertText` is what
// choosing the item inserts (in place of the identifier before the caret). `rowView` and
// `documentationView` make the widgets shown for an item that has no display info (null, or a
// null widget, shows nothing); `refine` may answer a replacement for the item.
// `completesTypedText` is false for an item listed only to fill the list, one that does not
// match the word before the caret: Return and Tab take it only when the user picked it.
struct CompletionItem {
    int id = 0;
    bool isSelected = false;
    bool completesTypedText = true;
    QString sortText;
    QString filterText;
    QString insertText;
    std::optional<TextRange> insertRange;
    QStringList commitCharacters;
    std::function<QWidget *(bool isSelected)> rowView;
    std::function<QWidget *()> documentationView;
    std::function<QCoro::Task<std::optional<CompletionItem>>()> refine;
};

struct CompletionList {
    bool isIncomplete = false;
    std::vector<CompletionItem> items;
};

// Why completions are asked for: a typed trigger character (given with the request), a plain
// request, or the refinement of a list that is showing.
enum class CompletionTrigger { standard, character, incomplete };

// What the information command shows: a widget made on demand, about `anchor` (the selection
// when none).
struct InfoAnswer {
    std::function<QWidget *()> view;
    std::optional<TextRange> anchor;
};

struct LanguageServiceEvent {
    LineRange semanticTokensAvailable; // the only event: semantic tokens for these lines
};

// The semantic side of a language: a service attached to a language definition. All members
// may run their work on other threads; the editor awaits them from the main thread.
class LanguageService {
public:
    virtual ~LanguageService() = default;

    virtual QCoro::Task<> openDocument(QString text, int revision, std::shared_ptr<LocationConverter> locations) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> documentDidChange(DocumentChange change) = 0;
    // One list per requested line, ranges relative to that line's start.
    virtual QCoro::Task<std::vector<std::vector<Token>>> tokens(LineRange lines) = 0;
    // `character` is the typed trigger character with CompletionTrigger::character, else empty.
    virtual QCoro::Task<CompletionList> completions(int position, CompletionTrigger trigger, QString character) = 0;
    virtual QCoro::Task<std::optional<InfoAnswer>> info(int position) = 0;

    ValueStream<std::vector<LocatedMessage>> diagnostics{true};
    ValueStream<LanguageServiceEvent> events{false};
    // The characters that ask for completions at once when typed; read at every change.
    ValueStream<QStringList> triggerCharacters{true};
    // Commands the service offers the host beside the editor's own.
    ValueStream<std::vector<CodeEditorTypes::ExtraAction>> extraActions{true};
};

// A service that answers against exactly the whole text it was last given, and records for
// each item of its latest answer what the panel draws for it (the SQL completion service). The
// editor hands it its text right before every completion request and asks it for display info.
// Both members are called on the main thread and must not block on the service's work.
class DisplayInfoLanguageService : public LanguageService {
public:
    virtual void updateDocumentTextImmediately(const QString &text) = 0;
    virtual std::optional<CompletionDisplayInfo> displayInfo(int id) const = 0;
};

} // namespace vorn
