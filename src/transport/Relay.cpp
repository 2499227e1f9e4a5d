#include "Relay.h"

Relay::Relay(QTcpSocket *a, QTcpSocket *b)
    : m_a(a)
    , m_b(b)
{
}

Relay *Relay::join(QTcpSocket *a, QTcpSocket *b, const QByteArray &, const QByteArray &)
{
    return new Relay(a, b);
}

void Relay::cancel()
{
}
