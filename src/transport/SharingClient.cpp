/*
 * Dials other people's computers over TLS, proves who the user is and makes one request per
 * connection. connectTo() goes through the endpoints with attempt() and dial() until a server says
 * hello; authenticate() then answers its challenge, and ask() adds a request and its answer.
 * Joining dials the same way, but with a ticket's key instead of a pairing key. An opened imlet
 * gets a local forwarder, and tunnel() gives each browser connection a session of its own, which a
 * Relay takes over. Results arrive through callbacks, and contacts, withdrawals and received items
 * are noted in the connection store.
 */
#include "SharingClient.h"

#include "ConnectionStore.h"
#include "Crypto.h"
#include "PairingKeys.h"
#include "PeerAddresses.h"
#include "ProfileInvite.h"
#include "ProfileStore.h"
#include "Relay.h"
#include "ServiceDiscovery.h"
#include "SocketTable.h"
#include "WireChannel.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace {

// The uid of the process at the other end of a connection a forwarder
// accepted: the socket whose own end is the connection's far end.
std::optional<uid_t> connectingUser(const QTcpSocket &socket)
{
    // The ends are swapped on purpose. If a browser at port 50000 reached the forwarder at port
    // 40000, the socket looked for is the one whose own port is 50000 and whose far port is 40000;
    // the other way round would find the forwarder itself.
    return SocketTable::ownerOf(socket.peerAddress(), socket.peerPort(), socket.localAddress(), socket.localPort());
}

// attempt() hands such names to the service discovery instead of the socket's own lookup. Case
// does not matter: "Mac.LOCAL" counts.
bool isLocalName(const QString &host)
{
    return host.endsWith(QLatin1String(".local"), Qt::CaseInsensitive);
}

}

// One try at one endpoint. `done` is set once: the first of greeting,
// failure and time-out wins, and whatever comes later finds it cleared.
struct SharingClient::Attempt {
    Greeted done;
    // Null until dial() runs, so also while a name is still being looked up.
    QPointer<QSslSocket> socket;
    QPointer<QTimer> timer;
    // The first fatal alert of the handshake, kept because the socket error that ends the try
    // needs it to tell a refused key from other failures.
    std::optional<QSsl::AlertType> alert;
    bool rejected = false;

    bool isOver() const { return !done; }
};

