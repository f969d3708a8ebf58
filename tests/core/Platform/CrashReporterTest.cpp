#include "support/TestPaths.h"
#include "Platform/CrashHandler.h"
#include "Platform/CrashReport.h"
#include "Platform/CrashReportUploader.h"
#include "Platform/CrashReportingEndpoint.h"

#include "support/PythonPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>

using namespace vorn;
using nlohmann::json;

namespace {

const QByteArray secret = "vorn-secret-7f3a9c";

// A whole report as the handler writes it; frames name folders as backtrace_symbols_fd does.
QByteArray reportText(const QByteArray &cause = "signal: 11 SIGSEGV")
{
    return "Vorn crash report 1\nversion: 1.2.3 (4)\nos: Linux 6.1.0 x86_64\n" + cause
        + "\ntime: 1798000000\nbacktrace:\n/home/alice/bin/vorn(+0x1f2e)[0x55d000001f2e]\n"
          "/lib/x86_64-linux-gnu/libc.so.6(abort+0xd3)[0x7f0000022d3]\nend of report\n";
}

// The crash-reporting endpoint double on loopback (tests/peers/crash_report_server.py) and a
// reports folder, with the child process that starts the client and crashes.
class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(reports());
        QDir().mkpath(received());
        port = test::startPythonPeer(server, QStringLiteral("crash_report_server.py"), {received()});
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        server.kill();
        server.waitForFinished();
    }

    QString reports() const { return folder.filePath(QStringLiteral("reports")); }
    QString received() const { return folder.filePath(QStringLiteral("received")); }
    QString dsn() const { return QStringLiteral("http://testkey@127.0.0.1:%1/api/7/crash").arg(port); }
    void setMode(const QByteArray &mode) { test::writeFile(received() + QStringLiteral("/mode"), mode); }

    QStringList reportNames() const { return QDir(reports()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    std::vector<json> requests() const
    {
        std::vector<json> all;
        for (int n = 1;; ++n) {
            const QByteArray text = test::readFile(received() + QStringLiteral("/request-%1.json").arg(n));
            if (text.isEmpty())
                return all;
            all.push_back(json::parse(text.toStdString()));
        }
    }

    struct Outcome {
        bool crashed = false;
        int code = 0;
        QByteArray output;
    };

    Outcome child(const QString &action, QStringList options = {})
    {
        QProcess process;
        process.start(vorn::test::crashChildPath(), QStringList{reports(), dsn(), action} + options);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::CrashExit, process.exitCode(), process.readAllStandardOutput().trimmed()};
    }

    QTemporaryDir folder;
    QProcess server;
    int port = 0;
};

