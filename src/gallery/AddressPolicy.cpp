/*
 * Decides whether a URL may be fetched, by scheme first and then by the addresses its host stands
 * for. check() takes a literal address straight to allows() and sends a name through the resolver,
 * and both paths end in one verdict. The list of allowed addresses is consulted before the public
 * ranges.
 */
#include "AddressPolicy.h"

#include <QHostInfo>
#include <QObject>

#include <utility>

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool inAny(const QHostAddress &address, std::initializer_list<const char *> subnets)
{
    for (const char *subnet : subnets) {
        if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet))))
            return true;
    }
    return false;
}

} // namespace

AddressPolicy AddressPolicy::allowing(const QList<QHostAddress> &allowed)
{
    AddressPolicy policy;
    policy.m_allowed = allowed;
    return policy;
}

AddressPolicy AddressPolicy::resolvingWith(Resolver resolver) const
{
    AddressPolicy policy = *this;
    policy.m_resolver = std::move(resolver);
    return policy;
}

bool AddressPolicy::isPublicAddress(const QHostAddress &address)
{
    QHostAddress plain = address;
    // The scope, as in "fe80::1%eth0", is no part of the range comparison.
    plain.setScopeId(QString());
    bool mapped = false;
    const quint32 v4 = plain.toIPv4Address(&mapped);
    if (mapped)
        plain = QHostAddress(v4);
    if (plain.protocol() == QAbstractSocket::IPv4Protocol) {
        // 0.0.0.0/8 is "this network": connecting to it reaches this computer.
        return !inAny(plain, {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
                              "172.16.0.0/12", "192.168.0.0/16"});
    }
    if (plain.protocol() == QAbstractSocket::IPv6Protocol) {
        // fec0::/10 is the old site-local range, private in all but name.
        return !inAny(plain, {"::/128", "::1/128", "fe80::/10", "fec0::/10", "fc00::/7"});
    }
    return false;
}

// Looks at schemes only, so http to https passes. The target's addresses are a matter for check().
bool AddressPolicy::isAllowedHop(const QUrl &from, const QUrl &to)
{
    if (!isWebScheme(to) || to.host().isEmpty())
        return false;
    return !(from.scheme().toLower() == QLatin1String("https") && to.scheme().toLower() == QLatin1String("http"));
}

bool AddressPolicy::allows(const QHostAddress &address) const
{
    for (const QHostAddress &allowed : m_allowed) {
        if (allowed.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return isPublicAddress(address);
}

void AddressPolicy::check(const QUrl &url, QObject *context, std::function<void(bool)> verdict) const
{
    const QString host = url.host();
    if (!isWebScheme(url) || host.isEmpty()) {
        verdict(false);
        return;
    }
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        verdict(allows(literal));
        return;
    }
    // Holds a copy of the policy, because the lookup may finish after this object is gone.
    auto judge = [policy = *this, verdict = std::move(verdict)](const QList<QHostAddress> &addresses) {
        // Every address must pass: the connection may use any of them.
        bool allowed = !addresses.isEmpty();
        for (const QHostAddress &address : addresses)
            allowed = allowed && policy.allows(address);
        verdict(allowed);
    };
    if (m_resolver) {
        m_resolver(host, context, std::move(judge));
        return;
    }
    // A failed lookup becomes an empty list, which judge refuses. If context is destroyed first,
    // Qt drops the callback and no verdict comes.
    QHostInfo::lookupHost(host, context, [judge = std::move(judge)](const QHostInfo &info) {
        judge(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
}
