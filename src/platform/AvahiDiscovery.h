#pragma once

#include "ServiceDiscovery.h"

#include <list>
#include <memory>

struct AvahiClient;
struct AvahiEntryGroup;

// DNS-SD through the Avahi daemon, on the main thread's event loop. Without
// a daemon (or a system bus) nothing is published and every resolve finds
// nothing at once; the daemon is asked for again at the next advertise or
// resolve, so one started later is found without a restart.
//
// A service name that another computer already publishes is not renamed:
// the name is the owner's identity, so the service stays unpublished until
// the next advertise call tries again.
class AvahiDiscovery : public ServiceDiscovery
{
    Q_OBJECT

public:
    explicit AvahiDiscovery(QObject *parent = nullptr);
    ~AvahiDiscovery() override;

    void advertise(const QString &name, const QString &type, quint16 port) override;
    void withdraw() override;
    // True once the daemon has announced the service.
    bool isAdvertising() const override;
    void resolve(const QString &name, const QString &type, int timeoutMs, Done done) override;
    void resolveHost(const QString &hostName, int timeoutMs, Done done) override;

    // The name the daemon publishes this computer under, which may carry a
    // suffix after a conflict ("studio-2"); empty without a daemon.
    QString hostName() const override;

private:
    friend struct AvahiGlue;
    struct Lookup;
    struct Wanted {
        QString name;
        QString type;
        quint16 port = 0;
    };

    // Whether a client that the daemon serves is there, making one if not.
    bool running();
    void publish();
    void dropClient();
    void start(std::unique_ptr<Lookup> lookup, int timeoutMs);
    void finish(Lookup *lookup, std::optional<Found> found);

    AvahiClient *m_client = nullptr;
    AvahiEntryGroup *m_group = nullptr;
    std::optional<Wanted> m_wanted;
    bool m_established = false;
    std::list<std::unique_ptr<Lookup>> m_lookups;
};
