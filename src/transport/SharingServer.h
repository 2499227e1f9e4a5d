#pragma once

#include "SharingTLS.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ConnectionStore;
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
// decisions are answered, with "refused" and the reason.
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
    // once listening or having given up. Restarts asked for while one runs
    // are run one after the other.
    void restart(std::function<void()> then = {});
    // Stops listening and ends every connection; waiting completions are
    // called.
    void stop();

    // Open connections, tunnels included; for tests and benchmarks.
    int openConnectionCount() const;

private:
    ConnectionStore &m_store;
    ProfileStore &m_profile;
    SharingHost *m_host = nullptr;
    ServiceDiscovery *m_discovery = nullptr;
    Defaults *m_defaults = nullptr;
    quint16 m_requestedPort = SharingTLS::defaultPort;
    bool m_advertises = false;
    std::optional<quint16> m_port;
    std::optional<quint16> m_lastPort;
};
