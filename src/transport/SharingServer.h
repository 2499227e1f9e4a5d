#pragma once

#include "SharingTLS.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ConnectionStore;
class QSslPreSharedKeyAuthenticator;
class QSslSocket;
class QTcpServer;
class QTcpSocket;
class Relay;
class WireChannel;
struct Wire;
class Defaults;
class ProfileStore;
class ServiceDiscovery;
class SharingHost;

// The owner's side of sharing: one TLS listener with pre-shared keys that
// greets every connection with a challenge, lets a paired person prove
// itself or a new one join with an invite ticket, and answers their
// requests from the connection store and the host; an "open" turns the
// connection into a tunnel to the imlet's port on this computer's loopback.
// Protocol violations close a connection without an answer; only access
// decisions are answered, with "refused" and the reason. A change of access
// in the store ends the live connections it now refuses, tunnels included,
// and restarts the key table.
class SharingServer : public QObject
{
    Q_OBJECT

public:
    // The host must outlive the server or be taken away with setHost.
    // Without discovery nothing is advertised; with `defaults` the last port
    // is kept across launches ("sharing.lastPort"). Port 0 asks for any free
    // port.
    SharingServer(ConnectionStore &store, ProfileStore &profile, SharingHost *host,
                  quint16 port = SharingTLS::defaultPort, ServiceDiscovery *discovery = nullptr,
                  Defaults *defaults = nullptr, QObject *parent = nullptr);
    ~SharingServer() override;

    void setHost(SharingHost *host);

    bool advertises() const { return m_advertises; }
    // Takes effect at the next restart.
    void setAdvertises(bool advertises) { m_advertises = advertises; }

    std::optional<quint16> port() const { return m_port; }
    std::optional<quint16> lastPort() const { return m_lastPort; }
    // This computer's addresses on the current port; none when not listening.
    QStringList addresses() const;

    // Listens with the current keys (no keys: not at all) and calls `then`
    // once listening or having given up. The keys are swapped in place: the
    // port stays while there are any. Restarts asked for together are
    // served in order, each by a round that read the keys after it was
    // asked for.
    void restart(std::function<void()> then = {});
    // Stops listening and ends every connection; waiting completions are
    // called. Until the next restart, access changes restart nothing.
    void stop();

    // Open connections, tunnels included; for tests and benchmarks.
    int openConnectionCount() const;

    // At most this many connections are open at a time, tunnels included;
    // at most `maxUnprovenPerSource` of them not yet proven from one address.
    static constexpr int maxOpen = 48;
    static constexpr int maxUnprovenPerSource = 16;
    static constexpr int proofTimeoutMs = 10000;
    static constexpr int startPollMs = 500;
    static constexpr int startLimitMs = 20000;
    static constexpr qsizetype iconBudget = 120000;
    static constexpr qsizetype feedbackNoteLength = 4000;
    // The defaults key of the port last listened on.
    static constexpr char lastPortKey[] = "sharing.lastPort";

    // Whether a connection from `address` is served: loopback, a private or
    // link-local range, or a subnet of one of `interfaces` (this computer's
    // own when none are given). Anything else would let every network the
    // computer is on, a VPN or a public Wi-Fi, hold the connection slots.
    static bool servesSource(const QHostAddress &address,
                             const std::optional<QList<QNetworkAddressEntry>> &interfaces = std::nullopt);

    // The "items" answer for `items`: icons kept under the budget in list
    // order, and then, when the whole frame would still be too long, icons
    // and then trailing items left out until it fits.
    static QList<SharedImletInfo> fittedItems(QList<SharedImletInfo> items, const QStringList &addresses);

private:
    class Listener;
    struct Link;

    QList<SharingTLS::KeyEntry> preSharedKeys() const;
    void start(quint64 generation);
    bool listenOn(quint16 port);
    void finishRestart();
    void accept(qintptr descriptor);
    void answerKey(quint64 id, QSslPreSharedKeyAuthenticator *authenticator);
    void sendHello(quint64 id);
    void handleAuth(quint64 id, const Wire &message);
    void handleJoin(quint64 id, const Wire &message);
    void readRequest(quint64 id);
    void handleRequest(quint64 id, const Wire &message);
    void check(quint64 id, const Wire &message, bool opening);
    void feedback(quint64 id, const Wire &message);
    void bridge(quint64 id, quint16 port);
    void waitForStart(quint64 id, const QUuid &imlet, int polls);
    void answer(quint64 id, const Wire &message, bool thenReadNext);
    void refuse(quint64 id, ShareRefusal reason);
    void cancel(quint64 id);
    void drop(quint64 id);
    void cutRefused();
    Link *link(quint64 id);
    std::optional<quint16> runningPort(const QUuid &imlet) const;
    void setAdvertising(bool on);
    QString ownID() const;

    ConnectionStore &m_store;
    ProfileStore &m_profile;
    SharingHost *m_host = nullptr;
    ServiceDiscovery *m_discovery = nullptr;
    Defaults *m_defaults = nullptr;
    quint16 m_requestedPort = SharingTLS::defaultPort;
    bool m_advertises = false;
    std::optional<quint16> m_port;
    std::optional<quint16> m_lastPort;

    std::unique_ptr<Listener> m_listener;
    // The keys the listener answers with, swapped in place on a restart so
    // that the port stays and every handshake sees the current table.
    QHash<QString, Crypto::SecretBytes> m_keys;
    std::map<quint64, std::unique_ptr<Link>> m_open;
    quint64 m_nextLink = 1;
    QList<std::function<void()>> m_waiting;
    bool m_restarting = false;
    bool m_startQueued = false;
    bool m_needsAnotherRestart = false;
    // Between a restart and a stop: access changes restart the key table
    // only then, so that they never bring back a paused server.
    bool m_active = false;
    // Bumped by stop(): a restart step queued before it finds it changed
    // and does nothing, so no listener comes back after a stop.
    quint64 m_generation = 0;
};
