/*
 * Runs one test in two processes: the parent starts this program again with an environment flag
 * set and judges it by its exit code and output, and the child does the real checks. There, no key
 * can be loaded and encrypting yields nothing. A query recorded through the history service must
 * then leave an entry without text, and its words must not appear in the store's files on disk.
 */
#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryEncryptionService.h"
#include "Services/QueryHistoryService.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {
// Any non-empty value selects the child's branch. Without it the child would take the parent's
// branch and start a further child.
constexpr char childFlag[] = "VORN_TEST_CHILD_WITHOUT_SECRET_SERVICE";
}

// libsecret keeps its bus connection for the life of the process, so the case without a Secret
// Service runs in a child process of this test program whose session bus address leads nowhere.
TEST(QueryHistoryWithoutSecretServiceTest, NothingIsEncipheredAndNoTextIsStored)
{
    if (qEnvironmentVariableIsEmpty(childFlag)) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childFlag), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vorn-test-bus"));
        environment.remove(QStringLiteral("VORN_TEST_REQUIRE_SERVERS"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QueryHistoryWithoutSecretServiceTest.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A filter that matches no test also exits with 0, so the summary line is needed to prove
        // that the one test ran and was not skipped.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    EXPECT_EQ(QueryHistoryEncryptionService::loadKeyMaterial(), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::encrypt(QStringLiteral("SELECT 1"), QStringLiteral("K")), std::nullopt);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("history.store"));
    auto container = StoreSchema::makeContainer(path);
    {
        ModelContext context(*container);
        QueryHistoryService service(context, QStringLiteral("K"));
        service.recordQuery({.query = QStringLiteral("SELECT clear_text_needle FROM t")});
        // Recording finishes asynchronously, so the fetch below must wait for it or it could find
        // no entry.
        test::wait(service.waitForRecords());
        const auto entries = context.fetch<QueryHistoryEntry>();
        ASSERT_EQ(entries.size(), 1u) << "the entry is kept without its text";
        EXPECT_EQ(entries[0]->encryptedQuery(), std::nullopt);
        // The entry exists in the store, yet the history leaves it out because it has no text to
        // show.
        EXPECT_TRUE(service.fetchHistory({}).empty());
    }
    // The service and context ended with the scope above, since they refer to the container.
    // Letting go of the container now closes the store before its files are read.
    container.reset();
    // Recent writes may still sit in the write-ahead log, so it is searched too. It may not exist
    // after closing, hence the check that the file opens.
    for (const QString &name : {QStringLiteral("history.store"), QStringLiteral("history.store-wal")}) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            EXPECT_FALSE(file.readAll().contains("clear_text_needle"));
    }
}
