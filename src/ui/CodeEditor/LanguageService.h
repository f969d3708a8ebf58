#pragma once

#include "CodeEditor/EditorMessage.h"
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/ValueStream.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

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

struct Completion {
    int id = 0;
    QString label;
    QString insertText;
    QString sortText;
};

enum class CompletionTrigger { standard, character, incomplete };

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
    virtual QCoro::Task<std::vector<Completion>> completions(int position, CompletionTrigger trigger, QString character) = 0;
    virtual QCoro::Task<std::optional<QString>> info(int position) = 0;

    ValueStream<std::vector<LocatedMessage>> diagnostics{true};
    ValueStream<LanguageServiceEvent> events{false};
};

} // namespace vorn
