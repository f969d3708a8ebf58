#include "Platform/InstanceChannel.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace {

QString socketIn(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("vorn.socket"));
}

// Sets (or, with no value, removes) one environment variable for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    std::optional<QByteArray> saved_;
};

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another local user: the test needs root to act as one.
constexpr uid_t otherUser = 65534;
QStringList asOtherUser(const QString &script, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--reuid=%1").arg(otherUser), QStringLiteral("--regid=%1").arg(otherUser),
                       QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script} +
           arguments;
}

// A folder in the shared temporary folder that the other user may write to.
void openToEveryone(const QTemporaryDir &folder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
}

} // namespace

TEST(InstanceChannel, WithoutARuntimeFolderTheSocketLivesInAPrivateOne)
{
    QTemporaryDir shared;
    const ScopedVariable temp("TMPDIR", QFile::encodeName(shared.path()));
    const QString store = QStringLiteral("/home/someone/.local/share/Vorn/store.sqlite");
    std::optional<QString> name;
    {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
        name = InstanceChannel::serverName(store);
    }
    ASSERT_FALSE(name->isEmpty());
    const QString folder = QFileInfo(*name).absolutePath();
    EXPECT_TRUE(folder.startsWith(shared.path() + u'/')) << name->toStdString();
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(QFileInfo(*name).fileName().startsWith(u"vorn-"));

    // A runtime folder that others may enter is not used: the private one is.
    QTemporaryDir open;
    openToEveryone(open);
    {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        EXPECT_EQ(InstanceChannel::serverName(store), *name);
    }
    // Nor is the fallback once it stops being private: then there is no socket at all.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(InstanceChannel::serverName(store), QString());
        InstanceChannel channel;
        EXPECT_FALSE(channel.listen(QString()));
        EXPECT_FALSE(InstanceChannel::forward(QString(), {QStringLiteral("vorn://x")}, 200));
    }
}

TEST(InstanceChannel, ASquattingListenerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another local user needs root";
    QTemporaryDir folder(QStringLiteral("/tmp/vorn-squat-XXXXXX"));
    openToEveryone(folder);
    const QString path = socketIn(folder);
    const QString log = folder.filePath(QStringLiteral("heard"));
    // Listens first, and notes in hex what each connection sends.
    const QString squatter = QStringLiteral(R"PY(
import os, socket, sys
path, log = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX)
server.bind(path)
os.chmod(path, 0o777)
server.listen(8)
print("ready", flush=True)
while True:
    client, _ = server.accept()
    client.settimeout(2)
    data = b""
    try:
        while True:
            piece = client.recv(4096)
            if not piece:
                break
            data += piece
    except OSError:
        pass
    with open(log, "a") as out:
        out.write("connection " + data.hex() + "\n")
    client.close()
)PY");
    QProcess process;
    process.start(QStringLiteral("setpriv"), asOtherUser(squatter, {path, log}));
    ASSERT_TRUE(process.waitForReadyRead(10000)) << process.readAllStandardError().toStdString();

    // As it made it, and with the file handed to this user: the listener is still another user.
    for (const bool chowned : {false, true}) {
        if (chowned)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ::geteuid(), ::getegid()), 0);
        EXPECT_FALSE(InstanceChannel::forward(path, {QStringLiteral("vorn://auth?code=sign-in-code&state=s")}, 2000));
        InstanceChannel channel;
        EXPECT_FALSE(channel.listen(path));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    process.kill();
    process.waitForFinished();
    QFile heard(log);
    const QString lines = heard.open(QIODevice::ReadOnly) ? QString::fromLatin1(heard.readAll()) : QString();
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_EQ(line, QStringLiteral("connection ")) << "the squatter received data";
}

