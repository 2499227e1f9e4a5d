/*
 * Makes the parts of a sharing test separately: profile, sharing file, center and the fixtures
 * that hold them. The fixture's helpers change only the document in memory; it reaches the disk
 * through writeSharingFile(), which a test calls before opening a center over the folder. stored()
 * goes the other way and reads the file back.
 */
#include "support/SharingDocumentFixture.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingHost.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FakeServiceDiscovery.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");

} // namespace

std::unique_ptr<ProfileStore> myProfile(const QString &name, const QString &profilePath)
{
    // The setting is shared by the whole process, so a second profile overwrites it:
    // SecondComputerFixture sets Ann's name here and then mine.
    Defaults::shared().setValue(QStringLiteral("profile.name"), name);
    return std::make_unique<ProfileStore>(Defaults::shared(), profilePath, std::make_shared<MemoryIdentityKeyStorage>());
}

bool writeSharingFile(const QString &folder, const SharingFile &document)
{
    const std::optional<QByteArray> bytes = document.encode();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/sharing.json"));
    // The order matters: a document that did not encode returns false before the open would
    // truncate an existing file.
    return bytes && file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size();
}

std::unique_ptr<SharingCenter> centerOver(ProfileStore &profile, const QString &folder, RegistryStore *registry,
                                          SharingPause *pause, InviteShelf *shelf, std::unique_ptr<SharingHost> host)
{
    SharingCenter::Setup setup;
    // The registry, shelf and pause come as plain pointers and stay the caller's, to be kept alive
    // as long as the center; the host is handed over.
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

void SharingDocumentFixture::SetUp()
{
    // Comes first, because the imlet's script and the registry are written into the sandbox's
    // home.
    Sandbox::SetUp();
    notes = commandImlet(QStringLiteral("Notes"), "exit 0\n");
    writeRegistry({notes});
    pause = std::make_unique<SharingPause>(Defaults::shared());
}

void SharingDocumentFixture::TearDown()
{
    closeCenter();
    store.reset();
    Sandbox::TearDown();
}

QString SharingDocumentFixture::sharingFolder() const
{
    return path(QStringLiteral("Imlet"));
}

Connection &SharingDocumentFixture::addPerson(const QString &id, const QString &name, Connection::State state,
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
    // Points into the list, so use it before the next addPerson(), whose append may move the
    // elements.
    return document.connections.last();
}

void SharingDocumentFixture::shareWith(const QString &id, const char *level)
{
    // A null level adds no entry for Notes either; a second call for the same person replaces the
    // level.
    if (level)
        document.shares[uuidText(notes.id)][id] = QLatin1String(level);
}

void SharingDocumentFixture::ask(const QString &id)
{
    // The field stays absent until somebody asks. Asking twice lists the id twice.
    if (!document.shareRequests)
        document.shareRequests = QMap<QString, QStringList>();
    (*document.shareRequests)[uuidText(notes.id)].append(id);
}

QString SharingDocumentFixture::stored(const QString &id) const
{
    // A missing file, broken JSON or a missing key gives an empty object at that step, so the
    // chain ends in "" without checks.
    return QJsonDocument::fromJson(readFile(sharingFolder() + QStringLiteral("/sharing.json")))
        .object()
        .value(QStringLiteral("shares"))
        .toObject()
        .value(uuidText(notes.id))
        .toObject()
        .value(id)
        .toString();
}

void SharingDocumentFixture::closeCenter()
{
    // The store drops its pointer while the center still exists. Both may be null here, so calling
    // this again does no harm.
    if (store)
        store->setSharing(nullptr);
    center.reset();
}

void SharingViewFixture::SetUp()
{
    SharingDocumentFixture::SetUp();
    Theme::shared().setReduceMotion(true);
}

void SharingViewFixture::TearDown()
{
    // The view goes first, then the center and the store it may show. The messages are checked
    // after that, so what Qt prints during destruction counts too; the base TearDown then finds
    // these already gone.
    host.reset();
    closeCenter();
    store.reset();
    Theme::shared().setDark(false);
    Theme::shared().setReduceMotion(false);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    SharingDocumentFixture::TearDown();
}
