#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// Two sockets joined into one tunnel: whatever one reads, the other writes,
// 64 KiB at a time, the next chunk read only once the previous one went out,
// so a slow side slows the other instead of filling memory. The end or
// failure of either side ends both, after what was read was written: there
// is no half-close. The relay owns both sockets from then on and deletes
// them, and itself, once both have closed.
class Relay : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 chunkSize = 65536;

    // `pendingA` are bytes already read from `a` (past its last message)
    // that belong to the tunnel; they go to `b` first, and `pendingB` to `a`.
    // Both sockets are connected, plain or TLS with the handshake done.
    static Relay *join(QTcpSocket *a, QTcpSocket *b, const QByteArray &pendingA = {},
                       const QByteArray &pendingB = {});

    // Ends the tunnel at once, both sides.
    void cancel();

signals:
    // Both sides have closed; the relay and its sockets go right after.
    void ended();

private:
    // Bytes go from one socket to the other in one direction.
    struct Direction {
        QPointer<QTcpSocket> from;
        QPointer<QTcpSocket> to;
    };

    Relay(QTcpSocket *a, QTcpSocket *b);
    void adopt(QTcpSocket *socket);
    void pump(const Direction &direction);
    void sideEnded();
    void close();
    void finishIfClosed();

    QPointer<QTcpSocket> m_a;
    QPointer<QTcpSocket> m_b;
    Direction m_toB;
    Direction m_toA;
    bool m_ending = false;
    bool m_closing = false;
    bool m_finished = false;
};
