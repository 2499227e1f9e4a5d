#include "support/SharingDocumentFixture.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingHost.h"
#include "UuidText.h"

#include "support/FakeServiceDiscovery.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>

namespace {

const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");

} // namespace

std::unique_ptr<ProfileStore> myProfile(const QString &name, const QString &profilePath)
{
    Defaults::shared().setValue(QStringLiteral("profile.name"), name);
    return std::make_unique<ProfileStore>(Defaults::shared(), profilePath, std::make_shared<MemoryIdentityKeyStorage>());
}

Connection &addPerson(SharingFile &document, const QString &id, const QString &name, Connection::State state,
                      const std::optional<QDateTime> &addedAt)
{
    Connection person;
    person.id = id;
    person.name = name;
    person.mac = name + QStringLiteral("'s laptop");
    person.signingKey = onesKey;
    person.state = state;
    person.addedAt = addedAt.value_or(QDateTime::currentDateTimeUtc().addDays(-3));
    document.connections.append(person);
    return document.connections.last();
}

void shareWith(SharingFile &document, const QUuid &imlet, const QString &id, const char *level)
{
    if (level)
        document.shares[uuidText(imlet)][id] = QLatin1String(level);
}

void addRequest(SharingFile &document, const QUuid &imlet, const QString &id)
{
    if (!document.shareRequests)
        document.shareRequests = QMap<QString, QStringList>();
    (*document.shareRequests)[uuidText(imlet)].append(id);
}

bool writeSharingFile(const QString &folder, const SharingFile &document)
{
    const std::optional<QByteArray> bytes = document.encode();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/sharing.json"));
    return bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size();
}

std::unique_ptr<SharingCenter> centerOver(ProfileStore &profile, const QString &folder, RegistryStore *registry,
                                          SharingPause *pause, InviteShelf *shelf, std::unique_ptr<SharingHost> host)
{
    SharingCenter::Setup setup;
    setup.registry = registry;
    setup.shelf = shelf;
    setup.host = std::move(host);
    setup.port = 0;
    setup.discovery = std::make_unique<FakeServiceDiscovery>();
    setup.pause = pause;
    return std::make_unique<SharingCenter>(profile, folder, std::move(setup));
}

bool startAndWait(SharingCenter &center)
{
    bool started = false;
    center.start([&] { started = true; });
    return waitUntil([&] { return started; });
}

void closeCenter(RegistryStore *store, std::unique_ptr<SharingCenter> &center)
{
    if (store)
        store->setSharing(nullptr);
    center.reset();
}
