#include "WireChannel.h"

WireChannel::WireChannel(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
}

void WireChannel::send(const Wire &, std::function<void(bool)>)
{
}

void WireChannel::receive(std::function<void(std::optional<Wire>)>)
{
}

QByteArray WireChannel::takeBuffered()
{
    return std::exchange(m_buffer, {});
}
