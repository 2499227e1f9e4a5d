#include "ServiceDiscovery.h"

#include "FileDiscovery.h"

#include <QTimer>

namespace {

// Finds nothing and publishes nothing, as when no daemon runs.
class NoDiscovery : public ServiceDiscovery
{
public:
    using ServiceDiscovery::ServiceDiscovery;

    void advertise(const QString &, const QString &, quint16) override {}
    void withdraw() override {}
    bool isAdvertising() const override { return false; }
    void resolve(const QString &, const QString &, int, Done done) override { nothing(std::move(done)); }
    void resolveHost(const QString &, int, Done done) override { nothing(std::move(done)); }

private:
    void nothing(Done done)
    {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
    }
};

}

std::unique_ptr<ServiceDiscovery> ServiceDiscovery::create(QObject *parent)
{
    const QString folder = qEnvironmentVariable("IMLET_DISCOVERY_FOLDER");
    if (!folder.isEmpty())
        return std::make_unique<FileDiscovery>(folder, parent);
    return std::make_unique<NoDiscovery>(parent);
}