TEST(InstanceChannel, AConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another local user needs root";
    QTemporaryDir folder(QStringLiteral("/tmp/vorn-peer-XXXXXX"));
    openToEveryone(folder);
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen(socketIn(folder)));
    // Only the uid check stands between the other user and the channel now.
    ASSERT_EQ(::chmod(QFile::encodeName(socketIn(folder)).constData(), 0777), 0);
    std::vector<QStringList> received;
    QObject::connect(&channel, &InstanceChannel::urlsReceived, [&](const QStringList &urls) { received.push_back(urls); });
    // A well-formed message: magic, then the list of URLs as the channel's data stream writes it.
    const QString sender = QStringLiteral(R"PY(
import socket, struct, sys
def text(value):
    data = value.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data
urls = [sys.argv[2]]
message = struct.pack(">II", 0x564F524E, len(urls)) + b"".join(text(url) for url in urls)
client = socket.socket(socket.AF_UNIX)
client.connect(sys.argv[1])
try:
    client.sendall(message)
except OSError:
    pass  # a listener that refuses the peer may close first
client.close()
)PY");
    const auto send = [&](bool other, const QString &url) {
        QProcess process;
        if (other)
            process.start(QStringLiteral("setpriv"), asOtherUser(sender, {socketIn(folder), url}));
        else
            process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), sender, socketIn(folder), url});
        EXPECT_TRUE(test::pumpUntil([&] { return process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    send(true, QStringLiteral("vorn://auth?code=forged"));
    // The same message from this user is taken, and only it: the other user's, sent whole
    // before this one connected, would have come first.
    send(false, QStringLiteral("vorn://auth?code=mine"));
    ASSERT_TRUE(test::pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<QStringList>{QStringList{QStringLiteral("vorn://auth?code=mine")}});
}

TEST(InstanceChannel, OneListenerPerNameAndAStaleSocketIsTakenOver)
{
    QTemporaryDir folder;
    {
        // A socket file left by a program that ended.
        QFile stale(socketIn(folder));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel first;
    ASSERT_TRUE(first.listen(socketIn(folder))) << first.errorString().toStdString();
    InstanceChannel second;
    EXPECT_FALSE(second.listen(socketIn(folder)));
    EXPECT_FALSE(InstanceChannel::forward(folder.filePath(QStringLiteral("nobody.socket")), {QStringLiteral("vorn://x")}, 200));
}

namespace {
QStringList warnings;
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(message);
}
} // namespace

TEST(InstanceChannel, GarbageAndOversizedMessagesAreDroppedWithoutAWord)
{
    // Not a word from Qt either: the channel reads nothing from a socket it aborted.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QTemporaryDir folder;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen(socketIn(folder)));
    std::vector<QStringList> received;
    QObject::connect(&channel, &InstanceChannel::urlsReceived, [&](const QStringList &urls) { received.push_back(urls); });
    for (const QByteArray &message : {QByteArray("GET / HTTP/1.1\r\n\r\n"), QByteArray(70 * 1024, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(socketIn(folder));
        ASSERT_TRUE(test::pumpUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(message);
        socket.flush();
        EXPECT_TRUE(test::pumpUntil([&] { return socket.bytesToWrite() == 0; }));
        socket.disconnectFromServer();
        EXPECT_TRUE(test::pumpUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    }
    // It still takes a proper message afterwards, URLs in order, and only it: the dropped
    // ones, sent whole before it, would have come first.
    ASSERT_TRUE(InstanceChannel::forward(socketIn(folder), {QStringLiteral("vorn://a?code=1"), QStringLiteral("vorn://b")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<QStringList>{(QStringList{"vorn://a?code=1", "vorn://b"})});
    EXPECT_EQ(warnings, QStringList());
}

TEST(InstanceChannel, AMessageOfUpTo64KiBIsTakenAndALargerOneDropped)
{
    QTemporaryDir folder;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen(socketIn(folder)));
    std::vector<QStringList> received;
    QObject::connect(&channel, &InstanceChannel::urlsReceived, [&](const QStringList &urls) { received.push_back(urls); });
    // A message holds the magic number, the list's count, and each URL's byte count and UTF-16
    // text: one URL of n characters makes 12 + 2n bytes.
    const QString atLimit((64 * 1024 - 12) / 2, u'a');
    ASSERT_TRUE(InstanceChannel::forward(socketIn(folder), {atLimit + u'b'}));
    ASSERT_TRUE(InstanceChannel::forward(socketIn(folder), {atLimit}));
    // The larger one, sent whole first, would have come first.
    ASSERT_TRUE(test::pumpUntil([&] { return !received.empty(); }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front(), QStringList{atLimit});
}
