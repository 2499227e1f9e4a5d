#include "Relay.h"

#include <QSslSocket>

namespace {

bool isOpen(const QTcpSocket *socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

// What the socket still has to put on the network. A TLS socket reports
// its plaintext as written once encrypted, so the ciphertext waiting behind
// it counts too; else a fast side would pile it up without bound.
qint64 unsent(const QTcpSocket *socket)
{
    qint64 bytes = socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(socket))
        bytes += tls->encryptedBytesToWrite();
    return bytes;
}

}

Relay::Relay(QTcpSocket *a, QTcpSocket *b)
    : m_a(a)
    , m_b(b)
    , m_toB{a, b}
    , m_toA{b, a}
{
}

Relay *Relay::join(QTcpSocket *a, QTcpSocket *b, const QByteArray &pendingA, const QByteArray &pendingB)
{
    auto *relay = new Relay(a, b);
    relay->adopt(a);
    relay->adopt(b);
    connect(a, &QIODevice::readyRead, relay, [relay] { relay->pump(relay->m_toB); });
    connect(b, &QIODevice::readyRead, relay, [relay] { relay->pump(relay->m_toA); });
    for (QTcpSocket *to : {b, a}) {
        const Direction *direction = to == b ? &relay->m_toB : &relay->m_toA;
        const auto next = [relay, direction] { relay->pump(*direction); };
        connect(to, &QIODevice::bytesWritten, relay, next);
        if (auto *tls = qobject_cast<QSslSocket *>(to))
            connect(tls, &QSslSocket::encryptedBytesWritten, relay, next);
    }
    // Ahead of anything the sockets hold: these came before it.
    if (!pendingA.isEmpty() && isOpen(b))
        b->write(pendingA);
    if (!pendingB.isEmpty() && isOpen(a))
        a->write(pendingB);
    // What the sockets already hold brings no readyRead, and a side may have
    // closed before the join.
    QMetaObject::invokeMethod(
        relay,
        [relay] {
            if (!isOpen(relay->m_a) || !isOpen(relay->m_b))
                relay->sideEnded();
            relay->pump(relay->m_toB);
            relay->pump(relay->m_toA);
        },
        Qt::QueuedConnection);
    return relay;
}

void Relay::adopt(QTcpSocket *socket)
{
    socket->setParent(this);
    // Bounds what is read ahead of the other side: the network then holds
    // the rest back, and the sender slows down.
    socket->setReadBufferSize(chunkSize);
    connect(socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            sideEnded();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this] { sideEnded(); });
}

void Relay::pump(const Direction &direction)
{
    if (m_closing)
        return;
    QTcpSocket *from = direction.from;
    QTcpSocket *to = direction.to;
    if (isOpen(to) && from && unsent(to) == 0 && from->bytesAvailable() > 0)
        to->write(from->read(chunkSize));
    if (m_ending)
        sideEnded();
}

// Once a side has ended, what was read from it still goes to the other
// side; then both close.
void Relay::sideEnded()
{
    if (m_closing) {
        finishIfClosed();
        return;
    }
    m_ending = true;
    for (const Direction *direction : {&m_toB, &m_toA}) {
        if (isOpen(direction->to) && direction->from && direction->from->bytesAvailable() > 0)
            return;
    }
    close();
}

void Relay::close()
{
    m_closing = true;
    for (QTcpSocket *socket : {m_a.data(), m_b.data()}) {
        // Flushes what was written before the close goes out.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->disconnectFromHost();
    }
    finishIfClosed();
}

void Relay::cancel()
{
    m_closing = true;
    for (QTcpSocket *socket : {m_a.data(), m_b.data()}) {
        if (socket)
            socket->abort();
    }
    finishIfClosed();
}

void Relay::finishIfClosed()
{
    if (m_finished)
        return;
    for (QTcpSocket *socket : {m_a.data(), m_b.data()}) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            return;
    }
    m_finished = true;
    // Never from inside a socket's own signal or the caller's cancel().
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit ended();
            deleteLater();
        },
        Qt::QueuedConnection);
}
