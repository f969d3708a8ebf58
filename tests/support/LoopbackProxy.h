#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace vorn::test {

// A TCP relay on 127.0.0.1 in front of a real server, run by the test's event loop. cut() is a
// server that went away: every relayed connection is dropped and new ones are refused until
// restore() listens again on the same port.
class LoopbackProxy {
public:
    explicit LoopbackProxy(quint16 upstreamPort) : upstreamPort_(upstreamPort)
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)) << server_.errorString().toStdString();
        port_ = server_.serverPort();
    }
    ~LoopbackProxy() { cut(); }

    quint16 port() const { return port_; }

    void cut()
    {
        server_.close();
        for (const auto &socket : std::as_const(sockets_)) {
            if (socket)
                socket->abort();
        }
        sockets_.clear();
        pairs_.clear();
    }

    bool restore() { return server_.isListening() || server_.listen(QHostAddress::LocalHost, port_); }

    // A server that stopped answering (stopped, or the network gone quiet): connections are
    // accepted but nothing is relayed either way until resume(), which sends what was held.
    void stall() { stalled_ = true; }
    void resume()
    {
        stalled_ = false;
        for (const auto &[client, upstream] : std::as_const(pairs_)) {
            if (!client || !upstream || upstream->state() != QAbstractSocket::ConnectedState)
                continue;
            upstream->write(client->readAll());
            client->write(upstream->readAll());
        }
    }

private:
    void accept()
    {
        while (QTcpSocket *client = server_.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            sockets_ << client << upstream;
            pairs_.append(std::pair(QPointer<QTcpSocket>(client), QPointer<QTcpSocket>(upstream)));
            const auto relay = [this](QTcpSocket *from, QTcpSocket *to) {
                QObject::connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
                    if (!stalled_ && to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
                QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            relay(client, upstream);
            relay(upstream, client);
            // What the client sent before the upstream side was up goes once it is.
            QObject::connect(upstream, &QTcpSocket::connected, client, [this, client, upstream] {
                if (!stalled_)
                    upstream->write(client->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
        }
    }

    quint16 upstreamPort_;
    quint16 port_ = 0;
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QList<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs_;
    bool stalled_ = false;
};

} // namespace vorn::test
