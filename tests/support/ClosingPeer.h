#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

namespace vorn::test {

// A loopback HTTP peer, run by the test's event loop, that reads each request whole (head and
// Content-Length body) and closes the connection without answering: a service that took the
// request and went away before its first answer byte. It keeps every request it read.
class ClosingPeer {
public:
    ClosingPeer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = buffer->first(headEnd).toLower();
                    const qsizetype field = head.indexOf("\r\ncontent-length:");
                    const qint64 length = field < 0 ? 0 : head.sliced(field + 17).split('\r').first().trimmed().toLongLong();
                    if (buffer->size() < headEnd + 4 + length)
                        return;
                    requests_.append(buffer->first(headEnd + 4 + length));
                    buffer->clear();
                    socket->abort();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)) << server_.errorString().toStdString();
    }

    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Every request read so far, head and body.
    const QList<QByteArray> &requests() const { return requests_; }

private:
    QTcpServer server_;
    QList<QByteArray> requests_;
};

} // namespace vorn::test
