#pragma once

#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <functional>

class QObject;

// Which addresses a fetch started by an outside page may reach. Pages name
// the addresses of their pictures and icons and redirect where they like, so
// every request and every redirect hop is checked: only http and https, and
// only hosts that resolve to public addresses, never this computer, the local
// network or the carrier's shared range.
class AddressPolicy
{
public:
    // Public addresses only.
    AddressPolicy() = default;

    // Finds the addresses of a name and answers on `context`'s thread; an
    // empty list when the name does not resolve.
    using Resolver = std::function<void(const QString &host, QObject *context,
                                        std::function<void(QList<QHostAddress>)> addresses)>;

    // Also lets `allowed` through, for a test server on a loopback address.
    static AddressPolicy allowing(const QList<QHostAddress> &allowed);

    // The same policy resolving names through `resolver` instead of the
    // system's name service.
    AddressPolicy resolvingWith(Resolver resolver) const;

    // Whether `address` is out on the internet: not loopback, link-local,
    // private, shared (100.64.0.0/10), unique-local or unspecified; an IPv4
    // address inside IPv6 counts as itself.
    static bool isPublicAddress(const QHostAddress &address);

    // Whether a redirect from `from` may go to `to` by scheme: http or https
    // only, and https never becomes http.
    static bool isAllowedHop(const QUrl &from, const QUrl &to);

    // Answers on `context`'s thread whether `url` may be requested: an http(s)
    // address whose host is allowed or, by name, resolves only to allowed
    // addresses. A name that does not resolve is refused. Literal addresses
    // are answered before this returns.
    void check(const QUrl &url, QObject *context, std::function<void(bool allowed)> verdict) const;

    bool allows(const QHostAddress &address) const;

private:
    QList<QHostAddress> m_allowed;
    Resolver m_resolver;
};
