#pragma once

#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/MainThread.h"
#include "Concurrency/Sleep.h"

#include <QFile>
#include <QString>

#include <coroutine>
#include <deque>
#include <map>
#include <stdexcept>

namespace vorn::test {

// A small language with every bracket kind, for the behaviour SQL does not have.
inline LanguageDefinition bracesLanguage(std::shared_ptr<LanguageService> service = nullptr)
{
    LanguageDefinition definition;
    definition.name = QStringLiteral("Braces");
    definition.supportsSquareBrackets = true;
    definition.supportsCurlyBrackets = true;
    definition.stringRegex = QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"?");
    definition.numberRegex = QStringLiteral("[0-9]+");
    definition.singleLineComment = QStringLiteral("//");
    definition.nestedComment = std::pair(QStringLiteral("/*"), QStringLiteral("*/"));
    definition.identifierRegex = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
    definition.operatorRegex = QStringLiteral("(?:[+\\-=<>]|/(?![*/]))+");
    definition.reservedIdentifiers = {QStringLiteral("if"), QStringLiteral("let")};
    definition.languageService = std::move(service);
    return definition;
}

inline QString informationSchema()
{
    QFile file(QStringLiteral("/usr/share/postgresql/15/information_schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A language service of our interface that keeps a shadow copy of the document by applying
// the patches it gets, answering after a delay, failing or miscounting on demand.
class ScriptedLanguageService : public LanguageService {
public:
    QString shadow;
    int latestWholeRevision = -1;
    int opened = 0;
    int stopped = 0;
    std::chrono::milliseconds changeDelay{0};
    bool failTokens = false;
    bool failStop = false;
    int extraTokenLines = 0;
    std::vector<std::vector<Token>> scriptedTokens; // per requested line, repeated
    std::vector<LineRange> tokenRequests;
    std::vector<int> revisions;

    QCoro::Task<> openDocument(QString text, int revision, std::shared_ptr<LocationConverter>) override
    {
        ++opened;
        shadow = text;
        latestWholeRevision = revision;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stopped;
        if (failStop)
            throw std::runtime_error("stop failed");
        co_return;
    }
    QCoro::Task<> documentDidChange(DocumentChange change) override
    {
        if (changeDelay.count() > 0)
            co_await sleepFor(changeDelay);
        if (change.revision <= latestWholeRevision)
            co_return; // made before the whole text we hold
        revisions.push_back(change.revision);
        const int removed = int(change.newText.size()) - change.changeInLength;
        shadow.replace(change.position, removed, change.newText);
    }
    QCoro::Task<std::vector<std::vector<Token>>> tokens(LineRange lines) override
    {
        tokenRequests.push_back(lines);
        if (failTokens)
            throw std::runtime_error("no tokens");
        std::vector<std::vector<Token>> answer;
        for (int i = 0; i < lines.count() + extraTokenLines; ++i)
            answer.push_back(scriptedTokens.empty() ? std::vector<Token>{} : scriptedTokens[size_t(i) % scriptedTokens.size()]);
        co_return answer;
    }
    QCoro::Task<CompletionList> completions(int, CompletionTrigger, QString) override { co_return {}; }
    QCoro::Task<std::optional<InfoAnswer>> info(int) override { co_return std::nullopt; }
};

// A completion service of our interface, driven by the test: it records every request with
// the text it was handed just before, answers from `answer`, holds requests until released
// (in any order), fails on demand, and keeps display info per item id as the SQL service does.
class ScriptedCompletionService : public DisplayInfoLanguageService {
public:
    struct Request {
        int position = 0;
        CompletionTrigger trigger = CompletionTrigger::standard;
        QString character;
        QString text;
    };

    std::vector<Request> requests;
    std::function<CompletionList(const Request &)> answer = [](const Request &) { return CompletionList{}; };
    bool hold = false;
    bool fail = false;
    std::map<int, CompletionDisplayInfo> infos;
    QString documentText;
    std::optional<InfoAnswer> infoAnswer;
    bool failInfo = false;
    std::vector<int> infoRequests;

    explicit ScriptedCompletionService(QStringList triggers = {QStringLiteral("."), QStringLiteral(" ")})
    {
        triggerCharacters.send(triggers);
    }

    // Lets the held request `index` answer now.
    void release(size_t index)
    {
        auto gate = gates_.at(index);
        gate->open = true;
        if (gate->handle)
            std::exchange(gate->handle, {}).resume();
    }
    size_t heldCount() const { return gates_.size(); }

    void updateDocumentTextImmediately(const QString &text) override { documentText = text; }
    std::optional<CompletionDisplayInfo> displayInfo(int id) const override
    {
        const auto found = infos.find(id);
        return found == infos.end() ? std::nullopt : std::optional(found->second);
    }

    QCoro::Task<> openDocument(QString, int, std::shared_ptr<LocationConverter>) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> documentDidChange(DocumentChange) override { co_return; }
    QCoro::Task<std::vector<std::vector<Token>>> tokens(LineRange lines) override
    {
        co_return std::vector<std::vector<Token>>(size_t(std::max(lines.count(), 0)));
    }
    QCoro::Task<CompletionList> completions(int position, CompletionTrigger trigger, QString character) override
    {
        const Request request{position, trigger, character, documentText};
        requests.push_back(request);
        if (hold) {
            auto gate = std::make_shared<Gate>();
            gates_.push_back(gate);
            co_await GateAwaiter{gate};
        }
        if (fail)
            throw std::runtime_error("no completions");
        co_return answer(request);
    }
    QCoro::Task<std::optional<InfoAnswer>> info(int position) override
    {
        infoRequests.push_back(position);
        if (failInfo)
            throw std::runtime_error("no info");
        co_return std::optional<InfoAnswer>(infoAnswer); // a copy: QCoro moves from a returned member
    }

private:
    struct Gate {
        std::coroutine_handle<> handle;
        bool open = false;
    };
    struct GateAwaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> handle) const { gate->handle = handle; }
        void await_resume() const {}
    };
    std::vector<std::shared_ptr<Gate>> gates_;
};

// An item as the SQL service makes it: ranked sort text, display info recorded by id.
inline CompletionItem rankedItem(ScriptedCompletionService &service, int id, int rank, QString label,
                                 CompletionDisplayInfo::Kind kind, std::optional<QString> detail = std::nullopt)
{
    CompletionItem item;
    item.id = id;
    item.insertText = label;
    item.filterText = label;
    item.sortText = QStringLiteral("%1-%2").arg(rank, 4, 10, QChar(u'0')).arg(label.toLower());
    service.infos[id] = CompletionDisplayInfo{label, std::move(detail), kind};
    return item;
}

} // namespace vorn::test
