// A process that holds the store as the program does (an autosaving context that edits, another
// that reads) while the test makes the store's folder and files refuse writes and take them
// again.
//
//   vorn_store_child STORE SCENARIO
// Prints "ready" once the store is written and read, waits for "refused" on standard input, takes
// SCENARIO's step and prints "kept: <why the save failed>" (or "ended"), waits for "writable",
// lets the autosave write what is pending, ends every context and the container, and exits 0.
// SCENARIO:
//   retry         the autosave fails and quitting asks for a retry
//   checkpointed  the log was checkpointed in full before: the next save restarts it
//   read          the reader reads after the editor's save: it would take a new read mark
//   quit          an edit is pending when every context and the container end
#include "Models/AgentChat.h"
#include "Models/Notebook.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/StoreError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <sys/resource.h>

namespace {

using namespace vorn;

void say(const QString &line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

bool await(const std::string &word)
{
    std::string line;
    return std::getline(std::cin, line) && line == word;
}

bool pumpUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(why));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A death here fails the test; a core file would only fill the disk.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return fail(QStringLiteral("usage: vorn_store_child STORE SCENARIO"));
    const QString path = arguments[1];
    const QString scenario = arguments[2];

    try {
        auto container = StoreSchema::makeContainer(path);
        auto edits = std::make_unique<ModelContext>(*container);
        auto reader = std::make_unique<ModelContext>(*container);
        reader->setAutosaveEnabled(false);
        edits->insert(std::make_shared<Notebook>(QStringLiteral("first"), QString(), NotebookStatus::exploratory));
        edits->save();
        if (reader->fetchCount<Notebook>() != 1)
            return fail(QStringLiteral("the reader does not see the first save"));
        if (scenario == QLatin1String("checkpointed")) {
            // A save that outgrows the log's automatic checkpoint leaves every frame in the file.
            auto large = std::make_shared<Notebook>(QStringLiteral("large"), QString(5 << 20, u'x'), NotebookStatus::exploratory);
            edits->insert(large);
            edits->save();
        }
        auto notebook = edits->fetch<Notebook>({.predicate = Predicate::equal(QStringLiteral("title"), QStringLiteral("first"))}).front();
        if (scenario == QLatin1String("read")) {
            // Nobody reads after it while the store takes writes.
            edits->insert(std::make_shared<Notebook>(QStringLiteral("second"), QString(), NotebookStatus::exploratory));
            edits->save();
        }
        const auto edit = [&] {
            notebook->setTitle(QStringLiteral("renamed"));
            edits->insert(std::make_shared<AgentChat>(QUuid::createUuid(), QStringLiteral("pending")));
        };
        const bool quit = scenario == QLatin1String("quit");
        if (quit) {
            // Pending when the store stops taking writes; nothing uses the store after that.
            edits->setAutosaveEnabled(false);
            edit();
        }
        say(QStringLiteral("ready"));
        if (!await("refused"))
            return fail(QStringLiteral("no \"refused\" came"));

        if (quit) {
            // The user quits and lets the changes go: the last connection closes.
            reader.reset();
            edits.reset();
            container.reset();
            say(QStringLiteral("ended"));
        } else {
            if (scenario == QLatin1String("read") && reader->fetchCount<Notebook>() != 2)
                return fail(QStringLiteral("the reader does not see the second save"));
            edit();
            if (!pumpUntil([&] { return edits->saveFailure().has_value(); }))
                return fail(QStringLiteral("the autosave did not fail"));
            // As quitting does: the store may take them now.
            container->retryFailedSaves();
            if (!edits->hasChanges() || !edits->saveFailure())
                return fail(QStringLiteral("the refused store took the changes, or they were dropped"));
            say(QStringLiteral("kept: ") + *edits->saveFailure());
        }
        if (!await("writable"))
            return fail(QStringLiteral("no \"writable\" came"));

        if (edits) {
            // The autosave's own retry writes them.
            if (!pumpUntil([&] { return !edits->hasChanges(); }))
                return fail(QStringLiteral("the changes were not written once the store took writes: ")
                            + edits->saveFailure().value_or(QString()));
            if (reader->fetchCount<AgentChat>() != 1)
                return fail(QStringLiteral("the reader does not see the written change"));
        }
    } catch (const StoreError &error) {
        return fail(error.description());
    }
    say(QStringLiteral("done"));
    return 0;
}
