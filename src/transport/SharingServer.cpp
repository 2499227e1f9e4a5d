#include "SharingServer.h"

#include "ConnectionStore.h"
#include "Crypto.h"
#include "Defaults.h"
#include "ProfileStore.h"
#include "Relay.h"
#include "ServiceDiscovery.h"
#include "SharingHost.h"
#include "Wire.h"
#include "WireChannel.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <utility>

// Hands every accepted socket descriptor to the server before any TLS is
// spoken, so that the connection limits and the proof timer count from the
// TCP accept, not from a finished handshake.
class SharingServer::Listener : public QTcpServer
{
public:
    explicit Listener(SharingServer &server)
        : m_server(server)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_server.accept(descriptor); }

private:
    SharingServer &m_server;
};

// One accepted connection, from the TCP accept until it ends.
struct SharingServer::Link {
    quint64 id = 0;
    QPointer<QSslSocket> socket;
    QPointer<WireChannel> channel;
    QHostAddress source;
    // The identity the client's key was offered under; "auth" and "join"
    // must name the same one.
    QString identity;
    QString nonce;
    bool proven = false;
    QString peer;
    // The imlet a tunnel is for, from the "open" on.
    std::optional<QUuid> imlet;
    QPointer<QTcpSocket> local;
    QPointer<Relay> relay;
    QElapsedTimer startWait;
};

namespace {

// Ends a socket that no relay has taken over.
void abortAndDelete(QAbstractSocket *socket)
{
    if (socket) {
        socket->abort();
        socket->deleteLater();
    }
}

std::optional<quint16> validPort(std::optional<int> port)
{
    if (port && *port >= 1 && *port <= 65535)
        return quint16(*port);
    return std::nullopt;
}

// The first `count` characters as a reader counts them, so that a cut never
// splits an accent or an emoji.
QString firstCharacters(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    return finder.position() < 0 ? text : text.left(finder.position());
}

QHostAddress asIPv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

qsizetype jsonSize(const SharedImletInfo &item)
{
    Wire wire = Wire::of(QStringLiteral("items"));
    wire.items = QList<SharedImletInfo> {item};
    return wire.toJson().size();
}

}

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
    if (m_defaults) {
        if (const auto last = m_defaults->integerValue(QString::fromLatin1(lastPortKey)))
            m_lastPort = validPort(int(std::clamp<qint64>(*last, 0, 65536)));
    }
    // What was allowed when a connection proved itself may not be any more:
    // a removed person or an unshared imlet must lose live tunnels too, not
    // only the next connection.
    connect(&m_store, &ConnectionStore::accessChanged, this, [this] {
        cutRefused();
        if (m_active)
            restart();
    });
}

SharingServer::~SharingServer()
{
    ++m_generation;
    m_waiting.clear();
    const auto links = std::exchange(m_open, {});
    for (const auto &[id, link] : links) {
        if (link->relay)
            link->relay->cancel();
        else {
            if (link->local)
                delete link->local.data();
            if (link->socket)
                delete link->socket.data();
        }
    }
    if (m_listener && m_discovery)
        m_discovery->withdraw();
}

void SharingServer::setHost(SharingHost *host)
{
    m_host = host;
}

QStringList SharingServer::addresses() const
{
    if (!m_port || !m_listener || !m_listener->isListening())
        return {};
    return SharingTLS::localAddresses(*m_port);
}

int SharingServer::openConnectionCount() const
{
    return int(m_open.size());
}

QString SharingServer::ownID() const
{
    return m_profile.id();
}

QList<SharingTLS::KeyEntry> SharingServer::preSharedKeys() const
{
    QList<SharingTLS::KeyEntry> keys;
    // Removed people keep a key: they complete the handshake and are then
    // told that they were removed, instead of seeing a broken connection.
    for (const QList<Connection> *people : {&m_store.connections(), &m_store.removed()}) {
        for (const Connection &person : *people) {
            if (const auto pairing = m_store.pairingKey(person.agreementKey))
                keys.append(SharingTLS::personEntry(person.id, *pairing));
        }
    }
    for (const PairingTicket &ticket : m_store.liveTickets()) {
        if (auto entry = SharingTLS::ticketEntry(ticket.id, ticket.secret))
            keys.append(std::move(*entry));
    }
    return keys;
}

