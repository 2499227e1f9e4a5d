/*
 * Publishes one service and answers name lookups through an Avahi client that is made when first
 * needed and dropped when the daemon fails. The wanted service is stored apart from the client, so
 * the client's state callback can publish it whenever the daemon comes to run. A lookup sits in a
 * list from start until finish, which takes an answer, a timeout or a question that could not be
 * asked, and delivers the result on a later turn. Resolvers and the group are freed before the
 * client they belong to.
 */
#include "AvahiDiscovery.h"

#include "AvahiPoll.h"

#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>

#include <algorithm>
#include <arpa/inet.h>

// One question in flight. Avahi holds its address as userdata, so it lives on the heap and must
// not go before its resolver is freed. At most one of the two resolvers is set.
struct AvahiDiscovery::Lookup {
    AvahiDiscovery *owner = nullptr;
    Done done;
    AvahiServiceResolver *service = nullptr;
    AvahiHostNameResolver *host = nullptr;
    QTimer timer;

    void freeResolver()
    {
        if (service)
            avahi_service_resolver_free(service);
        if (host)
            avahi_host_name_resolver_free(host);
        // Nulling both makes a second call do nothing.
        service = nullptr;
        host = nullptr;
    }
};

namespace {

std::optional<ServiceDiscovery::Found> ipv4(const AvahiAddress *address, quint16 port)
{
    if (!address || address->proto != AVAHI_PROTO_INET)
        return std::nullopt;
    return ServiceDiscovery::Found {QHostAddress(ntohl(address->data.ipv4.address)), port};
}

}

// The C callbacks, with access to the discovery they were set up for.
struct AvahiGlue {
    static void client(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<AvahiDiscovery *>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            // The first call comes from inside avahi_client_new, before it
            // returned the client.
            self->m_client = client;
            // This may run inside running(), ahead of the publish in advertise; publish empties
            // the group first, so the service is not added twice.
            if (self->m_wanted)
                self->publish();
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The daemon renames the host and withdraws what was published;
            // it is published again once the daemon runs.
            self->m_established = false;
            if (self->m_group)
                avahi_entry_group_reset(self->m_group);
            break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon went away. The client cannot be freed from inside
            // its own callback.
            self->m_established = false;
            // By the next turn the client may have been dropped, so the pointer is compared before
            // anything is freed. With self as context, the call is lost if the discovery is
            // destroyed first.
            QTimer::singleShot(0, self, [self, client] {
                if (self->m_client == client)
                    self->dropClient();
            });
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
        }
    }

    static void group(AvahiEntryGroup *, AvahiEntryGroupState state, void *userdata)
    {
        auto *self = static_cast<AvahiDiscovery *>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->m_established = true;
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
        case AVAHI_ENTRY_GROUP_FAILURE:
            // Not renamed: the group stays empty until advertise is called
            // again. The reset itself waits for the event loop, as the group
            // is in the middle of telling us.
            self->m_established = false;
            QTimer::singleShot(0, self, [self] {
                if (self->m_group && !self->m_established)
                    avahi_entry_group_reset(self->m_group);
            });
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }

    static void service(AvahiServiceResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *,
                        const char *, const char *, const char *, const AvahiAddress *address, uint16_t port,
                        AvahiStringList *, AvahiLookupResultFlags, void *userdata)
    {
        auto *lookup = static_cast<AvahiDiscovery::Lookup *>(userdata);
        // A failure, or an address that is not IPv4, ends the lookup with nothing.
        lookup->owner->finish(lookup, event == AVAHI_RESOLVER_FOUND ? ipv4(address, port) : std::nullopt);
    }

    static void host(AvahiHostNameResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *,
                     const AvahiAddress *address, AvahiLookupResultFlags, void *userdata)
    {
        auto *lookup = static_cast<AvahiDiscovery::Lookup *>(userdata);
        lookup->owner->finish(lookup, event == AVAHI_RESOLVER_FOUND ? ipv4(address, 0) : std::nullopt);
    }
};

AvahiDiscovery::AvahiDiscovery(QObject *parent) : ServiceDiscovery(parent)
{
}

AvahiDiscovery::~AvahiDiscovery()
{
    // Freeing the client also frees the resolvers and groups made from it, so they have to go
    // first. Callers still waiting are not called back.
    for (const auto &lookup : m_lookups)
        lookup->freeResolver();
    m_lookups.clear();
    if (m_group)
        avahi_entry_group_free(m_group);
    if (m_client)
        avahi_client_free(m_client);
}

bool AvahiDiscovery::running()
{
    if (!m_client) {
        int error = 0;
        AvahiClient *client = avahi_client_new(AvahiQt::poll(), AvahiClientFlags(0), &AvahiGlue::client, this, &error);
        if (!client)
            return false;
        m_client = client;
    }
    // A client can exist while the daemon is still registering its host name; that counts as not
    // running, and the RUNNING callback publishes later.
    return avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING;
}

