#include "Platform/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

namespace vorn {

namespace {
// A message larger than this is not from us.
constexpr qint64 maximumMessageSize = 64 * 1024;
constexpr quint32 messageMagic = 0x564f524e; // "VORN"
} // namespace

QString InstanceChannel::serverName(const QString &storePath)
{
    const QString canonical = QFileInfo(storePath).absoluteFilePath();
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString name = QStringLiteral("vorn-%1.socket").arg(digest);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

bool InstanceChannel::forward(const QString &name, const QStringList &urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << messageMagic << urls;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

InstanceChannel::InstanceChannel(QObject *parent) : QObject(parent)
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

bool InstanceChannel::listen(const QString &name)
{
    // With access options set, listening replaces whatever socket file is there, so ask first
    // whether a program answers on it.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    // A socket file that nobody answers on is left from a program that ended.
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            if (!socket->isOpen())
                return;
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageSize)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            if (socket->isOpen())
                buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > maximumMessageSize)
                return;
            QDataStream stream(*buffer);
            quint32 magic = 0;
            QStringList urls;
            stream >> magic >> urls;
            if (stream.status() != QDataStream::Ok || magic != messageMagic)
                return;
            Q_EMIT urlsReceived(urls);
        });
    }
}

} // namespace vorn
