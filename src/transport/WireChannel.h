#pragma once

#include "Wire.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <functional>
#include <optional>

// Messages over one stream socket, plain or TLS. Reads are buffered: the
// bytes that came with a frame but after it stay for the next frame, or,
// once the exchange turns into a tunnel, for the tunnel (`takeBuffered`).
// The channel reads from the socket only while a `receive` waits, so bytes
// nobody asked for stay in the socket for whoever takes it over.
// Everything runs on the socket's thread; callbacks never come from inside
// the call that asked for them, and those still waiting when the channel
// goes are dropped. The channel never closes the socket: after a failure the
// caller decides what follows.
class WireChannel : public QObject
{
    Q_OBJECT

public:
    // The channel does not own the socket; it ends with it: without a
    // parent of its own, the socket becomes its parent.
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
    // The bytes read past the last frame, handed over once: the channel
    // reads nothing more from the socket, and a `receive` still waiting gets
    // nothing. Sends still complete.
    QByteArray takeBuffered();

private:
    struct PendingSend {
        qint64 end; // the count of bytes written once this frame is out
        std::function<void(bool)> done;
    };

    void later(std::function<void()> call);
    void readSocket();
    void deliver();
    void socketWrote(qint64 bytes);
    void socketEnded();
    void failSends();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    std::deque<std::function<void(std::optional<Wire>)>> m_receives;
    std::deque<PendingSend> m_sends;
    qint64 m_queued = 0;  // bytes this channel handed to the socket
    qint64 m_written = 0; // of those, bytes the socket reported written
    bool m_ended = false;   // the stream ended or failed
    bool m_stopped = false; // a frame failed to read; nothing more is read
    bool m_handedOver = false;
    bool m_delivering = false;
};
