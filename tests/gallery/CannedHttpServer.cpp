/*
 * Serves prepared answers over plain TCP or TLS and counts what happens on each connection. A new
 * socket goes to serve(), which collects the request head, records it, looks up the answer by path
 * and sends it at the chosen pace. The lambdas of one connection share a buffer and a Sending
 * through shared pointers, and they are tied to the socket, so they end with it. Everything runs
 * from Qt's event loop, which must be running for an answer to go out.
 */
#include "CannedHttpServer.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// Progress of one connection, with head and body counted together. A total of 0 means that no
// answer has started; done is set just before the server itself closes, so that the disconnected
// handler can tell who ended it.
struct Sending {
    CannedAnswer answer;
    qint64 total = 0;
    qint64 sent = 0;
    bool done = false;
};

} // namespace

// The length is taken from the body given here, so changing the body or repeatTo afterwards leaves
// the header as it was. Each line in moreHeaders must end with CRLF, because the blank line that
// closes the head follows directly.
CannedAnswer CannedAnswer::page(int status, const QByteArray &body, const QByteArray &moreHeaders)
{
    CannedAnswer answer;
    answer.head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
        + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + moreHeaders + "\r\n";
    answer.body = body;
    return answer;
}

CannedAnswer CannedAnswer::redirect(int status, const QByteArray &location, const QByteArray &moreHeaders)
{
    CannedAnswer answer;
    answer.head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\nLocation: " + location
        + "\r\nConnection: close\r\nContent-Length: 0\r\n" + moreHeaders + "\r\n";
    return answer;
}

CannedHttpServer::CannedHttpServer(const QHostAddress &address)
    : m_server(std::make_unique<QTcpServer>())
    , m_address(address)
{
    listen();
}

CannedHttpServer::CannedHttpServer(const QHostAddress &address, const QSslConfiguration &tls)
    : m_address(address)
    , m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

void CannedHttpServer::listen()
{
    // Port 0 lets the system pick a free port; url() reads the chosen one back.
    m_server->listen(m_address, 0);
    // A TLS connection is pending only once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            serve(socket);
        }
    });
}

QUrl CannedHttpServer::url(const QByteArray &path) const
{
    QString host = m_address.toString();
    if (m_address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // The path is appended after the placeholders are filled, so a percent sequence in it is not
    // taken for one. It has to begin with a slash, since it follows the port number.
    return QUrl(QStringLiteral("%1://%2:%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                    .arg(m_server->serverPort())
                + QString::fromLatin1(path));
}

void CannedHttpServer::serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    auto sending = std::make_shared<Sending>();
    connect(socket, &QTcpSocket::disconnected, socket, [this, socket, sending] {
        // A silent answer, or one still waiting out its delay, has a total of 0 and is not counted
        // when the client leaves.
        if (sending->total > 0 && !sending->done)
            ++m_closedEarly;
        socket->deleteLater();
    });

    // Keeps a few hundred kilobytes in flight, so a huge answer streams
    // instead of sitting in the socket's buffer.
    const auto pump = [this, socket, sending] {
        const CannedAnswer &answer = sending->answer;
        while (!sending->done && socket->bytesToWrite() < 256 * 1024) {
            const qint64 bodyTotal = answer.repeatTo > 0 ? answer.repeatTo : answer.body.size();
            const qint64 bodySent = sending->sent - answer.head.size();
            if (bodySent >= bodyTotal) {
                // Set before closing, or the server's own disconnect would count as an early
                // close. disconnectFromHost() still writes out what is waiting in the socket
                // before it closes.
                sending->done = true;
                socket->disconnectFromHost();
                return;
            }
            QByteArray piece = answer.body;
            // Only a repeated answer gets here with an empty body. Without a filler byte the sent
            // count would never grow and the loop would not end.
            if (piece.isEmpty())
                piece = QByteArray(1, ' ');
            // Cuts the last round to fit: a body of 4 bytes repeated to 10 goes out as 4, 4 and 2.
            piece.truncate(qMin<qint64>(piece.size(), bodyTotal - bodySent));
            socket->write(piece);
            sending->sent += piece.size();
            m_bytesSent += piece.size();
        }
    };

    const auto start = [this, socket, sending, pump](const CannedAnswer &answer) {
        sending->answer = answer;
        if (answer.pace == CannedAnswer::Pace::Silent)
            return;
        sending->total = answer.head.size() + (answer.repeatTo > 0 ? answer.repeatTo : answer.body.size());
        socket->write(answer.head);
        sending->sent = answer.head.size();
        m_bytesSent += answer.head.size();
        if (answer.pace == CannedAnswer::Pace::AtOnce) {
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
            return;
        }
        // A bounded trickle: at most a minute of it.
        auto *timer = new QTimer(socket);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, socket, [this, socket, sending, timer] {
            const qsizetype at = sending->sent - sending->answer.head.size();
            // The position is the index of the next body byte, so a body of 3 bytes takes three
            // ticks and the fourth closes. At 100 ms a tick, 600 ticks make the minute.
            if (at >= sending->answer.body.size() || at >= 600) {
                timer->stop();
                sending->done = true;
                socket->disconnectFromHost();
                return;
            }
            socket->write(sending->answer.body.mid(at, 1));
            ++sending->sent;
            ++m_bytesSent;
        });
        timer->start();
    };

    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, start] {
        // The head is already complete, so later data is ignored and no second answer starts on
        // this connection.
        if (buffer->contains("\r\n\r\n"))
            return;
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        CannedRequest request;
        // "GET /a HTTP/1.1" gives "/a". value() returns an empty array where a part is absent, so
        // a malformed line does not fail here.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        // The path is matched as it was sent, query included, so "/a?x=1" needs an entry of its
        // own.
        const CannedAnswer answer =
            m_answers.value(request.path, CannedAnswer::page(404, "<title>No such page</title>"));
        if (answer.delay.count() > 0) {
            // With the socket as context, the delayed start is dropped if the socket is deleted
            // first.
            QTimer::singleShot(answer.delay, socket, [start, answer] { start(answer); });
            return;
        }
        start(answer);
    });
}
