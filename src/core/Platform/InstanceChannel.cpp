#include "Platform/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {
// A message larger than this is not from us.
constexpr qint64 maximumMessageSize = 64 * 1024;
constexpr quint32 messageMagic = 0x564f524e; // "VORN"

// A folder of this user's, not a link, that nobody else may enter.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 07777) == 0700;
}

// A file at `path` that another user made: its listener, if any, is not us.
bool ownedByAnotherUser(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::geteuid();
}

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

QString userName()
{
    if (const struct passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}
} // namespace

QString InstanceChannel::privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(QFile::encodeName(runtime)))
        return runtime;
    // QStandardPaths' own fallback, made and checked here (it would also warn on every start).
    const QString fallback = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    const QByteArray path = QFile::encodeName(fallback);
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700); // whatever the umask took away
    return isPrivateFolder(path) ? fallback : QString();
}

QString InstanceChannel::serverName(const QString &storePath)
{
    const QString canonical = QFileInfo(storePath).absoluteFilePath();
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QString folder = privateRuntimeFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("vorn-%1.socket").arg(digest));
}

bool InstanceChannel::forward(const QString &name, const QStringList &urls, int timeoutMs)
{
    if (name.isEmpty() || ownedByAnotherUser(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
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
    error_.clear();
    if (name.isEmpty()) {
        error_ = QStringLiteral("this user has no private runtime folder");
        return false;
    }
    if (ownedByAnotherUser(name)) {
        error_ = QStringLiteral("%1 belongs to another user").arg(name);
        return false;
    }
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
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            if (!socket->isOpen())
                return;
            buffer->append(socket->readAll());
            if (buffer->size() > maximumMessageSize)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            // An oversized message was aborted: its socket has nothing left to read.
            if (buffer->size() <= maximumMessageSize && socket->isOpen())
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
