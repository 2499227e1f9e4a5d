#pragma once

#include "ConnectionStore.h"
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SharingServer.h"
#include "SharingTLS.h"
#include "Wire.h"
#include "WireChannel.h"

#include "support/FakeSharingHost.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// One computer's sharing identity: a profile whose keys are kept in a file,
// as on a computer without a keyring, and its connection store.
struct Side {
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ConnectionStore> store;

    QString id() const { return profile->id(); }
    QString agreementKey() const { return Crypto::toBase64(profile->agreementPublicKey()); }
    // This side as the other side's store writes it down.
    Connection asConnection(Connection::State state) const;
};

// A client as the sharing client speaks: a TLS socket offering one key, and
// messages over it.
class TestPeer
{
public:
    // Connects to 127.0.0.1:`port`, from `source` when given.
    TestPeer(quint16 port, const SharingTLS::KeyEntry &entry, const QHostAddress &source = QHostAddress());

    // The next message; nothing once the connection ended first.
    std::optional<Wire> next();
    // Waits for the greeting and keeps it.
    bool greeted();
    void send(const Wire &message);
    void sendRaw(const QByteArray &bytes);
    // Raw bytes after the last message, once at least `count` have come.
    QByteArray readRaw(qsizetype count);
    // Whether the server ends the connection without another frame.
    bool closesWithoutFrame();
    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(20));

    QSslSocket &socket() { return *m_socket; }
    std::optional<Wire> hello;

private:
    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<WireChannel> m_channel;
};

// A local service that sends back what it gets, in place of an imlet.
class EchoServer : public QTcpServer
{
public:
    EchoServer();
    quint16 port() const { return serverPort(); }

protected:
    void incomingConnection(qintptr descriptor) override;
};

// Ann shares; Bo, Cy and Di are her viewers. Ann's server listens on a free
// loopback port with a fake registry as its host.
class SharingServerTest : public Sandbox
{
protected:
    void SetUp() override;
    void TearDown() override;

    Side makeSide(const QString &name, const QString &folder);
    // Writes `viewer` into Ann's store with `state`; both sides then derive
    // the same pairing key.
    void pair(const Side &viewer, Connection::State state);
    // The key `viewer` offers to Ann's server.
    SharingTLS::KeyEntry keyOf(const Side &viewer) const;
    Crypto::SecretBytes pairingKeyOf(const Side &viewer) const;
    // The "auth" `viewer` sends after `hello`.
    Wire authOf(const Side &viewer, const Wire &hello) const;

    void startServer();
    // A viewer's connection that passed "auth", "ok" taken.
    std::unique_ptr<TestPeer> signedIn(const Side &viewer);
    // The answer to one request on a fresh signed-in connection.
    std::optional<Wire> ask(const Side &viewer, const Wire &request);

    static Wire request(const char *type, const std::optional<QUuid> &imlet = std::nullopt);

    Side ann;
    Side bo;
    Side cy;
    Side di;
    FakeSharingHost host;
    std::unique_ptr<SharingServer> server;
};
