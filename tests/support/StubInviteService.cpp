/*
 * Listens on a free loopback port and gathers what each socket delivers in its own buffer until a
 * whole request is there. The request is then parsed and recorded, and its answer comes from the
 * script, the fallback function or a plain 500, in that order. Everything runs from socket
 * signals, so the event loop must turn for a request to be answered.
 */
#include "support/StubInviteService.h"

#include <QTcpSocket>

StubInviteService::StubInviteService(std::function<Answer(const Request &)> unscripted)
    : m_unscripted(std::move(unscripted))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl StubInviteService::api() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/invite").arg(m_server.serverPort()));
}

void StubInviteService::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the CRLFCRLF that ends the headers: with end at 100 and a length of 20, parsing
    // waits for 124 bytes.
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    buffer.clear();
    requests.append(request);
    Answer a {500, {}};
    if (!m_answers.isEmpty())
        a = m_answers.takeFirst();
    else if (m_unscripted)
        a = m_unscripted(request);
    // The request is already recorded, and the socket stays open, so the client is left waiting.
    if (a.status == 0)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " Scripted\r\nContent-Type: application/json\r\n"
                  "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
    socket->disconnectFromHost();
}
