/*
 * Checks an HTTP client at the level of bytes on a loopback socket: where an answer's body ends,
 * which error a broken answer gives, and that the request line leaves unaltered. Most tests give a
 * RawPeer a canned answer, run one exchange against it, and compare the outcome or the bytes the
 * peer kept. The last one counts how often a session sends a request to a peer that closes without
 * answering.
 */
#include "Platform/HTTPConnection.h"
#include "Platform/HTTPSession.h"

#include "support/ClosingPeer.h"
#include "support/ErrorOf.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A loopback peer that reads one request and answers with `answer` as raw bytes, then closes
// the connection; it keeps what it received.
class RawPeer {
public:
    explicit RawPeer(QByteArray answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in several pieces, so the bytes are gathered and looked at
                // afresh each time. The buffer and the answered flag belong to the peer, not to a
                // socket, so one RawPeer serves one exchange.
                received_ += socket->readAll();
                const qsizetype headEnd = received_.indexOf("\r\n\r\n");
                if (headEnd < 0 || answered_)
                    return;
                // The 16 skips "Content-Length: " itself, and the number runs up to the carriage
                // return. A request without the header counts as having no body.
                const qsizetype length = received_.indexOf("Content-Length: ") < 0
                                             ? 0
                                             : received_.sliced(received_.indexOf("Content-Length: ") + 16).split('\r').first().toLongLong();
                // The 4 is the blank line's "\r\n\r\n". For a body of "{}" the peer waits until
                // two bytes follow it; answering sooner could close the connection before the
                // whole request was received.
                if (received_.size() < headEnd + 4 + length)
                    return;
                answered_ = true;
                socket->write(answer_);
                // Qt sends the bytes still waiting to be written before it closes, so the answer
                // is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url(const QString &target) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(target)); }
    // Call this only after a request has arrived, as it relies on a line end being present.
    QByteArray requestLine() const { return received_.first(received_.indexOf("\r\n")); }
    QByteArray received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray answer_;
    QByteArray received_;
    bool answered_ = false;
};

struct Exchange {
    int status = 0;
    QByteArray body;
};

// The connection lives in the coroutine's frame, so it stays open until the body has been read to
// its end. An error from opening or reading passes to whoever awaits the task.
QCoro::Task<Exchange> exchange(HTTPConnection::Request request)
{
    HTTPConnection connection(std::move(request));
    co_await connection.open();
    Exchange result{connection.statusCode(), {}};
    result.body = co_await connection.readAll();
    co_return result;
}

} // namespace

TEST(HTTPConnection, TheBodyEndsWhereItsFramingSays)
{
    struct Case {
        const char *name;
        QByteArray answer;
        int status;
        QByteArray body;
    };
    // In the first case five bytes are the body and EXTRA is ignored. In the chunked one, 3 bytes
    // "hel" and 2 bytes "lo" join to "hello", while the extension and the trailer stay out of it.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 200, "hello"},
        {"chunked, extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-Trailer: t\r\n\r\n", 200, "hello"},
        {"until the close", "HTTP/1.1 500 Internal\r\nContent-Type: text/plain\r\n\r\nbroken", 500, "broken"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 200, "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(c.answer);
        const Exchange result = test::wait(exchange({.url = peer.url(QStringLiteral("/x")), .method = "GET"}));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
    }
}

TEST(HTTPConnection, AConnectionThatEndsBeforeTheBodyFails)
{
    // The answers break off at different points: after 4 of 10 bytes, after a whole chunk but
    // without the closing zero chunk, 2 bytes into a chunk of 4, and inside the head.
    const QByteArray answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwhol\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwh",
        "HTTP/1.1 200 OK\r\nContent-",
    };
    for (const QByteArray &answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        RawPeer peer(answer);
        EXPECT_EQ(test::errorOf<NetworkError>(exchange({.url = peer.url(QStringLiteral("/x"))})).code(),
                  QNetworkReply::RemoteHostClosedError);
    }
    // This answer has a complete head by its blank line, but no HTTP status line, so it must be
    // told apart from a connection that merely closed early.
    RawPeer garbage("SSH-2.0-OpenSSH\r\n\r\n");
    EXPECT_EQ(test::errorOf<NetworkError>(exchange({.url = garbage.url(QStringLiteral("/x"))})).code(), QNetworkReply::ProtocolFailure);
}

TEST(HTTPConnection, TheRequestGoesAsWritten)
{
    RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // The double slash, the dot segment and the escaped slash would all change if the path were
    // normalised or decoded on the way.
    test::wait(exchange({.url = peer.url(QStringLiteral("//api/./run?a=%2F")),
                         .method = "POST",
                         .headers = {{"Content-Type", "application/json"}},
                         .body = "{}"}));
    EXPECT_EQ(peer.requestLine(), "POST //api/./run?a=%2F HTTP/1.1");
    EXPECT_TRUE(peer.received().contains("\r\nContent-Type: application/json\r\n"));
    // The caller gave no length, so the connection has to derive the 2 from the body.
    EXPECT_TRUE(peer.received().contains("\r\nContent-Length: 2\r\n"));
    EXPECT_TRUE(peer.received().endsWith("\r\n\r\n{}"));
}

// Qt's client sends a request again when the connection closes before any answer byte; a
// request marked sendOnce goes exactly once and fails.
TEST(HTTPSessionTest, ARequestSentOnceIsNotResentWhenThePeerClosesBeforeAnswering)
{
    HTTPSession session;
    // The round without sendOnce is the control: it shows that this peer does provoke a resend,
    // without which a count of one in the second round would prove nothing. A new peer per round
    // starts the count afresh.
    for (const bool once : {false, true}) {
        test::ClosingPeer peer;
        HTTPRequest request{.request = QNetworkRequest(peer.url(QStringLiteral("/token"))), .method = "POST", .body = "grant=1"};
        request.sendOnce = once;
        EXPECT_THROW(test::wait(session.data(std::move(request))), NetworkError);
        if (once)
            EXPECT_EQ(peer.requests().size(), 1);
        else
            EXPECT_GT(peer.requests().size(), 1) << "the peer no longer provokes Qt's resend";
    }
}
