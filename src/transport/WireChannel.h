#pragma once

#include "Wire.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <optional>

// Messages over one stream socket, plain or TLS. Reads are buffered: the
// bytes that came with a frame but after it stay for the next frame, or,
// once the exchange turns into a tunnel, for the tunnel (`takeBuffered`).
// Everything runs on the socket's thread; callbacks never come from inside
// the call that asked for them.
class WireChannel : public QObject
{
    Q_OBJECT

public:
    // The channel does not own the socket; it ends with it.
    explicit WireChannel(QTcpSocket *socket, QObject *parent = nullptr);

    QTcpSocket *socket() const { return m_socket; }

    // Sends one frame; `done` gets true once the socket took every byte,
    // false when the message cannot be framed (then nothing is sent) or the
    // socket failed first.
    void send(const Wire &message, std::function<void(bool)> done = {});
    // Reads one frame. `done` gets nothing when the stream ends or fails
    // first, the length is 0 or over the limit, or the JSON is no message;
    // after that the channel reads no further frame.
    void receive(std::function<void(std::optional<Wire>)> done);
    // The bytes read past the last frame, handed over once.
    QByteArray takeBuffered();

private:
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
};