TEST_F(CrashReporterTest, ACrashLeavesOneReportThatTheNextStartPostsOnceAndDeletes)
{
    struct Case {
        const char *action;
        QStringList options;
        int signal;
        const char *causeLine;
        const char *exceptionType;
    };
    for (const auto &[action, options, signal, causeLine, exceptionType] : std::vector<Case>{
             {"abort", {}, SIGABRT, "signal: 6 SIGABRT", nullptr},
             {"segv", {}, SIGSEGV, "signal: 11 SIGSEGV", nullptr},
             // Only the alternate stack leaves room for the handler.
             {"overflow", {}, SIGSEGV, "signal: 11 SIGSEGV", nullptr},
             {"throw", {}, SIGABRT, "exception: St13runtime_error", "std::runtime_error"},
             {"throw", {"--no-exception-reports"}, SIGABRT, "signal: 6 SIGABRT", nullptr},
         }) {
        SCOPED_TRACE(std::string(action) + " " + options.join(' ').toStdString());
        for (const QString &name : reportNames())
            QFile::remove(QDir(reports()).filePath(name));
        const size_t before = requests().size();

        // The process still dies of what killed it.
        const Outcome crash = child(QString::fromLatin1(action), options);
        EXPECT_TRUE(crash.crashed);
        EXPECT_EQ(crash.code, signal);

        const QStringList names = reportNames();
        ASSERT_EQ(names.size(), 1) << names.join(", ").toStdString();
        EXPECT_TRUE(names[0].startsWith(QStringLiteral("crash-")) && names[0].endsWith(QStringLiteral(".report")));
        EXPECT_EQ(QFileInfo(QDir(reports()).filePath(names[0])).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        const QByteArray text = test::readFile(QDir(reports()).filePath(names[0]));
        EXPECT_TRUE(text.startsWith("Vorn crash report 1\nversion: 9.8.7 (65)\nos: Linux ")) << text.toStdString();
        EXPECT_TRUE(text.contains(QByteArray("\n") + causeLine + "\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("vorn_crash_child")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\nend of report\n")) << text.toStdString();
        EXPECT_FALSE(text.contains(secret));

        EXPECT_EQ(child(QStringLiteral("upload")).output, "1 0 0");
        const std::vector<json> all = requests();
        ASSERT_EQ(all.size(), before + 1);
        const json &request = all.back();
        EXPECT_EQ(request["path"], "/api/7/crash");
        EXPECT_EQ(request["headers"]["X-Vorn-Crash-Key"], "testkey");
        EXPECT_EQ(request["headers"]["Content-Type"], "application/json");
        const json &body = request["body"];
        EXPECT_EQ(body["version"], "9.8.7 (65)");
        EXPECT_EQ(body["truncated"], false);
        if (exceptionType) {
            EXPECT_EQ(body["cause"], "uncaught exception");
            EXPECT_EQ(body["exceptionType"], exceptionType);
        } else {
            EXPECT_EQ(body["cause"], "signal");
            EXPECT_EQ(body["signal"], signal);
        }
        ASSERT_FALSE(body["frames"].empty());
        for (const auto &frame : body["frames"]) {
            const std::string line = frame.get<std::string>();
            EXPECT_EQ(line.substr(0, line.find('(')).find('/'), std::string::npos) << line;
        }
        EXPECT_EQ(request.dump().find(secret.toStdString()), std::string::npos);
        EXPECT_TRUE(reportNames().isEmpty());

        // Posted once: the next start finds nothing to send.
        EXPECT_EQ(child(QStringLiteral("upload")).output, "0 0 0");
        EXPECT_EQ(requests().size(), before + 1);
    }
}

TEST_F(CrashReporterTest, DeclinedReportsAreNeitherWrittenNorSent)
{
    const QString waiting = QDir(reports()).filePath(QStringLiteral("crash-1-1-0.report"));
    test::writeFile(waiting, reportText());

    const Outcome crash = child(QStringLiteral("segv"), {QStringLiteral("--declined")});
    EXPECT_TRUE(crash.crashed);
    EXPECT_EQ(crash.code, SIGSEGV);
    EXPECT_EQ(reportNames(), QStringList{QStringLiteral("crash-1-1-0.report")});

    EXPECT_EQ(child(QStringLiteral("upload"), {QStringLiteral("--declined")}).output, "0 0 0");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(test::readFile(waiting), reportText());

    // Started, then turned off while running: a crash after that writes nothing either.
    const Outcome closed = child(QStringLiteral("abort"), {QStringLiteral("--closed")});
    EXPECT_TRUE(closed.crashed);
    EXPECT_EQ(closed.code, SIGABRT);
    EXPECT_EQ(reportNames(), QStringList{QStringLiteral("crash-1-1-0.report")});
}

TEST_F(CrashReporterTest, ReportsTheServerCannotTakeNowWaitForTheNextStart)
{
    test::writeFile(QDir(reports()).filePath(QStringLiteral("crash-1-1-0.report")), reportText());
    test::writeFile(QDir(reports()).filePath(QStringLiteral("crash-2-1-0.report")), reportText("exception: "));

    // After one failure the rest is not tried either.
    setMode("fail");
    EXPECT_EQ(child(QStringLiteral("upload")).output, "0 2 0");
    EXPECT_EQ(requests().size(), 1u);
    setMode("hang");
    EXPECT_EQ(child(QStringLiteral("upload"), {QStringLiteral("--timeout-ms"), QStringLiteral("1000")}).output, "0 2 0");
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(reportNames().size(), 2);

    setMode("accept");
    EXPECT_EQ(child(QStringLiteral("upload")).output, "2 0 0");
    const std::vector<json> all = requests();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2]["body"]["cause"], "signal");
    EXPECT_EQ(all[3]["body"]["cause"], "terminate");
    EXPECT_TRUE(reportNames().isEmpty());

    // A report refused for good is not offered again.
    test::writeFile(QDir(reports()).filePath(QStringLiteral("crash-3-1-0.report")), reportText());
    setMode("reject");
    EXPECT_EQ(child(QStringLiteral("upload")).output, "0 0 1");
    EXPECT_TRUE(reportNames().isEmpty());
}

