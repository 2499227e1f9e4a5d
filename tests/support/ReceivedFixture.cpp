/*
 * Writes the records a test gives to sharing.json and builds a SharingCenter over the same folder.
 * The static helpers fill in people, items and cards with fixed values and touch no fixture state,
 * so a test makes its records first and passes them in one SharingFile. Another call for a center
 * rewrites the file and replaces both the profile and the center.
 */
#include "ReceivedFixture.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ServiceDiscovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

ReceivedFixture::ReceivedFixture(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
}

ReceivedFixture::~ReceivedFixture() = default;

SharingCenter &ReceivedFixture::center(const SharingFile &file)
{
    QFile out(m_folder + QStringLiteral("/sharing.json"));
    // WriteOnly truncates what an earlier call wrote; a document that does not encode leaves the
    // file empty.
    if (out.open(QIODevice::WriteOnly))
        out.write(file.encode().value_or(QByteArray()));
    // Closing flushes the bytes to disk before the new center is built over the folder.
    out.close();
    // The old center was built on *m_profile, so it goes before that store is replaced. References
    // returned by earlier calls end here.
    m_center.reset();
    m_profile = std::make_unique<ProfileStore>(Defaults::shared(), m_folder + QStringLiteral("/Profile"),
                                               std::make_shared<FileIdentityKeyStorage>(m_folder + QStringLiteral("/identity")));
    SharingCenter::Setup setup;
    setup.port = 0;
    m_center = std::make_unique<SharingCenter>(*m_profile, m_folder, std::move(setup));
    return *m_center;
}

Connection ReceivedFixture::person(const QString &id, const QString &name, Connection::State state)
{
    Connection connection;
    connection.id = id;
    connection.name = name;
    connection.mac = name + QStringLiteral("'s computer");
    connection.signingKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
    connection.state = state;
    connection.addedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return connection;
}

ReceivedImlet ReceivedFixture::item(const Shared &shared)
{
    ReceivedImlet item;
    item.ownerID = shared.owner;
    // The same name gives the same id, so a test can name items by name.
    item.info.id = QUuid::createUuidV5(QUuid(), shared.owner + QLatin1Char('/') + shared.name);
    item.info.name = shared.name;
    item.info.summary = shared.summary;
    item.info.kind = QStringLiteral("App");
    item.info.isRunning = shared.running;
    item.info.canStart = shared.canStart;
    item.info.icon = shared.icon;
    item.state = shared.state;
    // Unchecked items keep the default lastChecked; checked ones get a moment 100 seconds after
    // the addedAt of person().
    if (shared.checked)
        item.lastChecked = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
    return item;
}

ProfileInvite ReceivedFixture::pendingCard(const QString &name)
{
    return ProfileInvite(name, name + QStringLiteral("'s computer"), std::nullopt, std::nullopt,
                         QStringLiteral("AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI="), std::nullopt);
}
