#pragma once

#include "SharingError.h"
#include "SharingRecords.h"
#include "SharingTLS.h"
#include "Wire.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

class ConnectionStore;
struct ProfileInvite;
class ProfileStore;
class QSslSocket;
class QTcpServer;
class QTcpSocket;
class ServiceDiscovery;
class WireChannel;

// The viewer's side of sharing. Every request is a fresh TLS connection to
// the owner's computer, tried at each stored address and then through
// DNS-SD, 6 seconds each: greeted, proven, one request, one answer. Each
// received imlet that is opened gets a local forwarder on 127.0.0.1 whose
// every browser connection becomes its own tunnel to the owner's imlet.
//
// Only addresses the connection store would keep are dialled, so an
// address a peer handed out cannot point us at any host. Outcomes come from
// the event loop, never from inside the call; a client that is destroyed
// calls none and leaves the store alone.
class SharingClient : public QObject
{
    Q_OBJECT

public:
    // Who owns the other end of a connection a forwarder accepted; nothing
    // when it cannot be told.
    using SocketOwner = std::function<std::optional<uid_t>(const QTcpSocket &)>;

    // Without discovery the DNS-SD endpoint fails at once, as it does
    // without a daemon.
    SharingClient(ConnectionStore &store, ProfileStore &profile, ServiceDiscovery *discovery = nullptr,
                  QObject *parent = nullptr);
    ~SharingClient() override;

    // The inviter's answer to joining on the invite's ticket: my state on
    // their computer.
    void join(const ProfileInvite &invite, std::function<void(SharingResult<Connection::State>)> done);
    // What `connection` shares with me. `onNew` gets what became available,
    // before `done`, and only when there is something.
    void refresh(const Connection &connection, std::function<void(const QList<SharedImletInfo> &)> onNew,
                 std::function<void(SharingResult<QList<SharedImletInfo>>)> done);
    // Checks that the owner lets me open it now and gives the port of its
    // forwarder; every later open of the same imlet gets the same port.
    void open(const ReceivedImlet &received, std::function<void(SharingResult<quint16>)> done);
    void sendFeedback(const ReceivedImlet &received, const QString &note, const std::optional<QByteArray> &image,
                      std::function<void(SharingResult<SharingDone>)> done);
    // Closes every forwarder; requests and tunnels under way go on.
    void stop();

    // The browser's address of a received imlet's forwarder: a name of its
    // own under ".localhost", so that no two peers' imlets, and none of the
    // user's own local apps, share cookies.
    static QString browserAddress(const QString &receivedID, quint16 port);
    // The stored addresses that read as endpoints, in order, then the
    // peer's DNS-SD service.
    static QList<SharingTLS::Endpoint> endpoints(const QStringList &addresses, const QString &peerID);

    // Forwarders serve only connections of this uid (the user's own by
    // default) as the owner lookup tells.
    void setSocketOwner(SocketOwner owner, uid_t allowed);

private:
    // A proven or greeted connection: the socket (the client's child) and
    // the channel its messages go through.
    struct Session {
        QSslSocket *socket = nullptr;
        WireChannel *channel = nullptr;
    };
    struct Greeting {
        Session session;
        Wire hello;
    };
    struct Attempt;
    using Greeted = std::function<void(SharingResult<Greeting>)>;
    using Opened = std::function<void(SharingResult<Session>)>;
    using Answered = std::function<void(SharingResult<Wire>)>;

    // Tries each endpoint in turn until one greets; `rejected` tells whether
    // an earlier one refused our key.
    void connectTo(QList<SharingTLS::Endpoint> endpoints, const SharingTLS::KeyEntry &key, bool rejected,
                   Greeted done);
    // One endpoint, 6 seconds from the start to the greeting. Fails with
    // notPaired when the peer refused our key, else with unreachable.
    void attempt(const SharingTLS::Endpoint &endpoint, const SharingTLS::KeyEntry &key, Greeted done);
    void dial(const std::shared_ptr<Attempt> &attempt, const QString &host, quint16 port,
              const SharingTLS::KeyEntry &key);
    // A connection to a paired person, proven with "auth".
    void openSession(const Connection &person, Opened done);
    void authenticate(const Greeting &greeting, const Connection &person, const Crypto::SecretBytes &pairingKey,
                      Opened done);
    void sendJoin(const Greeting &greeting, const ProfileInvite &invite, const Crypto::SecretBytes &ticketKey,
                  std::function<void(SharingResult<Connection::State>)> done);
    // Opens a session, sends `request`, reads one answer, and closes.
    void ask(const Connection &person, const Wire &request, Answered done);
    void forwarderPort(const ReceivedImlet &received, std::function<void(SharingResult<quint16>)> done);
    void tunnel(QTcpSocket *browser, const QString &ownerID, const QUuid &imlet);
    bool ownerAllowed(const QTcpSocket &browser) const;
    // Calls `step` from the event loop, never from inside the caller.
    void later(std::function<void()> step);
    static void cancel(const Session &session);
    // The addresses that may be dialled, as the store keeps them.
    static QStringList dialable(const QStringList &addresses);

    ConnectionStore &m_store;
    ProfileStore &m_profile;
    ServiceDiscovery *m_discovery = nullptr;
    QHash<QString, QPointer<QTcpServer>> m_forwarders;
    SocketOwner m_owner;
    uid_t m_allowedUid = 0;
};
