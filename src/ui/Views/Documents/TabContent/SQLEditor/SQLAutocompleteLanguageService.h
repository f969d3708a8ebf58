#pragma once

#include "CodeEditor/LanguageService.h"
#include "CodeEditor/TextRange.h"
#include "Database/DatabaseSchemaResult.h"
#include "Models/DatabaseType.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <optional>
#include <vector>

namespace vorn {

class ConnectionInstance;

// The SQL query tab's completion service: keywords, functions, tables and columns of the
// connection, ranked against the word before the caret. Answers on the editor's requests, reads
// its context and the catalog on the main thread and scores on a thread of its own; every read
// and write of its state holds one mutex, never across a wait. Catalog answers are cached for the
// service's life (failed fetches are not, so the next request asks again).
class SQLAutocompleteLanguageService final : public DisplayInfoLanguageService,
                                             public std::enable_shared_from_this<SQLAutocompleteLanguageService> {
public:
    using Kind = CompletionDisplayInfo::Kind;
    using DisplayInfo = CompletionDisplayInfo;

    struct SQLToken {
        QString rawText;
        QString normalizedText;
        bool isWord = false;
        friend bool operator==(const SQLToken &, const SQLToken &) = default;
    };

    struct TableReference {
        QString tableName;
        std::optional<QString> schemaName;
        std::optional<QString> alias;
        friend bool operator==(const TableReference &, const TableReference &) = default;
    };

    struct TableSummary {
        QString name;
        std::optional<QString> schema;
        QString type;
    };

    struct SchemaCacheKey {
        QString databaseName;
        QString tableName;
        std::optional<QString> schemaName;
        friend bool operator==(const SchemaCacheKey &, const SchemaCacheKey &) = default;
        friend bool operator<(const SchemaCacheKey &a, const SchemaCacheKey &b)
        {
            return std::tie(a.databaseName, a.tableName, a.schemaName) < std::tie(b.databaseName, b.tableName, b.schemaName);
        }
    };

    struct EditorContext {
        QString databaseName;
        std::optional<QString> schemaName;
        friend bool operator==(const EditorContext &, const EditorContext &) = default;
    };

    // A text's Unicode scalars, their ASCII-folded form and the classes present (a-z bits 0-25,
    // 0-9 bits 26-35, "_" bit 36).
    struct ScoringBuffers {
        std::vector<char32_t> scalars;
        std::vector<char32_t> scalarsLower;
        std::uint64_t mask = 0;
        explicit ScoringBuffers(const QString &text);
    };

    struct CompletionCandidate {
        std::int64_t id;
        QString key;
        QString label;
        QString filterText;
        QString insertText;
        std::optional<TextRange> insertRange;
        Kind kind;
        std::optional<QString> detail;
        ScoringBuffers scoring;

        CompletionCandidate(QString key, QString label, QString filterText, QString insertText,
                            std::optional<TextRange> insertRange, Kind kind, std::optional<QString> detail);
        static std::int64_t stableIdentifier(const QString &key);
    };

    // One item of an answer, as the editor's completion list carries it.
    struct Item {
        int id = 0;
        bool isSelected = false;
        QString sortText;
        QString label;
        QString filterText;
        QString insertText;
        std::optional<TextRange> insertRange;
        // The candidate matches the typed prefix (there is one, and it is no fill-in of the list).
        bool matchesPrefix = false;
    };

    // How names are written into the text: each part the engine cannot read bare is quoted its
    // way (no engine, or one without SQL names, writes them as they are). A quote the user has
    // opened before the word, or one already closing it after the caret, forces the first or the
    // last part into quotes so that the typed quote can stand for that part's own.
    struct IdentifierQuoting {
        std::optional<DatabaseType> engine;
        bool quoteFirst = false;
        bool quoteLast = false;
    };

    // Reads the connection's catalog through its database service. Main thread only.
    class MetadataProvider {
    public:
        explicit MetadataProvider(std::shared_ptr<ConnectionInstance> connection) : connection_(std::move(connection)) {}
        // None without a connection.
        std::optional<DatabaseType> engine() const;
        EditorContext currentContext() const;
        // None when the listing failed.
        QCoro::Task<std::optional<QList<TableSummary>>> fetchTables(std::optional<QString> schemaName) const;
        QCoro::Task<std::optional<QStringList>> fetchSchemaNames() const;
        QCoro::Task<std::optional<DatabaseSchemaResult>> fetchSchema(QString table, std::optional<QString> schemaName) const;

    private:
        std::shared_ptr<ConnectionInstance> connection_;
    };

    struct State {
        QString documentText;
        bool didOpenDocument = false;
        QHash<QString, QList<TableSummary>> tableCache;
        std::map<SchemaCacheKey, DatabaseSchemaResult> schemaCache;
        QHash<QString, QStringList> schemaNameCache;
        QHash<int, DisplayInfo> displayInfoById;
        struct TableReferencesMemo {
            QString prefix;
            std::optional<QString> defaultSchema;
            QList<TableReference> result;
        };
        std::optional<TableReferencesMemo> tableReferencesCache;
    };

    static const QStringList &sqlKeywords();
    static const QStringList &sqlFunctions();
    static const QSet<QString> &tableContextKeywords();
    static const QSet<QString> &sqlClauseKeywords();
    static QStringList completionTriggerCharacters() { return {QStringLiteral("."), QStringLiteral(" ")}; }
    static constexpr int maximumItems = 50;

    explicit SQLAutocompleteLanguageService(std::shared_ptr<ConnectionInstance> connection);
    ~SQLAutocompleteLanguageService() override;

    // The editor's calls.
    void updateDocumentTextImmediately(const QString &text) override;
    std::optional<DisplayInfo> displayInfo(int id) const override;
    bool isOpen() const;
    // The answer at a caret location (UTF-16 units of the document text).
    QCoro::Task<std::vector<Item>> completionItems(int location);

    // LanguageService.
    QCoro::Task<> openDocument(QString text, int revision, std::shared_ptr<LocationConverter> locations) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> documentDidChange(DocumentChange change) override;
    QCoro::Task<std::vector<std::vector<Token>>> tokens(LineRange lines) override;
    QCoro::Task<CompletionList> completions(int position, CompletionTrigger trigger, QString character) override;
    QCoro::Task<std::optional<InfoAnswer>> info(int position) override;

    QString documentText() const;
    // Runs `body` on the state with the mutex held.
    template <typename F>
    auto withState(F body) const
    {
        std::lock_guard lock(stateLock_);
        return body(std::as_const(state_));
    }
    template <typename F>
    auto withState(F body)
    {
        std::lock_guard lock(stateLock_);
        return body(state_);
    }

    // The pieces of a request, each a pure function of its inputs.
    static TextRange completionRange(int location, const QString &text);
    static QString substring(const QString &text, TextRange range);
    static QString currentStatementPrefix(int location, const QString &text);
    static std::vector<SQLToken> tokenize(const QString &text);
    static QString normalizedIdentifier(const QString &text);
    static std::optional<QString> memberQualifier(int location, const QString &text);
    static std::optional<TableReference> resolveTableReference(const QString &qualifier, const QList<TableReference> &references);
    static QList<TableReference> computeTableReferences(const QString &text, const std::optional<QString> &defaultSchema);
    static std::optional<std::pair<TableReference, size_t>> parseTableReference(const std::vector<SQLToken> &tokens, size_t startIndex,
                                                                               const std::optional<QString> &defaultSchema);
    static std::optional<QString> lastCompletionKeyword(const QString &text);
    static bool needsQuoting(const QString &name, DatabaseType engine);
    // The parts joined by ".", each quoted as `quoting` asks.
    static QString identifierText(const QStringList &parts, const IdentifierQuoting &quoting);
    // Where the quoted name the location is in opens (the engine's own identifier quote, left
    // open by the text before it outside strings and comments); none when it is in no such name.
    static std::optional<int> openIdentifierQuote(int location, const QString &text, DatabaseType engine);
    static std::vector<CompletionCandidate> makeKeywordCandidates(TextRange insertionRange);
    static std::vector<CompletionCandidate> makeFunctionCandidates(TextRange insertionRange);
    static std::vector<CompletionCandidate> makeTableCandidates(const QList<TableSummary> &tables, TextRange insertionRange,
                                                                const std::optional<QString> &defaultSchema, bool includeSchemaPrefix,
                                                                const IdentifierQuoting &quoting);
    static std::vector<CompletionCandidate> makeColumnCandidates(const QList<DatabaseSchemaInfo> &columns, TextRange insertionRange,
                                                                 const IdentifierQuoting &quoting);
    static std::optional<Kind> preferredKindForGeneralContext(const std::optional<QString> &lastKeyword, bool hasTableReferences);
    static std::optional<int> fuzzyScore(const ScoringBuffers &candidate, const ScoringBuffers &pattern);
    static int relevanceScore(const CompletionCandidate &candidate, const ScoringBuffers *pattern, std::optional<Kind> preferredKind);
    static int completionPriority(Kind kind);
    // The best `maximumItems` candidates, best first (stable).
    static std::vector<CompletionCandidate> filterCandidates(std::vector<CompletionCandidate> candidates, const QString &prefix,
                                                             std::optional<Kind> preferredKind);
    static QString paddedSortOrder(int position);

    QList<TableReference> tableReferences(const QString &text, const std::optional<QString> &defaultSchema);
    std::vector<Item> makeCompletions(std::vector<CompletionCandidate> candidates, const QString &prefix,
                                      std::optional<Kind> preferredKind);

private:
    QCoro::Task<QStringList> schemaNames(EditorContext context);
    QCoro::Task<QList<TableSummary>> tables(std::optional<QString> schemaName, EditorContext context);
    QCoro::Task<QList<DatabaseSchemaInfo>> columns(TableReference reference, EditorContext context);
    QCoro::Task<std::optional<TableReference>> directTableReference(QString name, std::optional<QString> schemaName,
                                                                    EditorContext context);
    QCoro::Task<std::vector<Item>> answer(int location, EditorContext context, std::optional<DatabaseType> engine);

    MetadataProvider metadataProvider_;
    mutable std::mutex stateLock_;
    State state_;
};

} // namespace vorn