// `discovery` may be null: service and .local endpoints then fail, and only the other addresses
// are dialed. Unless setSocketOwner() changes it, tunnels are open to the user this process runs
// as.
SharingClient::SharingClient(ConnectionStore &store, ProfileStore &profile, ServiceDiscovery *discovery,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_profile(profile)
    , m_discovery(discovery)
    , m_owner(connectingUser)
    , m_allowedUid(::getuid())
{
}

SharingClient::~SharingClient() = default;

// An empty `owner` brings back the socket table lookup, so ownerAllowed() can call m_owner without
// a test.
void SharingClient::setSocketOwner(SocketOwner owner, uid_t allowed)
{
    m_owner = owner ? std::move(owner) : SocketOwner(connectingUser);
    m_allowedUid = allowed;
}

// The host label is the first 16 hex digits, 64 bits, of the id's SHA-256, so the id may hold
// characters a host name can't. The same id gives the same label on any port. Browsers keep
// cookies by host and not by port, so a label per imlet keeps the cookies of two imlets apart.
QString SharingClient::browserAddress(const QString &receivedID, quint16 port)
{
    const QByteArray digest = QCryptographicHash::hash(receivedID.toUtf8(), QCryptographicHash::Sha256);
    const QString label = QString::fromLatin1(digest.toHex().left(16));
    return QStringLiteral("http://%1.localhost:%2/").arg(label).arg(port);
}

// Keeps the order of the addresses, drops those that can't be parsed and puts the peer's service
// name last. Two addresses of which one is unreadable give two endpoints, and no address at all
// still gives one, so discovery gets its turn.
QList<SharingTLS::Endpoint> SharingClient::endpoints(const QStringList &addresses, const QString &peerID)
{
    QList<SharingTLS::Endpoint> out;
    for (const QString &address : addresses) {
        if (const auto endpoint = SharingTLS::endpoint(address))
            out.append(*endpoint);
    }
    SharingTLS::Endpoint service;
    service.service = peerID;
    out.append(service);
    return out;
}

// Keeps the form storable() returns, not the text that came in, and drops what it turns down.
QStringList SharingClient::dialable(const QStringList &addresses)
{
    QStringList out;
    for (const QString &address : addresses) {
        if (const auto kept = PeerAddresses::storable(address))
            out.append(*kept);
    }
    return out;
}

// Runs the step from the event loop, after the current call or signal has returned. With the
// client as its context, the step is dropped if the client is destroyed first.
void SharingClient::later(std::function<void()> step)
{
    QTimer::singleShot(0, this, std::move(step));
}

// The deletion waits for the event loop because this is called from inside the callbacks of the
// session's own channel.
void SharingClient::cancel(const Session &session)
{
    if (!session.socket)
        return;
    session.socket->abort();
    session.socket->deleteLater();
}

// ---- Connecting

void SharingClient::connectTo(QList<SharingTLS::Endpoint> endpoints, const SharingTLS::KeyEntry &key, bool rejected,
                              Greeted done)
{
    // All endpoints have failed. One refused key outweighs the rest: a time-out, a refusal and
    // another time-out end as not paired, since some computer did answer.
    if (endpoints.isEmpty()) {
        done(rejected ? SharingError::notPaired() : SharingError::unreachable());
        return;
    }
    const SharingTLS::Endpoint first = endpoints.takeFirst();
    attempt(first, key, [this, endpoints, key, rejected, done](SharingResult<Greeting> result) {
        if (std::holds_alternative<Greeting>(result)) {
            done(std::move(result));
            return;
        }
        // A refused key is remembered but doesn't stop the search, as a later endpoint may still
        // lead to the right computer.
        const bool refusedKey = std::get<SharingError>(result).kind == SharingError::Kind::notPaired;
        connectTo(endpoints, key, rejected || refusedKey, done);
    });
}

// Starts one timer for the whole try, so lookup, connection, handshake and hello share the same
// time. The handlers hold the state together, and whichever takes `done` out of it ends the try
// for the others.
void SharingClient::attempt(const SharingTLS::Endpoint &endpoint, const SharingTLS::KeyEntry &key, Greeted done)
{
    auto state = std::make_shared<Attempt>();
    state->done = std::move(done);

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire a few hundred milliseconds early.
    timer->setTimerType(Qt::PreciseTimer);
    state->timer = timer;
    // A peer that accepts and then says nothing costs this much and no more.
    connect(timer, &QTimer::timeout, this, [this, state] {
        if (state->isOver())
            return;
        // Taken out before the abort, so that a handler the abort sets off finds the try over and
        // doesn't report a second result.
        Greeted finish = std::exchange(state->done, {});
        if (state->socket) {
            state->socket->abort();
            state->socket->deleteLater();
        }
        state->timer->deleteLater();
        later([finish] { finish(SharingError::unreachable()); });
    });
    timer->start(SharingTLS::connectTimeoutMs);

    QPointer<SharingClient> self(this);
    // Ends a try that has no socket yet. A lookup may answer after the client is gone, hence the
    // guard.
    auto failed = [self, state] {
        if (!self || state->isOver())
            return;
        Greeted finish = std::exchange(state->done, {});
        if (state->timer)
            state->timer->deleteLater();
        self->later([finish] { finish(SharingError::unreachable()); });
    };

    if (endpoint.isService()) {
        if (!m_discovery) {
            failed();
            return;
        }
        // The lookup gets only what is left of the try's time. remainingTime() is 0 once the timer
        // is due, and the lower bound turns that into a wait of 1 ms.
        m_discovery->resolve(endpoint.service, QString::fromLatin1(SharingTLS::serviceType),
                             std::max(1, timer->remainingTime()),
                             [self, state, key, failed](std::optional<ServiceDiscovery::Found> found) {
                                 // A result that comes after the time-out must not open a socket,
                                 // as nobody would be left to close it.
                                 if (!self || state->isOver())
                                     return;
                                 if (!found || found->port == 0)
                                     return failed();
                                 self->dial(state, found->address.toString(), found->port, key);
                             });
        return;
    }
    if (isLocalName(endpoint.host)) {
        if (!m_discovery) {
            failed();
            return;
        }
        // Only the address is looked up here. The port is the endpoint's own, so the found port
        // isn't tested as it is for a service.
        const quint16 port = endpoint.port;
        m_discovery->resolveHost(endpoint.host, std::max(1, timer->remainingTime()),
                                 [self, state, key, port, failed](std::optional<ServiceDiscovery::Found> found) {
                                     if (!self || state->isOver())
                                         return;
                                     if (!found)
                                         return failed();
                                     self->dial(state, found->address.toString(), port, key);
                                 });
        return;
    }
    dial(state, endpoint.host, endpoint.port, key);
}

// Opens the socket and waits for the server's hello. Both ways out take `done` from the state:
// abandon() with an error, the hello with a greeting whose socket and channel now belong to the
// receiver.
void SharingClient::dial(const std::shared_ptr<Attempt> &state, const QString &host, quint16 port,
                         const SharingTLS::KeyEntry &key)
{
    auto *socket = new QSslSocket(this);
    state->socket = socket;
    socket->setSslConfiguration(SharingTLS::configuration());
    // Has to come before the connection starts, because the handshake uses the key.
    SharingTLS::offerKey(socket, key);

    // Abandoning closes the socket and goes on from the event loop, so no
    // handler of this socket runs the next attempt inside its own signal.
    auto abandon = [this, state](bool rejection) {
        if (state->isOver())
            return;
        Greeted finish = std::exchange(state->done, {});
        if (state->timer)
            state->timer->deleteLater();
        if (state->socket) {
            state->socket->abort();
            state->socket->deleteLater();
        }
        later([finish, rejection] {
            finish(rejection ? SharingError::notPaired() : SharingError::unreachable());
        });
    };

    // The option can only be set on an open socket, so it waits for the connection.
    connect(socket, &QAbstractSocket::connected, socket,
            [socket] { socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1); });
    connect(socket, &QSslSocket::alertReceived, this, [state](QSsl::AlertLevel level, QSsl::AlertType type, const QString &) {
        if (level == QSsl::AlertLevel::Fatal && !state->alert)
            state->alert = type;
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [state, abandon](QAbstractSocket::SocketError error) {
        abandon(SharingTLS::isKeyRejection(error, state->alert));
    });
    // Encryption alone doesn't end the try. The server speaks first, and until its hello is in,
    // the timer and the error handler stay in charge.
    connect(socket, &QSslSocket::encrypted, this, [this, state, socket, abandon] {
        if (state->isOver())
            return;
        auto *channel = new WireChannel(socket, socket);
        channel->receive([this, state, socket, channel, abandon](std::optional<Wire> message) {
            if (state->isOver())
                return;
            // A closed stream or any other first message counts as unreachable, so connectTo()
            // goes on to the next endpoint.
            if (!message || message->type != QLatin1String("hello"))
                return abandon(false);
            Greeted finish = std::exchange(state->done, {});
            if (state->timer)
                state->timer->deleteLater();
            // From here the socket's errors are the request's business: its
            // channel reads nothing once the stream fails.
            disconnect(socket, &QAbstractSocket::errorOccurred, this, nullptr);
            finish(Greeting{{socket, channel}, *message});
        });
    });
    // Comes last, when all handlers are connected and no signal can be missed.
    socket->connectToHostEncrypted(host, port);
}

// ---- Proving who I am

void SharingClient::openSession(const Connection &person, Opened done)
{
    // Without a pairing key there is nothing to prove with, so no endpoint is dialed. The error
    // goes through later(), so `done` doesn't run before this call has returned.
    const auto pairing = m_store.pairingKey(person.agreementKey);
    if (!pairing) {
        later([done] { done(SharingError::failed()); });
        return;
    }
    // Made from the user's own id, not the other person's.
    const SharingTLS::KeyEntry key = SharingTLS::personEntry(m_profile.id(), *pairing);
    const Crypto::SecretBytes pairingKey = *pairing;
    connectTo(endpoints(dialable(person.addresses), person.id), key, false,
              [this, person, pairingKey, done](SharingResult<Greeting> result) {
                  if (const auto *error = std::get_if<SharingError>(&result))
                      return done(*error);
                  authenticate(std::get<Greeting>(result), person, pairingKey, done);
              });
}

// Checks the greeting, sends the proof and waits for the verdict. On success the session stays
// open and passes to `done`, whose receiver must cancel it or hand it on.
void SharingClient::authenticate(const Greeting &greeting, const Connection &person,
                                 const Crypto::SecretBytes &pairingKey, Opened done)
{
    const Session session = greeting.session;
    // Only the computer we meant, with a challenge of the one form a real
    // server makes: a chosen text here would turn our proof into a
    // signature over whatever the other end likes.
    if (greeting.hello.peer != person.id || !greeting.hello.nonce || !SharingTLS::isNonce(*greeting.hello.nonce)) {
        cancel(session);
        return done(SharingError::failed());
    }
    const QString ownID = m_profile.id();
    Wire auth = Wire::of(QStringLiteral("auth"));
    auth.peer = ownID;
    // The MAC covers the server's nonce, then their id, then the user's own, under a key derived
    // from the pairing key. The order is part of the proof, and the nonce ties it to this one
    // session.
    auth.mac = SharingTLS::sign({*greeting.hello.nonce, person.id, ownID}, SharingTLS::handshakeKey(pairingKey));
    session.channel->send(auth);

    QPointer<SharingClient> self(this);
    session.channel->receive([self, session, person, done](std::optional<Wire> answer) {
        if (!self)
            return;
        if (!answer) {
            cancel(session);
            return done(SharingError::failed());
        }
        // A refusal at this stage is about the person as a whole, so no imlet is named to the
        // store; open() names one.
        if (answer->refusal) {
            cancel(session);
            self->m_store.ownerWithdrew(*answer->refusal, person.id, std::nullopt);
            return done(SharingError::refused(*answer->refusal));
        }
        if (answer->type != QLatin1String("ok")) {
            cancel(session);
            return done(SharingError::failed());
        }
        // Where the connection went is seen; what the server says of
        // itself is only claimed.
        std::optional<QString> address = SharingTLS::remoteAddress(*session.socket);
        // The server's own claim is used only if the socket gives no address, and the source tells
        // the store which of the two it got.
        PeerAddresses::Source source = PeerAddresses::Source::observed;
        if (!address && answer->addresses && !answer->addresses->isEmpty()) {
            address = answer->addresses->first();
            source = PeerAddresses::Source::claimed;
        }
        self->m_store.noteSeen(person.id, ConnectionStore::Contact::iReachedThem, address, source);
        done(session);
    });
}

// Opens a session for a single request and closes it once the answer is in. The answer isn't
// judged: a refusal reaches `done` as an ordinary message, so callers have to look for it
// themselves.
void SharingClient::ask(const Connection &person, const Wire &request, Answered done)
{
    QPointer<SharingClient> self(this);
    openSession(person, [self, request, done](SharingResult<Session> result) {
        if (!self)
            return;
        if (const auto *error = std::get_if<SharingError>(&result))
            return done(*error);
        const Session session = std::get<Session>(result);
        session.channel->send(request);
        session.channel->receive([self, session, done](std::optional<Wire> answer) {
            cancel(session);
            if (!self)
                return;
            if (!answer)
                return done(SharingError::failed());
            done(*answer);
        });
    });
}

// ---- Requests

void SharingClient::join(const ProfileInvite &invite, std::function<void(SharingResult<Connection::State>)> done)
{
    // The ticket's secret serves twice: in the TLS entry that opens the channel, and as the key
    // behind the MAC in sendJoin(). An invite that lacks its id, or whose secret yields no key,
    // fails before anything is dialed.
    const std::optional<Crypto::SecretBytes> ticketKey =
        invite.ticketSecret ? PairingKeys::symmetricKey(*invite.ticketSecret) : std::nullopt;
    const std::optional<SharingTLS::KeyEntry> key =
        invite.ticketID && invite.ticketSecret ? SharingTLS::ticketEntry(*invite.ticketID, *invite.ticketSecret)
                                               : std::nullopt;
    if (!invite.ticketID || !ticketKey || !key) {
        later([done] { done(SharingError::failed()); });
        return;
    }
    const QString inviter = invite.peerID();
    const Crypto::SecretBytes secret = *ticketKey;
    // An invite without addresses is still tried, through the inviter's service name.
    connectTo(endpoints(dialable(invite.addresses.value_or(QStringList())), inviter), *key, false,
              [this, invite, secret, done](SharingResult<Greeting> result) {
                  if (const auto *error = std::get_if<SharingError>(&result))
                      return done(*error);
                  sendJoin(std::get<Greeting>(result), invite, secret, done);
              });
}

// Sends the user's card with two proofs over the same three values: the MAC shows that the sender
// holds the ticket, the signature that they hold the profile's key.
void SharingClient::sendJoin(const Greeting &greeting, const ProfileInvite &invite, const Crypto::SecretBytes &ticketKey,
                             std::function<void(SharingResult<Connection::State>)> done)
{
    const Session session = greeting.session;
    const QString inviter = invite.peerID();
    if (greeting.hello.peer != inviter || !greeting.hello.nonce || !SharingTLS::isNonce(*greeting.hello.nonce)) {
        cancel(session);
        return done(SharingError::failed());
    }
    const QString nonce = *greeting.hello.nonce;
    // join() has made sure that the id is there.
    const QString ticketID = *invite.ticketID;

    ProfileInvite card = m_profile.makeInvite();
    // The card says who joins, not where to reach them.
    card.addresses.reset();
    Wire join = Wire::of(QStringLiteral("join"));
    join.ticketID = ticketID;
    join.identity = card;
    join.mac = SharingTLS::sign({nonce, inviter, ticketID}, SharingTLS::handshakeKey(ticketKey));
    join.signature = Crypto::toBase64(m_profile.sign((nonce + u'|' + inviter + u'|' + ticketID).toUtf8()));
    session.channel->send(join);

    QPointer<SharingClient> self(this);
    session.channel->receive([self, session, inviter, done](std::optional<Wire> answer) {
        cancel(session);
        if (!self)
            return;
        if (!answer || answer->type != QLatin1String("joined") || !answer->state)
            return done(SharingError::failed());
        // Any other state, such as one that still needs approval, is reported as a result too but
        // not noted as a contact.
        if (*answer->state == Connection::State::connected) {
            // The answer came over a channel every holder of the invite can
            // open, so its address is only claimed.
            std::optional<QString> address;
            if (answer->addresses && !answer->addresses->isEmpty())
                address = answer->addresses->first();
            self->m_store.noteSeen(inviter, ConnectionStore::Contact::iReachedThem, address,
                                   PeerAddresses::Source::claimed);
        }
        done(*answer->state);
    });
}

// Stores the person's list and calls `onNew` with the items the store reports as new, before
// `done` gets the full list. If the client is gone by then, nothing is stored and only `done` is
// called.
void SharingClient::refresh(const Connection &connection, std::function<void(const QList<SharedImletInfo> &)> onNew,
                            std::function<void(SharingResult<QList<SharedImletInfo>>)> done)
{
    QPointer<SharingClient> self(this);
    const QString owner = connection.id;
    ask(connection, Wire::of(QStringLiteral("list")), [self, owner, onNew, done](SharingResult<Wire> result) {
        if (const auto *error = std::get_if<SharingError>(&result))
            return done(*error);
        const Wire &answer = std::get<Wire>(result);
        // An empty list is a proper answer, a missing one is a failure.
        if (!answer.items)
            return done(SharingError::failed());
        if (self) {
            const QList<SharedImletInfo> fresh = self->m_store.updateReceived(owner, *answer.items);
            if (!fresh.isEmpty() && onNew)
                onNew(fresh);
        }
        done(*answer.items);
    });
}

// Asks the owner before a port is given out, because a refusal can be explained here, while a
// browser on the forwarder would only see its connection close.
void SharingClient::open(const ReceivedImlet &received, std::function<void(SharingResult<quint16>)> done)
{
    const std::optional<Connection> owner = m_store.connection(received.ownerID);
    if (!owner) {
        later([done] { done(SharingError::notPaired()); });
        return;
    }
    Wire check = Wire::of(QStringLiteral("check"));
    check.imlet = received.info.id;
    QPointer<SharingClient> self(this);
    ask(*owner, check, [self, received, done](SharingResult<Wire> result) {
        if (!self)
            return;
        if (const auto *error = std::get_if<SharingError>(&result))
            return done(*error);
        const Wire &answer = std::get<Wire>(result);
        if (answer.refusal) {
            // This refusal concerns one imlet, so its id goes to the store along with the owner's.
            self->m_store.ownerWithdrew(*answer.refusal, received.ownerID, received.info.id);
            return done(SharingError::refused(*answer.refusal));
        }
        if (answer.type != QLatin1String("ok"))
            return done(SharingError::failed());
        self->forwarderPort(received, done);
    });
}

void SharingClient::sendFeedback(const ReceivedImlet &received, const QString &note,
                                 const std::optional<QByteArray> &image,
                                 std::function<void(SharingResult<SharingDone>)> done)
{
    const std::optional<Connection> owner = m_store.connection(received.ownerID);
    if (!owner) {
        later([done] { done(SharingError::notPaired()); });
        return;
    }
    Wire feedback = Wire::of(QStringLiteral("feedback"));
    feedback.imlet = received.info.id;
    feedback.note = note;
    if (image)
        feedback.image = Crypto::toBase64(*image);
    // Needs no guard, as the handler touches neither the client nor its store.
    ask(*owner, feedback, [done](SharingResult<Wire> result) {
        if (const auto *error = std::get_if<SharingError>(&result))
            return done(*error);
        const Wire &answer = std::get<Wire>(result);
        // A refused note changes nothing stored: it says nothing about
        // whether the imlet is still shared.
        if (answer.refusal)
            return done(SharingError::refused(*answer.refusal));
        if (answer.type != QLatin1String("ok"))
            return done(SharingError::failed());
        done(SharingDone());
    });
}

// ---- Forwarders and tunnels

void SharingClient::forwarderPort(const ReceivedImlet &received, std::function<void(SharingResult<quint16>)> done)
{
    const QString key = received.id();
    // One forwarder serves a received imlet for as long as it listens, so opening it again gives
    // the same port and pages already open keep their address.
    if (QTcpServer *existing = m_forwarders.value(key); existing && existing->isListening()) {
        done(existing->serverPort());
        return;
    }
    // Removes an entry that no longer listens, so the insert below doesn't lose track of a server.
    if (QTcpServer *stale = m_forwarders.take(key))
        stale->deleteLater();

    auto *server = new QTcpServer(this);
    // Listens on the loopback address only, out of reach of other computers; port 0 lets the
    // system pick a free one.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        delete server;
        done(SharingError::failed());
        return;
    }
    m_forwarders.insert(key, server);
    const QString ownerID = received.ownerID;
    const QUuid imlet = received.info.id;
    connect(server, &QTcpServer::newConnection, this, [this, server, ownerID, imlet] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *browser = server->nextPendingConnection()) {
            // The connection outlives its forwarder: stopping forwarders
            // leaves running tunnels alone.
            browser->setParent(this);
            tunnel(browser, ownerID, imlet);
        }
    });
    done(server->serverPort());
}

