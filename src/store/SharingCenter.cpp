/*
 * Builds the hub from its setup, wires the connection store, profile and pause to it, and holds
 * the small setters that guard its view state. Changes in the store or the pause start, stop or
 * restart the server; changes in state go out as one specific signal followed by the general one,
 * which is passed on to the registry. The setters stay silent when nothing changed, so callers may
 * repeat a value freely. Messages for the user go through the registry and are dropped when there
 * is none.
 */
#include "SharingCenter.h"

#include "Defaults.h"
#include "InviteBox.h"
#include "ProfileStore.h"
#include "QtWatchTimer.h"
#include "RegistrySharingHost.h"
#include "RegistryStore.h"
#include "ServiceDiscovery.h"
#include "SharingClient.h"
#include "SharingPause.h"
#include "SharingServer.h"
#include "WebInviteShelf.h"

// Members are initialised in the header's order: discovery and host must stay declared before the
// server and client, which receive raw pointers to them. With neither a host nor a registry in the
// setup, the server gets a null host.
SharingCenter::SharingCenter(ProfileStore &profile, const QString &folder, Setup setup, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_registry(setup.registry)
    , m_shelf(setup.shelf)
    , m_pause(setup.pause ? setup.pause : &SharingPause::shared())
    , m_defaults(setup.defaults ? setup.defaults : &Defaults::shared())
    , m_discovery(setup.discovery ? std::move(setup.discovery) : ServiceDiscovery::create())
    , m_host(setup.host       ? std::move(setup.host)
             : setup.registry ? std::make_unique<RegistrySharingHost>(*setup.registry)
                              : nullptr)
    , m_connections(new ConnectionStore(ConnectionStore::Profile::of(profile), folder, {}, this))
    , m_server(new SharingServer(*m_connections, profile, m_host.get(), setup.port, m_discovery.get(),
                                 m_defaults, this))
    , m_client(new SharingClient(*m_connections, profile, m_discovery.get(), this))
    , m_timers(setup.timers ? std::move(setup.timers) : QtWatchTimer::maker())
    , m_now(setup.now ? std::move(setup.now) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_lastFullCheck(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))
    , m_paused(m_pause->isPaused())
{
    wire();
}

SharingCenter::SharingCenter(ProfileStore &profile, const QString &folder)
    : SharingCenter(profile, folder, Setup{})
{
}

// Both are children of the center, so Qt would delete them only in the QObject destructor, after
// the members m_host and m_discovery are gone.
SharingCenter::~SharingCenter()
{
    // The server and the client go before the host they answer from.
    delete m_server;
    delete m_client;
}

void SharingCenter::wire()
{
    // Written as QObject::connect because this class's own connect, which takes an invite, hides
    // the inherited one.
    QObject::connect(m_connections, &ConnectionStore::accessChanged, this, [this] {
        if (isPaused()) {
            m_server->stop();
            return;
        }
        m_server->setAdvertises(m_profile.isDiscoverable());
        m_server->restart();
    });
    QObject::connect(m_connections, &ConnectionStore::ticketEnded, this, [this](const PairingTicket &ticket) {
        withdraw(ticket);
    });
    QObject::connect(m_connections, &ConnectionStore::inviteAccepted, this, [this](const Connection &person) {
        notice(QStringLiteral("%1 accepted. You're now connected").arg(person.name));
        emit inviteAccepted(person.id, person.name);
    });
    // What went wrong with the sharing file or the identity keys is the
    // user's to know: a kept file they may want back, sharing without keys.
    QObject::connect(m_connections, &ConnectionStore::unreadableFileKept, this,
                     [this](const QString &, const QString &text) { notice(text); });
    QObject::connect(&m_profile, &ProfileStore::keysNoticeChanged, this, [this] {
        if (!m_profile.keysNotice().isEmpty())
            notice(m_profile.keysNotice());
    });
    // Keys loaded before the center was made have told nobody yet.
    if (!m_profile.keysNotice().isEmpty())
        notice(m_profile.keysNotice());
    QObject::connect(m_connections, &ConnectionStore::changed, this, &SharingCenter::changed);
    QObject::connect(this, &SharingCenter::changed, this, [this] {
        if (m_registry)
            emit m_registry->sharingChanged();
    });
    QObject::connect(m_pause, &SharingPause::messageChanged, this, &SharingCenter::pauseChanged);
}

bool SharingCenter::isPaused() const
{
    return m_pause->isPaused();
}

// Compares the pause with m_paused, the state last acted on, so a changed message refreshes the
// views without restarting the server.
void SharingCenter::pauseChanged()
{
    // The pause announces a new message too; only a change of paused or
    // not stops or starts anything.
    const bool paused = isPaused();
    emit changed();
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused) {
        m_server->stop();
        m_client->stop();
        // The set is emptied in one go, so the views hear onlineChanged once and not once per
        // person.
        if (!m_online.isEmpty()) {
            m_online.clear();
            emit onlineChanged();
        }
        return;
    }
    start();
    refresh();
}

void SharingCenter::start(const std::function<void()> &then)
{
    // Keys are loaded even while paused; the pause only decides whether the server listens.
    m_profile.loadKeys();
    if (isPaused()) {
        m_server->stop();
        if (then)
            then();
        return;
    }
    m_server->setAdvertises(m_profile.isDiscoverable());
    m_server->restart(then);
}

// Leaves m_online and m_paused as they are and emits nothing itself, unlike the pause path.
void SharingCenter::stopAll()
{
    m_server->stop();
    m_client->stop();
}

void SharingCenter::clearLostAccess()
{
    if (!m_lostAccess)
        return;
    m_lostAccess.reset();
    emit lostAccessChanged();
    emit changed();
}

QStringList SharingCenter::onlineList() const
{
    // A QSet has no stable order; sorting keeps the list from reshuffling between reads.
    QStringList list(m_online.begin(), m_online.end());
    list.sort();
    return list;
}

QStringList SharingCenter::busyList() const
{
    QStringList list(m_busy.begin(), m_busy.end());
    list.sort();
    return list;
}

void SharingCenter::setFocus(const QString &focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    emit focusChanged();
    emit changed();
}

void SharingCenter::notice(const QString &text)
{
    if (m_registry)
        m_registry->setNotice(text);
}

void SharingCenter::setOnline(const QString &person, bool online)
{
    // True when the set already says so: an absent person set offline gives false == false and
    // returns without signals.
    if (m_online.contains(person) == online)
        return;
    if (online)
        m_online.insert(person);
    else
        m_online.remove(person);
    emit onlineChanged();
    emit changed();
}

// Besides feeding the views, the busy mark keeps check from starting a second request for the same
// person.
void SharingCenter::setBusy(const QString &person, bool busy)
{
    if (m_busy.contains(person) == busy)
        return;
    if (busy)
        m_busy.insert(person);
    else
        m_busy.remove(person);
    emit busyChanged();
    emit changed();
}

void SharingCenter::setPrompt(const std::optional<ProfileInvite> &prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    emit promptChanged();
    emit changed();
}

void SharingCenter::setOffers(const QList<ProfileInvite> &offers)
{
    // List comparison counts order too, so the same invites in another order are a change.
    if (offers == m_offers)
        return;
    m_offers = offers;
    emit offersChanged();
    emit changed();
}

QDateTime SharingCenter::now() const
{
    return m_now();
}
