#include "WireChannel.h"

#include <QtEndian>

WireChannel::WireChannel(QTcpSocket *socket, QObject *parent)
    : QObject(parent ? parent : socket)
    , m_socket(socket)
{
    if (!socket) {
        m_ended = true;
        return;
    }
    connect(socket, &QIODevice::readyRead, this, [this] {
        if (m_receives.empty())
            return;
        readSocket();
        deliver();
    });
    connect(socket, &QIODevice::bytesWritten, this, &WireChannel::socketWrote);
    connect(socket, &QAbstractSocket::disconnected, this, &WireChannel::socketEnded);
    connect(socket, &QAbstractSocket::errorOccurred, this, &WireChannel::socketEnded);
    // Only matters when the channel has a parent of its own; the socket is
    // gone, so nothing of it is touched here.
    connect(socket, &QObject::destroyed, this, [this] {
        later([this] {
            m_ended = true;
            failSends();
            deliver();
        });
    });
}

void WireChannel::later(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void WireChannel::send(const Wire &message, std::function<void(bool)> done)
{
    const QByteArray framed = message.frame();
    const bool open = m_socket && m_socket->state() != QAbstractSocket::UnconnectedState;
    const qint64 written = framed.isEmpty() || !open ? -1 : m_socket->write(framed);
    if (written != framed.size()) {
        later([done] {
            if (done)
                done(false);
        });
        return;
    }
    // The socket's buffer is first in, first out: this frame is out once the
    // socket reported everything before it and itself written, whoever wrote
    // what lies before it.
    m_sends.push_back({m_written + m_socket->bytesToWrite(), std::move(done)});
}

void WireChannel::receive(std::function<void(std::optional<Wire>)> done)
{
    m_receives.push_back(std::move(done));
    later([this] {
        readSocket();
        deliver();
    });
}

QByteArray WireChannel::takeBuffered()
{
    m_handedOver = true;
    if (!m_receives.empty())
        later([this] { deliver(); });
    return std::exchange(m_buffer, {});
}

void WireChannel::readSocket()
{
    if (!m_socket || m_stopped || m_handedOver)
        return;
    if (m_socket->bytesAvailable() > 0)
        m_buffer.append(m_socket->readAll());
}

void WireChannel::deliver()
{
    if (m_delivering)
        return;
    m_delivering = true;
    const QPointer<WireChannel> self(this);
    while (!m_receives.empty()) {
        std::optional<Wire> message;
        bool complete = false;
        if (!m_stopped && !m_handedOver && m_buffer.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
            if (length == 0 || length > quint32(Wire::maximumLength)) {
                m_stopped = true;
            } else if (m_buffer.size() - 4 >= qsizetype(length)) {
                message = Wire::fromJson(m_buffer.mid(4, length));
                m_buffer.remove(0, 4 + length);
                complete = true;
            }
        }
        // A socket that closed before the channel first looked sends no
        // signal, hence the look at its state.
        const bool noMore = m_stopped || m_handedOver || m_ended || !m_socket
            || m_socket->state() == QAbstractSocket::UnconnectedState;
        if (!complete && !noMore)
            break;
        if (!message)
            m_stopped = true;
        auto done = std::move(m_receives.front());
        m_receives.pop_front();
        if (done)
            done(std::move(message));
        if (!self)
            return;
        // A frame may have arrived in the socket while the callback ran.
        if (!m_receives.empty())
            readSocket();
    }
    m_delivering = false;
}

void WireChannel::socketWrote(qint64 bytes)
{
    m_written += bytes;
    // The socket does not report writes made while it reports others, so an
    // empty buffer is taken as the final word.
    const bool drained = m_socket && m_socket->bytesToWrite() == 0;
    const QPointer<WireChannel> self(this);
    while (!m_sends.empty() && (drained || m_sends.front().end <= m_written)) {
        auto done = std::move(m_sends.front().done);
        m_sends.pop_front();
        if (done)
            done(true);
        if (!self)
            return;
    }
}

void WireChannel::socketEnded()
{
    if (m_ended)
        return;
    if (!m_receives.empty())
        readSocket();
    m_ended = true;
    const QPointer<WireChannel> self(this);
    failSends();
    if (self)
        deliver();
}

void WireChannel::failSends()
{
    const QPointer<WireChannel> self(this);
    while (!m_sends.empty()) {
        auto done = std::move(m_sends.front().done);
        m_sends.pop_front();
        if (done)
            done(false);
        if (!self)
            return;
    }
}