void SharingServer::restart(std::function<void()> then)
{
    m_active = true;
    m_waiting.append(std::move(then));
    // A start still queued reads the keys after this call: it serves this
    // caller too, so the center's restart and the server's own after one
    // access change make one round, not two.
    if (m_startQueued)
        return;
    if (m_restarting) {
        m_needsAnotherRestart = true;
        return;
    }
    m_restarting = true;
    m_startQueued = true;
    // The step runs from the event loop, as a listener's own restart would,
    // so that a stop() in between is seen and nothing comes back after it.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] { start(generation); });
}

void SharingServer::start(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_startQueued = false;
    const QList<SharingTLS::KeyEntry> keys = preSharedKeys();
    m_keys.clear();
    for (const SharingTLS::KeyEntry &entry : keys)
        m_keys.insert(entry.identity, entry.key);

    if (m_keys.isEmpty()) {
        setAdvertising(false);
        m_listener.reset();
        m_port.reset();
        finishRestart();
        return;
    }
    if (!m_listener || !m_listener->isListening()) {
        m_listener.reset();
        const quint16 wanted = m_lastPort.value_or(m_requestedPort);
        // A port another program holds (a second copy of Imlet, say) is not
        // worth waiting for: any free one will do, and peers learn it from
        // the answers and the advertisement.
        if (!(wanted != 0 && listenOn(wanted)) && !listenOn(0)) {
            m_listener.reset();
            m_port.reset();
            setAdvertising(false);
            finishRestart();
            return;
        }
        m_port = m_listener->serverPort();
        m_lastPort = m_port;
        if (m_defaults)
            m_defaults->setValue(QString::fromLatin1(lastPortKey), int(*m_port));
    }
    setAdvertising(m_advertises);
    finishRestart();
}

bool SharingServer::listenOn(quint16 port)
{
    m_listener = std::make_unique<Listener>(*this);
    // Peers' address texts carry IPv4 only; a listener on IPv6 would be
    // reached by addresses no peer can write down.
    return m_listener->listen(QHostAddress::AnyIPv4, port);
}

void SharingServer::finishRestart()
{
    m_restarting = false;
    if (m_needsAnotherRestart) {
        m_needsAnotherRestart = false;
        // The callers waiting now wait for this next round, which sees the
        // keys as they are after the change that asked for it.
        const auto waiting = std::exchange(m_waiting, {});
        restart();
        m_waiting = waiting + m_waiting;
        return;
    }
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &then : waiting) {
        if (then)
            then();
    }
}

void SharingServer::setAdvertising(bool on)
{
    if (!m_discovery)
        return;
    if (on && m_port)
        m_discovery->advertise(ownID(), QString::fromLatin1(SharingTLS::serviceType), *m_port);
    else if (m_discovery->isAdvertising())
        m_discovery->withdraw();
}

void SharingServer::stop()
{
    ++m_generation;
    m_active = false;
    setAdvertising(false);
    m_listener.reset();
    m_keys.clear();
    m_port.reset();
    const auto links = std::exchange(m_open, {});
    for (const auto &[id, link] : links) {
        if (link->relay) {
            link->relay->cancel();
        } else {
            abortAndDelete(link->local);
            abortAndDelete(link->socket);
        }
    }
    m_restarting = false;
    m_startQueued = false;
    m_needsAnotherRestart = false;
    // Whoever waits for a restart (a share sheet making an invite, say)
    // would otherwise wait for ever once sharing is paused.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &then : waiting) {
        if (then)
            then();
    }
}

bool SharingServer::servesSource(const QHostAddress &given, const std::optional<QList<QNetworkAddressEntry>> &interfaces)
{
    const QHostAddress address = asIPv4(given);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    if (address.isLoopback())
        return true;
    static const QList<std::pair<QHostAddress, int>> privateRanges = {
        {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16},
        {QHostAddress(QStringLiteral("169.254.0.0")), 16},
    };
    for (const auto &range : privateRanges) {
        if (address.isInSubnet(range))
            return true;
    }
    QList<QNetworkAddressEntry> own;
    if (interfaces) {
        own = *interfaces;
    } else {
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            if (interface.flags().testFlag(QNetworkInterface::IsUp))
                own += interface.addressEntries();
        }
    }
    for (const QNetworkAddressEntry &entry : std::as_const(own)) {
        const QHostAddress ip = asIPv4(entry.ip());
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() > 0
            && address.isInSubnet(ip, entry.prefixLength()))
            return true;
    }
    return false;
}

