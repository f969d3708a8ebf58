#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vorn {

// One running program per data folder: a later start hands its URLs to the running one over a
// local socket that only this user may open, and ends. Main thread only.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    // The socket of the program that keeps its store at `storePath`: in the user's runtime
    // folder when there is one.
    static QString serverName(const QString &storePath);

    // Hands `urls` (possibly none) to the program listening on `name`; false when none listens.
    static bool forward(const QString &name, const QStringList &urls, int timeoutMs = 2000);

    explicit InstanceChannel(QObject *parent = nullptr);

    // Takes over `name`, clearing a socket a program that ended left behind. False when
    // another program listens on it.
    bool listen(const QString &name);
    QString errorString() const { return server_.errorString(); }

Q_SIGNALS:
    // Once per later start, with the URLs it was given, in order.
    void urlsReceived(const QStringList &urls);

private:
    void accept();

    QLocalServer server_;
};

} // namespace vorn
