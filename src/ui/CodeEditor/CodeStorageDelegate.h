#pragma once

#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/LanguageServiceQueue.h"
#include "CodeEditor/LineInfo.h"
#include "CodeEditor/LineMap.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorn {

Q_DECLARE_LOGGING_CATEGORY(codeStorageDelegateLog)

// One item of a token walk: a token, or (without kind) a comment span, in document positions.
struct LineToken {
    TextRange range;
    int column = 0;
    std::optional<TokenKind> kind;
};

// The token at a position, or no token with the gap it lies in.
struct TokenAnswer {
    std::optional<TokenKind> kind;
    TextRange effectiveRange;
};

class LocationConversionError : public std::runtime_error {
public:
    enum class Kind { lineMapUnavailable, locationOutOfBounds, lineOutOfBounds };
    explicit LocationConversionError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    static const char *describe(Kind kind)
    {
        switch (kind) {
        case Kind::lineMapUnavailable: return "line map unavailable";
        case Kind::locationOutOfBounds: return "location out of bounds";
        case Kind::lineOutOfBounds: return "line out of bounds";
        }
        return "";
    }
    Kind kind_;
};

// Keeps what the editor knows per line in step with every edit of the text: the line map, the
// tokens, comment spans, comment depths and bracket counts, the messages; tells the language
// service what changed and merges its semantic tokens. Holds no text and no widget: the
// storage hands it the whole new text with each edit.
class CodeStorageDelegate : public QObject {
public:
    CodeStorageDelegate(LanguageDefinition language, std::function<void(const QString &)> setText);
    ~CodeStorageDelegate() override;

    const LanguageDefinition &language() const { return language_; }
    const LineMap<LineInfo> &lineMap() const { return lineMap_; }
    std::shared_ptr<LanguageService> languageService() const { return language_.languageService; }
    bool hasTokeniser() const { return tokeniser_.has_value(); }

    // An edit of the text: the edited range in the new text and the change in length.
    void processEdit(const QString &text, TextRange edited, int changeInLength);
    // Re-tokenises the lines of `range`, and further lines while their comment state changed.
    std::pair<TextRange, int> tokenise(TextRange range, const QString &text);
    // For a single typed character at `position`, the closing text to insert after it (empty
    // when nothing is to be completed). Tracks the last typed token.
    QString tokenCompletion(const QString &text, int position);
    // Switches language; throws when stopping the old service fails (the old one then stays).
    QCoro::Task<> change(LanguageDefinition language, QString text);

    TokenAnswer tokenAt(int position) const;
    std::optional<TokenAnswer> tokenOn(int line, int position) const;
    void enumerateTokens(int from, const std::function<bool(const LineToken &)> &block) const;
    void enumerateTokens(TextRange range, const std::function<bool(const LineToken &)> &block) const;

    // Semantic tokens and messages.
    void requestSemanticTokens(LineRange lines);
    void merge(const std::vector<Token> &semanticTokens, int line);
    std::optional<LineInfo::MessageBundle> add(const LocatedMessage &message);
    std::optional<LineInfo::MessageBundle> messages(int line) const;
    void removeMessages(int line);

    // The document as the service gets it when opened, and its converter.
    void openDocument(const QString &text);
    std::shared_ptr<LocationConverter> makeLocationService();
    bool isServiceQueueIdle() const { return serviceQueue_.isIdle(); }

    // Per-edit state read by the storage and the view.
    std::vector<QUuid> lastInvalidatedMessageIDs;
    std::optional<TokenAnswer> lastTypedToken;
    bool skipNextChangeNotificationToLanguageService = false;
    bool processingStringReplacement = false;
    bool processingOneCharacterAddition = false;
    std::optional<TextRange> tokenInvalidationRange;
    std::optional<int> tokenInvalidationLines;
    // The completion the last single typed character asks for: text to insert at a position.
    std::optional<std::pair<int, QString>> pendingCompletion;
    int revision() const { return revision_; }

    // Called with a range whose token kinds changed outside an edit (semantic tokens).
    std::function<void(TextRange)> tokensChanged;

private:
    LineInfo scanLine(std::vector<Token> tokens, int lineLength, int &depth, int &curly,
                      std::optional<int> &openCommentStart) const;

    LanguageDefinition language_;
    std::optional<Tokeniser> tokeniser_;
    std::function<void(const QString &)> setText_;
    LineMap<LineInfo> lineMap_;
    LanguageServiceQueue serviceQueue_;
    int revision_ = 0;
};

} // namespace vorn