// Needs a client, as avahi_client_free does not take null. Open lookups are answered with nothing,
// on a later turn so that a callback starting a new lookup can't change the list during the loop.
// m_wanted stays, so the next client publishes the service again.
void AvahiDiscovery::dropClient()
{
    for (const auto &lookup : m_lookups) {
        lookup->freeResolver();
        lookup->timer.stop();
        QTimer::singleShot(0, this, [done = std::move(lookup->done)] { done(std::nullopt); });
    }
    m_lookups.clear();
    if (m_group)
        avahi_entry_group_free(m_group);
    m_group = nullptr;
    avahi_client_free(m_client);
    m_client = nullptr;
    m_established = false;
}

void AvahiDiscovery::advertise(const QString &name, const QString &type, quint16 port)
{
    // Stored before running(), whose new client may call back and publish at once.
    m_wanted = Wanted {name, type, port};
    m_established = false;
    if (running())
        publish();
}

// Needs m_client and m_wanted. Commit only hands the entries to the daemon; m_established turns
// true later, in the group callback.
void AvahiDiscovery::publish()
{
    if (!m_group) {
        m_group = avahi_entry_group_new(m_client, &AvahiGlue::group, this);
        if (!m_group)
            return;
    } else {
        avahi_entry_group_reset(m_group);
    }
    m_established = false;
    // No TXT strings: the daemon then publishes the one empty string.
    const int added = avahi_entry_group_add_service(m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                    m_wanted->name.toUtf8().constData(),
                                                    m_wanted->type.toUtf8().constData(), nullptr, nullptr,
                                                    m_wanted->port, static_cast<const char *>(nullptr));
    if (added < 0 || avahi_entry_group_commit(m_group) < 0)
        avahi_entry_group_reset(m_group);
}

void AvahiDiscovery::withdraw()
{
    // Without this the next RUNNING state would publish the service again. The emptied group is
    // kept for reuse.
    m_wanted.reset();
    m_established = false;
    if (m_group)
        avahi_entry_group_reset(m_group);
}

bool AvahiDiscovery::isAdvertising() const
{
    return m_established;
}

QString AvahiDiscovery::hostName() const
{
    if (!m_client || avahi_client_get_state(m_client) != AVAHI_CLIENT_S_RUNNING)
        return {};
    return QString::fromUtf8(avahi_client_get_host_name(m_client));
}

void AvahiDiscovery::resolve(const QString &name, const QString &type, int timeoutMs, Done done)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->owner = this;
    lookup->done = std::move(done);
    if (running()) {
        // Moving the unique_ptr into start leaves the Lookup at the same address, so the userdata
        // stays valid. A null result here is dealt with in start.
        lookup->service = avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                     name.toUtf8().constData(), type.toUtf8().constData(), "local",
                                                     AVAHI_PROTO_INET, AvahiLookupFlags(0), &AvahiGlue::service,
                                                     lookup.get());
    }
    start(std::move(lookup), timeoutMs);
}

void AvahiDiscovery::resolveHost(const QString &hostName, int timeoutMs, Done done)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->owner = this;
    lookup->done = std::move(done);
    if (running()) {
        lookup->host = avahi_host_name_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                    hostName.toUtf8().constData(), AVAHI_PROTO_INET,
                                                    AvahiLookupFlags(0), &AvahiGlue::host, lookup.get());
    }
    start(std::move(lookup), timeoutMs);
}

void AvahiDiscovery::start(std::unique_ptr<Lookup> lookup, int timeoutMs)
{
    Lookup *raw = lookup.get();
    m_lookups.push_back(std::move(lookup));
    if (!raw->service && !raw->host) {
        // Nothing could be asked: the answer is nothing, on the next turn.
        QTimer::singleShot(0, this, [this, raw] { finish(raw, std::nullopt); });
        return;
    }
    raw->timer.setSingleShot(true);
    QObject::connect(&raw->timer, &QTimer::timeout, this, [this, raw] { finish(raw, std::nullopt); });
    // A negative timeout becomes 0, which gives up as soon as the event loop runs the timer.
    raw->timer.start(std::max(timeoutMs, 0));
}

void AvahiDiscovery::finish(Lookup *lookup, std::optional<Found> found)
{
    const auto it = std::find_if(m_lookups.begin(), m_lookups.end(),
                                 [lookup](const std::unique_ptr<Lookup> &l) { return l.get() == lookup; });
    // The lookup was finished or dropped already. Only addresses are compared up to here, so a
    // stale pointer is not followed.
    if (it == m_lookups.end())
        return;
    std::unique_ptr<Lookup> owned = std::move(*it);
    m_lookups.erase(it);
    owned->freeResolver();
    owned->timer.stop();
    // A resolver may answer from inside the call that made it; the caller
    // hears back on a later turn all the same.
    QTimer::singleShot(0, this, [done = std::move(owned->done), found] { done(found); });
}
