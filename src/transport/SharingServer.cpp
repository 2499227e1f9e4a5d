#include "SharingServer.h"

SharingServer::SharingServer(ConnectionStore &store, ProfileStore &profile, SharingHost *host, quint16 port,
                             ServiceDiscovery *discovery, Defaults *defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_profile(profile)
    , m_host(host)
    , m_discovery(discovery)
    , m_defaults(defaults)
    , m_requestedPort(port)
{
}

SharingServer::~SharingServer() = default;

void SharingServer::setHost(SharingHost *host)
{
    m_host = host;
}

QStringList SharingServer::addresses() const
{
    return {};
}

void SharingServer::restart(std::function<void()> then)
{
    if (then)
        then();
}

void SharingServer::stop()
{
}

int SharingServer::openConnectionCount() const
{
    return 0;
}
