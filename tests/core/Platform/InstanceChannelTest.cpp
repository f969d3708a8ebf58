#include "Platform/InstanceChannel.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

QString socketIn(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("vorn.socket"));
}

} // namespace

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

TEST(InstanceChannel, GarbageAndOversizedMessagesAreDroppedWithoutAWord)
{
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
        test::pumpUntil([&] { return socket.bytesToWrite() == 0; });
        socket.disconnectFromServer();
        test::pumpUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    }
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(received.empty());
    // It still takes a proper message afterwards, URLs in order.
    ASSERT_TRUE(InstanceChannel::forward(socketIn(folder), {QStringLiteral("vorn://a?code=1"), QStringLiteral("vorn://b")}));
    ASSERT_TRUE(test::pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.front(), (QStringList{"vorn://a?code=1", "vorn://b"}));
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
    ASSERT_TRUE(test::pumpUntil([&] { return !received.empty(); }));
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front(), QStringList{atLimit});
}
