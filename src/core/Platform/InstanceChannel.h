#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vorn {

// One running program per data folder: a later start hands its URLs to the running one over a
// local socket that only this user may open, and ends. The URLs can carry sign-in codes, so
// both ends make sure the other is this user: the socket lives in the user's private runtime
// folder, a socket file of another user is never used, and each side checks its peer's uid.
// Main thread only.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    // The user's private runtime folder: XDG_RUNTIME_DIR when it is a folder of this user's
    // that nobody else may enter, else the runtime location QStandardPaths falls back to
    // (<temp>/runtime-<user>), created 0700 when missing. Empty when neither is such a folder.
    static QString privateRuntimeFolder();
    // The socket of the program that keeps its store at `storePath`, in the private runtime
    // folder; empty when there is none.
    static QString serverName(const QString &storePath);

    // Hands `urls` (possibly none) to the program listening on `name`; false when none listens,
    // or when the socket or its listener belongs to another user (nothing is sent then).
    static bool forward(const QString &name, const QStringList &urls, int timeoutMs = 2000);

    explicit InstanceChannel(QObject *parent = nullptr);

    // Takes over `name`, clearing a socket a program of this user's that ended left behind.
    // False when another program listens on it, or when the socket file is another user's.
    bool listen(const QString &name);
    QString errorString() const { return error_.isEmpty() ? server_.errorString() : error_; }

Q_SIGNALS:
    // Once per later start, with the URLs it was given, in order.
    void urlsReceived(const QStringList &urls);

private:
    void accept();

    QLocalServer server_;
    QString error_;
};

} // namespace vorn
