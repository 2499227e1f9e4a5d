#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

// TLS sockets as sharing connections use them (TLS 1.2, one pre-shared-key
// suite, no certificates), with one fixed test key, for tests of what runs
// over such a connection rather than of the channel itself.
QSslConfiguration pskTestConfiguration();
void useTestKey(QSslSocket *socket);

// Hands out plain sockets, or TLS sockets already starting their server
// side handshake with the test key.
class TestListener : public QTcpServer
{
public:
    explicit TestListener(bool tls, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_tls;
};