// Files the next start finds that a crash cut short or that are no report at all.
TEST_F(CrashReporterTest, CutShortAndForeignFilesNeverStopTheUpload)
{
    const QByteArray whole = reportText();
    struct Case {
        const char *name;
        QByteArray text;
        bool posted;
    };
    const std::vector<Case> cases{
        // Cut inside the second frame: the whole first frame is kept.
        {"crash-1-1-0.report", whole.left(whole.indexOf("libc.so.6") + 4), true},
        // Cut before the backtrace.
        {"crash-2-1-0.report", whole.left(whole.indexOf("time:")), true},
        // Cut before the cause: nothing to say.
        {"crash-3-1-0.report", whole.left(whole.indexOf("signal:")), false},
        {"crash-4-1-0.report", QByteArray(), false},
        {"crash-5-1-0.report", QByteArray("\x00\xff\xfe garbage\n\x01", 13), false},
        {"crash-6-1-0.report", "Vorn crash report 1\nsignal: x SIGSEGV\nend of report\n", false},
        {"crash-7-1-0.report", whole + QByteArray(CrashReportUploader::maximumReportSize, 'x'), false},
    };
    for (const Case &c : cases)
        test::writeFile(QDir(reports()).filePath(QString::fromLatin1(c.name)), c.text);
    test::writeFile(QDir(reports()).filePath(QStringLiteral("notes.txt")), "not ours");

    const auto endpoint = CrashReportingEndpoint::fromDSN(dsn());
    ASSERT_TRUE(endpoint);
    const auto summary = test::wait(CrashReportUploader(reports(), *endpoint).uploadPending());
    EXPECT_EQ(summary.sent, 2);
    EXPECT_EQ(summary.kept, 0);
    EXPECT_EQ(summary.discarded, 5);
    EXPECT_EQ(reportNames(), QStringList{QStringLiteral("notes.txt")});

    const std::vector<json> all = requests();
    ASSERT_EQ(all.size(), 2u);
    for (const json &request : all) {
        EXPECT_EQ(request["body"]["truncated"], true);
        EXPECT_EQ(request["body"]["signal"], 11);
        EXPECT_EQ(request["body"]["version"], "1.2.3 (4)");
    }
    EXPECT_EQ(all[0]["body"]["frames"], json::array({"vorn(+0x1f2e)[0x55d000001f2e]"}));
    EXPECT_EQ(all[0]["body"]["time"], 1798000000);
    EXPECT_TRUE(all[1]["body"]["frames"].empty());
}

TEST(CrashReportingEndpointTest, ADSNNamesAnEncryptedEndpointAndItsKey)
{
    struct Case {
        const char *dsn;
        const char *url;
        const char *key;
    };
    for (const auto &[dsn, url, key] : std::vector<Case>{
             {"https://abc123@crash.example.com/api/3/report", "https://crash.example.com/api/3/report", "abc123"},
             {" https://crash.example.com:8443/r#x ", "https://crash.example.com:8443/r", ""},
             {"http://k@127.0.0.1:9/x", "http://127.0.0.1:9/x", "k"},
             {"http://localhost:9/x", "http://localhost:9/x", ""},
             {"http://[::1]:9/x", "http://[::1]:9/x", ""},
             // Reports never cross the network in the clear, and a DSN holds no password.
             {"http://crash.example.com/x", nullptr, nullptr},
             {"https://k:secret@crash.example.com/x", nullptr, nullptr},
             {"ftp://crash.example.com/x", nullptr, nullptr},
             {"https:///x", nullptr, nullptr},
             {"not a dsn", nullptr, nullptr},
             {"", nullptr, nullptr},
         }) {
        SCOPED_TRACE(dsn);
        const auto endpoint = CrashReportingEndpoint::fromDSN(QString::fromUtf8(dsn));
        ASSERT_EQ(endpoint.has_value(), url != nullptr);
        if (endpoint) {
            EXPECT_EQ(endpoint->url.toString().toStdString(), url);
            EXPECT_EQ(endpoint->key.toStdString(), key);
        }
    }
}

} // namespace
