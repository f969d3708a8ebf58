#pragma once

#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/MainThread.h"
#include "Concurrency/Sleep.h"

#include <QFile>
#include <QString>

#include <deque>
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

} // namespace vorn::test
