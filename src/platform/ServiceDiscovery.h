#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// DNS-SD on the local network: publishing one service of this process and
// finding a peer's service, or a ".local" host, by name. IPv4 only. Every
// callback comes on the main thread, never from inside the call that asked
// for it; one that finds nothing within the time given says so.
class ServiceDiscovery : public QObject
{
    Q_OBJECT

public:
    struct Found {
        QHostAddress address;
        quint16 port = 0;
        bool operator==(const Found &) const = default;
    };
    using Done = std::function<void(std::optional<Found>)>;

    using QObject::QObject;
    ~ServiceDiscovery() override = default;

    // Publishes `name` of `type` (such as "_imlet._tcp") on `port` with an
    // empty TXT record, replacing what this object published before. A
    // name another computer holds is not renamed: the service stays
    // unpublished.
    virtual void advertise(const QString &name, const QString &type, quint16 port) = 0;
    virtual void withdraw() = 0;
    virtual bool isAdvertising() const = 0;
    // The address and port of the service `name` of `type` in "local.".
    virtual void resolve(const QString &name, const QString &type, int timeoutMs, Done done) = 0;
    // The IPv4 address of a ".local" host name ("Studio.local"); the port
    // of the answer is 0.
    virtual void resolveHost(const QString &hostName, int timeoutMs, Done done) = 0;
    // The name this computer is published under in ".local", without the
    // domain; empty when discovery does not publish host names.
    virtual QString hostName() const { return {}; }

    // The network's own: avahi-daemon over avahi-client, or, while
    // IMLET_DISCOVERY_FOLDER names a folder, files in that folder, so that
    // two copies of Imlet on one machine find each other without multicast.
    static std::unique_ptr<ServiceDiscovery> create(QObject *parent = nullptr);
};
