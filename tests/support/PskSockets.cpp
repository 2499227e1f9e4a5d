/*
 * Gives tests TLS sockets that agree on a fixed pre-shared key instead of certificates. A client
 * calls useTestKey() on its own socket, and TestListener does the same for each connection it
 * accepts in TLS mode.
 */
#include "PskSockets.h"

#include <QSslCipher>
#include <QSslPreSharedKeyAuthenticator>

QSslConfiguration pskTestConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The one cipher allowed below belongs to TLS 1.2, so the protocol is pinned to match.
    configuration.setProtocol(QSsl::TlsV1_2);
    configuration.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
    // A pre-shared key handshake brings no certificate to verify.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

void useTestKey(QSslSocket *socket)
{
    socket->setSslConfiguration(pskTestConfiguration());
    QObject::connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                     [](QSslPreSharedKeyAuthenticator *authenticator) {
                         authenticator->setIdentity("test");
                         authenticator->setPreSharedKey(QByteArray(32, 'k'));
                     });
}

TestListener::TestListener(bool tls, QObject *parent)
    : QTcpServer(parent)
    , m_tls(tls)
{
}

void TestListener::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    // The key handler must be connected before encryption starts, as the handshake asks for it.
    useTestKey(socket);
    socket->startServerEncryption();
    addPendingConnection(socket);
}
