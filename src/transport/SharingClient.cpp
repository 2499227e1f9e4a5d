#include "SharingClient.h"

SharingClient::SharingClient(ConnectionStore &store, ProfileStore &profile, ServiceDiscovery *discovery,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_profile(profile)
    , m_discovery(discovery)
{
}

SharingClient::~SharingClient() = default;

void SharingClient::join(const ProfileInvite &, std::function<void(SharingResult<Connection::State>)> done)
{
    done(SharingError::failed());
}

void SharingClient::refresh(const Connection &, std::function<void(const QList<SharedImletInfo> &)>,
                            std::function<void(SharingResult<QList<SharedImletInfo>>)> done)
{
    done(SharingError::failed());
}

void SharingClient::open(const ReceivedImlet &, std::function<void(SharingResult<quint16>)> done)
{
    done(SharingError::failed());
}

void SharingClient::sendFeedback(const ReceivedImlet &, const QString &, const std::optional<QByteArray> &,
                                 std::function<void(SharingResult<SharingDone>)> done)
{
    done(SharingError::failed());
}

void SharingClient::stop()
{
}

QString SharingClient::browserAddress(const QString &, quint16)
{
    return {};
}

QList<SharingTLS::Endpoint> SharingClient::endpoints(const QStringList &, const QString &)
{
    return {};
}

void SharingClient::setSocketOwner(SocketOwner, uid_t)
{
}
