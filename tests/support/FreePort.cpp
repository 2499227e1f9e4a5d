#include "FreePort.h"

#include <QRandomGenerator>
#include <QTcpServer>

// Picked below the range the kernel hands out to sockets that ask for any
// port (32768 and up here): a port from that range that this test was given
// and gave back could already be another test's when this one comes to use
// it, as a parallel run once showed.
int freeLoopbackPort()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