void SharingServer::accept(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    const QHostAddress source = asIPv4(socket->peerAddress());
    const auto unprovenFrom = std::count_if(m_open.begin(), m_open.end(), [&](const auto &entry) {
        return !entry.second->proven && entry.second->source == source;
    });
    if (m_open.size() >= std::size_t(maxOpen) || unprovenFrom >= maxUnprovenPerSource || !servesSource(source)) {
        socket->abort();
        socket->deleteLater();
        return;
    }

    auto made = std::make_unique<Link>();
    const quint64 id = m_nextLink++;
    made->id = id;
    made->socket = socket;
    made->source = source;
    made->channel = new WireChannel(socket, socket);
    m_open.emplace(id, std::move(made));

    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setSslConfiguration(SharingTLS::configuration());
    // The key is looked up while the handshake waits for it, in the table as
    // it is at this moment.
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            [this, id](QSslPreSharedKeyAuthenticator *authenticator) { answerKey(id, authenticator); },
            Qt::DirectConnection);
    connect(socket, &QSslSocket::encrypted, this, [this, id] { sendHello(id); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, id] { drop(id); });
    // Queued: a failed handshake reports its error before the TLS alert
    // that says why has gone out, and closing at once would swallow it. The
    // peer tells a refused key from an unreachable computer by that alert.
    connect(
        socket, &QAbstractSocket::errorOccurred, this,
        [this, id] {
            Link *l = link(id);
            if (l && !l->relay)
                cancel(id);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(proofTimeoutMs, this, [this, id] {
        Link *l = link(id);
        if (l && !l->proven)
            cancel(id);
    });
    socket->startServerEncryption();
}

void SharingServer::answerKey(quint64 id, QSslPreSharedKeyAuthenticator *authenticator)
{
    Link *l = link(id);
    if (!l)
        return;
    const QString identity = QString::fromUtf8(authenticator->identity());
    const auto found = m_keys.constFind(identity);
    // An identity the table does not hold gets no key, which the client
    // sees as an unknown identity.
    if (found == m_keys.constEnd())
        return;
    l->identity = identity;
    authenticator->setPreSharedKey(found->bytes());
}

SharingServer::Link *SharingServer::link(quint64 id)
{
    const auto found = m_open.find(id);
    return found == m_open.end() ? nullptr : found->second.get();
}

void SharingServer::cancel(quint64 id)
{
    Link *l = link(id);
    if (!l)
        return;
    if (l->relay) {
        l->relay->cancel();
        return;
    }
    drop(id);
}

void SharingServer::drop(quint64 id)
{
    const auto found = m_open.find(id);
    if (found == m_open.end())
        return;
    const std::unique_ptr<Link> l = std::move(found->second);
    m_open.erase(found);
    // Once joined, the relay owns both sockets and ends them itself.
    if (!l->relay) {
        abortAndDelete(l->local);
        abortAndDelete(l->socket);
    }
}

void SharingServer::sendHello(quint64 id)
{
    Link *l = link(id);
    if (!l || !l->channel)
        return;
    l->nonce = SharingTLS::makeNonce();
    Wire hello = Wire::of(QStringLiteral("hello"));
    hello.nonce = l->nonce;
    hello.peer = ownID();
    l->channel->send(hello);
    l->channel->receive([this, id](std::optional<Wire> message) {
        if (!link(id))
            return;
        if (message && message->type == QLatin1String("auth"))
            handleAuth(id, *message);
        else if (message && message->type == QLatin1String("join"))
            handleJoin(id, *message);
        else
            cancel(id);
    });
}

void SharingServer::handleAuth(quint64 id, const Wire &message)
{
    Link *l = link(id);
    if (!message.peer || *message.peer != l->identity) {
        cancel(id);
        return;
    }
    const QString peer = *message.peer;
    std::optional<Connection> person = m_store.connection(peer);
    if (!person) {
        for (const Connection &gone : m_store.removed()) {
            if (gone.id == peer) {
                person = gone;
                break;
            }
        }
    }
    const auto pairing = person ? m_store.pairingKey(person->agreementKey) : std::nullopt;
    if (!pairing
        || !SharingTLS::verify(message.mac, {l->nonce, ownID(), peer}, SharingTLS::handshakeKey(*pairing))) {
        cancel(id);
        return;
    }
    const AccessDecision decision = m_store.refusal(peer, std::nullopt);
    if (decision.refusal) {
        refuse(id, *decision.refusal);
        return;
    }
    l->proven = true;
    l->peer = peer;
    m_store.noteSeen(peer, ConnectionStore::Contact::theyReachedMe);
    if (!link(id))
        return; // the note changed access and that ended this connection
    Wire ok = Wire::of(QStringLiteral("ok"));
    ok.addresses = addresses();
    answer(id, ok, true);
}

void SharingServer::handleJoin(quint64 id, const Wire &message)
{
    Link *l = link(id);
    const QString ownId = ownID();
    if (!message.ticketID || l->identity != QString::fromLatin1(SharingTLS::ticketPrefix) + *message.ticketID) {
        cancel(id);
        return;
    }
    const QString ticketID = *message.ticketID;
    std::optional<PairingTicket> ticket;
    for (const PairingTicket &live : m_store.liveTickets()) {
        if (live.id == ticketID)
            ticket = live;
    }
    const auto secret = ticket ? Crypto::fromBase64(ticket->secret) : std::nullopt;
    if (!secret) {
        cancel(id);
        return;
    }
    const QStringList parts = {l->nonce, ownId, ticketID};
    Crypto::SecretBytes ticketKey(*secret);
    if (!SharingTLS::verify(message.mac, parts, SharingTLS::handshakeKey(ticketKey))) {
        cancel(id);
        return;
    }
    const auto publicKey = message.identity ? Crypto::fromBase64(message.identity->publicKey) : std::nullopt;
    const auto signature = message.signature ? Crypto::fromBase64(*message.signature) : std::nullopt;
    if (!publicKey || !Crypto::isSigningPublicKey(*publicKey) || !signature
        || !Crypto::verify(*publicKey, parts.join(QLatin1Char('|')).toUtf8(), *signature)) {
        cancel(id);
        return;
    }
    const ProfileInvite card = *message.identity;
    const auto state = m_store.handleJoin(card, ticketID);
    l = link(id);
    if (!state || !l) {
        cancel(id);
        return;
    }
    Wire joined = Wire::of(QStringLiteral("joined"));
    joined.state = *state;
    joined.addresses = addresses();
    if (*state != Connection::State::connected) {
        // Someone who waits for my approval is told so, and nothing more.
        l->channel->send(joined, [this, id](bool) {
            if (Link *l = link(id); l && l->socket)
                l->socket->disconnectFromHost();
        });
        return;
    }
    l->proven = true;
    l->peer = card.peerID();
    answer(id, joined, true);
}

void SharingServer::answer(quint64 id, const Wire &message, bool thenReadNext)
{
    Link *l = link(id);
    if (!l || !l->channel)
        return;
    l->channel->send(message);
    if (thenReadNext)
        readRequest(id);
}

void SharingServer::refuse(quint64 id, ShareRefusal reason)
{
    Link *l = link(id);
    if (!l || !l->channel)
        return;
    Wire refused = Wire::of(QStringLiteral("refused"));
    refused.refusal = reason;
    l->channel->send(refused, [this, id](bool) {
        if (Link *l = link(id); l && l->socket)
            l->socket->disconnectFromHost();
    });
}

void SharingServer::readRequest(quint64 id)
{
    Link *l = link(id);
    if (!l || !l->channel)
        return;
    l->channel->receive([this, id](std::optional<Wire> message) {
        if (!link(id))
            return;
        if (!message) {
            cancel(id);
            return;
        }
        handleRequest(id, *message);
    });
}

void SharingServer::handleRequest(quint64 id, const Wire &message)
{
    Link *l = link(id);
    if (message.type == QLatin1String("list")) {
        const AccessDecision decision = m_store.refusal(l->peer, std::nullopt);
        if (decision.refusal) {
            refuse(id, *decision.refusal);
            return;
        }
        QList<SharedImletInfo> items;
        for (const QUuid &imlet : m_store.sharedImletIDs(l->peer)) {
            std::optional<SharedImletInfo> info = m_host ? m_host->sharedInfo(imlet) : std::nullopt;
            if (!info)
                continue;
            info->canStart = m_store.permission(imlet, l->peer) == SharePermission::openAndStart && m_host
                && m_host->canStart(imlet);
            info->acceptsFeedback = m_store.acceptsFeedback(imlet) ? std::optional(true) : std::nullopt;
            items.append(*info);
        }
        Wire answerItems = Wire::of(QStringLiteral("items"));
        answerItems.addresses = addresses();
        answerItems.items = fittedItems(items, *answerItems.addresses);
        answer(id, answerItems, true);
    } else if (message.type == QLatin1String("check")) {
        check(id, message, false);
    } else if (message.type == QLatin1String("open")) {
        check(id, message, true);
    } else if (message.type == QLatin1String("feedback")) {
        feedback(id, message);
    } else {
        cancel(id);
    }
}

std::optional<quint16> SharingServer::runningPort(const QUuid &imlet) const
{
    return m_host ? validPort(m_host->runningPort(imlet)) : std::nullopt;
}

void SharingServer::check(quint64 id, const Wire &message, bool opening)
{
    Link *l = link(id);
    if (!message.imlet) {
        refuse(id, ShareRefusal::unknown);
        return;
    }
    const QUuid imlet = *message.imlet;
    const AccessDecision decision = m_store.refusal(l->peer, imlet);
    if (decision.refusal) {
        refuse(id, *decision.refusal);
        return;
    }
    if (!m_host || !m_host->sharedInfo(imlet)) {
        refuse(id, ShareRefusal::unshared);
        return;
    }
    // Only a start script can be started for a viewer; anything else that
    // is not running would keep them waiting for a start that never comes.
    const bool mayStart = decision.permission == SharePermission::openAndStart && m_host->canStart(imlet);
    if (!opening) {
        if (runningPort(imlet) || mayStart)
            answer(id, Wire::of(QStringLiteral("ok")), true);
        else
            refuse(id, ShareRefusal::notRunning);
        return;
    }
    l->imlet = imlet;
    m_host->noteVisit(imlet, l->peer);
    if (!link(id))
        return;
    if (const auto port = runningPort(imlet)) {
        bridge(id, *port);
        return;
    }
    if (!mayStart) {
        refuse(id, ShareRefusal::notRunning);
        return;
    }
    m_host->start(imlet, l->peer);
    if (Link *started = link(id)) {
        started->startWait.start();
        waitForStart(id, imlet, 0);
    }
}

void SharingServer::waitForStart(quint64 id, const QUuid &imlet, int polls)
{
    Link *l = link(id);
    if (!l)
        return;
    // Polls are kept on the start's own clock, so that late timers do not
    // add up to a longer wait than the limit.
    const qint64 due = qint64(polls + 1) * startPollMs;
    const int delay = int(std::max<qint64>(0, due - l->startWait.elapsed()));
    QTimer::singleShot(delay, this, [this, id, imlet, polls] {
        if (!link(id))
            return;
        if (const auto port = runningPort(imlet)) {
            bridge(id, *port);
            return;
        }
        if ((polls + 1) * startPollMs >= startLimitMs) {
            refuse(id, ShareRefusal::didNotStart);
            return;
        }
        waitForStart(id, imlet, polls + 1);
    });
}

void SharingServer::bridge(quint64 id, quint16 port)
{
    Link *l = link(id);
    auto *local = new QTcpSocket(this);
    l->local = local;
    connect(local, &QAbstractSocket::connected, this, [this, id, local] {
        Link *l = link(id);
        if (!l || !l->channel || l->local != local)
            return;
        l->channel->send(Wire::of(QStringLiteral("ok")), [this, id, local](bool sent) {
            Link *l = link(id);
            if (!l || l->local != local || !l->socket)
                return;
            if (!sent) {
                cancel(id);
                return;
            }
            // From here on the viewer's connection carries the imlet's bytes.
            // The channel lets go of it first, so that no later message read
            // takes bytes that belong to the tunnel.
            const QByteArray pending = l->channel->takeBuffered();
            QObject::disconnect(l->socket, nullptr, l->channel, nullptr);
            l->channel->deleteLater();
            QObject::disconnect(l->socket, nullptr, this, nullptr);
            QObject::disconnect(local, nullptr, this, nullptr);
            Relay *relay = Relay::join(l->socket, local, pending);
            l->relay = relay;
            connect(relay, &Relay::ended, this, [this, id] { drop(id); });
            connect(relay, &QObject::destroyed, this, [this, id] { drop(id); });
        });
    });
    connect(local, &QAbstractSocket::errorOccurred, this, [this, id, local] {
        Link *l = link(id);
        if (l && l->local == local && !l->relay)
            cancel(id);
    });
    connect(local, &QAbstractSocket::disconnected, this, [this, id, local] {
        Link *l = link(id);
        if (l && l->local == local && !l->relay)
            cancel(id);
    });
    local->connectToHost(QHostAddress::LocalHost, port);
}

void SharingServer::feedback(quint64 id, const Wire &message)
{
    Link *l = link(id);
    if (!message.imlet) {
        refuse(id, ShareRefusal::unknown);
        return;
    }
    const QString note = message.note.value_or(QString()).trimmed();
    if (note.isEmpty()) {
        refuse(id, ShareRefusal::unknown);
        return;
    }
    const QUuid imlet = *message.imlet;
    const AccessDecision decision = m_store.refusal(l->peer, imlet);
    if (decision.refusal) {
        refuse(id, *decision.refusal);
        return;
    }
    if (!m_store.acceptsFeedback(imlet)) {
        refuse(id, ShareRefusal::unshared);
        return;
    }
    // The picture goes on as the peer's bytes; making it safe to keep (one
    // decoder with limits, encoded again) is the host's part.
    const auto image = message.image ? Crypto::fromBase64(*message.image) : std::nullopt;
    if (m_host)
        m_host->receiveFeedback(imlet, l->peer, firstCharacters(note, feedbackNoteLength), image);
    if (link(id))
        answer(id, Wire::of(QStringLiteral("ok")), true);
}

QList<SharedImletInfo> SharingServer::fittedItems(QList<SharedImletInfo> items, const QStringList &addresses)
{
    qsizetype iconBytes = 0;
    bool overBudget = false;
    for (SharedImletInfo &item : items) {
        iconBytes += item.icon ? item.icon->size() : 0;
        if (iconBytes > iconBudget)
            overBudget = true;
        if (overBudget)
            item.icon.reset();
    }

    Wire empty = Wire::of(QStringLiteral("items"));
    empty.items = QList<SharedImletInfo> {};
    empty.addresses = addresses;
    const qsizetype base = empty.toJson().size();
    // Each item's share of the frame: its JSON inside a list of one, less
    // the list's own bytes, plus a separator.
    const qsizetype wrapper = [] {
        Wire one = Wire::of(QStringLiteral("items"));
        one.items = QList<SharedImletInfo> {};
        return one.toJson().size();
    }();
    auto share = [&](const SharedImletInfo &item) { return jsonSize(item) - wrapper + 1; };
    QList<qsizetype> shares;
    qsizetype total = base;
    for (const SharedImletInfo &item : std::as_const(items)) {
        shares.append(share(item));
        total += shares.last();
    }
    // Icons go first, from the end, then whole items from the end.
    for (qsizetype i = items.size() - 1; i >= 0 && total > Wire::maximumLength; --i) {
        if (!items[i].icon)
            continue;
        items[i].icon.reset();
        const qsizetype smaller = share(items[i]);
        total -= shares[i] - smaller;
        shares[i] = smaller;
    }
    while (!items.isEmpty() && total > Wire::maximumLength) {
        total -= shares.takeLast();
        items.removeLast();
    }
    // The estimate can be off by the odd byte of escaping; the real frame
    // decides.
    auto fits = [&] {
        Wire wire = empty;
        wire.items = items;
        return wire.toJson().size() <= Wire::maximumLength;
    };
    while (!items.isEmpty() && !fits())
        items.removeLast();
    return items;
}

void SharingServer::cutRefused()
{
    QList<quint64> refused;
    for (const auto &[id, l] : m_open) {
        if (l->proven && !l->peer.isEmpty() && m_store.refusal(l->peer, l->imlet).refusal)
            refused.append(id);
    }
    for (const quint64 id : std::as_const(refused))
        cancel(id);
}
