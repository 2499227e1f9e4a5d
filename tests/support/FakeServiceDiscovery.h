#pragma once

#include "ServiceDiscovery.h"

#include <QStringList>

// DNS-SD within one test process: every instance publishes into, and
// resolves from, one map, so a server's advertise is what a client's resolve
// finds. Published services answer as 127.0.0.1 on their port. Answers come
// on the next turn of the event loop; a name that is not published answers
// nothing at once rather than after its time-out, so tests of unreachable
// peers stay quick. A name published by another instance collides: the
// second advertiser stays unadvertised, as a real daemon leaves it.
class FakeServiceDiscovery : public ServiceDiscovery
{
    Q_OBJECT

public:
    explicit FakeServiceDiscovery(QObject *parent = nullptr);
    ~FakeServiceDiscovery() override;

    void advertise(const QString &name, const QString &type, quint16 port) override;
    void withdraw() override;
    bool isAdvertising() const override;
    void resolve(const QString &name, const QString &type, int timeoutMs, Done done) override;
    void resolveHost(const QString &hostName, int timeoutMs, Done done) override;

    // What this instance was asked to resolve, in order: service names and
    // host names as given.
    QStringList asked() const { return m_asked; }

    // The shared map, for what other computers publish.
    // A service that no instance owns, as another computer's would be.
    static void publish(const QString &name, const QString &type, const Found &found);
    static void unpublish(const QString &name, const QString &type);
    static void setHost(const QString &hostName, const QHostAddress &address);
    // What resolving `name` of `type` would find now.
    static std::optional<Found> published(const QString &name, const QString &type);
    // Forgets every service and host; instances stop advertising.
    static void reset();

private:
    void answer(Done done, std::optional<Found> found);

    QString m_name;
    QString m_type;
    bool m_advertising = false;
    QStringList m_asked;
};