// An owner that can't be found counts as a stranger, so the connection is refused.
bool SharingClient::ownerAllowed(const QTcpSocket &browser) const
{
    const std::optional<uid_t> owner = m_owner(browser);
    return owner && *owner == m_allowedUid;
}

// Joins one browser connection to the owner's imlet: checks who connects, opens a session, asks
// for the imlet and, after an "ok", leaves both sockets to a Relay. Every failure on the way
// closes the browser's side.
void SharingClient::tunnel(QTcpSocket *browser, const QString &ownerID, const QUuid &imlet)
{
    // Takes null, because the browser's socket may be gone when a callback comes.
    auto close = [](QTcpSocket *socket) {
        if (!socket)
            return;
        socket->abort();
        socket->deleteLater();
    };
    const std::optional<Connection> owner = m_store.connection(ownerID);
    // Another account on this computer could otherwise use the tunnel under
    // my identity.
    if (!owner || !ownerAllowed(*browser) || !m_store.pairingKey(owner->agreementKey)) {
        close(browser);
        return;
    }

    QPointer<QTcpSocket> guard(browser);
    QPointer<SharingClient> self(this);
    openSession(*owner, [self, guard, imlet, close](SharingResult<Session> result) {
        if (!self || std::holds_alternative<SharingError>(result)) {
            close(guard);
            return;
        }
        const Session session = std::get<Session>(result);
        // The browser may have hung up while the session was being opened. The session must then
        // be canceled here, since no one else would close it.
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            cancel(session);
            close(guard);
            return;
        }
        Wire open = Wire::of(QStringLiteral("open"));
        open.imlet = imlet;
        session.channel->send(open);
        session.channel->receive([guard, session, close](std::optional<Wire> answer) {
            // A refusal reaches the browser as a closed connection: it
            // never sees a message of ours.
            if (!guard || guard->state() != QAbstractSocket::ConnectedState || !answer || answer->refusal
                || answer->type != QLatin1String("ok")) {
                cancel(session);
                close(guard);
                return;
            }
            // Bytes behind the "ok" already belong to the tunnel. If 300 of them came along with
            // it, the channel holds them, so they are taken before it is deleted and the relay
            // writes them to the browser first. The channel has to go, or it would read the
            // relay's bytes as messages.
            const QByteArray pending = session.channel->takeBuffered();
            delete session.channel;
            // Neither socket belongs to the client any more. The relay becomes their parent and
            // has none itself, so a running tunnel goes on after stop() and even without the
            // client.
            session.socket->setParent(nullptr);
            guard->setParent(nullptr);
            Relay::join(guard, session.socket, {}, pending);
        });
    });
}

// Ends the listening only. With the table emptied, the next open() makes a new forwarder, which
// may get another port.
void SharingClient::stop()
{
    for (const QPointer<QTcpServer> &server : std::as_const(m_forwarders)) {
        if (server) {
            server->close();
            server->deleteLater();
        }
    }
    m_forwarders.clear();
}
